// Animation states: fades, timeline set-up, layer blending into the bones and setup poses for what is not animated.
#include "animation/AnimationState.h"

#include "animation/StateEvents.h"
#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "event/EventObject.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

// Gives every borrowed timeline back to its pool before the pointers and lists are dropped, then
// restores the defaults. _fadeState and _subFadeState go back to -1, so the next fade-in starts
// over, and _timelineDirty is set, so the first advanceTime builds the timelines again.
void AnimationState::_onClear() {
    clearTimelines(_boneTimelines);
    clearTimelines(_slotTimelines);
    clearTimelines(_constraintTimelines);
    _timelineValues.clear();
    clearPoses();
    _poseDisplaySet = false;
    // The action and z-order timelines come from the pool too; they are returned here and their
    // pointers are nulled further down, so no pooled object stays referenced twice.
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

// Returns each timeline to the pool and empties the list, so no pointer to a pooled object stays
// behind.
void AnimationState::clearTimelines(std::vector<TimelineState*>& list) {
    for (TimelineState* timeline : list) {
        timeline->returnToPool();
    }
    list.clear();
}

void AnimationState::clearPoses() {
    _poseBones.clear();
    _poseSlots.clear();
    _poseConstraints.clear();
}

// Lays the values of all bone, slot and constraint timelines out in one zeroed block. It first
// sums each timeline's valueStorage() count, then hands each timeline a pointer at its running
// offset. With three timelines needing 6, 3 and 4 floats, the block holds 13 and they get offsets
// 0, 6 and 9. The pointers point into _timelineValues, so the vector must not be resized without
// calling this again.
void AnimationState::placeTimelineValues() {
    // Counting and pointer handout walk this same list order; the offsets only line up because
    // both passes match.
    const auto lists = {&_boneTimelines, &_slotTimelines, &_constraintTimelines};
    std::size_t total = 0;
    for (const auto* list : lists) {
        for (const TimelineState* timeline : *list) {
            total += timeline->valueStorage();
        }
    }
    _timelineValues.assign(total, 0.0f);
    float* next = _timelineValues.data();
    for (const auto* list : lists) {
        for (TimelineState* timeline : *list) {
            timeline->setValueStorage(next);
            next += timeline->valueStorage();
        }
    }
}

// Copies the config into the state and borrows the action timeline, plus a z-order timeline when
// the data has one. Bone, slot and constraint timelines are built later, on the first advanceTime,
// because _timelineDirty starts set.
void AnimationState::init(Armature* armature, AnimationData* data, const AnimationConfig& config) {
    _armature = armature;
    _animationData = data;
    resetToPose = config.resetToPose;
    additiveBlending = config.additiveBlending;
    displayControl = config.displayControl;
    actionEnabled = config.actionEnabled;
    layer = config.layer;
    // A negative count, such as the config default of -1, becomes 0.
    playTimes = static_cast<unsigned>(std::max(0, config.playTimes));
    timeScale = config.timeScale;
    fadeTotalTime = config.fadeInTime;
    autoFadeOutTime = config.autoFadeOutTime;
    weight = config.weight;
    // An empty config name falls back to the animation name.
    name = config.name.empty() ? config.animation : config.name;
    group = config.group;
    // _playheadState works as two bits. play() sets both bits and stop() clears bit 2; bit 1 is
    // set when the fade-in completes and cleared by fadeOut with pausePlayhead. Time only advances
    // at 3, so with pauseFadeIn the state starts at 2 and its playhead waits until the fade-in is
    // done.
    _playheadState = config.pauseFadeIn ? 2 : 3;
    // A negative duration plays the whole animation, with position as the start time; otherwise
    // position and duration give the played range and time starts at 0. With a timeScale below
    // zero, a nonzero position counts back from the end: duration 2 and position 0.5 give a _time
    // of -1.5.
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
    // A zero or negative fade-in time starts the state almost fully faded in. advanceFadeTime then
    // completes the fade on the first tick, because _fadeTime is already at or above
    // fadeTotalTime.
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
    // Only the z-order timeline is optional; advanceTime checks it for nullptr before each use.
    if (data->zOrderTimeline != nullptr) {
        _zOrderTimeline = BaseObject::borrowObject<TimelineState>();
        _zOrderTimeline->init(armature, this, data->zOrderTimeline);
    }
}

// Rebuilds the bone, slot and constraint timelines from the bone mask. Bone timelines are pushed
// bone by bone, so each bone's timelines sit next to each other. Slots count as masked through
// their parent bone, and slots without a parent are skipped. Constraints are not filtered by the
// mask.
void AnimationState::updateTimelines() {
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
        // Timelines keep the pose's index rather than a pointer, because later push_backs can move
        // the vector's storage.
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
        // Both setup flags start true. A display or colour timeline found for the slot clears its
        // flag, so only the parts this animation does not drive get reset.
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
        // The slot's timelines are built even when poses are off; only the pose entries are
        // skipped.
        if (!poses) {
            continue;
        }
        if (pose.displayIndex || pose.color) {
            _poseSlots.push_back(pose);
        }
        // Returns true when this slot has a deform timeline for exactly this mesh. Meshes without
        // one get a pose entry with both flags false, which only resets the deform.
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
            auto* mesh = display != nullptr && display->type == DisplayType::Mesh
                             ? static_cast<MeshDisplayData*>(display)
                             : nullptr;
            if (mesh != nullptr && !deformed(mesh)) {
                _poseSlots.push_back(SlotPose{slot, mesh, false, false});
            }
        }
    }
    for (IKConstraint* constraint : _armature->getConstraints()) {
        const auto* timelines = _animationData->getConstraintTimelines(constraint->name);
        if (timelines == nullptr) {
            // A constraint without data is left out, because advanceTime reads weight and
            // bendPositive from getData() for every pose constraint.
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
    // Runs last, once every timeline is in its list, because the block is sized from all three
    // lists.
    placeTimelineValues();
}

// Moves the current fade in or out by passedTime. The first call of a fade (_subFadeState -1)
// emits FADE_IN or FADE_OUT. Time is taken as its absolute value, so a reversed playhead still
// fades. With fadeTotalTime 0.5 and 0.2 seconds gone, progress is 0.4 when fading in and 0.6 when
// fading out.
void AnimationState::advanceFadeTime(float passedTime) {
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
    // A finished fade-in sets playhead bit 1, which lets a state started with pauseFadeIn begin
    // moving, and marks the fade complete. advanceTime then resets _subFadeState and drops the
    // poses at the end of the same tick.
    if (_subFadeState > 0) {
        if (!isFadeOut) {
            _playheadState |= 1;
            _fadeState = 0;
        }
        emitState(_armature, this, isFadeOut ? EventObject::FADE_OUT_COMPLETE : EventObject::FADE_IN_COMPLETE);
    }
}

// Writes one state's result into bone->animationPose, using the bone's blend weight and the code
// from blendState.update. Code 2 adds the weighted result, with scale as an offset from 1. Code 1
// overwrites the pose, with scale weighted from 1: weight 0.5 and scaleX 3 give 2. Any other code
// leaves the pose unchanged.
void AnimationState::blendBone(Bone* bone, int blend, const Transform& result) const {
    Transform& pose = bone->animationPose;
    const float w = bone->blendState.blendWeight;
    if (blend == 2) {
        pose.x += result.x * w;
        pose.y += result.y * w;
        pose.rotation += result.rotation * w;
        pose.skew += result.skew * w;
        pose.scaleX += (result.scaleX - 1.0f) * w;
        pose.scaleY += (result.scaleY - 1.0f) * w;
    } else if (blend == 1 && w != 1.0f) {
        pose.x = result.x * w;
        pose.y = result.y * w;
        pose.rotation = result.rotation * w;
        pose.skew = result.skew * w;
        pose.scaleX = (result.scaleX - 1.0f) * w + 1.0f;
        pose.scaleY = (result.scaleY - 1.0f) * w + 1.0f;
    } else if (blend == 1) {
        pose = result;
    }
}

// Brings slots this state leaves alone back to their setup look while it fades in. The setup
// display index is set once; colour and mesh deform are faded toward setup at _fadeProgress on
// each tick. Slots claimed by another controller are skipped, by the same rule the slot timelines
// follow in advanceTime.
void AnimationState::applySlotPoses() {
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
        // The deform reset applies only while the slot is showing that mesh.
        if (pose.mesh != nullptr && slot->getMeshData() == pose.mesh) {
            fadeDeform(slot->deformVertices, nullptr, isFading(), _fadeProgress);
        }
    }
    // Latches once the action timeline has started, so later ticks do not force the display index
    // again.
    _poseDisplaySet = _poseDisplaySet || started;
}

// Runs one tick: fade, playhead, lazy timeline rebuild, then evaluation into bones, slots and
// constraints. Cached frames let a tick skip some of this work. The fade runs before the weight is
// taken, and timelines are rebuilt before anything reads them.
void AnimationState::advanceTime(float passedTime, float cacheFrameRate) {
    const int previousCacheFrameIndex = _armature->_cacheFrameIndex;
    // Reset so that a tick which lands on no cache frame leaves no stale index on the armature;
    // the old value is kept to spot a repeat of the same frame.
    _armature->_cacheFrameIndex = -1;
    if (_fadeState != 0 || _subFadeState != 0) {
        advanceFadeTime(passedTime);
    }
    // Requires both playhead bits. A stopped state, or one still waiting for its fade-in under
    // pauseFadeIn, keeps its time while the fade above carries on.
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
    // A zero-weight state still fades and moves its playhead but evaluates nothing, and it leaves
    // the cache index at -1.
    if (weight == 0.0f) {
        return;
    }
    // For example, weight 0.8 halfway through a fade-in gives 0.4.
    _weightResult = weight * _fadeProgress;
    const float time = _time;
    if (_actionTimeline->playState <= 0) {
        _actionTimeline->update(time);
    }
    bool timelinesDue = true;
    bool bonesDue = true;
    // Frame caching is used only once the fade is complete, with a positive cache rate and a cache
    // that the armature agrees to prepare.
    if (_fadeState == 0 && cacheFrameRate > 0.0f && _armature->_prepareCache(_animationData, cacheFrameRate)) {
        // Cached frames are taken on a grid of half cache frames; a frame's first visit stores the pose for every
        // armature of the data, later visits read it back.
        const float interval = cacheFrameRate * 2.0f;
        float& current = _actionTimeline->currentTime;
        // At a rate of 24 the interval is 48, so a time of 0.51 floors to 24/48 = 0.5, which gives
        // frame index 12; negative times clamp to 0. The action timeline's own currentTime is
        // overwritten with the snapped value.
        current = std::max(0.0f, std::floor(current * interval)) / interval;
        const auto index = static_cast<unsigned>(current * cacheFrameRate);
        // An index past the data's frame count uses no cache, and the tick evaluates normally.
        if (index < _animationData->getCacheFrameCount()) {
            const int cacheFrameIndex = static_cast<int>(index);
            _armature->_cacheFrameIndex = cacheFrameIndex;
            // On the same frame as the last tick, bone, slot and constraint work is all skipped,
            // though z-order still updates. On a new frame, only the bones are skipped, and only
            // if their pose is already stored.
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
        // blendState.update is called once per bone for this state, before its timelines run, and
        // its result decides whether they run at all. The whole group shares one BonePose, found
        // through the first timeline's index.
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
    // Masked bones with no timeline here blend toward a default-constructed Transform, through the
    // same blend state call as animated bones.
    if (bonesDue && !_poseBones.empty()) {
        const Transform setupPose;
        for (Bone* bone : _poseBones) {
            blendBone(bone, bone->blendState.update(_weightResult, layer), setupPose);
        }
    }
    // With displayControl off, as fadeOut sets it, neither slot timelines, slot poses nor z-order
    // run.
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
        // Pose constraints get their data's weight and bendPositive back on every due tick;
        // updateTimelines made sure each of them has data.
        for (IKConstraint* constraint : _poseConstraints) {
            constraint->weight = constraint->getData()->weight;
            constraint->bendPositive = constraint->getData()->bendPositive;
        }
    }
    // This block handles the end of the tick on which a fade-in completed. The sub-state returns
    // to 0, so later ticks skip advanceFadeTime, and the setup poses are dropped.
    if (_fadeState == 0) {
        if (_subFadeState > 0) {
            _subFadeState = 0;
            clearPoses();
        }
        // A completed action timeline with autoFadeOutTime set starts a fade-out. _fadeState then
        // becomes 1, so this fires only once.
        if (_actionTimeline->playState > 0 && autoFadeOutTime >= 0.0f) {
            fadeOut(autoFadeOutTime);
        }
    }
}

// Sets both playhead bits, so time advances even in the middle of a fade-in.
void AnimationState::play() { _playheadState = 3; }
// Clears bit 2 and keeps bit 1; play() sets it again.
void AnimationState::stop() { _playheadState &= 1; }

// Starts a fade-out, or shortens one, continuing from the current fade level. fadeTotalTime is
// stretched so the remaining fade takes fadeOutTime: at progress 0.5 and fadeOutTime 0.3,
// fadeTotalTime becomes 0.6 and _fadeTime 0.3. advanceFadeTime's 1 - 0.3/0.6 then gives 0.5 now
// and reaches 0 after 0.3 more seconds.
void AnimationState::fadeOut(float fadeOutTime, bool pausePlayhead) {
    // Negative and NaN times both become 0, because NaN fails the comparison.
    if (!(fadeOutTime >= 0.0f)) {
        fadeOutTime = 0.0f;
    }
    // Clears bit 1 only, which freezes time while keeping the play flag.
    if (pausePlayhead) {
        _playheadState &= 2;
    }
    if (_fadeState > 0) {
        // An ongoing fade-out can only be shortened: a request longer than the remaining
        // fadeTotalTime - _fadeTime is ignored.
        if (fadeOutTime > fadeTotalTime - _fadeTime) {
            return;
        }
    } else {
        _fadeState = 1;
        // Setting -1 makes the next advanceFadeTime emit FADE_OUT.
        _subFadeState = -1;
        // A zero-time fade, or one from a state not yet visible, gets a tiny progress. That yields
        // a fadeTotalTime of 0 below, so the fade-out completes on the next tick.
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
    // From here on, the state no longer drives slot displays or z-order.
    displayControl = false;
    fadeTotalTime = _fadeProgress > 0.000001f ? fadeOutTime / _fadeProgress : 0.0f;
    _fadeTime = fadeTotalTime * (1.0f - _fadeProgress);
}

// An empty mask means every bone.
bool AnimationState::containsBoneMask(const std::string& boneName) const {
    return _boneMask.empty() || std::find(_boneMask.begin(), _boneMask.end(), boneName) != _boneMask.end();
}

// Reuses AnimationConfig's mask logic through a temporary config, then marks the timelines for a
// rebuild on the next advanceTime. init must have run first, because the config looks the bone up
// on _armature.
void AnimationState::addBoneMask(const std::string& boneName, bool recursive) {
    AnimationConfig config;
    config.boneMask = _boneMask;
    config.addBoneMask(_armature, boneName, recursive);
    _boneMask = config.boneMask;
    _timelineDirty = true;
}

void AnimationState::removeBoneMask(const std::string& boneName, bool recursive) {
    AnimationConfig config;
    config.boneMask = _boneMask;
    config.removeBoneMask(_armature, boneName, recursive);
    _boneMask = config.boneMask;
    _timelineDirty = true;
}

// With the mask cleared, every bone counts as masked again.
void AnimationState::removeAllBoneMask() {
    _boneMask.clear();
    _timelineDirty = true;
}

// True while play() has set bit 2 and the action has not completed, even if bit 1 is still waiting
// for the fade-in.
bool AnimationState::isPlaying() const { return (_playheadState & 2) != 0 && _actionTimeline->playState <= 0; }
bool AnimationState::isCompleted() const { return _actionTimeline->playState > 0; }
// A negative play count reads as 0.
unsigned AnimationState::getCurrentPlayTimes() const {
    return _actionTimeline->currentPlayTimes > 0 ? static_cast<unsigned>(_actionTimeline->currentPlayTimes) : 0u;
}
float AnimationState::getCurrentTime() const { return _actionTimeline->currentTime; }

// Seeks within the current loop: completed loops times the duration, plus the wrapped value.
// Out-of-range values wrap into the duration: with duration 2, a value of 5 gives 1 and -0.5 gives
// 1.5. With a duration of 0 the value becomes 0.
void AnimationState::setCurrentTime(float value) {
    const float total =
        static_cast<float>(_actionTimeline->currentPlayTimes - (_actionTimeline->playState > 0 ? 1 : 0)) * _duration;
    if (value < 0.0f || _duration < value) {
        value = _duration > 0.0f ? std::fmod(value, _duration) + (value < 0.0f ? _duration : 0.0f) : 0.0f;
    }
    // On the last loop, a value exactly at the end is pulled just under it, which keeps the seek
    // inside that loop: playTimes 3, currentPlayTimes 2, duration 2 and value 2 give 1.999999.
    if (playTimes > 0 && _actionTimeline->currentPlayTimes == static_cast<int>(playTimes) - 1 && value == _duration) {
        value = _duration - 0.000001f;
    }
    const float time = std::max(0.0f, total) + value;
    // Seeking to the current time changes nothing, timelines included.
    if (_time == time) {
        return;
    }
    _time = time;
    _actionTimeline->currentTime = _time - 0.000001f;  // forces a re-evaluation without firing the frame again
    // Every bone, slot and constraint timeline is reset to playState -1.
    for (auto* list : {&_boneTimelines, &_slotTimelines, &_constraintTimelines}) {
        for (TimelineState* timeline : *list) {
            timeline->playState = -1;
        }
    }
}

}  // namespace dragonBones
