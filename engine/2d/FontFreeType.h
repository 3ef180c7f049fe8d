// One TrueType/OpenType face at one pixel size through FreeType: metrics, kerning and 8-bit
// glyph bitmaps, optionally with a stroked outline. Main thread only (one shared FT_Library).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

struct GlyphBitmap {
    int width = 0, height = 0;  // of both images below (the outline's box when there is one)
    int bearingX = 0;           // pen to the image's left edge
    int bearingY = 0;           // base line to the image's top edge
    int xAdvance = 0;
    std::vector<uint8_t> fill;     // width x height coverage, rows top down
    std::vector<uint8_t> outline;  // the stroked border, same box; empty without an outline
};

class FontFreeType {
public:
    // The face in fontData (a TTF/OTF file's bytes, kept by this object). Null when FreeType
    // refuses the bytes or has no usable character map; sizes outside 1..1024 are refused too.
    static std::unique_ptr<FontFreeType> create(std::vector<uint8_t> fontData, float fontSize, int outlineSize);
    ~FontFreeType();
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

    // Ascender minus descender, plus the outline on both sides.
    int getLineHeight() const { return _lineHeight; }
    int getAscender() const { return _ascender; }
    int getOutlineSize() const { return _outlineSize; }
    bool hasGlyph(char32_t code) const;
    // The kerning between two code points in pixels (0 when the face has none).
    int getKerning(char32_t left, char32_t right) const;
    // False for a code point the face lacks, or one FreeType fails to render.
    bool renderGlyph(char32_t code, GlyphBitmap& out) const;

private:
    FontFreeType() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
    int _lineHeight = 0;
    int _ascender = 0;
    int _outlineSize = 0;
};

}  // namespace cocos2d
