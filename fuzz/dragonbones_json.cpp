// Fuzzes the DragonBones JSON skeleton parser, then builds and plays whatever it accepted: no crash, no read
// outside the data. Seed with tests/fixtures/dragonbones/*/*_ske.json and fuzz/corpus/dragonbones_json/.
#include "dragonbones_exercise.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Binary input is the other target's job.
    if (size >= 4 && data[0] == 'D' && data[1] == 'B' && data[2] == 'D' && data[3] == 'T') {
        return 0;
    }
    dragonBones::exerciseDragonBonesData(reinterpret_cast<const char*>(data), size, 3);
    return 0;
}
