// Evaluates one timeline of one animation state against its bone, slot, constraint or the armature.
#pragma once

#include "model/Data.h"

#include <vector>

namespace dragonBones {

class Armature;
class AnimationState;
class Bone;
class IKConstraint;
class Slot;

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

} // namespace dragonBones
