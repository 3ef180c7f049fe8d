// dbtrace: plays one animation of a skeleton tick by tick and writes bone, slot, mesh and event traces as CSV.
#pragma once

namespace dragonBones {

// Usage: dbtrace SKELETON ATLAS ARMATURE ANIMATION TICKS OUTPREFIX. Answers the process exit code.
int runDBTrace(int argc, char** argv);

} // namespace dragonBones
