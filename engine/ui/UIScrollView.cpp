/*
 * Scrolls a clipped view by moving an inner container layout that holds every child added to it.
 * Touches, whether they land on the view itself or are intercepted from a child widget, go through
 * press, move and release handlers. These drag the container, sample recent displacements, and on
 * release start either a bounce-back or an inertia auto-scroll. update advances a frame clock and
 * steps any running auto-scroll, which eases the container toward a target and brakes once it
 * leaves the bounds. Every position change passes through setInnerContainerPosition, which fires
 * the move and bounce events and stamps the time that adaptRenderers uses to auto-hide the scroll
 * bars.
 */
#include "ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "2d/LayerColor.h"
#include "base/Director.h"
#include "base/Touch.h"
#include "platform/GLView.h"

namespace cocos2d {
namespace ui {

namespace {
// How close the eased progress must come to 1 before processAutoScrolling treats the auto-scroll
// as finished.
constexpr float kAutoScrollStopEpsilon = 1e-4f;
}

// On success the view is autoreleased. If init fails it is deleted and null is returned, though
// init as written always returns true.
ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// The inner container is a protected child at z order 1, and the scroll bars later go in at z
// order 2, above it.
bool ScrollView::init() {
    _innerContainer = Layout::create();
    _innerContainer->setContentSize(Size::ZERO);
    addProtectedChild(_innerContainer, 1, 1);
    Layout::init();
    setClippingEnabled(true);
    setTouchEnabled(true);
    _propagateTouchEvents = false;
    return true;
}

// update runs every frame from here on; before onEnter the frame clock stays still and no
// auto-scroll advances.
void ScrollView::onEnter() {
    Layout::onEnter();
    scheduleUpdate();
}

// Only stored; flattenVectorByDirection applies it to every later drag, auto-scroll and jump.
void ScrollView::setDirection(Direction direction) { _direction = direction; }

// ---------------------------------------------------------------- container and children

void ScrollView::onSizeChanged() {
    // The container grows to at least the view's size on each axis, then x is reset to 0 and its
    // top edge is put at the view's top. Example: a view of height 400 with an inner height of
    // 1000 gives a position y of 400 - 1000 = -600.
    Layout::onSizeChanged();
    if (_innerContainer == nullptr) return;
    const Size inner = _innerContainer->getContentSize();
    const Size size(std::max(inner.width, _contentSize.width), std::max(inner.height, _contentSize.height));
    _innerContainer->setContentSize(size);
    setInnerContainerPosition(Vec2(0, _contentSize.height - size.height));
}

// A requested size smaller than the view is raised to the view's size, so the container never
// leaves an empty gap inside the view.
void ScrollView::setInnerContainerSize(const Size& size) {
    const Size inner(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height));
    _innerContainer->setContentSize(inner);
    // The left edge stays inside the view and the top edge at the view's top.
    Vec2 pos = _innerContainer->getPosition();
    // x is clamped between the right-aligned position and 0. Example: view width 200, inner width
    // 500 gives a range of -300 to 0, so a pos.x of 50 becomes 0 and -400 becomes -300.
    pos.x = std::min(0.0f, std::max(pos.x, _contentSize.width - inner.width));
    pos.y = _contentSize.height - inner.height;
    setInnerContainerPosition(pos);
}

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }
const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    // An exact match returns early, so an unchanged position fires no events and leaves the
    // auto-hide stamp alone.
    if (position.equals(_innerContainer->getPosition(), 0.0f)) return;
    _innerContainer->setPosition(position);
    RefPtrGuard guard(this);
    if (_bounceEnabled) {
        // Top, bottom and left only: the stock loop stops short of the right side.
        const Vec2 out = getHowMuchOutOfBoundary();
        if (out.y > 0) dispatchEvent(EventType::BOUNCE_TOP);
        if (out.y < 0) dispatchEvent(EventType::BOUNCE_BOTTOM);
        if (out.x < 0) dispatchEvent(EventType::BOUNCE_LEFT);
    }
    // adaptRenderers keeps the scroll bars shown until _scrollBarAutoHideTime has passed since
    // this stamp.
    _lastMoveClock = _frameClock;
    onInnerContainerMoved();
    dispatchEvent(EventType::CONTAINER_MOVED);
}

// Child management is forwarded to the inner container, so added nodes scroll with it and
// getChildren does not list the protected container or the bars.
void ScrollView::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getTag() : INVALID_TAG);
}
void ScrollView::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->getTag() : INVALID_TAG);
}
void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}
void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }
void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }
Vector<Node*>& ScrollView::getChildren() { return _innerContainer->getChildren(); }
const Vector<Node*>& ScrollView::getChildren() const { return _innerContainer->getChildren(); }
long ScrollView::getChildrenCount() const { return _innerContainer->getChildrenCount(); }
Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }
Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }
void ScrollView::setLayoutType(Type type) { _innerContainer->setLayoutType(type); }
Layout::Type ScrollView::getLayoutType() const { return _innerContainer->getLayoutType(); }
// Only clears the dirty flag; no layout pass runs here.
void ScrollView::doLayout() {
    if (!_doLayoutDirty) return;
    _doLayoutDirty = false;
}

// ---------------------------------------------------------------- bounds

Vec2 ScrollView::flattenVectorByDirection(const Vec2& v) const {
    // VERTICAL zeroes x and HORIZONTAL zeroes y; BOTH and NONE pass both axes through.
    return Vec2(_direction == Direction::VERTICAL ? 0.0f : v.x, _direction == Direction::HORIZONTAL ? 0.0f : v.y);
}

// Returns the shift that would bring the container back inside the view after moving it by
// addition. The left edge is checked before the right and the top before the bottom. Example: with
// a view height of 400 and a top boundary of 380, the result y is +20.
Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition) const {
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    Vec2 result;
    if (left > 0) {
        result.x = -left;
    } else if (right < _contentSize.width) {
        result.x = _contentSize.width - right;
    }
    if (top < _contentSize.height) {
        result.y = _contentSize.height - top;
    } else if (bottom > 0) {
        result.y = -bottom;
    }
    return result;
}

// ---------------------------------------------------------------- moving

void ScrollView::moveInnerContainer(const Vec2& delta, bool canStartBounceBack) {
    // Only the allowed axes move. Drags pass false so a bounce-back cannot start while the finger
    // is still down.
    setInnerContainerPosition(getInnerContainerPosition() + flattenVectorByDirection(delta));
    if (_bounceEnabled && canStartBounceBack) startBounceBackIfNeeded();
}

// Without bounce, the delta is cut so the container stops exactly at the edge. Example: left
// boundary -10 and delta.x +25 would give a left of 15, the correction is -15, so delta.x becomes
// 10. Always returns true.
bool ScrollView::scrollChildren(const Vec2& deltaIn) {
    Vec2 delta = flattenVectorByDirection(deltaIn);
    if (_bounceEnabled) {
        // Already outside on an axis: that axis follows the finger at half speed.
        const Vec2 out = getHowMuchOutOfBoundary();
        if (out.x != 0) delta.x *= 0.5f;
        if (out.y != 0) delta.y *= 0.5f;
    } else {
        delta += getHowMuchOutOfBoundary(delta);
    }
    bool toTop = false, toBottom = false, toLeft = false, toRight = false;
    // The edge flags are tested against the boundaries after the delta is added. Moving up
    // (positive y) far enough that the bottom edge reaches 0 counts as reaching the bottom, and
    // likewise for the other three edges.
    if (delta.y > 0 && _innerContainer->getBottomBoundary() + delta.y >= 0) toBottom = true;
    if (delta.y < 0 && _innerContainer->getTopBoundary() + delta.y <= _contentSize.height) toTop = true;
    if (delta.x < 0 && _innerContainer->getRightBoundary() + delta.x <= _contentSize.width) toRight = true;
    if (delta.x > 0 && _innerContainer->getLeftBoundary() + delta.x >= 0) toLeft = true;
    RefPtrGuard guard(this);
    moveInnerContainer(delta, false);
    // Edge events follow SCROLLING in the same call, and only when that edge is reached during
    // this drag step.
    if (delta.x != 0 || delta.y != 0) dispatchEvent(EventType::SCROLLING);
    if (toBottom) dispatchEvent(EventType::SCROLL_TO_BOTTOM);
    if (toTop) dispatchEvent(EventType::SCROLL_TO_TOP);
    if (toLeft) dispatchEvent(EventType::SCROLL_TO_LEFT);
    if (toRight) dispatchEvent(EventType::SCROLL_TO_RIGHT);
    return true;
}

void ScrollView::dispatchEvent(EventType type) {
    if (_eventCallback) {
        // A copy: the callback may replace itself.
        ccScrollViewCallback callback = _eventCallback;
        callback(this, type);
    }
}

// ---------------------------------------------------------------- touch

float ScrollView::pointsToInches(const Vec2& distance) const {
    // Converts a view-space distance into physical inches using the GL view's scale and a DPI
    // derived from its content scale. Example: content scale 2 gives a DPI of 192, so an offset of
    // (0, 96) with scaleY 2 is 192 / 192 = 1 inch. Without a GL view, scales of 1 and a DPI of 96
    // are used.
    GLView* view = Director::getInstance()->getOpenGLView();
    const float sx = view ? view->getScaleX() : 1.0f, sy = view ? view->getScaleY() : 1.0f;
    // The platform's DPI: 96 per unit of monitor content scale.
    const float dpi = std::round(96.0f * (view ? view->getContentScale() : 1.0f));
    return Vec2(distance.x * sx / dpi, distance.y * sy / dpi).length();
}

// A new press stops any running auto-scroll so the finger takes over at once. It also clears the
// samples so the velocity reflects only this gesture.
void ScrollView::handlePressLogic(Touch*) {
    _bePressed = true;
    _autoScrolling = false;
    _touchMovePreviousTimestamp = _frameClock;
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
}

void ScrollView::handleMoveLogic(Touch* touch) {
    const Vec2 now = convertToNodeSpace(touch->getLocation());
    const Vec2 before = convertToNodeSpace(touch->getPreviousLocation());
    const Vec2 delta = now - before;
    // SCROLLING_BEGAN fires once per gesture; handleReleaseLogic clears _scrolling again.
    if (!_scrolling) {
        _scrolling = true;
        dispatchEvent(EventType::SCROLLING_BEGAN);
    }
    scrollChildren(delta);
    gatherTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch) {
    const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    // The release step's own movement is sampled too, so the velocity includes the final motion.
    gatherTouchMove(delta);
    _bePressed = false;
    RefPtrGuard guard(this);
    // A bounce-back takes precedence, and inertia only starts when the container is already inside
    // its bounds.
    const bool bounced = startBounceBackIfNeeded();
    if (!bounced && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (!velocity.equals(Vec2::ZERO, 0.0f)) startInertiaScroll(velocity);
    }
    if (_scrolling) {
        _scrolling = false;
        dispatchEvent(EventType::SCROLLING_ENDED);
    }
}

// Keeps at most kVelocitySamples displacement and time pairs, dropping the oldest. Each time delta
// is the frame-clock time since the previous sample, so several moves within one frame record 0.
void ScrollView::gatherTouchMove(const Vec2& delta) {
    while (_touchMoveDisplacements.size() >= static_cast<size_t>(kVelocitySamples)) {
        _touchMoveDisplacements.pop_front();
        _touchMoveTimeDeltas.pop_front();
    }
    _touchMoveDisplacements.push_back(delta);
    _touchMoveTimeDeltas.push_back(static_cast<float>(_frameClock - _touchMovePreviousTimestamp));
    _touchMovePreviousTimestamp = _frameClock;
}

// The velocity is the total displacement divided by the total sampled time. Example: three moves
// of 10 points over 0.1 s give 300 points per second. It is zero when all samples fall in one
// frame, or when the gesture lasted at least _touchTotalTimeThreshold, which covers a drag that
// paused before release.
Vec2 ScrollView::calculateTouchMoveVelocity() const {
    float totalTime = 0;
    for (float t : _touchMoveTimeDeltas) totalTime += t;
    if (totalTime <= 0 || totalTime >= _touchTotalTimeThreshold) return Vec2::ZERO;
    Vec2 total;
    for (const Vec2& d : _touchMoveDisplacements) total += d;
    return total / totalTime;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    const bool pass = Layout::onTouchBegan(touch, event);
    // While _isInterceptTouch is set, interceptTouchEvent runs the press, move and release
    // handlers. These touch overrides skip them so a gesture is not handled twice.
    if (!_isInterceptTouch && pass) handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    // Cleared after every end or cancel so the next gesture starts out unintercepted.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // With touch disabled or no scroll direction, the view does not claim touches from its
    // children.
    if (!_touchEnabled || _direction == Direction::NONE) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    RefPtrGuard guard(this);
    switch (event) {
        case TouchEventType::BEGAN:
            _isInterceptTouch = true;
            _touchBeganPosition = touch->getLocation();
            handlePressLogic(touch);
            break;
        case TouchEventType::MOVED: {
            _touchMovePosition = touch->getLocation();
            // The distance is measured from where the child's touch began and counted only along
            // the allowed axes. A touch that has not yet moved kMoveInch inches scrolls nothing
            // and stays with the child.
            Vec2 offset = sender->getTouchBeganPosition() - _touchMovePosition;
            offset = Vec2(std::fabs(offset.x), std::fabs(offset.y));
            if (_direction == Direction::VERTICAL) offset.x = 0;
            if (_direction == Direction::HORIZONTAL) offset.y = 0;
            if (pointsToInches(offset) > kMoveInch) {
                // Past the threshold the touch is a scroll: the child will not click.
                sender->setHighlighted(false);
                handleMoveLogic(touch);
            }
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            _isInterceptTouch = false;
            _touchEndPosition = touch->getLocation();
            handleReleaseLogic(touch);
            break;
    }
}

// ---------------------------------------------------------------- auto scroll

Vec2 ScrollView::inertiaDistance(const Vec2& velocityIn) const {
    Vec2 velocity = velocityIn;
    const float speed = velocity.length();
    // The speed is capped at _maxSpeed when that is positive, keeping the direction. Example: a
    // max of 1000 and a velocity of (0, 2000) become (0, 1000).
    if (_maxSpeed > 0 && speed > _maxSpeed) velocity = velocity * (_maxSpeed / speed);
    return velocity * (kInertiaMovementFactor * _autoScrollVelocityFactor);
}

float ScrollView::inertiaDuration(const Vec2& velocity) const {
    float speed = velocity.length();
    if (_maxSpeed > 0) speed = std::min(speed, _maxSpeed);
    // The duration grows with the fourth root of speed / 5. Example: a speed of 80 gives 16, whose
    // fourth root is 2, so the duration is twice _autoScrollTimeFactor.
    return std::sqrt(std::sqrt(speed / 5.0f)) * _autoScrollTimeFactor;
}

void ScrollView::startInertiaScroll(const Vec2& velocity) {
    startAutoScroll(inertiaDistance(velocity), inertiaDuration(velocity), true);
}

// Returns whether a bounce-back started. handleReleaseLogic uses the result to skip inertia.
bool ScrollView::startBounceBackIfNeeded() {
    if (!_bounceEnabled) return false;
    const Vec2 back = getHowMuchOutOfBoundary();
    if (back.equals(Vec2::ZERO, 0.0f)) return false;
    startAutoScroll(back, kBounceBackDuration, true);
    return true;
}

void ScrollView::startAutoScroll(const Vec2& delta, float time, bool attenuated) {
    // The target is flattened here, so an excluded axis never moves during the auto-scroll.
    const Vec2 flat = flattenVectorByDirection(delta);
    _autoScrolling = true;
    _autoScrollTargetDelta = flat;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = getInnerContainerPosition();
    _autoScrollTotalTime = time;
    _autoScrollAccumulatedTime = 0;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;
    _autoScrollCurrentlyOutOfBoundary = false;
    // Starting outside and heading further out on that side brakes from the start.
    const Vec2 now = getHowMuchOutOfBoundary();
    if (!now.equals(Vec2::ZERO, 0.0f)) {
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getHowMuchOutOfBoundary(flat);
        // The product of the two offsets is positive when the target lies further out on the same
        // side. Example: out.y is +20 and the target makes it +50, so 20 * 50 > 0 and braking
        // starts at once.
        if (now.x * after.x > 0 || now.y * after.y > 0) _autoScrollBraking = true;
    }
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float time, bool attenuated) {
    // The destination becomes a delta from the current position at call time; later drags do not
    // change the target.
    startAutoScroll(destination - getInnerContainerPosition(), time, attenuated);
}

bool ScrollView::isNecessaryAutoScrollBrake() {
    // Once braking starts it lasts for the rest of this auto-scroll.
    if (_autoScrollBraking) return true;
    if (isOutOfBoundary()) {
        // _autoScrollCurrentlyOutOfBoundary makes braking trigger once per exit; it is cleared
        // again when the container comes back inside.
        if (!_autoScrollCurrentlyOutOfBoundary) {
            // It has just gone out.
            _autoScrollCurrentlyOutOfBoundary = true;
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = getInnerContainerPosition();
            return true;
        }
    } else {
        _autoScrollCurrentlyOutOfBoundary = false;
    }
    return false;
}

void ScrollView::processAutoScrolling(float dt) {
    // While braking, time advances at dt / kBrakingFactor, and for a bouncing view the travel
    // since the braking start point is also scaled by the factor.
    const float brakingFactor = isNecessaryAutoScrollBrake() ? kBrakingFactor : 1.0f;
    _autoScrollAccumulatedTime += dt / brakingFactor;
    // A zero or negative total time gives p = 1, so the scroll lands on its target in the first
    // step.
    float p = _autoScrollTotalTime > 0 ? std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime) : 1.0f;
    // Eases out with 1 - (1 - p)^5. Example: p = 0.5 gives 1 - 0.03125 = 0.96875. The result is
    // within the epsilon of 1 once raw p is about 0.84.
    if (_autoScrollAttenuate) p = 1.0f - std::pow(1.0f - p, 5.0f);
    bool reachedEnd = std::fabs(p - 1.0f) <= kAutoScrollStopEpsilon;
    // The eased curve is within the epsilon of its end well before the time is up: land on the
    // destination itself, or the small remainder would start a second bounce-back.
    if (reachedEnd) p = 1.0f;
    Vec2 next = _autoScrollStartPosition + _autoScrollTargetDelta * p;
    if (_bounceEnabled) {
        next = _autoScrollBrakingStartPosition + (next - _autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        // Without bounce, a step that would leave the bounds is pulled back to the edge and ends
        // the auto-scroll there.
        const Vec2 out = getHowMuchOutOfBoundary(next - getInnerContainerPosition());
        if (!out.equals(Vec2::ZERO, 0.0f)) {
            next += out;
            reachedEnd = true;
        }
    }
    RefPtrGuard guard(this);
    if (reachedEnd) {
        _autoScrolling = false;
        // AUTOSCROLL_ENDED is dispatched before the final position is set, so a callback still
        // sees the previous position.
        dispatchEvent(EventType::AUTOSCROLL_ENDED);
    }
    // Set, not moved by a difference: the end position must come out exact, or a rounding
    // error would start another bounce-back.
    setInnerContainerPosition(next);
    // A bouncing view that finished outside its bounds starts a bounce-back as a new auto-scroll.
    if (_bounceEnabled && reachedEnd) startBounceBackIfNeeded();
}

void ScrollView::update(float dt) {
    // _frameClock is the time base for touch sampling and scroll-bar auto-hide, and it only
    // advances here.
    _frameClock += dt;
    if (_autoScrolling) processAutoScrolling(dt);
}

// ---------------------------------------------------------------- scroll bars

void ScrollView::adaptRenderers() {
    Layout::adaptRenderers();
    const Size inner = getInnerContainerSize();
    const bool shown =
        !_scrollBarAutoHide || _bePressed || _autoScrolling || _frameClock - _lastMoveClock <= _scrollBarAutoHideTime;
    auto update = [&](LayerColor** bar, bool wanted, bool vertical) {
        // Each bar is created on its first wanted use and is only hidden afterwards, never
        // removed.
        if (!wanted && *bar == nullptr) return;
        if (*bar == nullptr) {
            *bar = LayerColor::create(Color4B(_scrollBarColor.r, _scrollBarColor.g, _scrollBarColor.b, 255));
            addProtectedChild(*bar, 2);
        }
        LayerColor* b = *bar;
        const float view = vertical ? _contentSize.height : _contentSize.width;
        const float content = vertical ? inner.height : inner.width;
        const float margin = vertical ? _scrollBarPositionFromCorner.y : _scrollBarPositionFromCorner.x;
        const float track = std::max(0.0f, view - 2 * margin);
        // A bar is hidden when the content fits inside the view or when the margins use up the
        // whole side.
        b->setVisible(wanted && shown && content > view && track > 0);
        if (!b->isVisible()) return;
        // The bar's share of the track equals the visible share of the content, at least twice the
        // bar width and at most the track. Example: view 400, content 1000 and margin 10 give a
        // track of 380 and a length of 152.
        const float length = std::max(_scrollBarWidth * 2, std::min(track, track * view / content));
        // How far along the content the view is, 0 at the start (top or left) and 1 at the end.
        const float along =
            vertical ? 1.0f - getScrolledPercentVertical() / 100.0f : getScrolledPercentHorizontal() / 100.0f;
        // Horizontally, a container at x = 0 gives 0 percent and puts the bar at the left margin,
        // while a right-aligned container puts it at margin + track - length.
        const float t = std::max(0.0f, std::min(1.0f, along));
        b->setColor(_scrollBarColor);
        b->setOpacity(_scrollBarOpacity);
        if (vertical) {
            b->setContentSize(Size(_scrollBarWidth, length));
            b->setPosition(_contentSize.width - _scrollBarPositionFromCorner.x - _scrollBarWidth / 2,
                           margin + t * (track - length));
        } else {
            b->setContentSize(Size(length, _scrollBarWidth));
            b->setPosition(margin + t * (track - length), _scrollBarPositionFromCorner.y - _scrollBarWidth / 2);
        }
    };
    const bool on = _scrollBarEnabled;
    update(&_verticalBar, on && (_direction == Direction::VERTICAL || _direction == Direction::BOTH), true);
    update(&_horizontalBar, on && (_direction == Direction::HORIZONTAL || _direction == Direction::BOTH), false);
}

// ---------------------------------------------------------------- by program

void ScrollView::scrollToBottom(float t, bool a) {
    // Bottom means a container y of 0, and top means view height minus inner height; left is x = 0
    // and right is view width minus inner width. Each single-edge variant keeps the other
    // coordinate as it is now.
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, 0), t, a);
}
void ScrollView::scrollToTop(float t, bool a) {
    startAutoScrollToDestination(
        Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height), t, a);
}
void ScrollView::scrollToLeft(float t, bool a) {
    startAutoScrollToDestination(Vec2(0, getInnerContainerPosition().y), t, a);
}
void ScrollView::scrollToRight(float t, bool a) {
    startAutoScrollToDestination(
        Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y), t, a);
}
void ScrollView::scrollToTopLeft(float t, bool a) {
    startAutoScrollToDestination(Vec2(0, _contentSize.height - getInnerContainerSize().height), t, a);
}
void ScrollView::scrollToTopRight(float t, bool a) {
    const Size inner = getInnerContainerSize();
    startAutoScrollToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height), t, a);
}
void ScrollView::scrollToBottomLeft(float t, bool a) { startAutoScrollToDestination(Vec2::ZERO, t, a); }
void ScrollView::scrollToBottomRight(float t, bool a) {
    startAutoScrollToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, 0), t, a);
}
// 0 percent maps to the top position minY and 100 percent to y = 0. Example: minY -600 at 50
// percent gives -600 + 300 = -300.
void ScrollView::scrollToPercentVertical(float percent, float t, bool a) {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, minY + percent * -minY / 100.0f), t, a);
}
// 0 percent is x = 0 and 100 percent is the right-aligned x. Example: inner 500 in view 200 at 50
// percent gives x = -150.
void ScrollView::scrollToPercentHorizontal(float percent, float t, bool a) {
    const float w = getInnerContainerSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(percent * w / 100.0f), getInnerContainerPosition().y), t, a);
}
void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float t, bool a) {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(percent.x * w / 100.0f), minY + percent.y * -minY / 100.0f), t, a);
}

// Stops any auto-scroll and clamps the target inside the bounds, so a jump never lands outside and
// never bounces. On an axis excluded by the direction, the current coordinate is kept.
void ScrollView::jumpToDestination(const Vec2& destination) {
    _autoScrolling = false;
    const Size inner = getInnerContainerSize();
    const float x = std::min(0.0f, std::max(destination.x, _contentSize.width - inner.width));
    const float y = std::min(0.0f, std::max(destination.y, _contentSize.height - inner.height));
    setInnerContainerPosition(flattenVectorByDirection(Vec2(x, y)) +
                              Vec2(_direction == Direction::VERTICAL ? getInnerContainerPosition().x : 0.0f,
                                   _direction == Direction::HORIZONTAL ? getInnerContainerPosition().y : 0.0f));
}

void ScrollView::jumpToBottom() { jumpToDestination(Vec2(getInnerContainerPosition().x, 0)); }
void ScrollView::jumpToTop() {
    jumpToDestination(Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height));
}
void ScrollView::jumpToLeft() { jumpToDestination(Vec2(0, getInnerContainerPosition().y)); }
void ScrollView::jumpToRight() {
    jumpToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y));
}
void ScrollView::jumpToTopLeft() { jumpToDestination(Vec2(0, _contentSize.height - getInnerContainerSize().height)); }
void ScrollView::jumpToTopRight() {
    const Size inner = getInnerContainerSize();
    jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}
void ScrollView::jumpToBottomLeft() { jumpToDestination(Vec2::ZERO); }
void ScrollView::jumpToBottomRight() { jumpToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, 0)); }
// Uses the same percent mapping as scrollToPercentVertical, but the position is set at once
// instead of animated.
void ScrollView::jumpToPercentVertical(float percent) {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    jumpToDestination(Vec2(getInnerContainerPosition().x, minY + percent * -minY / 100.0f));
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    const float w = getInnerContainerSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(percent * w / 100.0f), getInnerContainerPosition().y));
}
void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(percent.x * w / 100.0f), minY + percent.y * -minY / 100.0f));
}

float ScrollView::getScrolledPercentVertical() const {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    // Content no taller than the view counts as 0. Otherwise the top position is 0 percent and y =
    // 0 is 100. Example: minY -600 and y -150 give 450 / 600 = 75.
    if (minY >= 0) return 0.0f;
    return (getInnerContainerPosition().y - minY) / -minY * 100.0f;
}

float ScrollView::getScrolledPercentHorizontal() const {
    const float minX = _contentSize.width - getInnerContainerSize().width;
    // 0 at x = 0 and 100 at the right-aligned x. Example: x -150 with minX -300 gives 50.
    if (minX >= 0) return 0.0f;
    return getInnerContainerPosition().x / minX * 100.0f;
}

Vec2 ScrollView::getScrolledPercentBothDirection() const {
    return Vec2(getScrolledPercentHorizontal(), getScrolledPercentVertical());
}

// ---------------------------------------------------------------- clone

void ScrollView::copySpecialProperties(Widget* model) {
    Layout::copySpecialProperties(model);
    if (auto* m = dynamic_cast<ScrollView*>(model)) {
        // Setting the size first clamps the position against the new size; the model's exact
        // position is then applied over it.
        setInnerContainerSize(m->getInnerContainerSize());
        setInnerContainerPosition(m->getInnerContainerPosition());
        setDirection(m->_direction);
        _bounceEnabled = m->_bounceEnabled;
        _inertiaScrollEnabled = m->_inertiaScrollEnabled;
        _touchTotalTimeThreshold = m->_touchTotalTimeThreshold;
        _autoScrollTimeFactor = m->_autoScrollTimeFactor;
        _autoScrollVelocityFactor = m->_autoScrollVelocityFactor;
        _maxSpeed = m->_maxSpeed;
        _eventCallback = m->_eventCallback;
        _scrollBarEnabled = m->_scrollBarEnabled;
        _scrollBarColor = m->_scrollBarColor;
        _scrollBarOpacity = m->_scrollBarOpacity;
        _scrollBarWidth = m->_scrollBarWidth;
        _scrollBarAutoHide = m->_scrollBarAutoHide;
        _scrollBarAutoHideTime = m->_scrollBarAutoHideTime;
        _scrollBarPositionFromCorner = m->_scrollBarPositionFromCorner;
    }
}

// Cloned children come from Layout's copy; nothing specific to the scroll view is added here.
void ScrollView::copyClonedWidgetChildren(Widget* model) { Layout::copyClonedWidgetChildren(model); }

}  // namespace ui
}  // namespace cocos2d
