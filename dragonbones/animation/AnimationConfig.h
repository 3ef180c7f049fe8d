// How an animation is to be played: fades, layer, group, times and the bones it reaches.
#pragma once

#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;

// The values are numbered 0 to 5 explicitly; AnimationConfig defaults to All.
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
    // -1 reaches AnimationState as 0, because AnimationState::init clamps it with std::max(0,
    // playTimes).
    int playTimes = -1;
    int layer = 0;
    float position = 0.0f;
    // A value below zero makes AnimationState::init use the animation data's full duration.
    float duration = -1.0f;
    float timeScale = -100.0f;
    float weight = 1.0f;
    float fadeInTime = -1.0f;
    float fadeOutTime = -1.0f;
    float autoFadeOutTime = -1.0f;
    std::string name;
    std::string animation;
    std::string group;
    // An empty list means no mask: AnimationState::containsBoneMask then accepts every bone.
    std::vector<std::string> boneMask;

    // Resets every field to the same values as the initialisers above.
    void clear() { _onClear(); }
    void copyFrom(const AnimationConfig& value);
    void addBoneMask(Armature* armature, const std::string& boneName, bool recursive = true);
    void removeBoneMask(Armature* armature, const std::string& boneName, bool recursive = true);

protected:
    void _onClear() override;
};

}  // namespace dragonBones
