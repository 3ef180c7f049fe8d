// Reads the binary "DBDT" skeleton format: a JSON header like the JSON format plus typed arrays holding meshes and
// timelines. The arrays are decoded into the same model classes the JSON parser fills, so one evaluator serves both.
#pragma once

#include "model/Data.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dragonBones {

// The six arrays of a binary file, copied out of the byte buffer (which need not be aligned).
struct BinaryArrays {
    std::vector<int16_t> ints;
    std::vector<float> floats;
    std::vector<int16_t> frameInts;
    std::vector<float> frameFloats;
    std::vector<int16_t> frames;
    std::vector<uint16_t> timelines;
    std::map<int, MeshDisplayData*> meshes;  // mesh record offset -> display, for deform timelines
};

class BinaryDataParser {
public:
    static bool isBinary(const char* data, std::size_t length);
    // Answers new data (the caller owns it) or nullptr with a message in error when the bytes are not usable.
    static DragonBonesData* parseDragonBonesData(const char* data, std::size_t length, float scale = 1.0f,
                                                 std::string* error = nullptr);

    // Hooks for the header walk: fill a mesh from its record; false leaves the mesh empty. Both hooks take the table
    // entries what they build needs from tableLeft; when that is not enough, tableLeft becomes 0 (spent).
    static bool readMesh(BinaryArrays& arrays, int offset, const ArmatureData& armature, MeshDisplayData& mesh,
                         std::size_t& tableLeft);
    // Fills an animation's timelines from its header entry (offsets and per-bone/slot timeline lists); false when
    // they need more table entries than are left.
    static bool readAnimation(const BinaryArrays& arrays, const rapidjson::Value& raw, const ArmatureData& armature,
                              AnimationData& animation, std::size_t& tableLeft);
};

}  // namespace dragonBones
