// Parses DragonBones skeleton JSON (5.0 and 5.5 layouts) and texture atlas JSON into the model classes.
#pragma once

#include "model/Data.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace dragonBones {

struct BinaryArrays;

class JSONDataParser {
public:
    // Answers new data (the caller owns it) or nullptr with a message in error when the text is not usable.
    static DragonBonesData* parseDragonBonesData(const char* text, std::size_t length, float scale = 1.0f,
                                                 std::string* error = nullptr);
    // Fills an atlas borrowed by the caller; false when the text is not atlas JSON.
    static bool parseTextureAtlasData(const char* text, std::size_t length, TextureAtlasData& atlas, float scale = 1.0f,
                                      std::string* error = nullptr);
    // Walks a parsed document; with binary arrays (a "DBDT" header) meshes and animations come from the arrays.
    // sourceLength, the size of the file the document came from, sets how much the data may ask to be built.
    static DragonBonesData* parseDocument(const rapidjson::Value& root, float scale, BinaryArrays* binary,
                                          std::size_t sourceLength, std::string* error = nullptr);
    // Parses JSON from outside (any depth of nesting is refused cleanly, never by the stack); true for an object.
    static bool parseJson(rapidjson::Document& document, const char* text, std::size_t length);
    static TextureFormat textureFormatFromString(const std::string& value);
};

}  // namespace dragonBones
