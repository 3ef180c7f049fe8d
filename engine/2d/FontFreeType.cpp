// FreeType glue. The outline is FreeType's own stroker run over the glyph's vector outline; the
// fill and the stroke are placed in one box so both images share a quad.
#include "2d/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {

// One library for the process; it is never torn down because faces may live in static caches
// until exit.
FT_Library library() {
    // The lambda runs once, on the first call; a failed init is kept as a null handle, which
    // create checks before touching FreeType, so a failure is not retried.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// A glyph image larger than this is a lying or absurd font: refused rather than allocated.
constexpr long kMaxGlyphPixels = 4096L * 4096L;

// A glyph image in FreeType's placement: left is pixels from the pen to the first column, top is
// pixels from the base line up to the first row, and pixels hold width times height bytes, rows
// top down.
struct Image8 {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Copies a FreeType bitmap (8-bit grey or 1-bit mono) into rows of bytes, top down.
bool copyBitmap(const FT_Bitmap& bm, int left, int top, Image8& out) {
    out.left = left;
    out.top = top;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    // The product is taken in long, so a huge width and height are compared against the limit
    // rather than multiplied in int.
    if (static_cast<long>(out.width) * out.height > kMaxGlyphPixels) return false;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    // A glyph with no ink, such as a space, succeeds with an empty image and the buffer is never
    // read.
    if (out.width == 0 || out.height == 0) return true;
    for (int y = 0; y < out.height; ++y) {
        // The pitch is the byte stride between rows; with a negative pitch the rows are read in
        // reverse order, stepping by its magnitude, so out still holds rows top down.
        const unsigned char* row = bm.buffer + static_cast<long>(y) * bm.pitch;
        if (bm.pitch < 0) row = bm.buffer + static_cast<long>(out.height - 1 - y) * -bm.pitch;
        uint8_t* dst = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width)];
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::copy(row, row + out.width, dst);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Mono packs eight pixels per byte, most significant bit first: x = 10 tests byte 1
            // with mask 0x20, and a set bit becomes full coverage 255.
            for (int x = 0; x < out.width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            // Any other pixel mode is refused, and the caller treats the glyph as not renderable.
            return false;
        }
    }
    return true;
}

// The box's left and top use the same base-line coordinates as src; for a box top of 12 and src
// top of 10, dy is 2, so src row 0 lands on box row 2. src must lie wholly inside the box, which
// renderGlyph's union of the two images ensures.
void blit(const Image8& src, int boxLeft, int boxTop, int boxWidth, std::vector<uint8_t>& dst) {
    const int dx = src.left - boxLeft, dy = boxTop - src.top;
    for (int y = 0; y < src.height; ++y) {
        std::copy_n(&src.pixels[static_cast<size_t>(y) * static_cast<size_t>(src.width)], src.width,
                    &dst[static_cast<size_t>(y + dy) * static_cast<size_t>(boxWidth) + static_cast<size_t>(dx)]);
    }
}

}  // namespace

struct FontFreeType::Impl {
    std::vector<uint8_t> data;  // FreeType reads the face from these bytes for its whole life
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    // Both handles are checked because create can give up before either exists; an early return
    // from create frees them here through the unique pointer.
    ~Impl() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
    }
};

std::unique_ptr<FontFreeType> FontFreeType::create(std::vector<uint8_t> fontData, float fontSize, int outlineSize) {
    FT_Library lib = library();
    // The negated range test also refuses a NaN size.
    if (lib == nullptr || fontData.empty() || !(fontSize >= 1.0f && fontSize <= 1024.0f)) return nullptr;
    std::unique_ptr<FontFreeType> font(new FontFreeType());
    font->_impl = std::make_unique<Impl>();
    Impl& impl = *font->_impl;
    impl.data = std::move(fontData);
    // On failure the handle is reset so the destructor does not pass FreeType a face it never
    // created.
    if (FT_New_Memory_Face(lib, impl.data.data(), static_cast<FT_Long>(impl.data.size()), 0, &impl.face) != 0) {
        impl.face = nullptr;
        return nullptr;
    }
    FT_Face face = impl.face;
    // Unicode first; otherwise the first map the face has.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        // Without a Unicode map the codes given to hasGlyph and renderGlyph are looked up in the
        // face's first map as they stand.
        if (face->num_charmaps <= 0 || FT_Set_Charmap(face, face->charmaps[0]) != 0) return nullptr;
    }
    // Sizes are 26.6 fixed point, and at 72 dpi one point is one pixel, so 24.0 becomes 1536, an
    // em of 24 pixels.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(fontSize * 64.0f)), 72, 72) != 0) return nullptr;
    font->_outlineSize = std::max(0, std::min(outlineSize, 64));
    if (font->_outlineSize > 0) {
        if (FT_Stroker_New(lib, &impl.stroker) != 0) return nullptr;
        // The radius is also 26.6, so an outline of 2 pixels is 128; round caps and joins keep
        // corners smooth.
        FT_Stroker_Set(impl.stroker, font->_outlineSize * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }
    const FT_Size_Metrics& m = face->size->metrics;
    // Metrics are 26.6; shifting by 6 floors to whole pixels. With ascender 1248, descender -320
    // and outline 2, the line height is (1568 >> 6) + 4 = 28.
    font->_ascender = static_cast<int>(m.ascender >> 6);
    font->_lineHeight = static_cast<int>((m.ascender - m.descender) >> 6) + 2 * font->_outlineSize;
    if (font->_lineHeight <= 0 || font->_lineHeight > 8192) return nullptr;
    return font;
}

FontFreeType::~FontFreeType() = default;

bool FontFreeType::hasGlyph(char32_t code) const { return FT_Get_Char_Index(_impl->face, code) != 0; }

int FontFreeType::getKerning(char32_t left, char32_t right) const {
    FT_Face face = _impl->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k) !=
        0)
        return 0;
    // The default kerning mode gives a 26.6 distance, floored here to pixels.
    return static_cast<int>(k.x >> 6);
}

bool FontFreeType::renderGlyph(char32_t code, GlyphBitmap& out) const {
    FT_Face face = _impl->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return false;
    // The first load rasterises the fill directly into the glyph slot.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) != 0) return false;
    Image8 fill;
    FT_GlyphSlot slot = face->glyph;
    if (!copyBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, fill)) return false;
    out = GlyphBitmap{};
    out.xAdvance = static_cast<int>(slot->advance.x >> 6);

    Image8 stroke;
    bool stroked = false;
    // The second load keeps the vector outline, because only an outline can be stroked;
    // bitmap-only faces fall back to the fill alone.
    if (_impl->stroker != nullptr && FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) == 0) {
            // StrokeBorder with inside set to 0 keeps the outer border and replaces the glyph, and
            // To_Bitmap replaces it again, so the single Done frees whichever glyph remains.
            if (FT_Glyph_StrokeBorder(&glyph, _impl->stroker, 0, 1) == 0 &&
                FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
                stroked = copyBitmap(bg->bitmap, bg->left, bg->top, stroke);
            }
            FT_Done_Glyph(glyph);
        }
    }
    // No stroker, or a stroke that failed: the fill alone sets the box and outline stays empty,
    // since out was reset above.
    if (!stroked) {
        out.width = fill.width;
        out.height = fill.height;
        out.bearingX = fill.left;
        out.bearingY = fill.top;
        out.fill = std::move(fill.pixels);
        return true;
    }
    // One box holding both images.
    const bool hasFill = fill.width > 0 && fill.height > 0;
    // The box is the union of both images with y pointing up. Fill left 1, top 10, 8 by 10 and
    // stroke left -1, top 12, 12 by 14 give left -1, top 12, right 11, bottom -2, a 12 by 14 box.
    // An empty fill is left out because its placement carries no ink.
    const int left = hasFill ? std::min(fill.left, stroke.left) : stroke.left;
    const int top = hasFill ? std::max(fill.top, stroke.top) : stroke.top;
    const int right =
        hasFill ? std::max(fill.left + fill.width, stroke.left + stroke.width) : stroke.left + stroke.width;
    const int bottom =
        hasFill ? std::min(fill.top - fill.height, stroke.top - stroke.height) : stroke.top - stroke.height;
    out.width = right - left;
    out.height = top - bottom;
    // The union can be larger than either image alone, so the limit is checked again.
    if (static_cast<long>(out.width) * out.height > kMaxGlyphPixels) return false;
    out.bearingX = left;
    out.bearingY = top;
    const size_t box = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.fill.assign(box, 0);
    out.outline.assign(box, 0);
    // Each image lands at its own offset in the shared box; in the example above the fill starts 2
    // columns right and 2 rows down.
    if (hasFill) blit(fill, left, top, out.width, out.fill);
    blit(stroke, left, top, out.width, out.outline);
    return true;
}

}  // namespace cocos2d
