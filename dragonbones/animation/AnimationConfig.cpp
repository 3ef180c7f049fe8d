// Play settings and their bone masks.
#include "animation/AnimationConfig.h"

#include "armature/Armature.h"

#include <algorithm>

namespace dragonBones {

// Sets each field back to the value of its in-class initialiser, so clear() on a used config
// leaves it equal to a new one.
void AnimationConfig::_onClear() {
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

// Copies all twenty members field by field, boneMask as a whole vector; a new field needs a line
// here and in _onClear.
void AnimationConfig::copyFrom(const AnimationConfig& v) {
    pauseFadeOut = v.pauseFadeOut;
    fadeOutMode = v.fadeOutMode;
    actionEnabled = v.actionEnabled;
    additiveBlending = v.additiveBlending;
    displayControl = v.displayControl;
    pauseFadeIn = v.pauseFadeIn;
    resetToPose = v.resetToPose;
    playTimes = v.playTimes;
    layer = v.layer;
    position = v.position;
    duration = v.duration;
    timeScale = v.timeScale;
    weight = v.weight;
    fadeInTime = v.fadeInTime;
    fadeOutTime = v.fadeOutTime;
    autoFadeOutTime = v.autoFadeOutTime;
    name = v.name;
    animation = v.animation;
    group = v.group;
    boneMask = v.boneMask;
}

// An unknown bone name changes nothing. Names already in the mask are not added again, so repeated
// calls leave no duplicates.
void AnimationConfig::addBoneMask(Armature* armature, const std::string& boneName, bool recursive) {
    Bone* current = armature->getBone(boneName);
    if (current == nullptr) {
        return;
    }
    if (std::find(boneMask.begin(), boneMask.end(), boneName) == boneMask.end()) {
        boneMask.push_back(boneName);
    }
    // Adds every armature bone that current->contains accepts, in getBones order, after the named
    // bone.
    if (recursive) {
        for (Bone* bone : armature->getBones()) {
            if (current->contains(bone) && std::find(boneMask.begin(), boneMask.end(), bone->name) == boneMask.end()) {
                boneMask.push_back(bone->name);
            }
        }
    }
}

// The name itself is removed even when the armature has no such bone; the bone lookup, and with it
// the second pass, happens only when recursive is set.
void AnimationConfig::removeBoneMask(Armature* armature, const std::string& boneName, bool recursive) {
    // Erase-remove drops every copy of the name, not just the first.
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

}  // namespace dragonBones
