// Shared by the DragonBones parser fuzzers: parses skeleton data (JSON or binary), builds every armature twice (the
// second time with a frame cache and every skin swapped in) and plays each of its animations for a few ticks.
#pragma once

#include "animation/Animation.h"
#include "core/DragonBones.h"
#include "factory/BaseFactory.h"

#include <cstddef>
#include <string>

namespace dragonBones {

// Answers the number of armatures built.
inline int exerciseDragonBonesData(const char* data, std::size_t size, int ticks) {
    int built = 0;
    DragonBones instance;
    {
        HeadlessFactory factory(&instance);
        DragonBonesData* parsed = factory.parseDragonBonesData(data, size, "fuzz");
        if (parsed != nullptr) {
            // The second pass caches frames and swaps every skin in before playing.
            for (int pass = 0; pass < 2 * static_cast<int>(parsed->armatureNames.size()); ++pass) {
                const std::string& name = parsed->armatureNames[static_cast<std::size_t>(pass / 2)];
                Armature* armature = factory.buildArmature(name, "fuzz");
                if (armature == nullptr) {
                    continue;
                }
                ++built;
                instance.getClock()->add(armature);
                if (pass % 2 == 1) {
                    armature->setCacheFrameRate(24);
                    for (const auto& skin : armature->getArmatureData()->skins) {
                        factory.replaceSkin(armature, skin.second, true);
                    }
                }
                for (const std::string& animation : armature->getArmatureData()->animationNames) {
                    armature->getAnimation()->fadeIn(animation, 0.05f);
                    for (int tick = 0; tick < ticks; ++tick) {
                        instance.advanceTime(1.0f / 30.0f);
                    }
                }
                armature->dispose();
                instance.advanceTime(0.0f);
            }
        }
        factory.clear(true);
    }
    instance.advanceTime(0.0f);
    return built;
}

}  // namespace dragonBones
