// Glyph atlases shared by every label of one font: pages of rasterised glyphs (TTF, packed as
// letters first appear) or the page images of a bitmap font, with each letter's place and metrics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/FontFNT.h"
#include "base/Ref.h"
#include "base/Types.h"

namespace cocos2d {

class FontFreeType;
class Texture2D;

struct FontLetterDefinition {
    float u = 0, v = 0;  // the glyph's rectangle in its page, pixels from the top left
    float width = 0, height = 0;
    float outlineU = 0, outlineV = 0;  // the stroke image's rectangle (same size) with an outline
    float offsetX = 0;                 // pen to the rectangle's left edge
    float offsetY = 0;                 // line top to the rectangle's top edge
    float xAdvance = 0;
    int page = 0;
    bool valid = false;  // something to draw or an advance (spaces)
};

class FontAtlas : public Ref {
public:
    // TTF pages are this square, two bytes a pixel (white luminance, coverage as alpha).
    static constexpr int kPageSize = 512;

    explicit FontAtlas(std::unique_ptr<FontFreeType> font);
    // imageOffset moves every glyph rectangle within its page (pixels).
    FontAtlas(const BMFontConfig& config, const std::vector<Texture2D*>& pages, const Vec2& imageOffset = Vec2::ZERO);
    ~FontAtlas() override;

    // Rasterises the code points not seen yet (TTF); letters the face lacks stay undefined.
    void prepareLetters(const std::u32string& text);
    // False for an unknown letter; a known one may still be invalid (nothing to draw, no advance).
    bool getLetterDefinition(char32_t code, FontLetterDefinition& out) const;
    int getKerning(char32_t left, char32_t right) const;
    float getLineHeight() const { return _lineHeight; }
    bool hasOutline() const { return _outlineSize > 0; }
    int getOutlineSize() const { return _outlineSize; }
    bool isBitmapFont() const { return _font == nullptr; }

    size_t getPageCount() const { return _pages.size(); }
    Texture2D* getTexture(size_t page) const { return page < _pages.size() ? _pages[page].texture : nullptr; }
    float getPageWidth(size_t page) const;
    float getPageHeight(size_t page) const;
    // Uploads pages that gained glyphs since the last upload (whole pages: new glyphs come in bursts);
    // without a live GL context they wait.
    void updateTextures();

private:
    struct Page {
        Texture2D* texture = nullptr;  // retained
        std::vector<uint8_t> pixels;   // TTF pages only
        bool dirty = false;
        float width = 0, height = 0;
    };
    bool reserve(int width, int height, int& page, int& x, int& y);
    void addPage();
    void put(const std::vector<uint8_t>& coverage, int width, int height, int page, int x, int y);

    std::unique_ptr<FontFreeType> _font;
    BMFontConfig _bmfont;
    std::vector<Page> _pages;
    std::unordered_map<char32_t, FontLetterDefinition> _letters;
    static constexpr size_t kMaxCachedKernings = 1 << 16;
    mutable std::unordered_map<uint64_t, int> _kerningCache;
    float _lineHeight = 0;
    int _outlineSize = 0;
    int _penX = 0, _penY = 0, _rowHeight = 0;
};

// One atlas per font, size and outline ("size outline path"), or per .fnt file; an atlas leaves
// the cache when its last label lets it go.
class FontAtlasCache {
public:
    // Null (with a log line) when the file is missing or is not a font FreeType reads.
    static FontAtlas* getFontAtlasTTF(const std::string& fontFile, float fontSize, int outlineSize);
    // Null (with a log line) when the .fnt is missing, malformed, or names a page image that does not load.
    static FontAtlas* getFontAtlasFNT(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    // Each get* above hands its caller one reference; this gives it back.
    static void releaseFontAtlas(FontAtlas* atlas);
    static void purgeCachedData();
    static size_t getCachedAtlasCount();
};

}  // namespace cocos2d
