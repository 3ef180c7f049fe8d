// Helpers the timeline and animation states share.
#pragma once

#include "model/Data.h"

#include <vector>

namespace dragonBones {

class Armature;
class AnimationState;
class Slot;

// Slot values are not weight-blended: during a fade they close in on the target by progress squared each tick.
void fadeColor(Slot* slot, const ColorTransform& target, bool fading, float fadeProgress);
// The same for deform offsets; no target means all zero.
void fadeDeform(std::vector<float>& v, const float* target, bool fading, float fadeProgress);
// Buffers a state event of that type for the armature's listeners.
void emitState(Armature* armature, AnimationState* state, const char* type);

}  // namespace dragonBones
