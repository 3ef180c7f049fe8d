// Evaluates one timeline of one animation state against its bone, slot, constraint or the armature.
#pragma once

#include "model/Data.h"

namespace dragonBones {

class Armature;
class AnimationState;
class Bone;
class IKConstraint;
class Slot;

// The fields a tick reads sit first, in about the order it reads them, what only some kinds, set-up and events
// need last. The key frame values live in the owning state's value block, next to its other timelines' values.
class TimelineState final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(TimelineState)
private:
    bool _dirty = false;

public:
    TimelineType type = TimelineType::Action;
    int playState = -1;
    int currentPlayTimes = -1;
    float currentTime = -1.0f;
    int bonePose = -1;  // index of the state's pose record for the bone
    Bone* bone = nullptr;

private:
    unsigned _frameCount = 0;
    int _frameIndex = -1;
    TimelineState* _actionTimeline = nullptr;
    AnimationState* _state = nullptr;
    TimelineData* _data = nullptr;
    float* _values = nullptr;  // current, delta and result, _valueCount each
    float _timeScale = 1.0f;
    float _timeOffset = 0.0f;
    unsigned _frameRate = 24;
    int _tweenState = 0;  // 0 none, 1 once, 2 always
    TweenType _tweenType = TweenType::None;
    float _framePosition = 0.0f;
    float _frameDurationR = 0.0f;
    float _tweenProgress = 0.0f;
    unsigned _valueCount = 0;

public:
    Slot* slot = nullptr;
    IKConstraint* constraint = nullptr;

    void init(Armature* armature, AnimationState* state, TimelineData* data);
    // Floats the timeline keeps while it runs: current, delta and result values of a key frame.
    unsigned valueStorage() const { return _valueCount * 3; }
    // Hands the timeline its valueStorage() zeroed floats; they belong to the state, which rebuilds its timelines
    // before it lets them go.
    void setValueStorage(float* values);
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
    float* current() const { return _values; }
    float* delta() const { return _values + _valueCount; }
    float* result() const { return _values + _valueCount * 2; }

    float _position = 0.0f;
    float _duration = 0.0f;
    Armature* _armature = nullptr;
    AnimationData* _animation = nullptr;
    float _frameRateR = 0.0f;
};

}  // namespace dragonBones
