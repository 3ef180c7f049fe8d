// Fuzzes the binary "DBDT" skeleton parser (header, offsets, array records), then builds and plays whatever it
// accepted. Seed with tests/fixtures/dragonbones/mecha_1406/mecha_1406_ske.dbbin and fuzz/corpus/dragonbones_bin/.
#include "dragonbones_exercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Mutations that lose the magic are still worth a parse: they must be refused cleanly.
    dragonBones::exerciseDragonBonesData(reinterpret_cast<const char*>(data), size, 3);
    return 0;
}
