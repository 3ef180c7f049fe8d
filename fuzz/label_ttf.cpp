// Fuzzes the TrueType glue under labels with font files that are truncated or lie: face set-up at
// a pixel size with an outline, glyph bitmaps and strokes copied into one box, kerning. Every
// image must be exactly as large as the box it claims.
#include <cstdint>
#include <vector>

#include "2d/FontFreeType.h"

using namespace cocos2d;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the size and the outline, so both paths are explored.
    const float pixelSize = 4.0f + (data[0] & 0x3F);
    const int outline = (data[0] >> 6) & 3;
    auto font = FontFreeType::create(std::vector<uint8_t>(data + 1, data + size), pixelSize, outline);
    if (!font) return 0;
    if (font->getLineHeight() <= 0) __builtin_trap();
    const char32_t codes[] = {U'A', U'g', U' ', U'\u00E9', U'\u20AC', U'\u4E2D', 0x1F600, 0xFFFF, 0x10FFFF};
    GlyphBitmap glyph;
    char32_t previous = 0;
    for (char32_t code : codes) {
        if (font->renderGlyph(code, glyph)) {
            const size_t box = static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height);
            if (glyph.width < 0 || glyph.height < 0 || glyph.fill.size() != box ||
                (!glyph.outline.empty() && glyph.outline.size() != box))
                __builtin_trap();
        }
        if (previous != 0) (void)font->getKerning(previous, code);
        previous = code;
    }
    return 0;
}
