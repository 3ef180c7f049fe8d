// The leaf widgets: ImageView, Text, TextBMFont, Button, CheckBox and LoadingBar. Their images are
// nine-slice sprites (from a file, or a sprite frame with TextureResType::PLIST), their texts labels.
#pragma once

#include <functional>
#include <string>

#include "2d/Label.h"
#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

// A forward declaration is enough because this header uses Scale9Sprite only through pointers.
class Scale9Sprite;

// Loads file (LOCAL) or frame (PLIST) into sprite; false, with a log line, when it is missing.
bool loadIntoScale9(Scale9Sprite* sprite, const std::string& file, Widget::TextureResType type);

// Single-image widget whose one sprite is also its virtual renderer. The sprite keeps its texture
// size while size is ignored and takes the content size otherwise.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Node* getVirtualRenderer() override;
    void adaptRenderers() override;
    std::string getDescription() const override { return "ImageView"; }

protected:
    // Protected so instances come only from create(), which autoreleases them or returns nullptr
    // when init fails.
    ImageView() = default;
    void initRenderer() override;
    // A clone starts as a blank create(), and copySpecialProperties then replays the model's
    // settings onto it.
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;

    Scale9Sprite* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    // Mirrors the sprite's slicing flag so clones can copy it.
    bool _scale9Enabled = false;
    Rect _capInsets;
    // Original size of the last successfully loaded texture, zero until one loads.
    Size _imageTextureSize;
};

// Label widget using a system font or a TTF file. Each setter both stores its value and applies it
// to the label, so a clone can replay the stored values.
class Text : public Widget {
public:
    enum class Type { SYSTEM, TTF };
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    // A font file that exists makes a TTF text, anything else a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return _textAreaSize; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return _hAlignment; }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return _vAlignment; }
    void enableOutline(const Color4B& color, int size = 1);
    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2, -2), int blur = 0);
    void disableEffect();
    Label* getLabel() const { return _labelRenderer; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void adaptRenderers() override;
    std::string getDescription() const override { return "Label"; }

protected:
    Text() = default;
    void initRenderer() override;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    // Re-runs the size handling after a size-changing setter, but only while size is ignored.
    void labelChanged();

    Label* _labelRenderer = nullptr;
    std::string _text;
    // Used when the label is first created, before any setFontName call.
    std::string _fontName = "Thonburi";
    float _fontSize = 10;
    // Stays SYSTEM until setFontName succeeds with an existing TTF file.
    Type _type = Type::SYSTEM;
    Color4B _textColor = Color4B::WHITE;
    // Zero until setTextAreaSize. When size is not ignored, adaptRenderers replaces the label's
    // dimensions with the content size.
    Size _textAreaSize;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
};

// Bitmap-font label with no initRenderer of its own. _labelRenderer stays null until setFntFile
// loads a font, and the methods that use it check for that.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    void setFntFile(const std::string& fntFile);
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override { return _labelRenderer; }
    void adaptRenderers() override;

protected:
    TextBMFont() = default;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;

    Label* _labelRenderer = nullptr;
    // Set only after a successful load, so it always names the font the current label was built
    // from.
    std::string _fntFile;
    std::string _text;
};

// Three state images plus a title label. The press-state handlers show one image at a time, and
// the title sits above them at the same scale.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled = "",
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsets; }
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _titleFontSize; }
    void setTitleFontName(const std::string& name);
    const std::string& getTitleFontName() const { return _titleFontName; }
    Label* getTitleRenderer() const { return _titleRenderer; }
    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void adaptRenderers() override;
    std::string getDescription() const override { return "Button"; }

protected:
    Button() = default;
    void initRenderer() override;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    // Shows only renderer among the three images and scales them and the title by zoom.
    void showOnly(Node* renderer, float zoom);

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    // Index 0 is normal, 1 pressed and 2 disabled, in _files, _types and _loaded alike.
    std::string _files[3];
    TextureResType _types[3] = {TextureResType::LOCAL, TextureResType::LOCAL, TextureResType::LOCAL};
    // Whether each image last loaded. _loaded[0] chooses between image size and title size; the
    // other two decide whether that state has its own image or falls back to the normal one.
    bool _loaded[3] = {false, false, false};
    // Zero when the normal image is not loaded.
    Size _normalTextureSize;
    bool _scale9Enabled = false;
    Rect _capInsets;
    bool _pressedActionEnabled = false;
    // Added to 1.0 as the pressed scale when the press action is on.
    float _zoomScale = 0.1f;
    float _titleFontSize = 14;
    // Empty until set; the title label itself starts with an empty system font name.
    std::string _titleFontName;
};

// Two-image toggle: a background that sets the size and a cross shown only while selected. A
// release flips the state and notifies the listener.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;
    static CheckBox* create();
    static CheckBox* create(const std::string& background, const std::string& cross,
                            TextureResType type = TextureResType::LOCAL);
    void loadTextures(const std::string& background, const std::string& cross,
                      TextureResType type = TextureResType::LOCAL);
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }
    // Holds one listener only, so a later call replaces the earlier one.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }
    Size getVirtualRendererSize() const override;
    void adaptRenderers() override;
    std::string getDescription() const override { return "CheckBox"; }

protected:
    CheckBox() = default;
    void initRenderer() override;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    void releaseUpEvent() override;

    Scale9Sprite* _backGroundBoxRenderer = nullptr;
    Scale9Sprite* _frontCrossRenderer = nullptr;
    // Index 0 is the background and 1 the cross; the single _type serves both.
    std::string _files[2];
    TextureResType _type = TextureResType::LOCAL;
    bool _isSelected = false;
    ccCheckBoxCallback _checkBoxEventCallback;
};

// Progress bar that shows a fraction of its image, either by stretching a nine-slice sprite or by
// cropping the texture. It fills from the left or ends at the right edge.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };
    static LoadingBar* create();
    static LoadingBar* create(const std::string& texture, float percentage = 0);
    static LoadingBar* create(const std::string& texture, TextureResType type, float percentage = 0);
    void loadTexture(const std::string& texture, TextureResType type = TextureResType::LOCAL);
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    // Read only by adaptRenderers, so the change shows at the next layout.
    void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    // Only records the flag; adaptRenderers applies it to the sprite. Unlike ImageView and Button,
    // this setter leaves size ignoring unchanged.
    void setScale9Enabled(bool enabled) { _scale9Enabled = enabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    Node* getVirtualRenderer() override;
    void adaptRenderers() override;
    std::string getDescription() const override { return "LoadingBar"; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }

protected:
    LoadingBar() = default;
    void initRenderer() override;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;

    Scale9Sprite* _barRenderer = nullptr;
    std::string _textureFile;
    TextureResType _type = TextureResType::LOCAL;
    // Whole texture rect of the loaded image, the base every crop is cut from.
    Rect _fullRect;
    // Kept within 0..100 by setPercent. It starts at 100, a full bar.
    float _percent = 100;
    Direction _direction = Direction::LEFT;
    bool _scale9Enabled = false;
    Rect _capInsets;
    // Original image size, used as the full bar length while size is ignored.
    Size _barRendererTextureSize;
};

}  // namespace ui
}  // namespace cocos2d
