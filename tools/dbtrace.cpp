// dbtrace: writes bone, slot, mesh and event traces of one armature's animation as CSV files.
#include "trace/DBTrace.h"

int main(int argc, char** argv) { return dragonBones::runDBTrace(argc, argv); }
