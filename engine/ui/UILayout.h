// A widget container: absolute, vertical or horizontal linear layout of its widget children (with
// their margins and gravity), optional scissor clipping, a solid or gradient background colour and
// a nine-slice background image.
#pragma once

#include <string>

#include "renderer/ScissorClip.h"
#include "ui/UIWidget.h"

namespace cocos2d {

class LayerColor;
class LayerGradient;

namespace ui {

class Scale9Sprite;

// Changes to children, type and size set _doLayoutDirty. The next visit or doLayout call consumes
// the flag, so several changes lead to one placement pass.
class Layout : public Widget {
public:
    // Only VERTICAL and HORIZONTAL move children; ABSOLUTE and RELATIVE leave them where they were
    // put.
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    // Stored and copied to clones, but visit clips by scissor whichever value is set.
    enum class ClippingType { STENCIL, SCISSOR };
    // NONE builds no layer, SOLID a LayerColor and GRADIENT a LayerGradient.
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };

    // Returns an autoreleased layout, or nullptr when init fails.
    static Layout* create();
    ~Layout() override;
    bool init() override;

    // --- layout
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // Marks the layout for placement at its next visit without placing anything now.
    void requestDoLayout() { _doLayoutDirty = true; }
    // Places the widget children now when anything changed since the last time.
    virtual void forceDoLayout();
    // Does nothing unless the layout is dirty.
    virtual void doLayout();

    // --- clipping (both types clip through the scissor)
    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type) { _clippingType = type; }
    ClippingType getClippingType() const { return _clippingType; }
    // The world rectangle the latest visit clipped to.
    const Rect& getClippingRect() const { return _clip.getClipRect(); }

    // --- background
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    // The gradient's end colours; both draw at full alpha, scaled by the shared opacity.
    void setBackGroundColor(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    // One opacity serves both colour layers and is kept across type switches.
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }
    // An empty name is ignored; one image sprite is reused across calls.
    void setBackGroundImage(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    // Applied to the current image and passed to the next image load.
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    // The image's original size from its last load, zero after removal; this is the image's size
    // when nine-slice is off.
    Size getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }

    // Children added, removed or reordered mark the layout dirty.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    std::string getDescription() const override { return "Layout"; }

protected:
    // Protected, so layouts are made through create, which runs init.
    Layout() = default;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    // A layout's background is not mirrored.
    void updateFlippedRenderers() override {}
    void addBackGroundColorLayer();
    void removeBackGroundColorLayer();
    void updateBackGroundImageSize();
    void layoutLinear(bool vertical);

    Type _layoutType = Type::ABSOLUTE;
    // Starts dirty so the first visit places the children.
    bool _doLayoutDirty = true;
    bool _clippingEnabled = false;
    ClippingType _clippingType = ClippingType::STENCIL;
    // Holds the rectangle of the latest clipped visit.
    ScissorClip _clip;

    BackGroundColorType _colorType = BackGroundColorType::NONE;
    // At most one of the two colour layers exists, matching _colorType.
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _cColor{255, 255, 255};
    Color3B _gStartColor{255, 255, 255};
    Color3B _gEndColor{255, 255, 255};
    // The default gradient direction points down.
    Vec2 _alongVector{0.0f, -1.0f};
    uint8_t _cOpacity = 255;

    Scale9Sprite* _backGroundImage = nullptr;
    // Kept so clones can reload the same image.
    std::string _backGroundImageFileName;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    bool _backGroundScale9Enabled = false;
    Rect _backGroundImageCapInsets;
    Size _backGroundImageTextureSize;
};

}  // namespace ui
}  // namespace cocos2d
