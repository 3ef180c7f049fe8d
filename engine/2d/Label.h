// Text as one node: TTF and system fonts rasterised by FreeType into shared glyph atlases, or
// AngelCode bitmap fonts. UTF-8 text is laid out into lines (word or character wrapping,
// kerning, alignment) and drawn as one batch of quads per atlas page, with optional outline and
// shadow passes. Headless, layout and letters work and the commands are queued without GL.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/Node.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class FontAtlas;
struct FontLetterDefinition;
class LabelLetter;
class Sprite;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };
enum class GlyphCollection { DYNAMIC, NEHE, ASCII, CUSTOM };
enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW, ITALICS, BOLD, UNDERLINE, STRIKETHROUGH, ALL };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    std::string customGlyphs;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    TTFConfig(const std::string& filePath = "", float size = 12.0f,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC, const char* customGlyphCollection = nullptr,
              bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection ? customGlyphCollection : ""),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}
};

class Label : public Node {
public:
    enum class LabelType { TTF, BMFONT, CHARMAP, STRING_TEXTURE };
    // More code points than this are cut off (with a log line).
    static constexpr size_t kMaxStringLength = 16384;

    static Label* create();
    // The family is looked up through fontconfig (a font file name is used as one); any
    // installed face can stand in, so a label always draws.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // nullptr when the font file cannot be read.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // nullptr when the .fnt or one of its page images cannot be read.
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    ~Label() override;

    // The font file fontconfig picks for a family ("" when it finds nothing at all).
    static std::string findSystemFontFile(const std::string& family);

    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return _systemFontSize; }
    LabelType getLabelType() const { return _labelType; }

    // Invalid UTF-8 leaves the label empty (and logs it).
    virtual void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    // Code points, counting spaces and newlines.
    int getStringLength();
    int getStringNumLines();

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // TTF and system fonts; a size of 0 or less keeps the current outline size (at least 1).
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Color4B& getEffectColor() const { return _outlineColor; }
    int getOutlineSize() const { return _outlineSize; }

    // 0 in a dimension means "as large as the text"; a width sets the wrapping width.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    float getWidth() const { return _dimensions.width; }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }
    float getHeight() const { return _dimensions.height; }
    // The wrapping width when no dimension width is set.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    // Wrap at any letter instead of between words.
    void setLineBreakWithoutSpace(bool breakWithoutSpace);

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // The line step is line height + line spacing; a line height of 0 or less restores the font's.
    void setLineHeight(float height);
    float getLineHeight();
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }

    // The letter sprite of code point index, made once; nullptr for system-font labels, past the
    // end, and for code points without a quad (newlines, spaces, missing or clipped glyphs).
    virtual Sprite* getLetter(int letterIndex);

    // Lays the text out now if anything changed.
    void updateContent();
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    // Lays out before the transform is taken, so a new size moves the anchor in time.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getDescription() const override;

    // How the last layout placed each code point (for tests and tools).
    struct LetterInfo {
        char32_t code = 0;
        int line = 0;
        int page = -1;
        int quad = -1;     // -1: no quad
        Rect rect;         // the quad in label space
        Rect textureRect;  // its part of the page, pixels from the top left
    };
    const std::vector<LetterInfo>& getLetterInfos() {
        updateContent();
        return _letterInfos;
    }
    FontAtlas* getFontAtlas() const { return _atlas; }

protected:
    Label();

private:
    friend class LabelLetter;
    struct Batch {
        std::vector<float> positions;         // 8 per quad
        std::vector<float> texCoords;         // 8 per quad
        std::vector<float> outlineTexCoords;  // 8 per quad with an outline
        std::vector<unsigned char> hidden;    // one per quad
        std::vector<unsigned char> tints;     // r, g, b, a per vertex: 16 per quad, white until a letter sets it
        std::vector<unsigned short> indices;  // 6 per shown quad
        TrianglesCommand shadowCommand, outlineCommand, fillCommand;
    };

    // The create() idiom for labels whose font must load: nullptr (and nothing leaked) when it does not.
    template <class LoadFont>
    static Label* createLoaded(LoadFont&& load);
    Label* withText(const std::string& text, TextHAlignment hAlignment, float maxLineWidth);
    void setAtlas(FontAtlas* atlas, LabelType type);
    bool applyTTF(const TTFConfig& config, LabelType type);
    void applySystemFont();
    void markDirty() { _contentDirty = true; }
    // One layout pass's letters: their glyphs, where each starts on its line, and the lines' widths.
    struct LineLayout {
        std::vector<FontLetterDefinition> defs;
        std::vector<unsigned char> known;  // the atlas has the letter's glyph
        std::vector<float> pens;
        std::vector<float> widths;
    };
    // Lays the text out: lines are broken, then aligned in the label's box, each glyph a quad.
    void layout();
    void breakLines(LineLayout& lines);
    void placeLines(const LineLayout& lines);
    void emitQuad(const FontLetterDefinition& d, LetterInfo& info, float left, float glyphTop, float height);
    void updateLetters();
    Batch* batchOf(int page);
    Color4B blendColor(const Color4B& color) const;

    LabelType _labelType = LabelType::STRING_TEXTURE;
    FontAtlas* _atlas = nullptr;
    TTFConfig _ttfConfig;
    std::string _bmFontPath;
    std::string _systemFont = "DejaVu Sans";
    float _systemFontSize = 12.0f;

    std::string _text;
    std::u32string _utf32;
    std::vector<LetterInfo> _letterInfos;
    std::vector<Batch> _batches;
    std::unordered_map<int, LabelLetter*> _letters;
    int _numberOfLines = 0;
    bool _contentDirty = false;
    bool _systemFontDirty = false;

    Color4B _textColor = Color4B::WHITE;
    Color4B _outlineColor = Color4B::BLACK;
    int _outlineSize = 0;
    bool _shadowEnabled = false;
    Color4B _shadowColor = Color4B::BLACK;
    Size _shadowOffset;

    Size _dimensions;
    float _maxLineWidth = 0;
    bool _lineBreakWithoutSpace = false;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _lineHeight = 0;
    float _lineSpacing = 0;
    float _additionalKerning = 0;
};

}  // namespace cocos2d
