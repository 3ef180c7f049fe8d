/*
 * Implements the base widget: layout parameters that clone by copying their fields, bright and
 * highlight states that call per-state hooks on change, a one-by-one touch listener built when
 * touch is enabled, size that follows the renderer or a custom size, cloning, and protected
 * renderer children drawn alongside normal children. A touch goes through onTouchBegan (hit test
 * through clipping ancestors), is passed up the widget-parent chain by propagateTouchEvent, and
 * then reaches the user callbacks. Clone builds a same-class instance through createCloneInstance,
 * copies properties, then clones widget children.
 */
#include "ui/UIWidget.h"

#include <algorithm>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "2d/Label.h"
#include "ui/UILayout.h"
#include "ui/UIScale9Sprite.h"

namespace cocos2d {
namespace ui {

// ---------------------------------------------------------------- layout parameters

LayoutParameter* LayoutParameter::create() {
    auto* p = new LayoutParameter();
    p->autorelease();
    return p;
}

// create() runs on the static class, and copyProperties is virtual, so each subclass's clone
// copies its own fields too.
LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* p = create();
    p->copyProperties(this);
    return p;
}

void LayoutParameter::copyProperties(LayoutParameter* model) { _margin = model->_margin; }

LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* p = new LinearLayoutParameter();
    p->autorelease();
    return p;
}

LayoutParameter* LinearLayoutParameter::clone() {
    LinearLayoutParameter* p = create();
    p->copyProperties(this);
    return p;
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A plain LayoutParameter model copies only the margin; the gravity keeps its current value.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) _linearGravity = linear->_linearGravity;
}

// ---------------------------------------------------------------- widget

Widget::Widget() = default;

// The listener's lambdas capture this, so it is removed from the dispatcher before the release;
// protected children get their parent pointer cleared.
Widget::~Widget() {
    if (_touchListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
    CC_SAFE_RELEASE(_layoutParameter);
    for (Node* child : _protectedChildren) child->setParent(nullptr);
}

// Returns an autoreleased widget, or deletes it and returns nullptr if init fails.
Widget* Widget::create() {
    auto* w = new Widget();
    if (w->init()) {
        w->autorelease();
        return w;
    }
    delete w;
    return nullptr;
}

bool Widget::init() {
    initRenderer();
    setBright(true);
    ignoreContentAdaptWithSize(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

// ---------------------------------------------------------------- states

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    setBright(enabled);
}

// Resetting _brightStyle to NONE gets past setBrightStyle's same-style guard, so the NORMAL hook
// runs even when the style was already NORMAL.
void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    // Hooks fire only on a change of style; NONE triggers none.
    if (_brightStyle == style) return;
    _brightStyle = style;
    if (style == BrightStyle::NORMAL) onPressStateChangedToNormal();
    if (style == BrightStyle::HIGHLIGHT) onPressStateChangedToPressed();
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    _highlight = highlight;
    // A non-bright widget still records the highlight flag but keeps showing its disabled look.
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

// ---------------------------------------------------------------- touch

void Widget::setTouchEnabled(bool enabled) {
    // Enabling builds and retains a listener whose callbacks forward to the virtual touch methods,
    // registered with scene-graph priority (order follows the scene graph); with no dispatcher it
    // is kept but not registered. Disabling removes, releases and nulls it.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->retain();
        _touchListener->setSwallowTouches(_swallowTouches);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        CC_SAFE_RELEASE_NULL(_touchListener);
    }
}

void Widget::setSwallowTouches(bool swallow) {
    // The flag is kept for listeners created later and applied at once to an existing one.
    _swallowTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

// The rectangle starts at the local origin, so the anchor point does not matter: for a 100x40
// widget, local (50, 20) hits and (-1, 20) misses.
bool Widget::hitTest(const Vec2& pt) const {
    const Vec2 local = convertToNodeSpace(pt);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt) const {
    // Checks every ancestor, not just the nearest: any clipping layout whose own rectangle
    // excludes the point rejects the touch.
    for (Node* n = _parent; n != nullptr; n = n->getParent()) {
        auto* layout = dynamic_cast<Layout*>(n);
        if (layout && layout->isClippingEnabled() && !layout->hitTest(pt)) return false;
    }
    return true;
}

bool Widget::isAncestorsVisibleAndEnabled() const {
    // Starts at this node itself, so an invisible or disabled widget refuses touches too.
    for (const Node* n = this; n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (auto* w = dynamic_cast<const Widget*>(n); w && !w->isEnabled()) return false;
    }
    return true;
}

Widget* Widget::getWidgetParent() const { return dynamic_cast<Widget*>(_parent); }

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // Starts at the parent; the chain ends at the first parent that is not a widget.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // Default: pass the event on upward, so it climbs until an override stops or handles it.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // Returning false leaves the touch unclaimed, so this widget gets no moved, ended or cancelled
    // calls for it.
    if (!isAncestorsVisibleAndEnabled()) return false;
    _touchBeganPosition = touch->getLocation();
    if (!hitTest(_touchBeganPosition) || !isClippingParentContainsPoint(_touchBeganPosition)) return false;
    // A callback may drop the last reference to this widget.
    RefPtrGuard guard(this);
    // Highlight is set before propagation, so an ancestor handling BEGAN sees the widget already
    // highlighted.
    setHighlighted(true);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    RefPtrGuard guard(this);
    _touchMovePosition = touch->getLocation();
    // The highlight tracks whether the finger is still inside, so releasing outside ends in a
    // cancel rather than a click.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    RefPtrGuard guard(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after propagation: a handler that cleared the highlight there turns this end into a
    // cancel.
    const bool highlight = _highlight;
    setHighlighted(false);
    if (highlight) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    RefPtrGuard guard(this);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::pushDownEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::ENDED);
    // The click listener runs only on a highlighted end, after the touch callback.
    if (_clickEventListener) _clickEventListener(this);
}

void Widget::cancelUpEvent() {
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::CANCELED);
}

// ---------------------------------------------------------------- size and layout

void Widget::setContentSize(const Size& size) {
    // The custom size is stored even while the renderer size is used, so turning the ignore flag
    // off later restores it.
    _customSize = size;
    Node::setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    // Example: parent 200x100 with percent (0.5, 0.25) gives 100x25; with no parent the percent is
    // only stored.
    if (_parent)
        setContentSize(Size(_parent->getContentSize().width * percent.x, _parent->getContentSize().height * percent.y));
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    Node::setContentSize(ignore ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::onSizeChanged() {
    // Re-applies the percentage to PERCENT-sized widget children; each child's setContentSize runs
    // its own onSizeChanged, so this cascades down.
    for (Node* child : _children) {
        if (auto* w = dynamic_cast<Widget*>(child); w && w->getSizeType() == SizeType::PERCENT)
            w->setSizePercent(w->_sizePercent);
    }
}

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    // Retain before release, so passing the current parameter again does not free it.
    CC_SAFE_RETAIN(parameter);
    CC_SAFE_RELEASE(_layoutParameter);
    _layoutParameter = parameter;
    // Asks a parent layout to lay out again.
    if (auto* layout = dynamic_cast<Layout*>(_parent)) layout->requestDoLayout();
}

// ---------------------------------------------------------------- clone

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (copy == nullptr) return nullptr;
    // Properties are copied before children, and both calls are virtual, so subclasses can add to
    // either step.
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    // Only widget children are cloned, keeping z order and tag; addChild and getChildren are
    // virtual, so subclasses decide where they come from and go.
    for (Node* child : model->getChildren()) {
        if (auto* w = dynamic_cast<Widget*>(child)) {
            if (Widget* c = w->clone()) addChild(c, w->getLocalZOrder(), w->getTag());
        }
    }
}

void Widget::setFlippedX(bool flipped) {
    _flippedX = flipped;
    updateFlippedRenderers();
}

void Widget::setFlippedY(bool flipped) {
    _flippedY = flipped;
    updateFlippedRenderers();
}

void Widget::updateFlippedRenderers() {
    for (Node* child : _protectedChildren) {
        if (auto* image = dynamic_cast<Scale9Sprite*>(child)) {
            image->setFlippedX(_flippedX);
            image->setFlippedY(_flippedY);
        } else if (dynamic_cast<Label*>(child) != nullptr) {
            // Labels are mirrored by their scale, which resets any other scale on them to ±1.
            child->setScaleX(_flippedX ? -1.0f : 1.0f);
            child->setScaleY(_flippedY ? -1.0f : 1.0f);
        }
    }
}

void Widget::copyProperties(Widget* model) {
    // setEnabled also sets brightness, so the model's bright state is applied after it.
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setSwallowTouches(model->_swallowTouches);
    _propagateTouchEvents = model->_propagateTouchEvents;
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setAnchorPoint(model->getAnchorPoint());
    setPosition(model->getPosition());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setSkewX(model->getSkewX());
    setSkewY(model->getSkewY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _callbackName = model->_callbackName;
    _callbackType = model->_callbackType;
    _actionTag = model->_actionTag;
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    // Runs before the size steps below, which read getVirtualRendererSize and so depend on the
    // copied renderer content.
    copySpecialProperties(model);
    setFlippedX(model->_flippedX);
    setFlippedY(model->_flippedY);
    _customSize = model->_customSize;
    ignoreContentAdaptWithSize(model->_ignoreSize);
    if (!_ignoreSize) setContentSize(model->_customSize);
    // The parameter is cloned, never shared with the model.
    if (model->_layoutParameter) setLayoutParameter(model->_layoutParameter->clone());
}

// ---------------------------------------------------------------- protected children and visit

void Widget::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A null child or one that already has a parent is ignored.
    if (child == nullptr || child->getParent() != nullptr) return;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->updateOrderOfArrival();
    _reorderProtectedDirty = true;
    // A child added while running is entered now, as it would be on the scene's own enter.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionDidFinish();
    }
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
}

void Widget::removeProtectedChild(Node* child, bool cleanup) {
    const long index = _protectedChildren.getIndex(child);
    if (index < 0) return;
    // Keeps the child alive through onExit and erase, which may drop its last other reference.
    RefPtrGuard guard(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
    _protectedChildren.erase(index);
}

void Widget::removeAllProtectedChildren() {
    while (!_protectedChildren.empty()) removeProtectedChild(_protectedChildren.back(), true);
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible widget skips its whole subtree.
    if (!_visible) return;
    adaptRenderers();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    if (_reorderProtectedDirty) {
        std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(),
                         [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
        _reorderProtectedDirty = false;
    }
    auto visitOne = [&](Node* child) {
        RefPtrGuard guard(child);
        child->visit(renderer, _modelViewTransform, flags);
    };
    // Copies that hold their nodes: a draw may change either list.
    const Vector<Node*> prot = _protectedChildren;
    const Vector<Node*> kids = _children;
    long p = 0, k = 0;
    // Order: protected children with negative z, then children with negative z, own draw, then the
    // rest of each list. Example: protected z (-1, 0) and children z (-2, 3) draw as protected -1,
    // child -2, self, protected 0, child 3.
    for (; p < prot.size() && prot.at(p)->getLocalZOrder() < 0; ++p) visitOne(prot.at(p));
    for (; k < kids.size() && kids.at(k)->getLocalZOrder() < 0; ++k) visitOne(kids.at(k));
    draw(renderer, _modelViewTransform, flags);
    for (; p < prot.size(); ++p) visitOne(prot.at(p));
    for (; k < kids.size(); ++k) visitOne(kids.at(k));
}

void Widget::onEnter() {
    Node::onEnter();
    for (Node* child : _protectedChildren) child->onEnter();
}

void Widget::onExit() {
    // Reverse of onEnter: protected children exit before the node itself.
    for (Node* child : _protectedChildren) child->onExit();
    Node::onExit();
}

void Widget::cleanup() {
    Node::cleanup();
    for (Node* child : _protectedChildren) child->cleanup();
}

}  // namespace ui
}  // namespace cocos2d
