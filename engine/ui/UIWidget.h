// The base of every ui widget: touch handling in the stock rules (hit test through clipping
// ancestors, highlight, BEGAN/MOVED/ENDED/CANCELED, click after a highlighted end, propagation to
// parent widgets), enabled and bright states, size that follows its renderer or a custom size,
// layout parameters, protected (renderer) children, and clone.
#pragma once

#include <functional>
#include <string>

#include "2d/Node.h"
#include "base/Vector.h"

namespace cocos2d {

class EventListenerTouchOneByOne;
class Event;
class Touch;

namespace ui {

// Holds a reference for a scope: callbacks run inside may drop the last other one.
class RefPtrGuard {
public:
    explicit RefPtrGuard(Ref* ref) : _ref(ref) {
        if (_ref) _ref->retain();
    }
    ~RefPtrGuard() {
        if (_ref) _ref->release();
    }
    RefPtrGuard(const RefPtrGuard&) = delete;
    RefPtrGuard& operator=(const RefPtrGuard&) = delete;

private:
    Ref* _ref;
};

// Margins a linear layout leaves around a widget (top and bottom as seen on screen).
struct Margin {
    float left = 0, top = 0, right = 0, bottom = 0;
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const Margin& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class LayoutParameter : public Ref {
public:
    enum class Type { NONE, LINEAR, RELATIVE };
    static LayoutParameter* create();
    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }
    virtual LayoutParameter* clone();
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    enum class LinearGravity { NONE, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };
    static LinearLayoutParameter* create();
    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }
    LayoutParameter* clone() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }
    LinearGravity _linearGravity = LinearGravity::NONE;
};

class Widget : public Node {
public:
    enum class FocusDirection { LEFT, RIGHT, UP, DOWN };
    enum class PositionType { ABSOLUTE, PERCENT };
    enum class SizeType { ABSOLUTE, PERCENT };
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle { NONE = -1, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;

    static Widget* create();
    ~Widget() override;
    bool init() override;

    // --- states
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // --- touch
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }
    // The point in world space is inside (0, 0, width, height) of this widget.
    virtual bool hitTest(const Vec2& pt) const;
    // Every clipping ancestor layout contains the point.
    bool isClippingParentContainsPoint(const Vec2& pt) const;
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A descendant's touch passing upwards; scroll views take it over here.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    Widget* getWidgetParent() const;

    // --- size
    void setContentSize(const Size& size) override;
    virtual void setSizePercent(const Vec2& percent);
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    virtual Node* getVirtualRenderer() { return this; }
    Vec2 getWorldPosition() const {
        return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
    }
    float getLeftBoundary() const { return getPositionX() - _anchorPoint.x * _contentSize.width * _scaleX; }
    float getBottomBoundary() const { return getPositionY() - _anchorPoint.y * _contentSize.height * _scaleY; }
    float getRightBoundary() const { return getLeftBoundary() + _contentSize.width * _scaleX; }
    float getTopBoundary() const { return getBottomBoundary() + _contentSize.height * _scaleY; }

    // --- layout
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const { return _layoutParameter; }

    // --- identity for editors and loaders
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // Mirrors what the widget draws (its images and texts), not its children or its hit area.
    void setFlippedX(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return _flippedY; }
    virtual std::string getDescription() const override { return "Widget"; }

    // A new widget of the same class with this one's properties and clones of its widget children
    // (plain nodes are not copied).
    Widget* clone();

    // --- protected (renderer) children: drawn with the widget, not among getChildren()
    void addProtectedChild(Node* child, int localZOrder = 0, int tag = INVALID_TAG);
    void removeProtectedChild(Node* child, bool cleanup = true);
    void removeAllProtectedChildren();
    Vector<Node*>& getProtectedChildren() { return _protectedChildren; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    // Brings the renderers up to date with the widget's size and state (run before each draw).
    virtual void adaptRenderers() {}

protected:
    Widget();
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model) { (void)model; }
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);
    virtual void initRenderer() {}
    // Applies the flip flags to the renderers: image renderers mirror their texture, labels their scale.
    virtual void updateFlippedRenderers();
    virtual void onSizeChanged();
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    void cancelUpEvent();
    bool isAncestorsVisibleAndEnabled() const;

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _propagateTouchEvents = true;
    bool _swallowTouches = true;
    bool _ignoreSize = false;
    bool _affectByClipping = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _touchBeganPosition, _touchMovePosition, _touchEndPosition;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    LayoutParameter* _layoutParameter = nullptr;
    std::string _callbackName, _callbackType;
    int _actionTag = 0;
    bool _flippedX = false;
    bool _flippedY = false;
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedDirty = false;
};

}  // namespace ui
}  // namespace cocos2d
