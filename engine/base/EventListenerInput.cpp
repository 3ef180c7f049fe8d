// The input listeners (touch, mouse, keyboard) and the mouse event's view coordinates.
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/Log.h"
#include "base/Touch.h"

namespace cocos2d {

// Each input listener kind uses one fixed id for all its instances, whereas a custom listener's id
// is its event name.
const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";
const std::string EventListenerMouse::LISTENER_ID = "__cc_mouse";
const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

// ---- touch, one by one ----

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    return autoreleasedIf(listener, listener->init());
}

// The dispatcher calls the touch callbacks itself; there is no generic callback.
bool EventListenerTouchOneByOne::init() { return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr); }

// onTouchBegan is the only required callback because its true return is what claims a touch;
// without it no touch would ever reach the other three.
bool EventListenerTouchOneByOne::checkAvailable() {
    if (!onTouchBegan) {
        log("Invalid EventListenerTouchOneByOne!");
        return false;
    }
    return true;
}

// Copies the callbacks and the swallow flag only; claimed touches, priority, node and registration
// state are not copied, so the copy starts unregistered and paused as init leaves it.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (copy) {
        copy->onTouchBegan = onTouchBegan;
        copy->onTouchMoved = onTouchMoved;
        copy->onTouchEnded = onTouchEnded;
        copy->onTouchCancelled = onTouchCancelled;
        copy->_needSwallow = _needSwallow;
    }
    return copy;
}

// ---- touch, all at once ----

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new EventListenerTouchAllAtOnce();
    return autoreleasedIf(listener, listener->init());
}

bool EventListenerTouchAllAtOnce::init() { return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr); }

// Any one of the four callbacks is enough, unlike the one-by-one listener.
bool EventListenerTouchAllAtOnce::checkAvailable() {
    if (!onTouchesBegan && !onTouchesMoved && !onTouchesEnded && !onTouchesCancelled) {
        log("Invalid EventListenerTouchAllAtOnce!");
        return false;
    }
    return true;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    EventListenerTouchAllAtOnce* copy = create();
    if (copy) {
        copy->onTouchesBegan = onTouchesBegan;
        copy->onTouchesMoved = onTouchesMoved;
        copy->onTouchesEnded = onTouchesEnded;
        copy->onTouchesCancelled = onTouchesCancelled;
    }
    return copy;
}

// ---- mouse ----

EventListenerMouse* EventListenerMouse::create() {
    auto* listener = new EventListenerMouse();
    return autoreleasedIf(listener, listener->init());
}

// The lambda captures this, so a clone must be built through create rather than by copying
// _onEvent, or the clone's events would run the original's callbacks.
bool EventListenerMouse::init() {
    // The callbacks are looked up at call time so that scripts may set them after registering.
    return EventListener::init(Type::MOUSE, LISTENER_ID, [this](Event* event) {
        auto* mouse = static_cast<EventMouse*>(event);
        std::function<void(EventMouse*)>* callback = nullptr;
        switch (mouse->getMouseEventType()) {
            case EventMouse::MouseEventType::MOUSE_DOWN:
                callback = &onMouseDown;
                break;
            case EventMouse::MouseEventType::MOUSE_UP:
                callback = &onMouseUp;
                break;
            case EventMouse::MouseEventType::MOUSE_MOVE:
                callback = &onMouseMove;
                break;
            case EventMouse::MouseEventType::MOUSE_SCROLL:
                callback = &onMouseScroll;
                break;
            // MOUSE_NONE leaves the pointer null, so such events reach no callback.
            case EventMouse::MouseEventType::MOUSE_NONE:
                break;
        }
        // Both checks are needed: the pointer is null for MOUSE_NONE, and the member may still be
        // an empty function.
        if (callback && *callback) (*callback)(mouse);
    });
}

EventListenerMouse* EventListenerMouse::clone() {
    EventListenerMouse* copy = create();
    if (copy) {
        copy->onMouseDown = onMouseDown;
        copy->onMouseUp = onMouseUp;
        copy->onMouseMove = onMouseMove;
        copy->onMouseScroll = onMouseScroll;
    }
    return copy;
}

// The previous point always takes the old current point, while the start point is captured once:
// calls with (10,20) then (15,25) leave start (10,20), previous (10,20) and current (15,25).
void EventMouse::setCursorPosition(float x, float y) {
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

// All three view getters pass the stored point through the same flipViewY, so setCursorPosition
// stores points unflipped and flipping happens only on read.
Vec2 EventMouse::getLocationInView() const { return flipViewY(_point); }
Vec2 EventMouse::getPreviousLocationInView() const { return flipViewY(_prevPoint); }
Vec2 EventMouse::getStartLocationInView() const { return flipViewY(_startPoint); }

// ---- keyboard ----

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    return autoreleasedIf(listener, listener->init());
}

bool EventListenerKeyboard::init() {
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        auto* key = static_cast<EventKeyboard*>(event);
        // A reference to the member, not a copy, so reassigning onKeyPressed or onKeyReleased
        // after init changes what later events call; the event is passed both as its key code and
        // as the plain Event*.
        auto& callback = key->isPressed() ? onKeyPressed : onKeyReleased;
        if (callback) callback(key->getKeyCode(), event);
    });
}

// Either callback alone is enough; a listener with neither logs and reports itself unavailable.
bool EventListenerKeyboard::checkAvailable() {
    if (!onKeyPressed && !onKeyReleased) {
        log("Invalid EventListenerKeyboard!");
        return false;
    }
    return true;
}

// As with the other kinds, only the callbacks are copied, and create gives the copy its own
// generic callback bound to the copy.
EventListenerKeyboard* EventListenerKeyboard::clone() {
    EventListenerKeyboard* copy = create();
    if (copy) {
        copy->onKeyPressed = onKeyPressed;
        copy->onKeyReleased = onKeyReleased;
    }
    return copy;
}

}  // namespace cocos2d
