// One playing animation: its playhead, fades, weight and the timelines that pose the armature.
#pragma once

#include "animation/AnimationConfig.h"
#include "animation/TimelineState.h"
#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;
class Bone;
class IKConstraint;
class Slot;

struct BonePose {
    Bone* bone = nullptr;
    Transform result;
};

// A slot this animation leaves alone, brought back to its setup look while the state fades in.
struct SlotPose {
    Slot* slot = nullptr;
    MeshDisplayData* mesh = nullptr;  // a mesh of the slot without a deform timeline here: deform goes to zero
    bool displayIndex = false;        // no display timeline: setup display index
    bool color = false;               // no colour timeline: setup colour
};

// What a tick reads sits first (fade and playhead, weight, the timeline and pose lists); what set-up, fades and
// queries need follows.
class AnimationState final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(AnimationState)
public:
    bool displayControl = true;

private:
    bool _timelineDirty = true;
    bool _poseDisplaySet = false;

public:
    // Runtime internals shared with timelines and the Animation controller.
    int _fadeState = -1;
    int _subFadeState = -1;
    int _playheadState = 0;
    int layer = 0;
    float timeScale = 1.0f;

private:
    float _time = 0.0f;

public:
    float weight = 1.0f;
    float _weightResult = 0.0f;
    float _fadeProgress = 0.0f;
    float autoFadeOutTime = -1.0f;

private:
    Armature* _armature = nullptr;

public:
    TimelineState* _actionTimeline = nullptr;

private:
    std::vector<TimelineState*> _boneTimelines;

public:
    std::vector<BonePose> _bonePoses;

private:
    // Targets that resetToPose brings back to the setup pose while the state fades in (dropped once it is in).
    std::vector<Bone*> _poseBones;
    std::vector<TimelineState*> _slotTimelines;
    std::vector<SlotPose> _poseSlots;
    TimelineState* _zOrderTimeline = nullptr;
    std::vector<TimelineState*> _constraintTimelines;
    std::vector<IKConstraint*> _poseConstraints;

public:
    AnimationData* _animationData = nullptr;
    unsigned playTimes = 1;
    float _position = 0.0f;
    float _duration = 0.0f;
    bool actionEnabled = true;
    bool additiveBlending = false;
    bool resetToPose = true;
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

protected:
    void _onClear() override;

private:
    void updateTimelines();
    void advanceFadeTime(float passedTime);
    void clearTimelines(std::vector<TimelineState*>& list);
    void clearPoses();
    void placeTimelineValues();
    void blendBone(Bone* bone, int blend, const Transform& result) const;
    void applySlotPoses();
    bool isFading() const { return _fadeState != 0 || _subFadeState != 0; }
    float _fadeTime = 0.0f;
    std::vector<std::string> _boneMask;
    // The bone, slot and constraint timelines' running values in one block, in timeline order: a tick walks it
    // from start to end instead of reaching into three small heap arrays per timeline.
    std::vector<float> _timelineValues;
};

}  // namespace dragonBones
