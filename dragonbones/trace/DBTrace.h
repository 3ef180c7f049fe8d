// dbtrace: plays one animation of a skeleton tick by tick and writes bone, slot, mesh and event traces as CSV.
#pragma once

#include <cstddef>

namespace dragonBones {

// Usage: dbtrace SKELETON ATLAS ARMATURE ANIMATION TICKS OUTPREFIX. Answers the process exit code.
int runDBTrace(int argc, char** argv);

// Parses skeleton data (JSON or binary), builds every armature twice (the second time with a frame cache and
// every skin swapped in) and plays each of its animations for a few ticks. Used by the parser fuzzers; answers
// the number of armatures built.
int exerciseDragonBonesData(const char* data, std::size_t size, int ticks);

} // namespace dragonBones
