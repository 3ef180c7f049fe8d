// Label layout and batching. The layout follows the stock rules scripts rely on: lines break
// before a non-space letter that would pass the width (between words unless breaking without
// spaces), trailing spaces do not count in a line's width, alignment is a per-line offset, and
// every code point keeps its index whether or not it produced a quad.
#include "2d/Label.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "2d/FontAtlas.h"
#include "2d/LabelLetter.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

namespace {

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are refused.
bool decodeUTF8(const std::string& in, std::u32string& out) {
    // On a false return, out holds only what was decoded before the bad byte; setString then
    // discards it.
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* end = p + in.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        int extra = 0;
        char32_t code = 0, min = 0;
        // The lead byte fixes the sequence length; a stray continuation byte (0x80 to 0xBF) or a
        // byte from 0xF8 up falls to the refusal below.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is refused.
        if (end - p < extra) return false;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3F);
        }
        // The minimum per length refuses overlong forms: C0 80 decodes to 0, below 0x80. F4 90 80
        // 80 decodes past U+10FFFF and is refused too.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out.push_back(code);
    }
    return true;
}

// Tab to carriage return, the typographic spaces U+2000 to U+200A and the line and paragraph
// separators all count as space, so they never widen a line.
bool isUnicodeSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Spaces that allow a break (the no-break spaces do not).
bool isBreakingSpace(char32_t c) { return isUnicodeSpace(c) && c != 0xA0 && c != 0x2007 && c != 0x202F; }

// Each code point in these ranges is its own break unit in word mode, so such text can break
// between any two letters.
bool isCJK(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// The suffix test ignores case, so "Arial.TTF" counts as a font file.
bool endsWithFontExtension(const std::string& name) {
    auto ends = [&](const char* ext) {
        const size_t n = std::char_traits<char>::length(ext);
        if (name.size() < n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ext[i]) return false;
        }
        return true;
    };
    return ends(".ttf") || ends(".otf") || ends(".ttc");
}

// Two triangles over the corners writeQuad stores: 0 bottom left, 1 bottom right, 2 top left, 3
// top right.
const unsigned short kQuadIndices[] = {0, 1, 2, 2, 1, 3};

void writeQuad(float* dst, float left, float bottom, float right, float top) {
    const float q[8] = {left, bottom, right, bottom, left, top, right, top};
    std::copy(q, q + 8, dst);
}

}  // namespace

// Labels are anchored at their centre.
Label::Label() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

// Gives back the atlas reference this label holds.
Label::~Label() { FontAtlasCache::releaseFontAtlas(_atlas); }

Label* Label::create() {
    auto* label = new Label();
    label->autorelease();
    return label;
}

// The font name and size only mark the system font for loading; the face is found and loaded on
// the first updateContent.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = create();
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setAlignment(hAlignment, vAlignment);
    label->setString(text);
    return label;
}

// On failure the label is deleted outright and never enters the autorelease pool; only a loaded
// label is returned, autoreleased.
template <class LoadFont>
Label* Label::createLoaded(LoadFont&& load) {
    auto* label = new Label();
    if (!load(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

// Wrapping and alignment are set before the text, so the layout marked by setString uses them.
Label* Label::withText(const std::string& text, TextHAlignment hAlignment, float maxLineWidth) {
    setMaxLineWidth(maxLineWidth);
    setAlignment(hAlignment);
    setString(text);
    return this;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // This form passes no maximum line width; only the dimensions can wrap the text.
    Label* label = createLoaded([&](Label* l) { return l->setTTFConfig(TTFConfig(fontFilePath, fontSize)); });
    if (label == nullptr) return nullptr;
    label->setDimensions(dimensions.width, dimensions.height);
    label->setVerticalAlignment(vAlignment);
    return label->withText(text, hAlignment, 0);
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    Label* label = createLoaded([&](Label* l) { return l->setTTFConfig(ttfConfig); });
    return label ? label->withText(text, hAlignment, static_cast<float>(maxLineWidth)) : nullptr;
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    Label* label = createLoaded([&](Label* l) { return l->setBMFontFilePath(bmfontPath, imageOffset); });
    return label ? label->withText(text, hAlignment, static_cast<float>(maxLineWidth)) : nullptr;
}

// Results are cached per family, empty ones included, so a failed lookup is not repeated. A name
// ending in a font extension is first resolved as a file; otherwise, or when that finds nothing,
// fontconfig matches it as a family after its configured and default substitutions.
std::string Label::findSystemFontFile(const std::string& family) {
    static std::map<std::string, std::string> found;
    auto it = found.find(family);
    if (it != found.end()) return it->second;
    std::string path;
    if (endsWithFontExtension(family)) path = FileUtils::getInstance()->fullPathForFilename(family);
    if (path.empty() && FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        // A name fontconfig cannot parse is replaced by an empty pattern, which the substitutions
        // then fill with defaults.
        if (pattern == nullptr) pattern = FcPatternCreate();
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            path = reinterpret_cast<const char*>(file);
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    found[family] = path;
    return path;
}

// The cache hands out an atlas with a reference taken. When it returns the atlas this label
// already holds, that new reference is given back so the label keeps exactly one; otherwise the
// old atlas is released.
void Label::setAtlas(FontAtlas* atlas, LabelType type) {
    if (atlas != _atlas)
        FontAtlasCache::releaseFontAtlas(_atlas);
    else if (atlas)
        FontAtlasCache::releaseFontAtlas(atlas);  // the caller's extra reference
    _atlas = atlas;
    _labelType = type;
    markDirty();
}

bool Label::applyTTF(const TTFConfig& config, LabelType type) {
    // The configuration is kept only once its atlas loads; a failure leaves the previous font in
    // place.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config.fontFilePath, config.fontSize, config.outlineSize);
    if (atlas == nullptr) return false;
    _ttfConfig = config;
    _outlineSize = config.outlineSize;
    setAtlas(atlas, type);
    return true;
}

bool Label::setTTFConfig(const TTFConfig& ttfConfig) { return applyTTF(ttfConfig, LabelType::TTF); }

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) return false;
    _bmFontPath = bmfontFilePath;
    // Bitmap-font atlases carry no outline, so any outline setting is dropped.
    _outlineSize = 0;
    setAtlas(atlas, LabelType::BMFONT);
    return true;
}

void Label::setSystemFontName(const std::string& font) {
    _systemFont = font;
    _labelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
    markDirty();
}

void Label::setSystemFontSize(float fontSize) {
    _systemFontSize = fontSize;
    _labelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
    markDirty();
}

void Label::applySystemFont() {
    _systemFontDirty = false;
    // A family that resolves to nothing falls back to DejaVu Sans before giving up.
    std::string file = findSystemFontFile(_systemFont);
    // Whatever was asked for, text should still show: fall back to the default face.
    if (file.empty()) file = findSystemFontFile("DejaVu Sans");
    if (file.empty()) {
        log("Label: no system font found for '%s'", _systemFont.c_str());
        return;
    }
    // The system face is loaded as a dynamic TTF atlas carrying the label's current outline size.
    if (!applyTTF(TTFConfig(file, _systemFontSize, GlyphCollection::DYNAMIC, nullptr, false, _outlineSize),
                  LabelType::STRING_TEXTURE)) {
        log("Label: system font '%s' (%s) does not load", _systemFont.c_str(), file.c_str());
    }
}

void Label::setString(const std::string& text) {
    // Unchanged text is skipped unless a layout is already pending.
    if (text == _text && !_contentDirty) return;
    _text = text;
    // Text that is not valid UTF-8 shows nothing at all, not a partial string.
    if (!decodeUTF8(text, _utf32)) {
        log("Label: the text is not valid UTF-8 and is not shown");
        _utf32.clear();
    }
    // The cut counts code points, not bytes.
    if (_utf32.size() > kMaxStringLength) {
        log("Label: the text has %zu letters; only the first %zu are shown", _utf32.size(), kMaxStringLength);
        _utf32.resize(kMaxStringLength);
    }
    markDirty();
}

// Counts decoded code points after any truncation.
int Label::getStringLength() { return static_cast<int>(_utf32.size()); }

// Lays out first, so the count reflects pending changes.
int Label::getStringNumLines() {
    updateContent();
    return _numberOfLines;
}

// Only used when drawing, so no relayout is needed.
void Label::setTextColor(const Color4B& color) { _textColor = color; }

// The colour is stored for every label type, but only FreeType-backed labels can stroke. A size of
// 0 or less keeps the current outline or uses 1 when there is none.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _outlineColor = outlineColor;
    if (_labelType != LabelType::TTF && _labelType != LabelType::STRING_TEXTURE) return;
    const int size = outlineSize > 0 ? outlineSize : std::max(1, _outlineSize);
    // The same size with a loaded atlas needs no reload.
    if (size == _outlineSize && _atlas != nullptr) return;
    _outlineSize = size;
    if (_labelType == LabelType::TTF) {
        TTFConfig config = _ttfConfig;
        config.outlineSize = size;
        // A TTF label reloads its atlas at once with the new stroke width.
        applyTTF(config, LabelType::TTF);
    } else {
        // A system-font label is rebuilt on the next updateContent.
        _systemFontDirty = true;
        markDirty();
    }
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    (void)blurRadius;
    _shadowEnabled = true;
    _shadowColor = shadowColor;
    _shadowOffset = offset;
}

void Label::disableEffect() { disableEffect(LabelEffect::ALL); }

void Label::disableEffect(LabelEffect effect) {
    if (effect == LabelEffect::SHADOW || effect == LabelEffect::ALL) _shadowEnabled = false;
    // Only a label that has an outline reloads its atlas.
    if ((effect == LabelEffect::OUTLINE || effect == LabelEffect::ALL) && _outlineSize > 0) {
        _outlineSize = 0;
        if (_labelType == LabelType::TTF) {
            TTFConfig config = _ttfConfig;
            config.outlineSize = 0;
            applyTTF(config, LabelType::TTF);
        } else if (_labelType == LabelType::STRING_TEXTURE) {
            _systemFontDirty = true;
            markDirty();
        }
    }
}

void Label::setDimensions(float width, float height) {
    // Negative sizes clamp to 0, which means no box in that direction.
    width = std::max(0.0f, width);
    height = std::max(0.0f, height);
    if (width == _dimensions.width && height == _dimensions.height) return;
    _dimensions = Size(width, height);
    markDirty();
}

void Label::setMaxLineWidth(float maxLineWidth) {
    maxLineWidth = std::max(0.0f, maxLineWidth);
    if (maxLineWidth == _maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    markDirty();
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _lineBreakWithoutSpace = breakWithoutSpace;
    markDirty();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    markDirty();
}

// Zero or less means the atlas line height is used.
void Label::setLineHeight(float height) {
    _lineHeight = height > 0 ? height : 0;
    markDirty();
}

float Label::getLineHeight() {
    updateContent();
    if (_lineHeight > 0) return _lineHeight;
    return _atlas ? _atlas->getLineHeight() : 0.0f;
}

void Label::setLineSpacing(float spacing) {
    _lineSpacing = spacing;
    markDirty();
}

void Label::setAdditionalKerning(float space) {
    _additionalKerning = space;
    markDirty();
}

// The const getters run a pending layout through const_cast, so the size and box match the current
// text.
const Size& Label::getContentSize() const {
    const_cast<Label*>(this)->updateContent();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    const_cast<Label*>(this)->updateContent();
    return Node::getBoundingBox();
}

// An invisible label skips both layout and drawing.
void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    updateContent();
    Node::visit(renderer, parentTransform, parentFlags);
}

void Label::updateContent() {
    // A system font is loaded when marked, or when a system-font label with text still has no
    // atlas; an earlier failed load is then retried on each text change.
    if (_systemFontDirty ||
        (_labelType == LabelType::STRING_TEXTURE && _atlas == nullptr && !_utf32.empty() && _contentDirty)) {
        applySystemFont();
    }
    if (!_contentDirty) return;
    layout();
    updateLetters();
}

// A page outside the batches gives null, and the glyph is then not drawn.
Label::Batch* Label::batchOf(int page) {
    return page >= 0 && static_cast<size_t>(page) < _batches.size() ? &_batches[static_cast<size_t>(page)] : nullptr;
}

void Label::layout() {
    // The dirty flag is cleared first. Batches keep their storage and commands but lose every
    // quad; without an atlas, the content size is just the dimensions.
    _contentDirty = false;
    _letterInfos.assign(_utf32.size(), LetterInfo{});
    for (Batch& b : _batches) {
        b.positions.clear();
        b.texCoords.clear();
        b.outlineTexCoords.clear();
        b.hidden.clear();
        b.tints.clear();
    }
    _numberOfLines = 0;
    if (_atlas == nullptr) {
        Node::setContentSize(_dimensions);
        return;
    }
    // The atlas sees the whole string before any letter definition is looked up.
    _atlas->prepareLetters(_utf32);
    // Batches only grow, one per atlas page.
    if (_batches.size() < _atlas->getPageCount()) _batches.resize(_atlas->getPageCount());
    LineLayout lines;
    breakLines(lines);
    // Empty text counts 0 lines, although breakLines still records one width.
    _numberOfLines = _utf32.empty() ? 0 : static_cast<int>(lines.widths.size());
    placeLines(lines);
}

void Label::breakLines(LineLayout& lines) {
    const size_t count = _utf32.size();
    // A box width takes precedence over the maximum line width; when both are 0 nothing wraps.
    const float wrapWidth = _dimensions.width > 0 ? _dimensions.width : _maxLineWidth;
    const bool wrap = wrapWidth > 0;
    const bool wordMode = wrap && !_lineBreakWithoutSpace;
    std::vector<FontLetterDefinition>& defs = lines.defs;
    std::vector<unsigned char>& known = lines.known;
    defs.assign(count, FontLetterDefinition{});
    known.assign(count, 0);
    lines.pens.assign(count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        // A letter counts as known only when the atlas has a definition and that definition is
        // valid.
        known[i] = _atlas->getLetterDefinition(_utf32[i], defs[i]) && defs[i].valid;
    }

    float penX = 0, lineWidth = 0;
    int line = 0;
    char32_t prev = 0;
    // Closing a line also resets the kerning partner, so the first letter of the next line is not
    // kerned against the last one above.
    auto newLine = [&] {
        lines.widths.push_back(lineWidth);
        ++line;
        penX = lineWidth = 0;
        prev = 0;
    };
    // Where letter i would start and how far right its ink or advance would reach.
    auto measure = [&](size_t i, float pen, char32_t before, float& start) {
        // The reach is the larger of the advance and the ink's right edge: pen 10, kerning -1,
        // advance 8, offsetX 1 and width 9 give start 9 and reach 19.
        start = pen + (before != 0 ? static_cast<float>(_atlas->getKerning(before, _utf32[i])) : 0.0f);
        return start + std::max(defs[i].xAdvance, defs[i].offsetX + defs[i].width);
    };
    auto place = [&](size_t i) {
        _letterInfos[i].code = _utf32[i];
        _letterInfos[i].line = line;
        // A missing glyph keeps its index and line but moves neither the pen nor the kerning
        // partner.
        if (!known[i]) return;  // a missing glyph takes no room
        float start = 0;
        const float right = measure(i, penX, prev, start);
        lines.pens[i] = start;
        // Spaces advance the pen but never widen the line, so trailing spaces do not count.
        if (!isUnicodeSpace(_utf32[i])) lineWidth = std::max(lineWidth, right);
        // The extra kerning follows every known letter, spaces included.
        penX = start + defs[i].xAdvance + _additionalKerning;
        prev = _utf32[i];
    };
    // Break units are newlines, breaking spaces and CJK letters.
    auto breaksWord = [](char32_t c) { return c == '\n' || isBreakingSpace(c) || isCJK(c); };

    for (size_t i = 0; i < count;) {
        const char32_t c = _utf32[i];
        // A newline belongs to the line it ends; two in a row leave an empty line of width 0.
        if (c == '\n') {
            _letterInfos[i].code = c;
            _letterInfos[i].line = line;
            newLine();
            ++i;
            continue;
        }
        size_t end = i + 1;
        // In word mode a unit is a run of letters that do not break; each break character is a
        // unit of its own.
        if (wordMode && !breaksWord(c)) {
            while (end < count && !breaksWord(_utf32[end])) ++end;
        }
        // Only a word that does not start a line and is not a space can move down, so spaces stay
        // at the end of the line they follow.
        if (wordMode && penX > 0 && !isUnicodeSpace(c)) {
            // The whole word moves down when it would pass the width.
            float pen = penX, reach = 0, start = 0;
            char32_t before = prev;
            for (size_t k = i; k < end; ++k) {
                if (!known[k]) continue;
                reach = std::max(reach, measure(k, pen, before, start));
                pen = start + defs[k].xAdvance + _additionalKerning;
                before = _utf32[k];
            }
            // The word is measured from the current pen with kerning: with width 100, pen at 70
            // and a word reaching 112, it starts a new line.
            if (reach > wrapWidth) newLine();
        }
        for (size_t k = i; k < end; ++k) {
            // Letter by letter: character mode, and words longer than a whole line.
            if (wrap && penX > 0 && known[k] && !isUnicodeSpace(_utf32[k])) {
                float start = 0;
                if (measure(k, penX, prev, start) > wrapWidth) newLine();
            }
            place(k);
        }
        i = end;
    }
    // The last line is always closed here, so there is one more width than there are newlines and
    // word breaks.
    lines.widths.push_back(lineWidth);
}

void Label::placeLines(const LineLayout& lines) {
    const float lineHeight = _lineHeight > 0 ? _lineHeight : _atlas->getLineHeight();
    const float lineStep = lineHeight + _lineSpacing;
    const int count = _numberOfLines;
    float textWidth = 0;
    for (float w : lines.widths) textWidth = std::max(textWidth, w);
    // 3 lines of height 20 with spacing 4 give 3 * 20 + 2 * 4 = 68.
    const float textHeight = count > 0 ? count * lineHeight + (count - 1) * _lineSpacing : 0.0f;
    // Without a box, the content size is the text extent rounded up.
    const float width = _dimensions.width > 0 ? _dimensions.width : std::ceil(textWidth);
    const float height = _dimensions.height > 0 ? _dimensions.height : std::ceil(textHeight);
    // top is the first line's top, with y up from the bottom. BOTTOM alignment, or no box height,
    // leaves it at textHeight; a box 100 high with CENTER gives (100 + 68) / 2 = 84.
    float top = textHeight;
    if (_dimensions.height > 0) {
        if (_vAlignment == TextVAlignment::TOP)
            top = height;
        else if (_vAlignment == TextVAlignment::CENTER)
            top = (height + textHeight) / 2;
    }

    for (size_t i = 0; i < _utf32.size(); ++i) {
        const FontLetterDefinition& d = lines.defs[i];
        // Missing glyphs and glyphs with no ink, such as spaces, get no quad.
        if (!lines.known[i] || d.width <= 0 || d.height <= 0) continue;
        LetterInfo& info = _letterInfos[i];
        const float lineW = lines.widths[static_cast<size_t>(info.line)];
        float offset = 0;
        if (_hAlignment == TextHAlignment::CENTER)
            offset = (width - lineW) / 2;
        else if (_hAlignment == TextHAlignment::RIGHT)
            offset = width - lineW;
        // Positions are rounded to whole pixels, with offsetY measured down from the line top.
        const float left = std::round(offset + lines.pens[i] + d.offsetX);
        const float glyphTop = std::round(top - info.line * lineStep - d.offsetY);
        emitQuad(d, info, left, glyphTop, height);
    }
    Node::setContentSize(Size(width, height));
}

void Label::emitQuad(const FontLetterDefinition& d, LetterInfo& info, float left, float glyphTop, float height) {
    // With a box height, glyphs are clipped vertically to the box; nothing is clipped
    // horizontally.
    float shownTop = glyphTop, shownBottom = glyphTop - d.height;
    if (_dimensions.height > 0) {
        shownTop = std::min(shownTop, height);
        shownBottom = std::max(shownBottom, 0.0f);
        if (shownTop <= shownBottom) return;  // wholly outside the box
    }
    Batch* batch = batchOf(d.page);
    if (batch == nullptr) return;
    const float pageW = _atlas->getPageWidth(static_cast<size_t>(d.page));
    const float pageH = _atlas->getPageHeight(static_cast<size_t>(d.page));
    if (pageW <= 0 || pageH <= 0) return;
    // Clipping the top skips texture rows: a glyph top of 105 in a box 100 high starts sampling 5
    // rows lower.
    const float v = d.v + (glyphTop - shownTop), shownH = shownTop - shownBottom;
    info.page = d.page;
    // The quad index is the count of quads already in the batch, so its vertices start at index
    // times 4 in draw.
    info.quad = static_cast<int>(batch->hidden.size());
    info.rect = Rect(left, shownBottom, d.width, shownH);
    info.textureRect = Rect(d.u, v, d.width, shownH);
    batch->hidden.push_back(0);
    // 16 bytes are RGBA for each of the four vertices, starting opaque white.
    batch->tints.insert(batch->tints.end(), 16, 255);
    batch->positions.resize(batch->positions.size() + 8);
    writeQuad(&batch->positions[batch->positions.size() - 8], left, shownBottom, left + d.width, shownTop);
    // Texture v = 0 is the page's top row, so the quad's bottom samples the larger v.
    batch->texCoords.resize(batch->texCoords.size() + 8);
    writeQuad(&batch->texCoords[batch->texCoords.size() - 8], d.u / pageW, (v + shownH) / pageH,
              (d.u + d.width) / pageW, v / pageH);
    // The outline image has the same size in the atlas, at its own u and v, so it reuses the
    // clipped height.
    if (_atlas->hasOutline()) {
        const float ov = d.outlineV + (glyphTop - shownTop);
        batch->outlineTexCoords.resize(batch->outlineTexCoords.size() + 8);
        writeQuad(&batch->outlineTexCoords[batch->outlineTexCoords.size() - 8], d.outlineU / pageW,
                  (ov + shownH) / pageH, (d.outlineU + d.width) / pageW, ov / pageH);
    }
}

void Label::updateLetters() {
    // Only letters handed out by getLetter are kept in step: those past the end of the text are
    // removed, and those whose glyph lost its quad get index -1.
    for (auto it = _letters.begin(); it != _letters.end();) {
        LabelLetter* letter = it->second;
        const size_t index = static_cast<size_t>(it->first);
        if (index >= _letterInfos.size()) {
            removeChild(letter, true);
            it = _letters.erase(it);
            continue;
        }
        const LetterInfo& info = _letterInfos[index];
        if (info.quad < 0) {
            letter->setAtlasIndex(0, -1);
        } else {
            Texture2D* texture = _atlas->getTexture(static_cast<size_t>(info.page));
            if (texture != letter->getTexture()) letter->setTexture(texture);
            letter->setTextureRect(info.textureRect);
            letter->setAtlasIndex(info.page, info.quad);
            letter->setPosition(info.rect.getMidX(), info.rect.getMidY());
            letter->setScale(1.0f);
        }
        ++it;
    }
}

Sprite* Label::getLetter(int letterIndex) {
    // System-font labels hand out no letter sprites.
    if (_labelType == LabelType::STRING_TEXTURE) return nullptr;
    updateContent();
    if (letterIndex < 0 || static_cast<size_t>(letterIndex) >= _letterInfos.size()) return nullptr;
    const LetterInfo& info = _letterInfos[static_cast<size_t>(letterIndex)];
    // Letters without a quad (spaces, missing or clipped glyphs) have no sprite.
    if (info.quad < 0) return nullptr;
    auto it = _letters.find(letterIndex);
    if (it != _letters.end()) return it->second;
    LabelLetter* letter =
        LabelLetter::createWithTexture(_atlas->getTexture(static_cast<size_t>(info.page)), info.textureRect);
    if (letter == nullptr) return nullptr;
    letter->setAtlasIndex(info.page, info.quad);
    letter->setPosition(info.rect.getMidX(), info.rect.getMidY());
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

Color4B Label::blendColor(const Color4B& color) const {
    // A rounded product of two 0 to 255 values: 200 and 128 give (25600 + 127) / 255 = 100.
    auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    return Color4B(mul(color.r, _displayedColor.r), mul(color.g, _displayedColor.g), mul(color.b, _displayedColor.b),
                   mul(color.a, _displayedOpacity));
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    updateContent();
    if (_atlas == nullptr || renderer == nullptr) return;
    for (auto& entry : _letters) entry.second->updateTransform();
    // The atlas textures are brought up to date before any batch uses them.
    _atlas->updateTextures();
    const bool outlined = _atlas->hasOutline() && _outlineSize > 0;
    for (size_t page = 0; page < _batches.size(); ++page) {
        Batch& b = _batches[page];
        Texture2D* texture = _atlas->getTexture(page);
        if (b.hidden.empty() || texture == nullptr) continue;
        b.indices.clear();
        for (size_t q = 0; q < b.hidden.size(); ++q) {
            if (b.hidden[q]) continue;  // a hidden letter shows nothing, as alpha 0 would
            // Quad 2 gives indices 8, 9, 10, 10, 9, 11.
            for (unsigned short k : kQuadIndices) b.indices.push_back(static_cast<unsigned short>(q * 4 + k));
        }
        if (b.indices.empty()) continue;
        const BlendFunc blend =
            texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
        TrianglesCommand::Triangles fill;
        fill.positions = b.positions.data();
        fill.texCoords = b.texCoords.data();
        // The vertex count covers hidden quads too; only their indices are left out.
        fill.vertexCount = static_cast<unsigned int>(b.hidden.size() * 4);
        fill.indices = b.indices.data();
        fill.indexCount = static_cast<unsigned int>(b.indices.size());
        // Per-vertex tints are passed only while letter sprites exist.
        if (!_letters.empty()) fill.tints = b.tints.data();  // letters may have coloured their quads
        TrianglesCommand::Triangles stroke = fill;
        // The stroke shares the fill's positions but samples the outline image.
        if (outlined) stroke.texCoords = b.outlineTexCoords.data();
        // Commands are added shadow first, then outline, then fill, all at the label's global z.
        // The shadow uses the outline's shape when there is one, and its offset is applied in the
        // label's own space before the transform.
        if (_shadowEnabled) {
            const Mat4 shifted = transform * Mat4::translation(_shadowOffset.width, _shadowOffset.height);
            b.shadowCommand.init(_globalZOrder, texture, blend, outlined ? stroke : fill, blendColor(_shadowColor),
                                 shifted, flags);
            renderer->addCommand(&b.shadowCommand);
        }
        if (outlined) {
            b.outlineCommand.init(_globalZOrder, texture, blend, stroke, blendColor(_outlineColor), transform, flags);
            renderer->addCommand(&b.outlineCommand);
        }
        b.fillCommand.init(_globalZOrder, texture, blend, fill, blendColor(_textColor), transform, flags);
        renderer->addCommand(&b.fillCommand);
    }
}

std::string Label::getDescription() const { return "<Label | Text = " + _text + ">"; }

}  // namespace cocos2d
