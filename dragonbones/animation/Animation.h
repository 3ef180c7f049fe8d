// Animation playback: the per-armature Animation controller, its AnimationStates and their timeline evaluators.
#pragma once

#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;
class Bone;
class Slot;
class IKConstraint;
class AnimationState;

enum class AnimationFadeOutMode { None = 0, SameLayer = 1, SameGroup = 2, SameLayerAndGroup = 3, All = 4, Single = 5 };

class AnimationConfig final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(AnimationConfig)
public:
    bool pauseFadeOut = true;
    AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::All;
    bool actionEnabled = true;
    bool additiveBlending = false;
    bool displayControl = true;
    bool pauseFadeIn = true;
    bool resetToPose = true;
    int playTimes = -1;
    int layer = 0;
    float position = 0.0f;
    float duration = -1.0f;
    float timeScale = -100.0f;
    float weight = 1.0f;
    float fadeInTime = -1.0f;
    float fadeOutTime = -1.0f;
    float autoFadeOutTime = -1.0f;
    std::string name;
    std::string animation;
    std::string group;
    std::vector<std::string> boneMask;

    void clear() { _onClear(); }
    void copyFrom(const AnimationConfig& value);
    void addBoneMask(Armature* armature, const std::string& boneName, bool recursive = true);
    void removeBoneMask(Armature* armature, const std::string& boneName, bool recursive = true);

protected:
    void _onClear() override;
};

// Evaluates one timeline of one state against its target.
class TimelineState final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(TimelineState)
public:
    int playState = -1;
    int currentPlayTimes = -1;
    float currentTime = -1.0f;
    TimelineType type = TimelineType::Action;
    Bone* bone = nullptr;
    Slot* slot = nullptr;
    IKConstraint* constraint = nullptr;
    int bonePose = -1; // index of the state's pose record for the bone

    void init(Armature* armature, AnimationState* state, TimelineData* data);
    void update(float passedTime);
    void fadeOut();

protected:
    void _onClear() override;

private:
    friend class AnimationState;
    bool setCurrentTime(float passedTime);
    void evaluate();
    void arriveAtFrame();
    void updateFrame();
    void updateAction(float passedTime);
    void crossActionFrame(unsigned frameIndex);
    void applyValues();
    const float* frameValues(int frameIndex) const;

    Armature* _armature = nullptr;
    AnimationState* _state = nullptr;
    AnimationData* _animation = nullptr;
    TimelineData* _data = nullptr;
    TimelineState* _actionTimeline = nullptr;
    unsigned _frameRate = 24;
    float _frameRateR = 0.0f;
    unsigned _frameCount = 0;
    int _frameIndex = -1;
    float _position = 0.0f;
    float _duration = 0.0f;
    float _timeScale = 1.0f;
    float _timeOffset = 0.0f;
    int _tweenState = 0; // 0 none, 1 once, 2 always
    TweenType _tweenType = TweenType::None;
    float _framePosition = 0.0f;
    float _frameDurationR = 0.0f;
    float _tweenProgress = 0.0f;
    bool _dirty = false;
    std::vector<float> _current;
    std::vector<float> _delta;
    std::vector<float> _result;
};

struct BonePose {
    Bone* bone = nullptr;
    Transform result;
};

// A slot this animation leaves alone, brought back to its setup look while the state fades in.
struct SlotPose {
    Slot* slot = nullptr;
    MeshDisplayData* mesh = nullptr; // a mesh of the slot without a deform timeline here: deform goes to zero
    bool displayIndex = false;       // no display timeline: setup display index
    bool color = false;              // no colour timeline: setup colour
};

class AnimationState final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(AnimationState)
public:
    bool actionEnabled = true;
    bool additiveBlending = false;
    bool displayControl = true;
    bool resetToPose = true;
    unsigned playTimes = 1;
    int layer = 0;
    float timeScale = 1.0f;
    float weight = 1.0f;
    float autoFadeOutTime = -1.0f;
    float fadeTotalTime = 0.0f;
    std::string name;
    std::string group;

    void init(Armature* armature, AnimationData* data, const AnimationConfig& config);
    void advanceTime(float passedTime, float cacheFrameRate);
    void play();
    void stop();
    void fadeOut(float fadeOutTime, bool pausePlayhead = true);
    bool containsBoneMask(const std::string& boneName) const;
    void addBoneMask(const std::string& boneName, bool recursive = true);
    void removeBoneMask(const std::string& boneName, bool recursive = true);
    void removeAllBoneMask();

    bool isFadeIn() const { return _fadeState < 0; }
    bool isFadeOut() const { return _fadeState > 0; }
    bool isFadeComplete() const { return _fadeState == 0; }
    bool isPlaying() const;
    bool isCompleted() const;
    unsigned getCurrentPlayTimes() const;
    float getTotalTime() const { return _duration; }
    float getCurrentTime() const;
    void setCurrentTime(float value);
    const std::string& getName() const { return name; }
    AnimationData* getAnimationData() const { return _animationData; }
    // The armature's bones or slots changed: timelines are rebuilt before the next evaluation.
    void invalidateTimelines() { _timelineDirty = true; }

    // Runtime internals shared with timelines and the Animation controller.
    int _playheadState = 0;
    int _fadeState = -1;
    int _subFadeState = -1;
    float _position = 0.0f;
    float _duration = 0.0f;
    float _fadeProgress = 0.0f;
    float _weightResult = 0.0f;
    AnimationData* _animationData = nullptr;
    TimelineState* _actionTimeline = nullptr;
    std::vector<BonePose> _bonePoses;

protected:
    void _onClear() override;

private:
    void updateTimelines();
    void advanceFadeTime(float passedTime);
    void clearTimelines(std::vector<TimelineState*>& list);
    void clearPoses();
    void blendBone(Bone* bone, int blend, const Transform& result) const;
    void applySlotPoses();
    bool isFading() const { return _fadeState != 0 || _subFadeState != 0; }
    float _fadeTime = 0.0f;
    float _time = 0.0f;
    Armature* _armature = nullptr;
    std::vector<std::string> _boneMask;
    std::vector<TimelineState*> _boneTimelines;
    std::vector<TimelineState*> _slotTimelines;
    std::vector<TimelineState*> _constraintTimelines;
    // Targets that resetToPose brings back to the setup pose while the state fades in (dropped once it is in).
    std::vector<Bone*> _poseBones;
    std::vector<SlotPose> _poseSlots;
    std::vector<IKConstraint*> _poseConstraints;
    bool _poseDisplaySet = false;
    TimelineState* _zOrderTimeline = nullptr;
    bool _timelineDirty = true;
};

class Animation final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(Animation)
public:
    float timeScale = 1.0f;

    void init(Armature* armature);
    void advanceTime(float passedTime);
    void reset();
    void stop(const std::string& animationName);
    AnimationState* playConfig(AnimationConfig* config);
    AnimationState* play(const std::string& animationName = "", int playTimes = -1);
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
    AnimationState* getLastAnimationState() const { return _lastAnimationState; }
    const std::vector<std::string>& getAnimationNames() const { return _animationNames; }
    AnimationConfig* getAnimationConfig();
    float getInheritTimeScale() const { return _inheritTimeScale; }

protected:
    void _onClear() override;

private:
    void fadeOutStates(const AnimationConfig& config);
    Armature* _armature = nullptr;
    AnimationConfig* _animationConfig = nullptr;
    AnimationState* _lastAnimationState = nullptr;
    std::vector<AnimationState*> _animationStates;
    std::vector<std::string> _animationNames;
    float _inheritTimeScale = 1.0f;
};

} // namespace dragonBones
