/*
 * Implements Layout, a widget container. Changes to its children, its layout type and its size set
 * _doLayoutDirty, and doLayout clears that flag on the next visit. Only the VERTICAL and
 * HORIZONTAL types then place the widget children, in a column or a row. The background is one
 * solid or gradient colour layer plus a Scale9Sprite image, both held as protected children, and
 * onSizeChanged keeps them at the layout's size. With clipping on, visit wraps the whole draw in
 * the scissor clip's begin and end calls, using the layout's local rectangle.
 */
#include "ui/UILayout.h"

#include <algorithm>

#include "2d/LayerColor.h"
#include "ui/UIScale9Sprite.h"

namespace cocos2d {
namespace ui {

namespace {
// The colour layer sits at -2, so the background image at -1 draws over it.
constexpr int kBackGroundColorZ = -2;
constexpr int kBackGroundImageZ = -1;
}  // namespace

Layout* Layout::create() {
    auto* layout = new Layout();
    if (layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Layout::~Layout() = default;

bool Layout::init() {
    Widget::init();
    // A layout keeps the size it is given rather than one adapted to its content, and it starts at
    // zero size with a lower-left anchor.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    return true;
}

Widget* Layout::createCloneInstance() { return Layout::create(); }

// A model that is not a Layout copies nothing. The nine-slice flag is set first so that a newly
// made image sprite gets it. The colour type comes before the colours so that the colour setters
// then push the model's colours into the layer it just built.
void Layout::copySpecialProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (layout == nullptr) return;
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    if (!layout->_backGroundImageFileName.empty())
        setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
}

// ---------------------------------------------------------------- children

void Layout::addChild(Node* child) {
    // A null child is passed on with z order 0 and INVALID_TAG; every overload ends in one of the
    // two that mark the layout dirty.
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : INVALID_TAG);
}
void Layout::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->getTag() : INVALID_TAG);
}
void Layout::addChild(Node* child, int localZOrder, int tag) {
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}
void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}
void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}
void Layout::removeAllChildren() { removeAllChildrenWithCleanup(true); }
void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// ---------------------------------------------------------------- layout

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    _doLayoutDirty = true;
}

// Besides marking the layout dirty, this resizes the colour layers and re-centres the image so the
// background keeps covering the new size.
void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    _doLayoutDirty = true;
    if (_colorRender) _colorRender->setContentSize(_contentSize);
    if (_gradientRender) _gradientRender->setContentSize(_contentSize);
    updateBackGroundImageSize();
}

void Layout::forceDoLayout() {
    // Setting the flag first makes doLayout run even when nothing has changed.
    _doLayoutDirty = true;
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    // The flag clears for every type, so for ABSOLUTE and RELATIVE layouts doLayout only clears
    // it.
    _doLayoutDirty = false;
    if (_layoutType == Type::VERTICAL) layoutLinear(true);
    if (_layoutType == Type::HORIZONTAL) layoutLinear(false);
}

// Stacks widget children from the top edge downward (vertical) or from the left edge rightward,
// moving a cursor past each child's bounding box and margins. Children that are not widgets are
// skipped and do not move the cursor. Example, vertical, layout height 100, child 20 tall with
// anchor y 0.5, top margin 5, bottom margin 3: y = 100 - 10 - 5 = 85, and the cursor drops to 85 -
// 10 - 3 = 72 for the next child.
void Layout::layoutLinear(bool vertical) {
    using G = LinearLayoutParameter::LinearGravity;
    const Size size = _contentSize;
    float cursor = vertical ? size.height : 0.0f;
    // Sorting first makes the stacking follow the same child order the node draws in.
    sortAllChildren();
    for (Node* node : _children) {
        auto* child = dynamic_cast<Widget*>(node);
        if (child == nullptr) continue;
        auto* param = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        const Margin margin = param ? param->getMargin() : Margin();
        const G gravity = param ? param->getGravity() : G::NONE;
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getBoundingBox().size;
        float x, y;
        if (vertical) {
            y = cursor - (1.0f - ap.y) * cs.height - margin.top;
            // A child with any gravity other than RIGHT or CENTER_HORIZONTAL, or with no linear
            // parameter, is placed at the left edge plus its left margin.
            x = ap.x * cs.width + margin.left;
            if (gravity == G::RIGHT) x = size.width - (1.0f - ap.x) * cs.width - margin.right;
            if (gravity == G::CENTER_HORIZONTAL)
                x = size.width / 2.0f - cs.width * (0.5f - ap.x) + margin.left - margin.right;
            cursor = y - ap.y * cs.height - margin.bottom;
        } else {
            x = cursor + ap.x * cs.width + margin.left;
            // Without BOTTOM or CENTER_VERTICAL gravity, a child in a row hangs from the top edge,
            // less its top margin.
            y = size.height - (1.0f - ap.y) * cs.height - margin.top;
            if (gravity == G::BOTTOM) y = ap.y * cs.height + margin.bottom;
            if (gravity == G::CENTER_VERTICAL)
                y = size.height / 2.0f - cs.height * (0.5f - ap.y) + margin.bottom - margin.top;
            cursor = x + (1.0f - ap.x) * cs.width + margin.right;
        }
        child->setPosition(x, y);
    }
}

// ---------------------------------------------------------------- background

void Layout::setBackGroundColorType(BackGroundColorType type) {
    // An unchanged type returns early, so it never rebuilds the layer.
    if (_colorType == type) return;
    removeBackGroundColorLayer();
    _colorType = type;
    addBackGroundColorLayer();
}

void Layout::removeBackGroundColorLayer() {
    if (_colorRender) removeProtectedChild(_colorRender, true);
    if (_gradientRender) removeProtectedChild(_gradientRender, true);
    _colorRender = nullptr;
    _gradientRender = nullptr;
}

void Layout::addBackGroundColorLayer() {
    if (_colorType == BackGroundColorType::SOLID) {
        // The solid layer carries the opacity in its colour's alpha. The gradient's two colours
        // use full alpha and get the shared opacity through setOpacity. NONE adds no layer.
        _colorRender = LayerColor::create(Color4B(_cColor.r, _cColor.g, _cColor.b, _cOpacity), _contentSize.width,
                                          _contentSize.height);
        addProtectedChild(_colorRender, kBackGroundColorZ);
    } else if (_colorType == BackGroundColorType::GRADIENT) {
        _gradientRender = LayerGradient::create(Color4B(_gStartColor.r, _gStartColor.g, _gStartColor.b, 255),
                                                Color4B(_gEndColor.r, _gEndColor.g, _gEndColor.b, 255), _alongVector);
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_cOpacity);
        addProtectedChild(_gradientRender, kBackGroundColorZ);
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    // The colour is stored even with no layer, so a later switch to SOLID builds the layer with
    // it.
    _cColor = color;
    if (_colorRender) _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& start, const Color3B& end) {
    _gStartColor = start;
    _gEndColor = end;
    if (_gradientRender) {
        _gradientRender->setStartColor(start);
        _gradientRender->setEndColor(end);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    if (_colorRender) _colorRender->setOpacity(opacity);
    if (_gradientRender) _gradientRender->setOpacity(opacity);
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) _gradientRender->setVector(vector);
}

void Layout::setBackGroundImage(const std::string& file, TextureResType type) {
    // An empty name leaves any current image in place. The sprite is made once and re-initialised
    // on every later call.
    if (file.empty()) return;
    if (_backGroundImage == nullptr) {
        _backGroundImage = Scale9Sprite::create();
        addProtectedChild(_backGroundImage, kBackGroundImageZ);
    }
    _backGroundImageFileName = file;
    _bgImageTexType = type;
    // LOCAL loads the image from a file and any other type by sprite frame name, both with the
    // stored cap insets.
    const bool ok = type == TextureResType::LOCAL
                        ? _backGroundImage->initWithFile(file, Rect::ZERO, _backGroundImageCapInsets)
                        : _backGroundImage->initWithSpriteFrameName(file, _backGroundImageCapInsets);
    (void)ok;
    _backGroundImageTextureSize = _backGroundImage->getOriginalSize();
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    updateBackGroundImageSize();
}

void Layout::removeBackGroundImage() {
    if (_backGroundImage) removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    // Clearing the name keeps clones from copying an image that is gone.
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    _backGroundScale9Enabled = enabled;
    if (_backGroundImage) _backGroundImage->setScale9Enabled(enabled);
    updateBackGroundImageSize();
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundImage) _backGroundImage->setCapInsets(capInsets);
}

void Layout::updateBackGroundImageSize() {
    if (_backGroundImage == nullptr) return;
    // Centred; stretched over the layout only as a nine-slice, else at its own size.
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    // Example: a 200 by 100 layout with a 50 by 50 texture puts the image at (100, 50). It is
    // sized 200 by 100 with nine-slice on and 50 by 50 with it off.
    _backGroundImage->setContentSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
}

// ---------------------------------------------------------------- visit

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible layout also skips its pending layout, which then runs on the first visible
    // visit.
    if (!_visible) return;
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const Mat4 modelView = parentTransform * getNodeToParentTransform();
    // The clip rectangle is the layout's own content rectangle in local space, carried into world
    // space by the model-view matrix; the clipping type is not consulted.
    _clip.begin(renderer, modelView, Rect(0, 0, _contentSize.width, _contentSize.height), _globalZOrder);
    Widget::visit(renderer, parentTransform, parentFlags);
    _clip.end(renderer, _globalZOrder);
}

}  // namespace ui
}  // namespace cocos2d
