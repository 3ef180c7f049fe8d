// Animation playback: the per-armature Animation controller, its AnimationStates and their timeline evaluators.
#pragma once

#include "animation/AnimationConfig.h"
#include "animation/AnimationState.h"
#include "animation/TimelineState.h"
#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;

// Keeps one armature's AnimationState objects and its animation names; every play, fade and goto
// call hands back an AnimationState pointer, and the getters return the stored vectors by
// reference and the stored pointers as they are, not copies.
class Animation final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(Animation)
public:
    // Public multiplier; a separate inherited scale is kept in _inheritTimeScale, which can only
    // be read from outside.
    float timeScale = 1.0f;

    void init(Armature* armature);
    void advanceTime(float passedTime);
    void reset();
    void stop(const std::string& animationName);
    AnimationState* playConfig(AnimationConfig* config);
    // A playTimes of -1 matches AnimationConfig's default; AnimationState::init turns any negative
    // count into 0.
    AnimationState* play(const std::string& animationName = "", int playTimes = -1);
    // The fadeOutMode default here, SameLayerAndGroup, differs from AnimationConfig's default of
    // All.
    AnimationState* fadeIn(const std::string& animationName, float fadeInTime = -1.0f, int playTimes = -1,
                           int layer = 0, const std::string& group = "",
                           AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::SameLayerAndGroup);
    AnimationState* gotoAndPlayByTime(const std::string& animationName, float time = 0.0f, int playTimes = -1);
    AnimationState* gotoAndPlayByFrame(const std::string& animationName, unsigned frame = 0, int playTimes = -1);
    AnimationState* gotoAndPlayByProgress(const std::string& animationName, float progress = 0.0f, int playTimes = -1);
    AnimationState* gotoAndStopByTime(const std::string& animationName, float time = 0.0f);
    AnimationState* gotoAndStopByFrame(const std::string& animationName, unsigned frame = 0);
    AnimationState* gotoAndStopByProgress(const std::string& animationName, float progress = 0.0f);
    AnimationState* getState(const std::string& animationName) const;
    bool hasAnimation(const std::string& animationName) const;
    const std::vector<AnimationState*>& getStates() const { return _animationStates; }
    bool isPlaying() const;
    bool isCompleted() const;
    const std::string& getLastAnimationName() const;
    // Can be nullptr, since the member starts out null.
    AnimationState* getLastAnimationState() const { return _lastAnimationState; }
    const std::vector<std::string>& getAnimationNames() const { return _animationNames; }
    AnimationConfig* getAnimationConfig();
    float getInheritTimeScale() const { return _inheritTimeScale; }

protected:
    void _onClear() override;

private:
    void fadeOutStates(const AnimationConfig& config);
    // _armature, _animationConfig and _lastAnimationState are raw pointers that all start as
    // nullptr.
    Armature* _armature = nullptr;
    AnimationConfig* _animationConfig = nullptr;
    AnimationState* _lastAnimationState = nullptr;
    std::vector<AnimationState*> _animationStates;
    std::vector<std::string> _animationNames;
    // Starts at 1 and can only be read through getInheritTimeScale.
    float _inheritTimeScale = 1.0f;
};

}  // namespace dragonBones
