// The GL view's input: GLFW mouse, wheel and key callbacks, and the touch entry points they and
// headless callers share. The mouse's left button is touch 0; coordinates go from frame space
// (origin top-left) to design-resolution points through the view port and scale.
#include "platform/GLView.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventMouse.h"
#include "base/EventTouch.h"
#include "base/Log.h"

namespace cocos2d {

namespace {

using KeyCode = EventKeyboard::KeyCode;

// One entry of the explicit key map: the GLFW key value and the engine code it becomes.
struct KeyPair {
    int glfw;
    KeyCode code;
};

// GLFW's printable keys name the unshifted symbol, so letters map to the lower-case codes; the
// keypad's digits and point share the main row's codes.
const KeyPair kKeyPairs[] = {
    {GLFW_KEY_SPACE, KeyCode::KEY_SPACE},
    {GLFW_KEY_APOSTROPHE, KeyCode::KEY_APOSTROPHE},
    {GLFW_KEY_COMMA, KeyCode::KEY_COMMA},
    {GLFW_KEY_MINUS, KeyCode::KEY_MINUS},
    {GLFW_KEY_PERIOD, KeyCode::KEY_PERIOD},
    {GLFW_KEY_SLASH, KeyCode::KEY_SLASH},
    {GLFW_KEY_SEMICOLON, KeyCode::KEY_SEMICOLON},
    {GLFW_KEY_EQUAL, KeyCode::KEY_EQUAL},
    {GLFW_KEY_LEFT_BRACKET, KeyCode::KEY_LEFT_BRACKET},
    {GLFW_KEY_BACKSLASH, KeyCode::KEY_BACK_SLASH},
    {GLFW_KEY_RIGHT_BRACKET, KeyCode::KEY_RIGHT_BRACKET},
    {GLFW_KEY_GRAVE_ACCENT, KeyCode::KEY_GRAVE},
    {GLFW_KEY_ESCAPE, KeyCode::KEY_ESCAPE},
    {GLFW_KEY_ENTER, KeyCode::KEY_ENTER},
    {GLFW_KEY_TAB, KeyCode::KEY_TAB},
    {GLFW_KEY_BACKSPACE, KeyCode::KEY_BACKSPACE},
    {GLFW_KEY_INSERT, KeyCode::KEY_INSERT},
    {GLFW_KEY_DELETE, KeyCode::KEY_DELETE},
    {GLFW_KEY_RIGHT, KeyCode::KEY_RIGHT_ARROW},
    {GLFW_KEY_LEFT, KeyCode::KEY_LEFT_ARROW},
    {GLFW_KEY_DOWN, KeyCode::KEY_DOWN_ARROW},
    {GLFW_KEY_UP, KeyCode::KEY_UP_ARROW},
    {GLFW_KEY_PAGE_UP, KeyCode::KEY_PG_UP},
    {GLFW_KEY_PAGE_DOWN, KeyCode::KEY_PG_DOWN},
    {GLFW_KEY_HOME, KeyCode::KEY_HOME},
    {GLFW_KEY_END, KeyCode::KEY_END},
    {GLFW_KEY_CAPS_LOCK, KeyCode::KEY_CAPS_LOCK},
    {GLFW_KEY_SCROLL_LOCK, KeyCode::KEY_SCROLL_LOCK},
    {GLFW_KEY_NUM_LOCK, KeyCode::KEY_NUM_LOCK},
    {GLFW_KEY_PRINT_SCREEN, KeyCode::KEY_PRINT},
    {GLFW_KEY_PAUSE, KeyCode::KEY_PAUSE},
    {GLFW_KEY_KP_DECIMAL, KeyCode::KEY_PERIOD},
    {GLFW_KEY_KP_DIVIDE, KeyCode::KEY_KP_DIVIDE},
    {GLFW_KEY_KP_MULTIPLY, KeyCode::KEY_KP_MULTIPLY},
    {GLFW_KEY_KP_SUBTRACT, KeyCode::KEY_KP_MINUS},
    {GLFW_KEY_KP_ADD, KeyCode::KEY_KP_PLUS},
    {GLFW_KEY_KP_ENTER, KeyCode::KEY_KP_ENTER},
    {GLFW_KEY_KP_EQUAL, KeyCode::KEY_EQUAL},
    {GLFW_KEY_LEFT_SHIFT, KeyCode::KEY_LEFT_SHIFT},
    {GLFW_KEY_LEFT_CONTROL, KeyCode::KEY_LEFT_CTRL},
    {GLFW_KEY_LEFT_ALT, KeyCode::KEY_LEFT_ALT},
    {GLFW_KEY_LEFT_SUPER, KeyCode::KEY_HYPER},
    {GLFW_KEY_RIGHT_SHIFT, KeyCode::KEY_RIGHT_SHIFT},
    {GLFW_KEY_RIGHT_CONTROL, KeyCode::KEY_RIGHT_CTRL},
    {GLFW_KEY_RIGHT_ALT, KeyCode::KEY_RIGHT_ALT},
    {GLFW_KEY_RIGHT_SUPER, KeyCode::KEY_HYPER},
    {GLFW_KEY_MENU, KeyCode::KEY_MENU},
};

// The table is built once, on the first call. Keys outside 0..GLFW_KEY_LAST, such as GLFW's
// unknown key, and keys without an entry give KEY_NONE.
KeyCode keyCodeFromGlfw(int key) {
    static const std::array<KeyCode, GLFW_KEY_LAST + 1> table = [] {
        std::array<KeyCode, GLFW_KEY_LAST + 1> t;
        t.fill(KeyCode::KEY_NONE);
        // The runs below are written after the pairs, so where both cover a key the run's code
        // wins.
        for (const KeyPair& p : kKeyPairs) t[static_cast<size_t>(p.glfw)] = p.code;
        // The runs that GLFW and the engine both number in order.
        auto run = [&t](int glfwFirst, KeyCode first, int count) {
            for (int i = 0; i < count; ++i)
                t[static_cast<size_t>(glfwFirst + i)] = static_cast<KeyCode>(static_cast<int>(first) + i);
        };
        // This relies on the engine numbering these codes consecutively, so GLFW_KEY_0 + 3 becomes
        // KEY_0 + 3, which is KEY_3. The keypad digits reuse the same ten codes.
        run(GLFW_KEY_0, KeyCode::KEY_0, 10);
        run(GLFW_KEY_KP_0, KeyCode::KEY_0, 10);
        run(GLFW_KEY_A, KeyCode::KEY_A, 26);
        // Only F1 to F12 are mapped; higher function keys give KEY_NONE.
        run(GLFW_KEY_F1, KeyCode::KEY_F1, 12);
        return t;
    }();
    return key >= 0 && key <= GLFW_KEY_LAST ? table[static_cast<size_t>(key)] : KeyCode::KEY_NONE;
}

EventDispatcher* directorDispatcher() {
    Director* director = Director::peekInstance();
    // With no Director there is no dispatcher, and every dispatch in this file then drops its
    // event.
    return director ? director->getEventDispatcher() : nullptr;
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    EventDispatcher* dispatcher = directorDispatcher();
    // An empty list is not sent, so a call in which every id was skipped dispatches nothing.
    if (touches.empty() || !dispatcher) return;
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    dispatcher->dispatchEvent(&event);
}

// Frame coordinates to a touch's view coordinates (design points, origin top-left).
Vec2 frameToView(const GLView& view, float x, float y) {
    const Rect& port = view.getViewPortRect();
    // With view port origin (100,0) and scale 1.125, frame point (640,360) becomes (480,320). y
    // stays top-down.
    return Vec2((x - port.origin.x) / view.getScaleX(), (y - port.origin.y) / view.getScaleY());
}

// Frame coordinates to scene coordinates (design points, origin bottom-left).
Vec2 frameToScene(const GLView& view, float x, float y) {
    const Rect& port = view.getViewPortRect();
    // y is measured down from the view port's top edge. With port (100,0,1080,720) and scale
    // 1.125, frame y 0 gives 640, the top of the design area.
    return Vec2((x - port.origin.x) / view.getScaleX(), (port.getMaxY() - y) / view.getScaleY());
}

// The lowest engine id no touch in progress has, as touch screens reuse finger numbers.
int freeTouchSlot(const Vector<Touch*>& touches) {
    // The loop ends after at most size()+1 tries. For example, touches holding 0 and 2 yield 1.
    for (int slot = 0;; ++slot) {
        bool taken = false;
        for (Touch* t : touches) taken = taken || t->getId() == slot;
        if (!taken) return slot;
    }
}

GLView* viewOf(GLFWwindow* window) { return static_cast<GLView*>(glfwGetWindowUserPointer(window)); }

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
    // Modifier flags are ignored.
    if (GLView* view = viewOf(window)) view->handleMouseButton(button, action);
}

void onCursorPos(GLFWwindow* window, double x, double y) {
    if (GLView* view = viewOf(window)) {
        // Window coordinates to frame coordinates.
        const float zoom = view->getFrameZoomFactor();
        // At zoom 2, a cursor at window x 400 is frame x 200.
        view->handleMouseMove(static_cast<float>(x) / zoom, static_cast<float>(y) / zoom);
    }
}

void onScroll(GLFWwindow* window, double x, double y) {
    if (GLView* view = viewOf(window)) view->handleMouseScroll(static_cast<float>(x), static_cast<float>(y));
}

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    // The scancode and modifiers are ignored; only the GLFW key and action reach the view.
    if (GLView* view = viewOf(window)) view->handleKey(key, action);
}

}  // namespace

void GLView::installInputCallbacks() {
    // openWindow calls this after setting the user pointer, so only windowed views receive GLFW
    // input.
    glfwSetMouseButtonCallback(_window, onMouseButton);
    glfwSetCursorPosCallback(_window, onCursorPos);
    glfwSetScrollCallback(_window, onScroll);
    glfwSetKeyCallback(_window, onKey);
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<Touch*> began;
    for (int i = 0; i < num; ++i) {
        // An id that is already active is skipped, so a repeated begin does not create a second
        // touch.
        if (std::find(_activeTouchIds.begin(), _activeTouchIds.end(), ids[i]) != _activeTouchIds.end()) continue;
        if (_activeTouches.size() >= EventTouch::MAX_TOUCHES) {
            log("GLView: the touch limit of %d is reached, touch %ld ignored", EventTouch::MAX_TOUCHES,
                static_cast<long>(ids[i]));
            continue;
        }
        auto* touch = new Touch();
        touch->autorelease();
        const Vec2 p = frameToView(*this, xs[i], ys[i]);
        // The engine id comes from freeTouchSlot, not from the platform id. The two vectors stay
        // parallel, index for index, and _activeTouches holds the touch beyond the autorelease.
        touch->setTouchInfo(freeTouchSlot(_activeTouches), p.x, p.y);
        _activeTouches.pushBack(touch);
        _activeTouchIds.push_back(ids[i]);
        began.push_back(touch);
    }
    dispatchTouches(EventTouch::EventCode::BEGAN, began);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<Touch*> moved;
    for (int i = 0; i < num; ++i) {
        auto it = std::find(_activeTouchIds.begin(), _activeTouchIds.end(), ids[i]);
        if (it == _activeTouchIds.end()) continue;  // never began, or already ended
        // The position in _activeTouchIds indexes _activeTouches, which relies on both being
        // pushed and erased together.
        Touch* touch = _activeTouches.at(it - _activeTouchIds.begin());
        const Vec2 p = frameToView(*this, xs[i], ys[i]);
        touch->setTouchInfo(touch->getId(), p.x, p.y);
        moved.push_back(touch);
    }
    dispatchTouches(EventTouch::EventCode::MOVED, moved);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesEndOrCancel(false, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesEndOrCancel(true, num, ids, xs, ys);
}

void GLView::handleTouchesEndOrCancel(bool cancel, int num, intptr_t ids[], float xs[], float ys[]) {
    // Held here until the listeners are done with them: the view forgets them first, so a listener
    // that begins a new touch with the same id gets a fresh one.
    Vector<Touch*> ending;
    std::vector<Touch*> ended;
    for (int i = 0; i < num; ++i) {
        auto it = std::find(_activeTouchIds.begin(), _activeTouchIds.end(), ids[i]);
        if (it == _activeTouchIds.end()) continue;
        // The index is taken before the erase below, which invalidates the iterator.
        const long index = it - _activeTouchIds.begin();
        Touch* touch = _activeTouches.at(index);
        const Vec2 p = frameToView(*this, xs[i], ys[i]);
        touch->setTouchInfo(touch->getId(), p.x, p.y);
        ending.pushBack(touch);
        ended.push_back(touch);
        // The touch is erased at the same index from both vectors so they stay parallel; the local
        // Vector still holds it until dispatch.
        _activeTouches.erase(index);
        _activeTouchIds.erase(it);
    }
    dispatchTouches(cancel ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED, ended);
}

void GLView::dispatchMouse(int type, int button) {
    EventDispatcher* dispatcher = directorDispatcher();
    if (!dispatcher) return;
    EventMouse event(static_cast<EventMouse::MouseEventType>(type));
    const Vec2 p = frameToScene(*this, _mouseX, _mouseY);
    event.setCursorPosition(p.x, p.y);
    // GLFW's button number is passed on unchanged as the engine's button.
    event.setMouseButton(static_cast<EventMouse::MouseButton>(button));
    dispatcher->dispatchEvent(&event);
}

void GLView::handleMouseButton(int glfwButton, int action) {
    // The range check keeps the shift below within the bit mask.
    if (glfwButton < 0 || glfwButton > GLFW_MOUSE_BUTTON_LAST) return;
    // Id 0 is the platform id that the mouse uses for its touch.
    intptr_t id = 0;
    if (action == GLFW_PRESS) {
        // The press is placed at the last cursor position that handleMouseMove stored. A zero view
        // port, before any frame exists, accepts a press anywhere, and _captured stops a second
        // begin.
        _buttonsDown |= 1u << glfwButton;
        // A press on the bars around the design area begins no touch.
        if (glfwButton == GLFW_MOUSE_BUTTON_LEFT && !_captured &&
            (_viewPortRect.equals(Rect::ZERO) || _viewPortRect.containsPoint(Vec2(_mouseX, _mouseY)))) {
            _captured = true;
            handleTouchesBegin(1, &id, &_mouseX, &_mouseY);
        }
        dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_DOWN), glfwButton);
    } else if (action == GLFW_RELEASE) {
        _buttonsDown &= ~(1u << glfwButton);
        // A release ends the touch only if the press began one. After a press on the bars, only
        // MOUSE_UP is sent.
        if (glfwButton == GLFW_MOUSE_BUTTON_LEFT && _captured) {
            _captured = false;
            handleTouchesEnd(1, &id, &_mouseX, &_mouseY);
        }
        dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_UP), glfwButton);
    }
}

void GLView::handleMouseMove(float x, float y) {
    // The position is stored first, because later button and scroll events use it.
    _mouseX = x;
    _mouseY = y;
    if (_captured) {
        intptr_t id = 0;
        handleTouchesMove(1, &id, &_mouseX, &_mouseY);
    }
    // A move reports the lowest button held, if any.
    int button = static_cast<int>(EventMouse::MouseButton::BUTTON_UNSET);
    // The loop stops at the first held bit, relying on BUTTON_UNSET being negative. With the left
    // and right buttons held (bits 0 and 1), it reports 0.
    for (int b = 0; b <= GLFW_MOUSE_BUTTON_LAST && button < 0; ++b)
        if (_buttonsDown & (1u << b)) button = b;
    dispatchMouse(static_cast<int>(EventMouse::MouseEventType::MOUSE_MOVE), button);
}

void GLView::handleMouseScroll(float offsetX, float offsetY) {
    EventDispatcher* dispatcher = directorDispatcher();
    if (!dispatcher) return;
    EventMouse event(EventMouse::MouseEventType::MOUSE_SCROLL);
    // Wheel up is a negative scroll, as the engine's scroll views expect.
    event.setScrollData(offsetX, -offsetY);
    // The scroll is placed at the last cursor position stored by handleMouseMove.
    const Vec2 p = frameToScene(*this, _mouseX, _mouseY);
    event.setCursorPosition(p.x, p.y);
    dispatcher->dispatchEvent(&event);
}

void GLView::handleKey(int glfwKey, int action) {
    // Held keys repeat in the window system; the engine reports one press and one release.
    if (action == GLFW_REPEAT) return;
    EventDispatcher* dispatcher = directorDispatcher();
    if (!dispatcher) return;
    // A press gives true and a release false. Keys without a mapping still dispatch, as KEY_NONE.
    EventKeyboard event(keyCodeFromGlfw(glfwKey), action == GLFW_PRESS);
    dispatcher->dispatchEvent(&event);
}

}  // namespace cocos2d
