// Apple XML property lists (the sprite-sheet and animation files): a small value tree read with
// pugixml. Nesting deeper than kMaxDepth, or a file that is not a plist, fails as a whole.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/Types.h"

namespace cocos2d {

struct PlistValue {
    enum class Type { None, String, Integer, Real, Boolean, Array, Dict };

    Type type = Type::None;
    std::string string;
    double number = 0.0;
    bool boolean = false;
    std::vector<PlistValue> array;
    std::vector<std::pair<std::string, PlistValue>> dict;  // in file order

    bool isDict() const { return type == Type::Dict; }
    bool isArray() const { return type == Type::Array; }
    // The value of key in a dictionary (the last one when repeated); null when absent.
    const PlistValue* find(const std::string& key) const;
    // Conversions in the stock value's manner: numbers and booleans print, numeric text reads.
    std::string asString() const;
    double asDouble() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    int asInt() const;
    bool asBool() const;

    static constexpr int kMaxDepth = 64;
};

// Parses the XML text; false (and *out left empty) for anything that is not a plist document.
bool parsePlist(const char* data, size_t size, PlistValue* out);
// Reads a file through FileUtils and parses it.
bool parsePlistFile(const std::string& path, PlistValue* out);

// The geometry strings of sprite sheets: "{x,y}", "{w,h}" and "{{x,y},{w,h}}". A string that does
// not hold exactly the numbers expected gives zero.
Vec2 plistPoint(const std::string& text);
Size plistSize(const std::string& text);
Rect plistRect(const std::string& text);

}  // namespace cocos2d
