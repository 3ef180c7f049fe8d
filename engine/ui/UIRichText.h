// Rich text: text runs, images, custom nodes and line breaks laid out in rows, either at a fixed
// width (wrapping per word or per character, aligned left, centre or right) or at their natural
// size; built from elements or from a small XML markup. Each run becomes a label, each image a
// sprite, all kept in getItemList() in layout order.
#pragma once

#include <map>
#include <string>

#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

class RichElement : public Ref {
public:
    enum class Type { TEXT, IMAGE, CUSTOM, NEWLINE };
    bool init(int tag, const Color3B& color, uint8_t opacity) {
        _tag = tag;
        _color = color;
        _opacity = opacity;
        return true;
    }
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color = Color3B::WHITE;
    uint8_t _opacity = 255;
    friend class RichText;
};

class RichElementText : public RichElement {
public:
    enum {
        ITALICS_FLAG = 1,
        BOLD_FLAG = 2,
        UNDERLINE_FLAG = 4,
        STRIKETHROUGH_FLAG = 8,
        URL_FLAG = 16,
        OUTLINE_FLAG = 32,
        SHADOW_FLAG = 64,
        GLOW_FLAG = 128
    };
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "", const Color3B& outlineColor = Color3B::WHITE,
                                   int outlineSize = -1, const Color3B& shadowColor = Color3B::BLACK,
                                   const Size& shadowOffset = Size(2, -2), int shadowBlurRadius = 0);
    std::string _text, _fontName, _url;
    float _fontSize = 12;
    uint32_t _flags = 0;
    Color3B _outlineColor, _shadowColor;
    int _outlineSize = -1;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
                                    const std::string& url = "",
                                    Widget::TextureResType texType = Widget::TextureResType::LOCAL);
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    std::string _filePath, _url;
    Widget::TextureResType _textureType = Widget::TextureResType::LOCAL;
    int _width = -1, _height = -1;
};

class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    ~RichElementCustomNode() override;
    Node* _customNode = nullptr;
};

class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Color3B& color, uint8_t opacity);
};

class RichText : public Widget {
public:
    enum class WrapMode { WRAP_PER_WORD, WRAP_PER_CHAR };
    enum class HorizontalAlignment { LEFT, CENTER, RIGHT };
    // Deeper markup than this is refused: the parse would otherwise recurse without bound.
    static constexpr int kMaxXMLDepth = 64;

    static RichText* create();
    // The markup inside a <font> built from defaults ("KEY_FONT_FACE", "KEY_FONT_SIZE",
    // "KEY_FONT_COLOR_STRING"); null, with a log line, when it is not well formed or too deep.
    static RichText* createWithXML(const std::string& xml, const std::map<std::string, std::string>& defaults = {},
                                   const std::function<void(const std::string&)>& handleOpenUrl = nullptr);
    bool initWithXML(const std::string& xml, const std::map<std::string, std::string>& defaults, std::string* error);

    void pushBackElement(RichElement* element);
    void insertElement(RichElement* element, int index);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }
    void setVerticalSpace(float space) {
        _verticalSpace = space;
        _formatTextDirty = true;
    }
    void setWrapMode(WrapMode mode) {
        _wrapMode = mode;
        _formatTextDirty = true;
    }
    WrapMode getWrapMode() const { return _wrapMode; }
    void setHorizontalAlignment(HorizontalAlignment a) {
        _hAlignment = a;
        _formatTextDirty = true;
    }
    HorizontalAlignment getHorizontalAlignment() const { return _hAlignment; }
    void ignoreContentAdaptWithSize(bool ignore) override;
    void setContentSize(const Size& size) override;

    // Rebuilds the rendered nodes now (the next visit does it when anything changed).
    void formatText();
    // The rendered nodes in layout order.
    Vector<Node*>& getItemList() { return _itemList; }
    // The size the laid-out rows use: the widest row and the rows' total height.
    const Size& getRenderSize() const { return _renderSize; }
    void adaptRenderers() override;
    std::string getDescription() const override { return "RichText"; }

protected:
    RichText() = default;
    void addRow();
    void place(Node* node);
    void handleText(RichElementText* e);
    void wrapLine(const std::string& line, RichElementText* e);
    void handleImage(RichElementImage* e);
    void layoutRows();

    Vector<RichElement*> _richElements;
    Vector<Node*> _itemList;
    std::vector<std::vector<Node*>> _rows;
    float _leftSpace = 0;
    float _verticalSpace = 0;
    WrapMode _wrapMode = WrapMode::WRAP_PER_WORD;
    HorizontalAlignment _hAlignment = HorizontalAlignment::LEFT;
    bool _formatTextDirty = true;
    Size _renderSize;
    std::function<void(const std::string&)> _handleOpenUrl;
};

}  // namespace ui
}  // namespace cocos2d
