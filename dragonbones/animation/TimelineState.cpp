// Timeline evaluation: playhead, key frame lookup, tweening and the values each timeline kind applies; actions
// and events from the action timeline.
#include "animation/TimelineState.h"

#include "animation/AnimationState.h"
#include "animation/StateEvents.h"
#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "event/EventObject.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

namespace {
// No data means no values, so valueStorage() is 0.
unsigned valueCountOf(const TimelineData* data) { return data != nullptr ? data->valueCount : 0; }

// Mixes linear progress with the eased curve by easing: 0 keeps progress and 1 gives the full
// curve. For example, QuadIn at progress 0.5 with easing 0.5 gives (0.25 - 0.5) * 0.5 + 0.5 =
// 0.375.
float easingValue(TweenType type, float progress, float easing) {
    float value = progress;
    switch (type) {
        case TweenType::QuadIn:
            value = progress * progress;
            break;
        case TweenType::QuadOut:
            value = 1.0f - (1.0f - progress) * (1.0f - progress);
            break;
        case TweenType::QuadInOut:
            // This is a cosine ease, 0 at progress 0 and 1 at progress 1.
            value = 0.5f * (1.0f - std::cos(progress * DB_PI));
            break;
        default:
            break;
    }
    return (value - progress) * easing + progress;
}

// Samples hold the curve's inner points scaled by 10000, with 0 and 10000 as implicit ends, which
// makes samples.size()+1 equal segments. With samples {2500, 7500} and progress 0.5: three
// segments, index 1, from 2500 to 7500 at fraction 0.5, giving 5000 * 0.0001 = 0.5.
float curveValue(float progress, const std::vector<int16_t>& samples) {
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
}  // namespace

// Puts every field back to its declared default so a pooled instance starts clean; playState and
// _frameIndex at -1 mean not yet evaluated.
void TimelineState::_onClear() {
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
    _valueCount = 0;
    _values = nullptr;
}

void TimelineState::init(Armature* armature, AnimationState* state, TimelineData* data) {
    _armature = armature;
    _state = state;
    _data = data;
    // The action timeline computes its own time; every other timeline keeps a pointer to it so it
    // can copy that time.
    _actionTimeline = state->_actionTimeline == this ? nullptr : state->_actionTimeline;
    _animation = state->_animationData;
    // The frame rate is at least 1, so _frameRateR and the frame position divisions never divide
    // by zero.
    _frameRate = std::max(1u, _animation->parent->frameRate);
    _frameRateR = 1.0f / static_cast<float>(_frameRate);
    _position = state->_position;
    _duration = state->_duration;
    if (data != nullptr) {
        type = data->type;
        _frameCount = static_cast<unsigned>(data->frames.size());
        // Scale stretches local time: scale 2 gives _timeScale 0.5, so the timeline runs at half
        // speed.
        _timeScale = 1.0f / data->scale;
        _timeOffset = data->offset;
    }
    _valueCount = valueCountOf(data);
    // setValueStorage must follow init before the first update, because evaluation writes through
    // _values.
    _values = nullptr;
}

void TimelineState::setValueStorage(float* values) { _values = values; }

bool TimelineState::setCurrentTime(float passedTime) {
    const int prevState = playState;
    const int prevPlayTimes = currentPlayTimes;
    const float prevTime = currentTime;
    // A timeline with at most one key frame that has an action timeline to follow copies its time
    // and counts a single play.
    if (_actionTimeline != nullptr && _frameCount <= 1) {
        playState = _actionTimeline->playState >= 0 ? 1 : -1;
        currentPlayTimes = 1;
        currentTime = _actionTimeline->currentTime;
    } else if (_actionTimeline == nullptr || _timeScale != 1.0f || _timeOffset != 0.0f) {
        const unsigned playTimes = _state->playTimes;
        const float totalTime = static_cast<float>(playTimes) * _duration;
        passedTime *= _timeScale;
        if (_timeOffset != 0.0f) {
            // The offset is a fraction of the animation's duration: offset 0.25 on a 2 s animation
            // adds 0.5 s.
            passedTime += _timeOffset * _animation->duration;
        }
        // With a finite play count and time past all plays, the timeline clamps at the end.
        if (playTimes > 0 && (passedTime >= totalTime || passedTime <= -totalTime)) {
            if (playState <= 0 && _state->_playheadState == 3) {
                playState = 1;
            }
            currentPlayTimes = static_cast<int>(playTimes);
            // Negative time clamps to 0; a completed timeline (playState 1) sits 1e-6 past
            // _duration, otherwise exactly at it.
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
                currentTime = _duration - floatMod(passedTime, _duration);
            } else {
                // For example, _duration 2 and passedTime 5 give 2 plays and time 1.
                currentPlayTimes = static_cast<int>(passedTime / _duration);
                currentTime = floatMod(passedTime, _duration);
            }
        }
        // Local time is shifted by the state's start position.
        currentTime += _position;
    } else {
        // With the same scale and offset as the action timeline, its result is reused as is.
        playState = _actionTimeline->playState;
        currentPlayTimes = _actionTimeline->currentPlayTimes;
        currentTime = _actionTimeline->currentTime;
    }
    // Unchanged time returns false, so the caller skips the key frame work.
    if (currentPlayTimes == prevPlayTimes && currentTime == prevTime) {
        return false;
    }
    // A new key frame lookup is forced when play first starts, or when a loop boundary passes
    // before completion.
    if ((prevState < 0 && playState != prevState) || (playState <= 0 && currentPlayTimes != prevPlayTimes)) {
        _frameIndex = -1;
    }
    return true;
}

// All frames' values sit back to back, valueCount floats per frame.
const float* TimelineState::frameValues(int frameIndex) const {
    return _data->values.data() + static_cast<std::size_t>(frameIndex) * _data->valueCount;
}

// Index of the key frame at a time, read from the per-frame lookup table.
static unsigned keyFrameAt(const TimelineData* data, float time, unsigned frameRate) {
    // Times before 0 read entry 0, and times past the table read its last entry.
    float f = time * static_cast<float>(frameRate);
    unsigned i = f > 0.0f ? static_cast<unsigned>(f) : 0u;
    if (data->frameIndices.empty()) {
        return 0;
    }
    i = std::min<unsigned>(i, static_cast<unsigned>(data->frameIndices.size() - 1));
    return data->frameIndices[i];
}

void TimelineState::update(float passedTime) {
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

void TimelineState::evaluate() {
    // With several key frames the lookup runs on every call; a single frame is set up once, on the
    // first evaluation after a reset.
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
    // _tweenState 1 runs updateFrame once to write the frame's values and then clears itself; 2
    // tweens on every call.
    if (_tweenState != 0) {
        updateFrame();
    }
}

void TimelineState::arriveAtFrame() {
    // Display and z-order timelines switch discretely and never tween.
    const bool tweenable = type != TimelineType::SlotDisplay && type != TimelineType::ZOrder;
    // The last key frame tweens toward frame 0 only while another loop remains: endless play, or
    // the state not yet on its final play.
    if (tweenable && _data != nullptr && _frameCount > 1 &&
        (static_cast<unsigned>(_frameIndex) != _frameCount - 1 || _state->playTimes == 0 ||
         _state->getCurrentPlayTimes() + 1 < _state->playTimes)) {
        const FrameData& frame = _data->frames[static_cast<std::size_t>(_frameIndex)];
        _tweenType = frame.tweenType;
        // A None tween still gets state 1, so its values are written once.
        _tweenState = _tweenType == TweenType::None ? 1 : 2;
        _framePosition = static_cast<float>(frame.position) * _frameRateR;
        if (static_cast<unsigned>(_frameIndex) == _frameCount - 1) {
            // The last key frame tweens over the rest of the animation; a zero or negative
            // remainder gives a reciprocal of 0, so progress stays 0.
            const float rest = _animation->duration - _framePosition;
            _frameDurationR = rest > 0.0f ? 1.0f / rest : 0.0f;
        } else {
            const float frameDuration =
                static_cast<float>(_data->frames[static_cast<std::size_t>(_frameIndex) + 1].position) * _frameRateR -
                _framePosition;
            _frameDurationR = frameDuration > 0.0f ? 1.0f / frameDuration : 0.0f;
        }
    } else {
        _tweenState = 1;
    }

    switch (type) {
        case TimelineType::SlotDisplay:
            if (playState >= 0 && slot != nullptr) {
                const std::vector<int>& list = _data->lists[static_cast<std::size_t>(_frameIndex)];
                // An empty list selects display 0.
                const int displayIndex = list.empty() ? 0 : list.front();
                if (slot->getDisplayIndex() != displayIndex) {
                    slot->_setDisplayIndex(displayIndex, true);
                }
            }
            // These kinds have no tweened values, so evaluate must not call updateFrame.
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
    float* const currentValues = current();
    float* const deltaValues = delta();
    // Translation and deform values are scaled by the armature scale; for BoneAll only the first
    // two values, x and y, are scaled.
    const float scale = (type == TimelineType::BoneTranslate || type == TimelineType::SlotDeform)
                            ? _armature->getArmatureData()->scale
                            : 1.0f;
    for (unsigned i = 0; i < count; ++i) {
        currentValues[i] =
            values[i] * (type == TimelineType::BoneAll && i < 2 ? _armature->getArmatureData()->scale : scale);
    }
    if (_tweenState == 2) {
        // From the last frame the tween runs toward frame 0, the start of the next loop.
        const bool wrap = static_cast<unsigned>(_frameIndex) == _frameCount - 1;
        const float* next = frameValues(wrap ? 0 : _frameIndex + 1);
        for (unsigned i = 0; i < count; ++i) {
            const float s = type == TimelineType::BoneAll && i < 2 ? _armature->getArmatureData()->scale : scale;
            deltaValues[i] = next[i] * s - currentValues[i];
        }
        if (wrap && type == TimelineType::BoneRotate) {
            // Only the rotation delta (index 0) is normalized on the wrap; skew is left as is.
            deltaValues[0] = normalizeRadian(deltaValues[0]);
        }
    } else {
        // A non-tweening frame zeroes the delta, so the result equals the current values.
        std::fill(deltaValues, deltaValues + _valueCount, 0.0f);
    }
}

void TimelineState::updateFrame() {
    if (_tweenState == 2) {
        // Linear progress within the frame: with _framePosition 1, a 0.5 s frame (_frameDurationR
        // 2) and currentTime 1.25, progress is 0.5.
        _tweenProgress = (currentTime - _framePosition) * _frameDurationR;
        if (_tweenType == TweenType::Curve) {
            _tweenProgress = curveValue(_tweenProgress, _data->frames[static_cast<std::size_t>(_frameIndex)].samples);
        } else if (_tweenType != TweenType::Line) {
            _tweenProgress =
                easingValue(_tweenType, _tweenProgress, _data->frames[static_cast<std::size_t>(_frameIndex)].easing);
        }
    } else {
        _tweenProgress = 0.0f;
        // State 1 writes the current values once and then stops.
        _tweenState = 0;
    }
    const float* const currentValues = current();
    const float* const deltaValues = delta();
    float* const resultValues = result();
    for (unsigned i = 0; i < _valueCount; ++i) {
        resultValues[i] = currentValues[i] + deltaValues[i] * _tweenProgress;
    }
    // _dirty marks fresh results; slot kinds apply them from update so a fade can continue on
    // later ticks.
    _dirty = true;
    if (type != TimelineType::SlotColor && type != TimelineType::SlotDeform) {
        applyValues();
    }
}

void TimelineState::applyValues() {
    const float* const values = result();
    // Bone timelines write into the state's pose record for the bone, not into the bone itself.
    if (bonePose >= 0) {
        Transform& r = _state->_bonePoses[static_cast<std::size_t>(bonePose)].result;
        switch (type) {
            case TimelineType::BoneAll:
                r.x = values[0];
                r.y = values[1];
                r.rotation = values[2];
                r.skew = values[3];
                r.scaleX = values[4];
                r.scaleY = values[5];
                break;
            case TimelineType::BoneTranslate:
                r.x = values[0];
                r.y = values[1];
                break;
            case TimelineType::BoneRotate:
                r.rotation = values[0];
                r.skew = values[1];
                break;
            case TimelineType::BoneScale:
                r.scaleX = values[0];
                r.scaleY = values[1];
                break;
            default:
                break;
        }
        return;
    }
    if (type == TimelineType::IKConstraint && constraint != nullptr) {
        // Bend direction comes from the key frame value rather than the tweened result, so it
        // changes only at key frames; weight is stored as a percentage.
        constraint->bendPositive = current()[0] != 0.0f;
        constraint->weight = values[1] * 0.01f;
        return;
    }
    // Slot timelines apply only after fresh results, or while a fade keeps _dirty set.
    if (slot == nullptr || !_dirty) {
        return;
    }
    // A fade of the state itself or a sub-fade both count, and both ease by the state's
    // _fadeProgress.
    const bool fading = _state->_fadeState != 0 || _state->_subFadeState != 0;
    if (type == TimelineType::SlotColor) {
        ColorTransform target;
        // Multipliers are stored as percentages and offsets as whole values.
        target.alphaMultiplier = values[0] * 0.01f;
        target.redMultiplier = values[1] * 0.01f;
        target.greenMultiplier = values[2] * 0.01f;
        target.blueMultiplier = values[3] * 0.01f;
        target.alphaOffset = static_cast<int>(values[4]);
        target.redOffset = static_cast<int>(values[5]);
        target.greenOffset = static_cast<int>(values[6]);
        target.blueOffset = static_cast<int>(values[7]);
        fadeColor(slot, target, fading, _state->_fadeProgress);
        // The timeline stays dirty while fading, so update keeps applying until the fade ends and
        // the target is set outright.
        _dirty = fading;
    } else if (type == TimelineType::SlotDeform) {
        // Deform values apply only while the slot shows the mesh this timeline was built for.
        if (slot->getMeshData() != _data->mesh) {
            return;
        }
        std::vector<float>& v = slot->deformVertices;
        // The vertex list is sized to this timeline's value count, and new entries start at 0.
        v.resize(_valueCount, 0.0f);
        fadeDeform(v, values, fading, _state->_fadeProgress);
        _dirty = fading;
    }
}

void TimelineState::fadeOut() {
    // On fade-out, the pose record's rotation and skew are normalized.
    if (bonePose >= 0 && (type == TimelineType::BoneAll || type == TimelineType::BoneRotate)) {
        Transform& r = _state->_bonePoses[static_cast<std::size_t>(bonePose)].result;
        r.rotation = normalizeRadian(r.rotation);
        r.skew = normalizeRadian(r.skew);
    }
    if (type == TimelineType::SlotColor || type == TimelineType::SlotDeform) {
        // Slot timelines stop writing once the state fades out.
        _tweenState = 0;
        _dirty = false;
    }
}

void TimelineState::crossActionFrame(unsigned frameIndex) {
    // Nothing is emitted when actions are disabled or the timeline has no data.
    if (!_state->actionEnabled || _data == nullptr) {
        return;
    }
    IArmatureProxy* proxy = _armature->getProxy();
    DragonBones* instance = _armature->getDragonBones();
    const std::vector<ActionData*>& actions = _animation->parent->actions;
    const unsigned position = _data->frames[frameIndex].position;
    for (int actionIndex : _data->lists[frameIndex]) {
        // Out-of-range action indices are skipped.
        if (actionIndex < 0 || static_cast<std::size_t>(actionIndex) >= actions.size()) {
            continue;
        }
        const ActionData* action = actions[static_cast<std::size_t>(actionIndex)];
        // The reference runtime divides two integers here; listeners see whole seconds.
        const float time = static_cast<float>(position / _frameRate);
        // Play actions go to the armature's action buffer whether or not anyone listens.
        if (action->type == ActionType::Play) {
            EventObject* event = BaseObject::borrowObject<EventObject>();
            event->time = time;
            event->animationState = _state;
            EventObject::actionDataToInstance(action, event, _armature);
            _armature->_bufferAction(event, true);
            continue;
        }
        const char* eventType = action->type == ActionType::Frame ? EventObject::FRAME_EVENT : EventObject::SOUND_EVENT;
        // Frame events need a listener; sound events are buffered whenever an instance exists,
        // listener or not.
        if (instance == nullptr ||
            (action->type != ActionType::Sound && (proxy == nullptr || !proxy->hasDBEventListener(eventType)))) {
            continue;
        }
        EventObject* event = BaseObject::borrowObject<EventObject>();
        event->time = time;
        event->animationState = _state;
        EventObject::actionDataToInstance(action, event, _armature);
        // The type is set after the action data is copied, so this value is the one kept.
        event->type = eventType;
        event->armature = _armature;
        instance->bufferEvent(event);
    }
}

void TimelineState::updateAction(float passedTime) {
    const int prevState = playState;
    int prevPlayTimes = currentPlayTimes;
    const float prevTime = currentTime;
    if (!setCurrentTime(passedTime)) {
        return;
    }
    // On the first call after a reset, nothing happens until playState changes. Then START is
    // sent, and the play count is taken as the baseline so the first loop does not count as
    // completed.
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
    // A negative state time scale walks the key frames downward.
    const bool isReverse = _state->timeScale < 0.0f;
    bool loopPending = false;
    bool completePending = false;
    // LOOP_COMPLETE and COMPLETE are armed only on a play count change, and only when a listener
    // exists.
    if (currentPlayTimes != prevPlayTimes) {
        loopPending = proxy != nullptr && instance != nullptr && proxy->hasDBEventListener(EventObject::LOOP_COMPLETE);
        completePending = playState > 0 && proxy != nullptr && instance != nullptr &&
                          proxy->hasDBEventListener(EventObject::COMPLETE);
    }
    // At most one LOOP_COMPLETE is sent per update: where frame 0 is crossed, or else at the end.
    auto flushLoop = [&]() {
        if (loopPending) {
            loopPending = false;
            emitState(_armature, _state, EventObject::LOOP_COMPLETE);
        }
    };
    if (_frameCount > 1) {
        const unsigned frameIndex = keyFrameAt(_data, currentTime, _frameRate);
        if (_frameIndex != static_cast<int>(frameIndex)) {
            // crossed starts at the last evaluated frame; -1 means none, so it is recovered from
            // prevTime.
            int crossed = _frameIndex;
            _frameIndex = static_cast<int>(frameIndex);
            const int count = static_cast<int>(_frameCount);
            auto positionOf = [&](int i) {
                return static_cast<float>(_data->frames[static_cast<std::size_t>(i)].position) /
                       static_cast<float>(_frameRate);
            };
            if (isReverse) {
                if (crossed < 0) {
                    crossed = static_cast<int>(keyFrameAt(_data, prevTime, _frameRate));
                    // The same play and the same frame as before means no frame was crossed.
                    if (currentPlayTimes == prevPlayTimes && crossed == _frameIndex) {
                        crossed = -1;
                    }
                }
                while (crossed >= 0) {
                    const float framePosition = positionOf(crossed);
                    // Only frames inside the state's position range emit actions.
                    if (_position <= framePosition && framePosition <= _position + _duration) {
                        crossActionFrame(static_cast<unsigned>(crossed));
                    }
                    if (crossed == 0) {
                        flushLoop();
                    }
                    // The reverse walk emits the old frame and those below it, wrapping from 0 to
                    // the last frame, and stops before the new frame.
                    crossed = crossed > 0 ? crossed - 1 : count - 1;
                    if (crossed == _frameIndex) {
                        break;
                    }
                }
            } else {
                if (crossed < 0) {
                    crossed = static_cast<int>(keyFrameAt(_data, prevTime, _frameRate));
                    if (currentPlayTimes == prevPlayTimes) {
                        // If the previous time had not yet passed its key frame, the walk steps
                        // back one so that frame is emitted as well.
                        if (prevTime <= positionOf(crossed)) {
                            crossed = crossed > 0 ? crossed - 1 : count - 1;
                        } else if (crossed == _frameIndex) {
                            crossed = -1;
                        }
                    }
                }
                while (crossed >= 0) {
                    // The forward walk emits every frame after the old one up to and including the
                    // new one, wrapping from the last frame to 0.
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
        // A single key frame's actions fire when the previous time had not passed it, or on a new
        // play that starts at or before it.
        _frameIndex = 0;
        if (_data != nullptr && !_data->frames.empty()) {
            const float framePosition = static_cast<float>(_data->frames[0].position) / static_cast<float>(_frameRate);
            if (currentPlayTimes == prevPlayTimes) {
                if (prevTime <= framePosition) {
                    crossActionFrame(0);
                }
            } else if (_position <= framePosition) {
                if (!isReverse) {
                    // Forward play reports LOOP_COMPLETE before frame 0's actions; reverse play
                    // reports it after them, at the flush below.
                    flushLoop();
                }
                crossActionFrame(0);
            }
        }
    }
    // Any loop not yet reported, for example with no frame crossed, goes out here, and always
    // before COMPLETE.
    flushLoop();
    if (completePending) {
        emitState(_armature, _state, EventObject::COMPLETE);
    }
}

}  // namespace dragonBones
