// The AngelCode bitmap-font description in its text form (.fnt): line height, base line, page
// image names, glyph rectangles and kerning pairs. Parsing never trusts the file: counts are
// ignored, numbers are range-checked and a glyph that names a missing page is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

struct BMFontGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // rectangle in its page image, pixels
    int xOffset = 0, yOffset = 0;             // from the pen to the rectangle's top left; y from the line top
    int xAdvance = 0;
    int page = 0;
};

struct BMFontConfig {
    int fontSize = 0;
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0, scaleH = 0;
    std::vector<std::string> pages;  // file names as written, indexed by page id
    std::unordered_map<char32_t, BMFontGlyph> glyphs;
    std::unordered_map<uint64_t, int> kernings;  // (first << 32 | second) -> amount

    int kerning(char32_t first, char32_t second) const;
    static uint64_t kerningKey(char32_t first, char32_t second) {
        return (static_cast<uint64_t>(first) << 32) | second;
    }
};

// False (with the reason in why) when the text is not a usable description: no "common"
// line, no page, or a line height outside 1..4096. Glyph lines that do not make sense are skipped.
bool parseBMFont(const char* text, size_t size, BMFontConfig& out, std::string* why = nullptr);

}  // namespace cocos2d
