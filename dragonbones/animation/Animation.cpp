// Animation controller, states, fading, layer blending and the timeline evaluators of every timeline type.
#include "animation/Animation.h"

#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "event/EventObject.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

namespace {
unsigned valueCountOf(const TimelineData* data)
{
    return data != nullptr ? data->valueCount : 0;
}

float easingValue(TweenType type, float progress, float easing)
{
    float value = progress;
    switch (type) {
    case TweenType::QuadIn: value = progress * progress; break;
    case TweenType::QuadOut: value = 1.0f - (1.0f - progress) * (1.0f - progress); break;
    case TweenType::QuadInOut: value = 0.5f * (1.0f - std::cos(progress * DB_PI)); break;
    default: break;
    }
    return (value - progress) * easing + progress;
}

float curveValue(float progress, const std::vector<int16_t>& samples)
{
    if (progress <= 0.0f) {
        return 0.0f;
    }
    if (progress >= 1.0f) {
        return 1.0f;
    }
    const unsigned segmentCount = static_cast<unsigned>(samples.size()) + 1;
    const unsigned index = static_cast<unsigned>(progress * segmentCount);
    const float from = index == 0 ? 0.0f : samples[index - 1];
    const float to = index >= segmentCount - 1 ? 10000.0f : samples[index];
    return (from + (to - from) * (progress * segmentCount - index)) * 0.0001f;
}

// Slot values are not weight-blended: during a fade they close in on the target by progress squared each tick.
void fadeColor(Slot* slot, const ColorTransform& target, bool fading, float fadeProgress)
{
    ColorTransform& c = slot->colorTransform;
    if (c == target) {
        return;
    }
    if (fading) {
        const float p = fadeProgress * fadeProgress;
        c.alphaMultiplier += (target.alphaMultiplier - c.alphaMultiplier) * p;
        c.redMultiplier += (target.redMultiplier - c.redMultiplier) * p;
        c.greenMultiplier += (target.greenMultiplier - c.greenMultiplier) * p;
        c.blueMultiplier += (target.blueMultiplier - c.blueMultiplier) * p;
        c.alphaOffset += static_cast<int>((target.alphaOffset - c.alphaOffset) * p);
        c.redOffset += static_cast<int>((target.redOffset - c.redOffset) * p);
        c.greenOffset += static_cast<int>((target.greenOffset - c.greenOffset) * p);
        c.blueOffset += static_cast<int>((target.blueOffset - c.blueOffset) * p);
    } else {
        c = target;
    }
    slot->_setColorDirty();
}

// The same for deform offsets; no target means all zero.
void fadeDeform(std::vector<float>& v, const float* target, bool fading, float fadeProgress)
{
    const float p = fading ? fadeProgress * fadeProgress : 1.0f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float to = target != nullptr ? target[i] : 0.0f;
        v[i] = fading ? v[i] + (to - v[i]) * p : to;
    }
}

void emitState(Armature* armature, AnimationState* state, const char* type)
{
    IArmatureProxy* proxy = armature->getProxy();
    DragonBones* instance = armature->getDragonBones();
    if (proxy == nullptr || instance == nullptr || !proxy->hasDBEventListener(type)) {
        return;
    }
    EventObject* event = BaseObject::borrowObject<EventObject>();
    event->type = type;
    event->armature = armature;
    event->animationState = state;
    instance->bufferEvent(event);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
void AnimationConfig::_onClear()
{
    pauseFadeOut = true;
    fadeOutMode = AnimationFadeOutMode::All;
    actionEnabled = true;
    additiveBlending = false;
    displayControl = true;
    pauseFadeIn = true;
    resetToPose = true;
    playTimes = -1;
    layer = 0;
    position = 0.0f;
    duration = -1.0f;
    timeScale = -100.0f;
    weight = 1.0f;
    fadeInTime = -1.0f;
    fadeOutTime = -1.0f;
    autoFadeOutTime = -1.0f;
    name.clear();
    animation.clear();
    group.clear();
    boneMask.clear();
}

void AnimationConfig::copyFrom(const AnimationConfig& v)
{
    pauseFadeOut = v.pauseFadeOut; fadeOutMode = v.fadeOutMode; actionEnabled = v.actionEnabled;
    additiveBlending = v.additiveBlending; displayControl = v.displayControl; pauseFadeIn = v.pauseFadeIn;
    resetToPose = v.resetToPose; playTimes = v.playTimes; layer = v.layer; position = v.position;
    duration = v.duration; timeScale = v.timeScale; weight = v.weight; fadeInTime = v.fadeInTime;
    fadeOutTime = v.fadeOutTime; autoFadeOutTime = v.autoFadeOutTime; name = v.name; animation = v.animation;
    group = v.group; boneMask = v.boneMask;
}

void AnimationConfig::addBoneMask(Armature* armature, const std::string& boneName, bool recursive)
{
    Bone* current = armature->getBone(boneName);
    if (current == nullptr) {
        return;
    }
    if (std::find(boneMask.begin(), boneMask.end(), boneName) == boneMask.end()) {
        boneMask.push_back(boneName);
    }
    if (recursive) {
        for (Bone* bone : armature->getBones()) {
            if (current->contains(bone) && std::find(boneMask.begin(), boneMask.end(), bone->name) == boneMask.end()) {
                boneMask.push_back(bone->name);
            }
        }
    }
}

void AnimationConfig::removeBoneMask(Armature* armature, const std::string& boneName, bool recursive)
{
    boneMask.erase(std::remove(boneMask.begin(), boneMask.end(), boneName), boneMask.end());
    Bone* current = recursive ? armature->getBone(boneName) : nullptr;
    if (current != nullptr) {
        for (Bone* bone : armature->getBones()) {
            if (current->contains(bone)) {
                boneMask.erase(std::remove(boneMask.begin(), boneMask.end(), bone->name), boneMask.end());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
void TimelineState::_onClear()
{
    playState = -1;
    currentPlayTimes = -1;
    currentTime = -1.0f;
    type = TimelineType::Action;
    bone = nullptr;
    slot = nullptr;
    constraint = nullptr;
    bonePose = -1;
    _armature = nullptr;
    _state = nullptr;
    _animation = nullptr;
    _data = nullptr;
    _actionTimeline = nullptr;
    _frameRate = 24;
    _frameRateR = 0.0f;
    _frameCount = 0;
    _frameIndex = -1;
    _position = _duration = 0.0f;
    _timeScale = 1.0f;
    _timeOffset = 0.0f;
    _tweenState = 0;
    _tweenType = TweenType::None;
    _framePosition = _frameDurationR = _tweenProgress = 0.0f;
    _dirty = false;
    _current.clear();
    _delta.clear();
    _result.clear();
}

void TimelineState::init(Armature* armature, AnimationState* state, TimelineData* data)
{
    _armature = armature;
    _state = state;
    _data = data;
    _actionTimeline = state->_actionTimeline == this ? nullptr : state->_actionTimeline;
    _animation = state->_animationData;
    _frameRate = std::max(1u, _animation->parent->frameRate);
    _frameRateR = 1.0f / static_cast<float>(_frameRate);
    _position = state->_position;
    _duration = state->_duration;
    if (data != nullptr) {
        type = data->type;
        _frameCount = static_cast<unsigned>(data->frames.size());
        _timeScale = 1.0f / data->scale;
        _timeOffset = data->offset;
    }
    const unsigned count = valueCountOf(data);
    _current.assign(count, 0.0f);
    _delta.assign(count, 0.0f);
    _result.assign(count, 0.0f);
}

bool TimelineState::setCurrentTime(float passedTime)
{
    const int prevState = playState;
    const int prevPlayTimes = currentPlayTimes;
    const float prevTime = currentTime;
    if (_actionTimeline != nullptr && _frameCount <= 1) {
        playState = _actionTimeline->playState >= 0 ? 1 : -1;
        currentPlayTimes = 1;
        currentTime = _actionTimeline->currentTime;
    } else if (_actionTimeline == nullptr || _timeScale != 1.0f || _timeOffset != 0.0f) {
        const unsigned playTimes = _state->playTimes;
        const float totalTime = static_cast<float>(playTimes) * _duration;
        passedTime *= _timeScale;
        if (_timeOffset != 0.0f) {
            passedTime += _timeOffset * _animation->duration;
        }
        if (playTimes > 0 && (passedTime >= totalTime || passedTime <= -totalTime)) {
            if (playState <= 0 && _state->_playheadState == 3) {
                playState = 1;
            }
            currentPlayTimes = static_cast<int>(playTimes);
            currentTime = passedTime < 0.0f ? 0.0f : (playState == 1 ? _duration + 0.000001f : _duration);
        } else {
            if (playState != 0 && _state->_playheadState == 3) {
                playState = 0;
            }
            if (_duration <= 0.0f) {
                currentPlayTimes = 0;
                currentTime = 0.0f;
            } else if (passedTime < 0.0f) {
                passedTime = -passedTime;
                currentPlayTimes = static_cast<int>(passedTime / _duration);
                currentTime = _duration - std::fmod(passedTime, _duration);
            } else {
                currentPlayTimes = static_cast<int>(passedTime / _duration);
                currentTime = std::fmod(passedTime, _duration);
            }
        }
        currentTime += _position;
    } else {
        playState = _actionTimeline->playState;
        currentPlayTimes = _actionTimeline->currentPlayTimes;
        currentTime = _actionTimeline->currentTime;
    }
    if (currentPlayTimes == prevPlayTimes && currentTime == prevTime) {
        return false;
    }
    if ((prevState < 0 && playState != prevState) || (playState <= 0 && currentPlayTimes != prevPlayTimes)) {
        _frameIndex = -1;
    }
    return true;
}

const float* TimelineState::frameValues(int frameIndex) const
{
    return _data->values.data() + static_cast<std::size_t>(frameIndex) * _data->valueCount;
}

// Index of the key frame at a time, read from the per-frame lookup table.
static unsigned keyFrameAt(const TimelineData* data, float time, unsigned frameRate)
{
    float f = time * static_cast<float>(frameRate);
    unsigned i = f > 0.0f ? static_cast<unsigned>(f) : 0u;
    if (data->frameIndices.empty()) {
        return 0;
    }
    i = std::min<unsigned>(i, static_cast<unsigned>(data->frameIndices.size() - 1));
    return data->frameIndices[i];
}

void TimelineState::update(float passedTime)
{
    if (type == TimelineType::Action) {
        updateAction(passedTime);
        return;
    }
    const bool slotValues = type == TimelineType::SlotColor || type == TimelineType::SlotDeform;
    if (setCurrentTime(passedTime)) {
        evaluate();
    }
    // Slot values keep moving toward their target while the state fades, even when its time stands still.
    if (slotValues && (_tweenState != 0 || _dirty)) {
        applyValues();
    }
}

void TimelineState::evaluate()
{
    if (_frameCount > 1) {
        const unsigned frameIndex = keyFrameAt(_data, currentTime, _frameRate);
        if (_frameIndex != static_cast<int>(frameIndex)) {
            _frameIndex = static_cast<int>(frameIndex);
            arriveAtFrame();
        }
    } else if (_frameIndex < 0) {
        _frameIndex = 0;
        arriveAtFrame();
    }
    if (_tweenState != 0) {
        updateFrame();
    }
}

void TimelineState::arriveAtFrame()
{
    const bool tweenable = type != TimelineType::SlotDisplay && type != TimelineType::ZOrder;
    if (tweenable && _data != nullptr && _frameCount > 1 &&
        (static_cast<unsigned>(_frameIndex) != _frameCount - 1 || _state->playTimes == 0 ||
         _state->getCurrentPlayTimes() + 1 < _state->playTimes)) {
        const FrameData& frame = _data->frames[static_cast<std::size_t>(_frameIndex)];
        _tweenType = frame.tweenType;
        _tweenState = _tweenType == TweenType::None ? 1 : 2;
        _framePosition = static_cast<float>(frame.position) * _frameRateR;
        if (static_cast<unsigned>(_frameIndex) == _frameCount - 1) {
            const float rest = _animation->duration - _framePosition;
            _frameDurationR = rest > 0.0f ? 1.0f / rest : 0.0f;
        } else {
            const float frameDuration =
                static_cast<float>(_data->frames[static_cast<std::size_t>(_frameIndex) + 1].position) * _frameRateR - _framePosition;
            _frameDurationR = frameDuration > 0.0f ? 1.0f / frameDuration : 0.0f;
        }
    } else {
        _tweenState = 1;
    }

    switch (type) {
    case TimelineType::SlotDisplay:
        if (playState >= 0 && slot != nullptr) {
            const std::vector<int>& list = _data->lists[static_cast<std::size_t>(_frameIndex)];
            const int displayIndex = list.empty() ? 0 : list.front();
            if (slot->getDisplayIndex() != displayIndex) {
                slot->_setDisplayIndex(displayIndex, true);
            }
        }
        _tweenState = 0;
        return;
    case TimelineType::ZOrder:
        if (playState >= 0) {
            const std::vector<int>& list = _data->lists[static_cast<std::size_t>(_frameIndex)];
            _armature->_sortZOrder(list.empty() ? nullptr : &list);
        }
        _tweenState = 0;
        return;
    default:
        break;
    }
    if (_data == nullptr) {
        return;
    }
    const unsigned count = _data->valueCount;
    const float* values = frameValues(_frameIndex);
    const float scale = (type == TimelineType::BoneTranslate || type == TimelineType::SlotDeform) ? _armature->getArmatureData()->scale : 1.0f;
    for (unsigned i = 0; i < count; ++i) {
        _current[i] = values[i] * (type == TimelineType::BoneAll && i < 2 ? _armature->getArmatureData()->scale : scale);
    }
    if (_tweenState == 2) {
        const bool wrap = static_cast<unsigned>(_frameIndex) == _frameCount - 1;
        const float* next = frameValues(wrap ? 0 : _frameIndex + 1);
        for (unsigned i = 0; i < count; ++i) {
            const float s = type == TimelineType::BoneAll && i < 2 ? _armature->getArmatureData()->scale : scale;
            _delta[i] = next[i] * s - _current[i];
        }
        if (wrap && type == TimelineType::BoneRotate) {
            _delta[0] = normalizeRadian(_delta[0]);
        }
    } else {
        std::fill(_delta.begin(), _delta.end(), 0.0f);
    }
}

void TimelineState::updateFrame()
{
    if (_tweenState == 2) {
        _tweenProgress = (currentTime - _framePosition) * _frameDurationR;
        if (_tweenType == TweenType::Curve) {
            _tweenProgress = curveValue(_tweenProgress, _data->frames[static_cast<std::size_t>(_frameIndex)].samples);
        } else if (_tweenType != TweenType::Line) {
            _tweenProgress = easingValue(_tweenType, _tweenProgress, _data->frames[static_cast<std::size_t>(_frameIndex)].easing);
        }
    } else {
        _tweenProgress = 0.0f;
        _tweenState = 0;
    }
    for (std::size_t i = 0; i < _result.size(); ++i) {
        _result[i] = _current[i] + _delta[i] * _tweenProgress;
    }
    _dirty = true;
    if (type != TimelineType::SlotColor && type != TimelineType::SlotDeform) {
        applyValues();
    }
}

void TimelineState::applyValues()
{
    if (bonePose >= 0) {
        Transform& r = _state->_bonePoses[static_cast<std::size_t>(bonePose)].result;
        switch (type) {
        case TimelineType::BoneAll:
            r.x = _result[0]; r.y = _result[1]; r.rotation = _result[2]; r.skew = _result[3];
            r.scaleX = _result[4]; r.scaleY = _result[5];
            break;
        case TimelineType::BoneTranslate: r.x = _result[0]; r.y = _result[1]; break;
        case TimelineType::BoneRotate: r.rotation = _result[0]; r.skew = _result[1]; break;
        case TimelineType::BoneScale: r.scaleX = _result[0]; r.scaleY = _result[1]; break;
        default: break;
        }
        return;
    }
    if (type == TimelineType::IKConstraint && constraint != nullptr) {
        constraint->bendPositive = _current[0] != 0.0f;
        constraint->weight = _result[1] * 0.01f;
        return;
    }
    if (slot == nullptr || !_dirty) {
        return;
    }
    const bool fading = _state->_fadeState != 0 || _state->_subFadeState != 0;
    if (type == TimelineType::SlotColor) {
        ColorTransform target;
        target.alphaMultiplier = _result[0] * 0.01f; target.redMultiplier = _result[1] * 0.01f;
        target.greenMultiplier = _result[2] * 0.01f; target.blueMultiplier = _result[3] * 0.01f;
        target.alphaOffset = static_cast<int>(_result[4]); target.redOffset = static_cast<int>(_result[5]);
        target.greenOffset = static_cast<int>(_result[6]); target.blueOffset = static_cast<int>(_result[7]);
        fadeColor(slot, target, fading, _state->_fadeProgress);
        _dirty = fading;
    } else if (type == TimelineType::SlotDeform) {
        if (slot->getMeshData() != _data->mesh) {
            return;
        }
        std::vector<float>& v = slot->deformVertices;
        v.resize(_result.size(), 0.0f);
        fadeDeform(v, _result.data(), fading, _state->_fadeProgress);
        _dirty = fading;
    }
}

void TimelineState::fadeOut()
{
    if (bonePose >= 0 && (type == TimelineType::BoneAll || type == TimelineType::BoneRotate)) {
        Transform& r = _state->_bonePoses[static_cast<std::size_t>(bonePose)].result;
        r.rotation = normalizeRadian(r.rotation);
        r.skew = normalizeRadian(r.skew);
    }
    if (type == TimelineType::SlotColor || type == TimelineType::SlotDeform) {
        _tweenState = 0;
        _dirty = false;
    }
}

void TimelineState::crossActionFrame(unsigned frameIndex)
{
    if (!_state->actionEnabled || _data == nullptr) {
        return;
    }
    IArmatureProxy* proxy = _armature->getProxy();
    DragonBones* instance = _armature->getDragonBones();
    const std::vector<ActionData*>& actions = _animation->parent->actions;
    const unsigned position = _data->frames[frameIndex].position;
    for (int actionIndex : _data->lists[frameIndex]) {
        if (actionIndex < 0 || static_cast<std::size_t>(actionIndex) >= actions.size()) {
            continue;
        }
        const ActionData* action = actions[static_cast<std::size_t>(actionIndex)];
        // The reference runtime divides two integers here; listeners see whole seconds.
        const float time = static_cast<float>(position / _frameRate);
        if (action->type == ActionType::Play) {
            EventObject* event = BaseObject::borrowObject<EventObject>();
            event->time = time;
            event->animationState = _state;
            EventObject::actionDataToInstance(action, event, _armature);
            _armature->_bufferAction(event, true);
            continue;
        }
        const char* eventType = action->type == ActionType::Frame ? EventObject::FRAME_EVENT : EventObject::SOUND_EVENT;
        if (instance == nullptr || (action->type != ActionType::Sound && (proxy == nullptr || !proxy->hasDBEventListener(eventType)))) {
            continue;
        }
        EventObject* event = BaseObject::borrowObject<EventObject>();
        event->time = time;
        event->animationState = _state;
        EventObject::actionDataToInstance(action, event, _armature);
        event->type = eventType;
        event->armature = _armature;
        instance->bufferEvent(event);
    }
}

void TimelineState::updateAction(float passedTime)
{
    const int prevState = playState;
    int prevPlayTimes = currentPlayTimes;
    const float prevTime = currentTime;
    if (!setCurrentTime(passedTime)) {
        return;
    }
    if (prevState < 0) {
        if (playState == prevState) {
            return;
        }
        if (_state->displayControl && _state->resetToPose) {
            _armature->_sortZOrder(nullptr);
        }
        prevPlayTimes = currentPlayTimes;
        emitState(_armature, _state, EventObject::START);
    }
    DragonBones* instance = _armature->getDragonBones();
    IArmatureProxy* proxy = _armature->getProxy();
    const bool isReverse = _state->timeScale < 0.0f;
    bool loopPending = false;
    bool completePending = false;
    if (currentPlayTimes != prevPlayTimes) {
        loopPending = proxy != nullptr && instance != nullptr && proxy->hasDBEventListener(EventObject::LOOP_COMPLETE);
        completePending = playState > 0 && proxy != nullptr && instance != nullptr &&
                          proxy->hasDBEventListener(EventObject::COMPLETE);
    }
    auto flushLoop = [&]() {
        if (loopPending) {
            loopPending = false;
            emitState(_armature, _state, EventObject::LOOP_COMPLETE);
        }
    };
    if (_frameCount > 1) {
        const unsigned frameIndex = keyFrameAt(_data, currentTime, _frameRate);
        if (_frameIndex != static_cast<int>(frameIndex)) {
            int crossed = _frameIndex;
            _frameIndex = static_cast<int>(frameIndex);
            const int count = static_cast<int>(_frameCount);
            auto positionOf = [&](int i) { return static_cast<float>(_data->frames[static_cast<std::size_t>(i)].position) / static_cast<float>(_frameRate); };
            if (isReverse) {
                if (crossed < 0) {
                    crossed = static_cast<int>(keyFrameAt(_data, prevTime, _frameRate));
                    if (currentPlayTimes == prevPlayTimes && crossed == _frameIndex) {
                        crossed = -1;
                    }
                }
                while (crossed >= 0) {
                    const float framePosition = positionOf(crossed);
                    if (_position <= framePosition && framePosition <= _position + _duration) {
                        crossActionFrame(static_cast<unsigned>(crossed));
                    }
                    if (crossed == 0) {
                        flushLoop();
                    }
                    crossed = crossed > 0 ? crossed - 1 : count - 1;
                    if (crossed == _frameIndex) {
                        break;
                    }
                }
            } else {
                if (crossed < 0) {
                    crossed = static_cast<int>(keyFrameAt(_data, prevTime, _frameRate));
                    if (currentPlayTimes == prevPlayTimes) {
                        if (prevTime <= positionOf(crossed)) {
                            crossed = crossed > 0 ? crossed - 1 : count - 1;
                        } else if (crossed == _frameIndex) {
                            crossed = -1;
                        }
                    }
                }
                while (crossed >= 0) {
                    crossed = crossed < count - 1 ? crossed + 1 : 0;
                    const float framePosition = positionOf(crossed);
                    if (_position <= framePosition && framePosition <= _position + _duration) {
                        crossActionFrame(static_cast<unsigned>(crossed));
                    }
                    if (crossed == 0) {
                        flushLoop();
                    }
                    if (crossed == _frameIndex) {
                        break;
                    }
                }
            }
        }
    } else if (_frameIndex < 0) {
        _frameIndex = 0;
        if (_data != nullptr && !_data->frames.empty()) {
            const float framePosition = static_cast<float>(_data->frames[0].position) / static_cast<float>(_frameRate);
            if (currentPlayTimes == prevPlayTimes) {
                if (prevTime <= framePosition) {
                    crossActionFrame(0);
                }
            } else if (_position <= framePosition) {
                if (!isReverse) {
                    flushLoop();
                }
                crossActionFrame(0);
            }
        }
    }
    flushLoop();
    if (completePending) {
        emitState(_armature, _state, EventObject::COMPLETE);
    }
}

// ---------------------------------------------------------------------------------------------------------------
void AnimationState::_onClear()
{
    clearTimelines(_boneTimelines);
    clearTimelines(_slotTimelines);
    clearTimelines(_constraintTimelines);
    clearPoses();
    _poseDisplaySet = false;
    if (_actionTimeline != nullptr) {
        _actionTimeline->returnToPool();
    }
    if (_zOrderTimeline != nullptr) {
        _zOrderTimeline->returnToPool();
    }
    actionEnabled = true;
    additiveBlending = false;
    displayControl = true;
    resetToPose = true;
    playTimes = 1;
    layer = 0;
    timeScale = 1.0f;
    weight = 1.0f;
    autoFadeOutTime = -1.0f;
    fadeTotalTime = 0.0f;
    name.clear();
    group.clear();
    _playheadState = 0;
    _fadeState = -1;
    _subFadeState = -1;
    _position = _duration = _fadeProgress = _weightResult = 0.0f;
    _animationData = nullptr;
    _actionTimeline = nullptr;
    _zOrderTimeline = nullptr;
    _bonePoses.clear();
    _fadeTime = 0.0f;
    _time = 0.0f;
    _armature = nullptr;
    _boneMask.clear();
    _timelineDirty = true;
}

void AnimationState::clearTimelines(std::vector<TimelineState*>& list)
{
    for (TimelineState* timeline : list) {
        timeline->returnToPool();
    }
    list.clear();
}

void AnimationState::clearPoses()
{
    _poseBones.clear();
    _poseSlots.clear();
    _poseConstraints.clear();
}

void AnimationState::init(Armature* armature, AnimationData* data, const AnimationConfig& config)
{
    _armature = armature;
    _animationData = data;
    resetToPose = config.resetToPose;
    additiveBlending = config.additiveBlending;
    displayControl = config.displayControl;
    actionEnabled = config.actionEnabled;
    layer = config.layer;
    playTimes = static_cast<unsigned>(std::max(0, config.playTimes));
    timeScale = config.timeScale;
    fadeTotalTime = config.fadeInTime;
    autoFadeOutTime = config.autoFadeOutTime;
    weight = config.weight;
    name = config.name.empty() ? config.animation : config.name;
    group = config.group;
    _playheadState = config.pauseFadeIn ? 2 : 3;
    if (config.duration < 0.0f) {
        _position = 0.0f;
        _duration = data->duration;
        if (config.position != 0.0f) {
            _time = timeScale >= 0.0f ? config.position : config.position - _duration;
        } else {
            _time = 0.0f;
        }
    } else {
        _position = config.position;
        _duration = config.duration;
        _time = 0.0f;
    }
    if (timeScale < 0.0f && _time == 0.0f) {
        _time = -0.000001f;
    }
    if (fadeTotalTime <= 0.0f) {
        _fadeProgress = 0.999999f;
    }
    _boneMask = config.boneMask;
    _actionTimeline = BaseObject::borrowObject<TimelineState>();
    _actionTimeline->init(armature, this, data->actionTimeline);
    _actionTimeline->type = TimelineType::Action;
    _actionTimeline->currentTime = _time;
    if (_actionTimeline->currentTime < 0.0f) {
        _actionTimeline->currentTime = _duration - _actionTimeline->currentTime;
    }
    if (data->zOrderTimeline != nullptr) {
        _zOrderTimeline = BaseObject::borrowObject<TimelineState>();
        _zOrderTimeline->init(armature, this, data->zOrderTimeline);
    }
}

void AnimationState::updateTimelines()
{
    clearTimelines(_boneTimelines);
    clearTimelines(_slotTimelines);
    clearTimelines(_constraintTimelines);
    clearPoses();
    _bonePoses.clear();
    // The bones and slots may have changed: the frame cache hands its lists out again.
    _armature->_invalidateCacheLists();
    // Poses only matter until the fade-in is complete (the tick it completes included).
    const bool poses = resetToPose && (_fadeState < 0 || (_fadeState == 0 && _subFadeState > 0));
    for (Bone* bone : _armature->getBones()) {
        if (!containsBoneMask(bone->name)) {
            continue;
        }
        const auto* timelines = _animationData->getBoneTimelines(bone->name);
        if (timelines == nullptr) {
            if (poses) {
                _poseBones.push_back(bone);
            }
            continue;
        }
        const int poseIndex = static_cast<int>(_bonePoses.size());
        _bonePoses.push_back(BonePose{bone, Transform()});
        for (TimelineData* data : *timelines) {
            TimelineState* timeline = BaseObject::borrowObject<TimelineState>();
            timeline->bone = bone;
            timeline->bonePose = poseIndex;
            timeline->init(_armature, this, data);
            _boneTimelines.push_back(timeline);
        }
    }
    for (Slot* slot : _armature->getSlots()) {
        if (slot->getParent() == nullptr || !containsBoneMask(slot->getParent()->name)) {
            continue;
        }
        const auto* timelines = _animationData->getSlotTimelines(slot->name);
        SlotPose pose{slot, nullptr, true, true};
        if (timelines != nullptr) {
            for (TimelineData* data : *timelines) {
                TimelineState* timeline = BaseObject::borrowObject<TimelineState>();
                timeline->slot = slot;
                timeline->init(_armature, this, data);
                _slotTimelines.push_back(timeline);
                pose.displayIndex = pose.displayIndex && data->type != TimelineType::SlotDisplay;
                pose.color = pose.color && data->type != TimelineType::SlotColor;
            }
        }
        if (!poses) {
            continue;
        }
        if (pose.displayIndex || pose.color) {
            _poseSlots.push_back(pose);
        }
        auto deformed = [timelines](const MeshDisplayData* mesh) {
            if (timelines != nullptr) {
                for (const TimelineData* data : *timelines) {
                    if (data->type == TimelineType::SlotDeform && data->mesh == mesh) {
                        return true;
                    }
                }
            }
            return false;
        };
        for (DisplayData* display : slot->getRawDisplayDatas()) {
            auto* mesh = display != nullptr && display->type == DisplayType::Mesh ? static_cast<MeshDisplayData*>(display) : nullptr;
            if (mesh != nullptr && !deformed(mesh)) {
                _poseSlots.push_back(SlotPose{slot, mesh, false, false});
            }
        }
    }
    for (IKConstraint* constraint : _armature->getConstraints()) {
        const auto* timelines = _animationData->getConstraintTimelines(constraint->name);
        if (timelines == nullptr) {
            if (poses && constraint->getData() != nullptr) {
                _poseConstraints.push_back(constraint);
            }
            continue;
        }
        for (TimelineData* data : *timelines) {
            TimelineState* timeline = BaseObject::borrowObject<TimelineState>();
            timeline->constraint = constraint;
            timeline->init(_armature, this, data);
            _constraintTimelines.push_back(timeline);
        }
    }
}

void AnimationState::advanceFadeTime(float passedTime)
{
    const bool isFadeOut = _fadeState > 0;
    if (_subFadeState < 0) {
        _subFadeState = 0;
        emitState(_armature, this, isFadeOut ? EventObject::FADE_OUT : EventObject::FADE_IN);
    }
    if (passedTime < 0.0f) {
        passedTime = -passedTime;
    }
    _fadeTime += passedTime;
    if (_fadeTime >= fadeTotalTime) {
        _subFadeState = 1;
        _fadeProgress = isFadeOut ? 0.0f : 1.0f;
    } else if (_fadeTime > 0.0f) {
        _fadeProgress = isFadeOut ? (1.0f - _fadeTime / fadeTotalTime) : (_fadeTime / fadeTotalTime);
    } else {
        _fadeProgress = isFadeOut ? 1.0f : 0.0f;
    }
    if (_subFadeState > 0) {
        if (!isFadeOut) {
            _playheadState |= 1;
            _fadeState = 0;
        }
        emitState(_armature, this, isFadeOut ? EventObject::FADE_OUT_COMPLETE : EventObject::FADE_IN_COMPLETE);
    }
}

void AnimationState::blendBone(Bone* bone, int blend, const Transform& result) const
{
    Transform& pose = bone->animationPose;
    const float w = bone->blendState.blendWeight;
    if (blend == 2) {
        pose.x += result.x * w; pose.y += result.y * w;
        pose.rotation += result.rotation * w; pose.skew += result.skew * w;
        pose.scaleX += (result.scaleX - 1.0f) * w; pose.scaleY += (result.scaleY - 1.0f) * w;
    } else if (blend == 1 && w != 1.0f) {
        pose.x = result.x * w; pose.y = result.y * w;
        pose.rotation = result.rotation * w; pose.skew = result.skew * w;
        pose.scaleX = (result.scaleX - 1.0f) * w + 1.0f; pose.scaleY = (result.scaleY - 1.0f) * w + 1.0f;
    } else if (blend == 1) {
        pose = result;
    }
}

void AnimationState::applySlotPoses()
{
    // The setup display index is set once, when the state starts playing (as a display timeline's first frame).
    const bool started = _actionTimeline->playState >= 0;
    for (const SlotPose& pose : _poseSlots) {
        Slot* slot = pose.slot;
        const std::string& controller = slot->displayController;
        if (!controller.empty() && controller != name && controller != group) {
            continue;
        }
        if (pose.displayIndex && started && !_poseDisplaySet && slot->getSlotData() != nullptr &&
            slot->getDisplayIndex() != slot->getSlotData()->displayIndex) {
            slot->_setDisplayIndex(slot->getSlotData()->displayIndex, true);
        }
        if (pose.color && slot->getSlotData() != nullptr) {
            fadeColor(slot, slot->getSlotData()->color, isFading(), _fadeProgress);
        }
        if (pose.mesh != nullptr && slot->getMeshData() == pose.mesh) {
            fadeDeform(slot->deformVertices, nullptr, isFading(), _fadeProgress);
        }
    }
    _poseDisplaySet = _poseDisplaySet || started;
}

void AnimationState::advanceTime(float passedTime, float cacheFrameRate)
{
    const int previousCacheFrameIndex = _armature->_cacheFrameIndex;
    _armature->_cacheFrameIndex = -1;
    if (_fadeState != 0 || _subFadeState != 0) {
        advanceFadeTime(passedTime);
    }
    if (_playheadState == 3) {
        if (timeScale != 1.0f) {
            passedTime *= timeScale;
        }
        _time += passedTime;
    }
    if (_timelineDirty) {
        _timelineDirty = false;
        updateTimelines();
    }
    if (weight == 0.0f) {
        return;
    }
    _weightResult = weight * _fadeProgress;
    const float time = _time;
    if (_actionTimeline->playState <= 0) {
        _actionTimeline->update(time);
    }
    bool timelinesDue = true;
    bool bonesDue = true;
    if (_fadeState == 0 && cacheFrameRate > 0.0f && _armature->_prepareCache(_animationData, cacheFrameRate)) {
        // Cached frames are taken on a grid of half cache frames; a frame's first visit stores the pose for every
        // armature of the data, later visits read it back.
        const float interval = cacheFrameRate * 2.0f;
        float& current = _actionTimeline->currentTime;
        current = std::max(0.0f, std::floor(current * interval)) / interval;
        const auto index = static_cast<unsigned>(current * cacheFrameRate);
        if (index < _animationData->getCacheFrameCount()) {
            const int cacheFrameIndex = static_cast<int>(index);
            _armature->_cacheFrameIndex = cacheFrameIndex;
            if (cacheFrameIndex == previousCacheFrameIndex) {
                timelinesDue = bonesDue = false;
            } else {
                bonesDue = !_armature->_isCacheFrameStored(cacheFrameIndex);
            }
        }
    }
    // Bone timelines sit grouped by bone; the group blends into the bone once all of it has run.
    for (std::size_t i = 0; bonesDue && i < _boneTimelines.size();) {
        Bone* bone = _boneTimelines[i]->bone;
        const int blend = bone->blendState.update(_weightResult, layer);
        std::size_t end = i;
        while (end < _boneTimelines.size() && _boneTimelines[end]->bone == bone) {
            if (blend > 0) {
                _boneTimelines[end]->update(time);
            }
            ++end;
        }
        blendBone(bone, blend, _bonePoses[static_cast<std::size_t>(_boneTimelines[i]->bonePose)].result);
        i = end;
    }
    if (bonesDue && !_poseBones.empty()) {
        const Transform setupPose;
        for (Bone* bone : _poseBones) {
            blendBone(bone, bone->blendState.update(_weightResult, layer), setupPose);
        }
    }
    if (displayControl) {
        if (timelinesDue) {
            for (TimelineState* timeline : _slotTimelines) {
                const std::string& controller = timeline->slot->displayController;
                if (controller.empty() || controller == name || controller == group) {
                    timeline->update(time);
                }
            }
            applySlotPoses();
        }
        if (_zOrderTimeline != nullptr) {
            _zOrderTimeline->update(time);
        }
    }
    if (timelinesDue) {
        for (TimelineState* timeline : _constraintTimelines) {
            timeline->update(time);
        }
        for (IKConstraint* constraint : _poseConstraints) {
            constraint->weight = constraint->getData()->weight;
            constraint->bendPositive = constraint->getData()->bendPositive;
        }
    }
    if (_fadeState == 0) {
        if (_subFadeState > 0) {
            _subFadeState = 0;
            clearPoses();
        }
        if (_actionTimeline->playState > 0 && autoFadeOutTime >= 0.0f) {
            fadeOut(autoFadeOutTime);
        }
    }
}

void AnimationState::play() { _playheadState = 3; }
void AnimationState::stop() { _playheadState &= 1; }

void AnimationState::fadeOut(float fadeOutTime, bool pausePlayhead)
{
    if (!(fadeOutTime >= 0.0f)) {
        fadeOutTime = 0.0f;
    }
    if (pausePlayhead) {
        _playheadState &= 2;
    }
    if (_fadeState > 0) {
        if (fadeOutTime > fadeTotalTime - _fadeTime) {
            return;
        }
    } else {
        _fadeState = 1;
        _subFadeState = -1;
        if (fadeOutTime <= 0.0f || _fadeProgress <= 0.0f) {
            _fadeProgress = 0.000001f;
        }
        // A state leaving before it was fully in no longer brings anything back to the setup pose.
        clearPoses();
        for (auto* list : {&_boneTimelines, &_slotTimelines, &_constraintTimelines}) {
            for (TimelineState* timeline : *list) {
                timeline->fadeOut();
            }
        }
    }
    displayControl = false;
    fadeTotalTime = _fadeProgress > 0.000001f ? fadeOutTime / _fadeProgress : 0.0f;
    _fadeTime = fadeTotalTime * (1.0f - _fadeProgress);
}

bool AnimationState::containsBoneMask(const std::string& boneName) const
{
    return _boneMask.empty() || std::find(_boneMask.begin(), _boneMask.end(), boneName) != _boneMask.end();
}

void AnimationState::addBoneMask(const std::string& boneName, bool recursive)
{
    AnimationConfig config;
    config.boneMask = _boneMask;
    config.addBoneMask(_armature, boneName, recursive);
    _boneMask = config.boneMask;
    _timelineDirty = true;
}

void AnimationState::removeBoneMask(const std::string& boneName, bool recursive)
{
    AnimationConfig config;
    config.boneMask = _boneMask;
    config.removeBoneMask(_armature, boneName, recursive);
    _boneMask = config.boneMask;
    _timelineDirty = true;
}

void AnimationState::removeAllBoneMask()
{
    _boneMask.clear();
    _timelineDirty = true;
}

bool AnimationState::isPlaying() const { return (_playheadState & 2) != 0 && _actionTimeline->playState <= 0; }
bool AnimationState::isCompleted() const { return _actionTimeline->playState > 0; }
unsigned AnimationState::getCurrentPlayTimes() const
{
    return _actionTimeline->currentPlayTimes > 0 ? static_cast<unsigned>(_actionTimeline->currentPlayTimes) : 0u;
}
float AnimationState::getCurrentTime() const { return _actionTimeline->currentTime; }

void AnimationState::setCurrentTime(float value)
{
    const float total = static_cast<float>(_actionTimeline->currentPlayTimes - (_actionTimeline->playState > 0 ? 1 : 0)) * _duration;
    if (value < 0.0f || _duration < value) {
        value = _duration > 0.0f ? std::fmod(value, _duration) + (value < 0.0f ? _duration : 0.0f) : 0.0f;
    }
    if (playTimes > 0 && _actionTimeline->currentPlayTimes == static_cast<int>(playTimes) - 1 && value == _duration) {
        value = _duration - 0.000001f;
    }
    const float time = std::max(0.0f, total) + value;
    if (_time == time) {
        return;
    }
    _time = time;
    _actionTimeline->currentTime = _time - 0.000001f; // forces a re-evaluation without firing the frame again
    for (auto* list : {&_boneTimelines, &_slotTimelines, &_constraintTimelines}) {
        for (TimelineState* timeline : *list) {
            timeline->playState = -1;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
void Animation::_onClear()
{
    for (AnimationState* state : _animationStates) {
        state->returnToPool();
    }
    if (_animationConfig != nullptr) {
        _animationConfig->returnToPool();
    }
    timeScale = 1.0f;
    _armature = nullptr;
    _animationConfig = nullptr;
    _lastAnimationState = nullptr;
    _animationStates.clear();
    _animationNames.clear();
    _inheritTimeScale = 1.0f;
}

void Animation::init(Armature* armature)
{
    _armature = armature;
    _animationConfig = BaseObject::borrowObject<AnimationConfig>();
    if (ArmatureData* data = armature->getArmatureData()) {
        _animationNames = data->animationNames;
    }
}

void Animation::advanceTime(float passedTime)
{
    if (passedTime < 0.0f) {
        passedTime = -passedTime;
    }
    Slot* parentSlot = _armature->getParent();
    if (_armature->inheritAnimation && parentSlot != nullptr) {
        _inheritTimeScale = parentSlot->getArmature()->getAnimation()->_inheritTimeScale * timeScale;
    } else {
        _inheritTimeScale = timeScale;
    }
    if (_inheritTimeScale != 1.0f) {
        passedTime *= _inheritTimeScale;
    }
    DragonBones* instance = _armature->getDragonBones();
    std::size_t r = 0;
    const std::size_t count = _animationStates.size();
    for (std::size_t i = 0; i < count; ++i) {
        AnimationState* state = _animationStates[i];
        if (state->_fadeState > 0 && state->_subFadeState > 0) {
            ++r;
            if (instance != nullptr) {
                instance->bufferObject(state);
            } else {
                state->returnToPool();
            }
            if (_lastAnimationState == state) {
                _lastAnimationState = nullptr;
            }
        } else if (r > 0) {
            _animationStates[i - r] = state;
        }
    }
    if (r > 0) {
        _animationStates.resize(count - r);
        if (_lastAnimationState == nullptr && !_animationStates.empty()) {
            _lastAnimationState = _animationStates.back();
        }
    }
    // Frames are cached only while a single state plays; that state picks the frame (none while it fades).
    if (_animationStates.size() == 1) {
        AnimationState* state = _animationStates.front();
        const bool cached = _armature->getCacheFrameRate() > 0;
        state->advanceTime(passedTime, cached ? state->_animationData->cacheFrameRate : 0.0f);
        return;
    }
    for (std::size_t i = 0; i < _animationStates.size(); ++i) {
        _animationStates[i]->advanceTime(passedTime, 0.0f);
    }
    _armature->_cacheFrameIndex = -1;
}

void Animation::reset()
{
    for (AnimationState* state : _animationStates) {
        state->returnToPool();
    }
    _animationStates.clear();
    _lastAnimationState = nullptr;
    if (_animationConfig != nullptr) {
        _animationConfig->clear();
    }
}

void Animation::stop(const std::string& animationName)
{
    if (!animationName.empty()) {
        if (AnimationState* state = getState(animationName)) {
            state->stop();
        }
        return;
    }
    for (AnimationState* state : _animationStates) {
        state->stop();
    }
}

void Animation::fadeOutStates(const AnimationConfig& config)
{
    for (AnimationState* state : _animationStates) {
        bool match = false;
        switch (config.fadeOutMode) {
        case AnimationFadeOutMode::SameLayer: match = state->layer == config.layer; break;
        case AnimationFadeOutMode::SameGroup: match = state->group == config.group; break;
        case AnimationFadeOutMode::SameLayerAndGroup: match = state->layer == config.layer && state->group == config.group; break;
        case AnimationFadeOutMode::All: match = true; break;
        default: break;
        }
        if (match) {
            state->fadeOut(config.fadeOutTime, config.pauseFadeOut);
        }
    }
}

AnimationState* Animation::playConfig(AnimationConfig* config)
{
    if (_armature == nullptr || _armature->getArmatureData() == nullptr || config == nullptr) {
        return nullptr;
    }
    const std::string animationName = config->animation;
    AnimationData* data = _armature->getArmatureData()->getAnimation(animationName);
    if (data == nullptr) {
        return nullptr;
    }
    if (config->fadeOutMode == AnimationFadeOutMode::Single) {
        for (AnimationState* state : _animationStates) {
            if (state->_animationData == data) {
                return state;
            }
        }
    }
    if (_animationStates.empty()) {
        config->fadeInTime = 0.0f;
    } else if (config->fadeInTime < 0.0f) {
        config->fadeInTime = data->fadeInTime;
    }
    if (config->fadeOutTime < 0.0f) {
        config->fadeOutTime = config->fadeInTime;
    }
    if (config->timeScale <= -100.0f) {
        config->timeScale = data->scale != 0.0f ? 1.0f / data->scale : 1.0f;
    }
    if (data->frameCount > 1) {
        if (config->position < 0.0f) {
            config->position = std::fmod(config->position, data->duration);
            config->position = data->duration - config->position;
        } else if (config->position == data->duration) {
            config->position -= 0.000001f;
        } else if (config->position > data->duration) {
            config->position = std::fmod(config->position, data->duration);
        }
        if (config->duration > 0.0f && config->position + config->duration > data->duration) {
            config->duration = data->duration - config->position;
        }
        if (config->playTimes < 0) {
            config->playTimes = static_cast<int>(data->playTimes);
        }
    } else {
        config->playTimes = 1;
        config->position = 0.0f;
        if (config->duration > 0.0f) {
            config->duration = 0.0f;
        }
    }
    if (config->duration == 0.0f) {
        config->duration = -1.0f;
    }
    fadeOutStates(*config);
    AnimationState* state = BaseObject::borrowObject<AnimationState>();
    state->init(_armature, data, *config);
    _armature->_cacheFrameIndex = -1;
    bool added = false;
    for (std::size_t i = 0, l = _animationStates.size(); i < l; ++i) {
        if (state->layer > _animationStates[i]->layer) {
            _animationStates.insert(_animationStates.begin() + static_cast<long>(i), state);
            added = true;
            break;
        }
        if (i != l - 1 && state->layer > _animationStates[i + 1]->layer) {
            _animationStates.insert(_animationStates.begin() + static_cast<long>(i) + 1, state);
            added = true;
            break;
        }
    }
    if (!added) {
        _animationStates.push_back(state);
    }
    for (Slot* slot : _armature->getSlots()) {
        Armature* child = slot->getChildArmature();
        if (child != nullptr && child->inheritAnimation && child->getAnimation()->hasAnimation(animationName) &&
            child->getAnimation()->getState(animationName) == nullptr) {
            child->getAnimation()->fadeIn(animationName);
        }
    }
    _lastAnimationState = state;
    if (!_armature->_lockUpdate && config->fadeInTime <= 0.0f) {
        _armature->advanceTime(0.0f);
    }
    return state;
}

AnimationState* Animation::play(const std::string& animationName, int playTimes)
{
    _animationConfig->clear();
    _animationConfig->resetToPose = true;
    _animationConfig->playTimes = playTimes;
    _animationConfig->fadeInTime = 0.0f;
    _animationConfig->animation = animationName;
    if (!animationName.empty()) {
        playConfig(_animationConfig);
    } else if (_lastAnimationState == nullptr) {
        if (AnimationData* defaultAnimation = _armature->getArmatureData()->defaultAnimation) {
            _animationConfig->animation = defaultAnimation->name;
            playConfig(_animationConfig);
        }
    } else if (!_lastAnimationState->isPlaying() && !_lastAnimationState->isCompleted()) {
        _lastAnimationState->play();
    } else {
        _animationConfig->animation = _lastAnimationState->name;
        playConfig(_animationConfig);
    }
    return _lastAnimationState;
}

AnimationState* Animation::fadeIn(const std::string& animationName, float fadeInTime, int playTimes, int layer,
                                  const std::string& group, AnimationFadeOutMode fadeOutMode)
{
    _animationConfig->clear();
    _animationConfig->fadeOutMode = fadeOutMode;
    _animationConfig->playTimes = playTimes;
    _animationConfig->layer = layer;
    _animationConfig->fadeInTime = fadeInTime;
    _animationConfig->animation = animationName;
    _animationConfig->group = group;
    return playConfig(_animationConfig);
}

AnimationState* Animation::gotoAndPlayByTime(const std::string& animationName, float time, int playTimes)
{
    _animationConfig->clear();
    _animationConfig->resetToPose = true;
    _animationConfig->playTimes = playTimes;
    _animationConfig->position = time;
    _animationConfig->fadeInTime = 0.0f;
    _animationConfig->animation = animationName;
    return playConfig(_animationConfig);
}

AnimationState* Animation::gotoAndPlayByFrame(const std::string& animationName, unsigned frame, int playTimes)
{
    AnimationData* data = _armature->getArmatureData()->getAnimation(animationName);
    if (data == nullptr) {
        return nullptr;
    }
    const float position = data->frameCount > 0 ? data->duration * static_cast<float>(frame) / static_cast<float>(data->frameCount) : 0.0f;
    return gotoAndPlayByTime(animationName, position, playTimes);
}

AnimationState* Animation::gotoAndPlayByProgress(const std::string& animationName, float progress, int playTimes)
{
    AnimationData* data = _armature->getArmatureData()->getAnimation(animationName);
    if (data == nullptr) {
        return nullptr;
    }
    return gotoAndPlayByTime(animationName, data->duration * std::max(progress, 0.0f), playTimes);
}

AnimationState* Animation::gotoAndStopByTime(const std::string& animationName, float time)
{
    AnimationState* state = gotoAndPlayByTime(animationName, time, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::gotoAndStopByFrame(const std::string& animationName, unsigned frame)
{
    AnimationState* state = gotoAndPlayByFrame(animationName, frame, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::gotoAndStopByProgress(const std::string& animationName, float progress)
{
    AnimationState* state = gotoAndPlayByProgress(animationName, progress, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::getState(const std::string& animationName) const
{
    for (auto it = _animationStates.rbegin(); it != _animationStates.rend(); ++it) {
        if ((*it)->name == animationName) {
            return *it;
        }
    }
    return nullptr;
}

bool Animation::hasAnimation(const std::string& animationName) const
{
    return _armature->getArmatureData() != nullptr && _armature->getArmatureData()->getAnimation(animationName) != nullptr;
}

bool Animation::isPlaying() const
{
    for (AnimationState* state : _animationStates) {
        if (state->isPlaying()) {
            return true;
        }
    }
    return false;
}

bool Animation::isCompleted() const
{
    for (AnimationState* state : _animationStates) {
        if (!state->isCompleted()) {
            return false;
        }
    }
    return !_animationStates.empty();
}

const std::string& Animation::getLastAnimationName() const
{
    static const std::string empty;
    return _lastAnimationState != nullptr ? _lastAnimationState->name : empty;
}

AnimationConfig* Animation::getAnimationConfig()
{
    _animationConfig->clear();
    return _animationConfig;
}

} // namespace dragonBones
