// Shelf packing of TTF glyphs and the atlas cache. Glyphs keep a 2-pixel margin from the page edge
// and 1 pixel between each other so linear filtering never bleeds a neighbour in.
#include "2d/FontAtlas.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "2d/FontFreeType.h"
#include "base/Director.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

namespace {

constexpr int kEdge = 2;
constexpr int kSpacing = 1;

// A function-local static map keyed by the strings built in getFontAtlasTTF and getFontAtlasFNT;
// each entry holds one reference of its own.
std::map<std::string, FontAtlas*>& atlases() {
    static std::map<std::string, FontAtlas*> cache;
    return cache;
}

// Keeps everything up to and including the last '/'. Example: "fonts/a.fnt" gives "fonts/", while
// a bare "a.fnt" gives an empty string, so page names are used as written.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hit is retained before it is returned, so the caller owns one reference exactly as with a
// newly built atlas.
FontAtlas* cached(const std::string& key) {
    auto it = atlases().find(key);
    if (it == atlases().end()) return nullptr;
    it->second->retain();
    return it->second;
}

// A new atlas's own reference goes to the caller; the cache takes one more.
FontAtlas* remember(const std::string& key, FontAtlas* atlas) {
    // After this a new atlas has a reference count of 2, the caller's plus the cache's.
    // releaseFontAtlas and purgeCachedData judge whether the atlas is still in use from that
    // count.
    atlases()[key] = atlas;
    atlas->retain();
    return atlas;
}

}  // namespace

// The line height and outline size are read once from the face. Pages are created only later, when
// reserve first needs one.
FontAtlas::FontAtlas(std::unique_ptr<FontFreeType> font) : _font(std::move(font)) {
    _lineHeight = static_cast<float>(_font->getLineHeight());
    _outlineSize = _font->getOutlineSize();
}

// Each page texture is retained here and released in the destructor. A null texture gives a page
// of zero size, so any glyph pointing at it loses its rectangle in the check below.
FontAtlas::FontAtlas(const BMFontConfig& config, const std::vector<Texture2D*>& pages, const Vec2& imageOffset)
    : _bmfont(config) {
    _lineHeight = static_cast<float>(config.lineHeight);
    for (Texture2D* texture : pages) {
        Page p;
        p.texture = texture;
        if (texture) {
            texture->retain();
            p.width = static_cast<float>(texture->getPixelsWide());
            p.height = static_cast<float>(texture->getPixelsHigh());
        }
        _pages.push_back(std::move(p));
    }
    for (const auto& entry : config.glyphs) {
        const BMFontGlyph& g = entry.second;
        FontLetterDefinition d;
        d.u = static_cast<float>(g.x) + imageOffset.x;
        d.v = static_cast<float>(g.y) + imageOffset.y;
        d.width = static_cast<float>(g.width);
        d.height = static_cast<float>(g.height);
        d.offsetX = static_cast<float>(g.xOffset);
        d.offsetY = static_cast<float>(g.yOffset);
        d.xAdvance = static_cast<float>(g.xAdvance);
        d.page = g.page;
        const Page* page = static_cast<size_t>(g.page) < _pages.size() ? &_pages[static_cast<size_t>(g.page)] : nullptr;
        // A rectangle reaching outside its page image would sample whatever lies there: keep the advance only.
        if (page == nullptr || page->texture == nullptr || d.u < 0 || d.v < 0 || d.u + d.width > page->width ||
            d.v + d.height > page->height) {
            d.width = d.height = 0;
        }
        // Example: a space with width 0 and advance 8 stays valid, meaning it moves the pen but
        // draws nothing.
        d.valid = d.width > 0 || d.xAdvance != 0;
        _letters[entry.first] = d;
    }
}

FontAtlas::~FontAtlas() {
    for (Page& p : _pages) {
        if (p.texture) p.texture->release();
    }
}

float FontAtlas::getPageWidth(size_t page) const { return page < _pages.size() ? _pages[page].width : 0.0f; }
float FontAtlas::getPageHeight(size_t page) const { return page < _pages.size() ? _pages[page].height : 0.0f; }

bool FontAtlas::getLetterDefinition(char32_t code, FontLetterDefinition& out) const {
    auto it = _letters.find(code);
    if (it == _letters.end()) return false;
    out = it->second;
    return true;
}

int FontAtlas::getKerning(char32_t left, char32_t right) const {
    // Bitmap fonts answer from the kerning table of the .fnt file, and those lookups are not
    // cached.
    if (!_font) return _bmfont.kerning(left, right);
    // FreeType's pair lookup dominates a layout; pairs repeat, so they are remembered (up to a bound).
    const uint64_t key = BMFontConfig::kerningKey(left, right);
    auto it = _kerningCache.find(key);
    if (it != _kerningCache.end()) return it->second;
    const int kerning = _font->getKerning(left, right);
    // Once 65536 pairs are stored, new pairs are still computed but no longer remembered; pairs
    // already stored stay.
    if (_kerningCache.size() < kMaxCachedKernings) _kerningCache.emplace(key, kerning);
    return kerning;
}

// Pixels come in luminance/alpha byte pairs. Every even byte is set to 255 and every odd byte to
// 0, so a new page is transparent white. The pen returns to the top-left margin, and because later
// glyphs always go to the newest page, earlier pages are never written again.
void FontAtlas::addPage() {
    Page p;
    p.texture = new Texture2D();
    p.pixels.assign(static_cast<size_t>(kPageSize) * kPageSize * 2, 0);
    for (size_t i = 0; i < p.pixels.size(); i += 2) p.pixels[i] = 255;
    p.dirty = true;
    p.width = p.height = static_cast<float>(kPageSize);
    _pages.push_back(std::move(p));
    _penX = kEdge;
    _penY = kEdge;
    _rowHeight = 0;
}

bool FontAtlas::reserve(int width, int height, int& page, int& x, int& y) {
    // Usable space is 512 − 2·2 = 508 pixels in each direction; anything larger can never fit on
    // any page.
    if (width > kPageSize - 2 * kEdge || height > kPageSize - 2 * kEdge) return false;
    if (_pages.empty()) addPage();
    // Example: with the pen at x 500, a width of 10 ends at 510, which is kPageSize − kEdge, so it
    // fits. A width of 11 would end at 511, so the pen wraps to x 2 and moves down by the row
    // height plus 1.
    if (_penX + width > kPageSize - kEdge) {
        _penX = kEdge;
        _penY += _rowHeight + kSpacing;
        _rowHeight = 0;
    }
    // When the new row would cross the bottom margin, a fresh page is added; addPage resets the
    // pen, so the slot lands at (2, 2).
    if (_penY + height > kPageSize - kEdge) addPage();
    page = static_cast<int>(_pages.size()) - 1;
    x = _penX;
    y = _penY;
    // The spacing is added after each slot, and the row grows to the tallest glyph placed in it.
    _penX += width + kSpacing;
    _rowHeight = std::max(_rowHeight, height);
    return true;
}

// Copies tightly packed coverage rows, width bytes each, into the alpha byte of each pixel and
// leaves luminance white. Example: for x 2 and y 2, the first destination byte is (2·512 + 2)·2 =
// 2052, and coverage goes to 2053, 2055 and so on.
void FontAtlas::put(const std::vector<uint8_t>& coverage, int width, int height, int page, int x, int y) {
    Page& p = _pages[static_cast<size_t>(page)];
    for (int row = 0; row < height; ++row) {
        uint8_t* dst = &p.pixels[(static_cast<size_t>(y + row) * kPageSize + static_cast<size_t>(x)) * 2];
        const uint8_t* src = &coverage[static_cast<size_t>(row) * static_cast<size_t>(width)];
        for (int col = 0; col < width; ++col) dst[col * 2 + 1] = src[col];
    }
    // Marks the page so that the next updateTextures uploads the whole page again.
    p.dirty = true;
}

// Does nothing for bitmap fonts, whose letters all come from the .fnt file.
void FontAtlas::prepareLetters(const std::u32string& text) {
    if (!_font) return;
    GlyphBitmap glyph;
    for (char32_t code : text) {
        if (_letters.count(code) != 0) continue;
        FontLetterDefinition& d = _letters[code];  // remembered even when missing, so it is asked once
        if (!_font->renderGlyph(code, glyph)) continue;
        d.xAdvance = static_cast<float>(glyph.xAdvance);
        d.offsetX = static_cast<float>(glyph.bearingX);
        // The distance from the line top to the bitmap top. Example: ascender 20, outline 0 and
        // bearingY 15 give 5.
        d.offsetY = static_cast<float>(_font->getAscender() + _outlineSize - glyph.bearingY);
        // This is set before the bitmap check, so a glyph without pixels, such as a space, is
        // valid through its advance alone.
        d.valid = glyph.xAdvance != 0;
        if (glyph.width <= 0 || glyph.height <= 0) continue;
        const bool outlined = !glyph.outline.empty();
        // The fill image and the stroke image sit side by side in one slot, 1 pixel apart.
        // Example: width 10 gives a 21-pixel slot, with the stroke starting at x + 11.
        const int slotWidth = outlined ? glyph.width * 2 + kSpacing : glyph.width;
        int page = 0, x = 0, y = 0;
        if (!reserve(slotWidth, glyph.height, page, x, y)) continue;  // larger than a page: advance only
        put(glyph.fill, glyph.width, glyph.height, page, x, y);
        d.u = static_cast<float>(x);
        d.v = static_cast<float>(y);
        if (outlined) {
            put(glyph.outline, glyph.width, glyph.height, page, x + glyph.width + kSpacing, y);
            d.outlineU = static_cast<float>(x + glyph.width + kSpacing);
            d.outlineV = d.v;
        }
        d.width = static_cast<float>(glyph.width);
        d.height = static_cast<float>(glyph.height);
        d.page = page;
        d.valid = true;
    }
}

// Without GL the pages simply stay dirty and are uploaded by a later call. Pixel buffers are kept
// after upload so that later glyphs can be added and the page sent again. Bitmap-font pages have
// no pixels and are skipped.
void FontAtlas::updateTextures() {
    if (!Texture2D::isGLAvailable()) return;
    for (Page& p : _pages) {
        if (!p.dirty || p.pixels.empty()) continue;
        p.texture->initWithData(p.pixels.data(), static_cast<ssize_t>(p.pixels.size()), Texture2D::PixelFormat::AI88,
                                kPageSize, kPageSize, Size(kPageSize, kPageSize));
        p.dirty = false;
    }
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const std::string& fontFile, float fontSize, int outlineSize) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fontFile);
    if (path.empty()) {
        log("Label: font file '%s' not found", fontFile.c_str());
        return nullptr;
    }
    char size[32];
    // The key is "size outline " followed by the full path. Example: size 24 with outline 2 gives
    // "24 2 /…/font.ttf". A negative outline is keyed as 0, while the raw value is what goes to
    // FontFreeType::create.
    std::snprintf(size, sizeof size, "%g %d ", static_cast<double>(fontSize), std::max(0, outlineSize));
    const std::string key = size + path;
    if (FontAtlas* atlas = cached(key)) return atlas;
    const Data data = files->getDataFromFile(path);
    std::vector<uint8_t> bytes;
    // An unreadable file leaves bytes empty, and they are passed to create in that state.
    if (!data.isNull()) bytes.assign(data.getBytes(), data.getBytes() + data.getSize());
    std::unique_ptr<FontFreeType> font = FontFreeType::create(std::move(bytes), fontSize, outlineSize);
    if (!font) {
        log("Label: '%s' is not a font FreeType can read at size %g", fontFile.c_str(), static_cast<double>(fontSize));
        return nullptr;
    }
    FontAtlas* atlas = new FontAtlas(std::move(font));
    return remember(key, atlas);
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fntFile, const Vec2& imageOffset) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fntFile);
    if (path.empty()) {
        log("Label: bitmap font '%s' not found", fntFile.c_str());
        return nullptr;
    }
    char offset[64];
    // The offset is part of the key, so the same .fnt used with two different image offsets builds
    // two separate atlases.
    std::snprintf(offset, sizeof offset, " %g %g", static_cast<double>(imageOffset.x),
                  static_cast<double>(imageOffset.y));
    const std::string key = path + offset;
    if (FontAtlas* atlas = cached(key)) return atlas;
    const std::string text = files->getStringFromFile(path);
    BMFontConfig config;
    std::string why;
    if (!parseBMFont(text.data(), text.size(), config, &why)) {
        log("Label: bitmap font '%s' is not usable: %s", fntFile.c_str(), why.c_str());
        return nullptr;
    }
    TextureCache* textures = Director::getInstance()->getTextureCache();
    std::vector<Texture2D*> pages;
    for (const std::string& name : config.pages) {
        Texture2D* texture = nullptr;
        // Empty names fill the gaps between sparse page ids and stay null here; parseBMFont has
        // already removed any glyphs that point at such pages.
        if (!name.empty()) {
            // Page images are looked up relative to the folder of the .fnt file, and a missing
            // texture cache counts as a load failure.
            texture = textures ? textures->addImage(folderOf(path) + name) : nullptr;
            if (texture == nullptr) {
                log("Label: page image '%s' of '%s' does not load", name.c_str(), fntFile.c_str());
                return nullptr;
            }
        }
        pages.push_back(texture);
    }
    return remember(key, new FontAtlas(config, pages, imageOffset));
}

// A count of 2 means only this caller and the cache still hold the atlas, so the cache entry and
// its reference go first, then the caller's. Example: two labels share an atlas at count 3. The
// first release leaves count 2 and keeps the entry. The second finds count 2, erases the entry,
// and ends at 0.
void FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) return;
    for (auto it = atlases().begin(); it != atlases().end(); ++it) {
        if (it->second == atlas && atlas->getReferenceCount() == 2) {
            atlases().erase(it);
            atlas->release();
            break;
        }
    }
    atlas->release();
}

// A count of 1 means only the cache's own reference remains. erase returns the next iterator, so
// the loop goes on safely after removing an entry.
void FontAtlasCache::purgeCachedData() {
    for (auto it = atlases().begin(); it != atlases().end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = atlases().erase(it);
        } else {
            ++it;
        }
    }
}

size_t FontAtlasCache::getCachedAtlasCount() { return atlases().size(); }

}  // namespace cocos2d
