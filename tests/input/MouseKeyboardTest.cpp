// The view's mouse and key entry points (what the GLFW callbacks feed): the left button as touch
// 0, mouse events with their cursor, button and wheel, and keys as the engine's key codes.
#include <GLFW/glfw3.h>

#include "InputFixture.h"

using namespace inputtest;

namespace {

// Each test gets a fresh headless director with its view and scene, and the director is purged
// afterwards. `log` keeps one formatted line per heard event, in arrival order.
class MouseKeyboard : public ::testing::Test {
protected:
    void SetUp() override { scene = startHeadless(&view); }
    void TearDown() override { purgeDirector(); }

    // Records every mouse event and every touch phase as a line.
    void listenToAll() {
        auto* mouse = EventListenerMouse::create();
        // Formats the button, cursor and scroll of a mouse event. A move with no button held
        // prints b-1, so the log shows which button the view reports on each event.
        auto note = [this](const char* what, EventMouse* e) {
            char line[96];
            snprintf(line, sizeof line, "%s b%d (%g,%g) s(%g,%g)", what, static_cast<int>(e->getMouseButton()),
                     e->getCursorX(), e->getCursorY(), e->getScrollX(), e->getScrollY());
            log.emplace_back(line);
        };
        mouse->onMouseDown = [note](EventMouse* e) { note("down", e); };
        mouse->onMouseUp = [note](EventMouse* e) { note("up", e); };
        mouse->onMouseMove = [note](EventMouse* e) { note("move", e); };
        mouse->onMouseScroll = [note](EventMouse* e) { note("scroll", e); };
        auto* touch = EventListenerTouchOneByOne::create();
        auto noteTouch = [this](const char* what, Touch* t) {
            char line[64];
            snprintf(line, sizeof line, "touch %s %d (%g,%g)", what, t->getId(), t->getLocation().x,
                     t->getLocation().y);
            log.emplace_back(line);
        };
        // Returning true claims the touch, so this listener also hears the moved and ended phases
        // of touch 0.
        touch->onTouchBegan = [noteTouch](Touch* t, Event*) {
            noteTouch("began", t);
            return true;
        };
        touch->onTouchMoved = [noteTouch](Touch* t, Event*) { noteTouch("moved", t); };
        touch->onTouchEnded = [noteTouch](Touch* t, Event*) { noteTouch("ended", t); };
        // Both listeners use fixed priorities, so they need no node and visibility plays no part.
        // They hear different event types, so the order of touch and mouse lines in the log comes
        // from the order in which the view sends them.
        EventDispatcher* d = Director::getInstance()->getEventDispatcher();
        d->addEventListenerWithFixedPriority(mouse, 1);
        d->addEventListenerWithFixedPriority(touch, 2);
    }

    GLView* view = nullptr;
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

// Frame points become design points by halving and flipping y inside the 320-high design area. For
// example, (100,40) becomes (50, 320 - 20) = (50,300), (140,60) becomes (70,290) and (160,80)
// becomes (80,280).
TEST_F(MouseKeyboard, LeftButtonDrivesTouchZeroAndEveryButtonIsAMouseEvent) {
    listenToAll();
    view->handleMouseMove(100, 40);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    view->handleMouseMove(140, 60);
    // The right button, pressed while the left is held, yields mouse events only and no second
    // touch. Touch 0 stays tied to the left button.
    view->handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    view->handleMouseMove(160, 80);
    view->handleMouseScroll(0, 1);
    // The expected log puts the touch line ahead of the mouse line on the left press and the move,
    // and behind the mouse up on release. The scroll carries the last cursor position.
    EXPECT_EQ(
        log, (std::vector<std::string>{
                 "move b-1 (50,300) s(0,0)", "touch began 0 (50,300)", "down b0 (50,300) s(0,0)",
                 "touch moved 0 (70,290)", "move b0 (70,290) s(0,0)", "down b1 (70,290) s(0,0)",
                 "up b1 (70,290) s(0,0)", "touch ended 0 (70,290)", "up b0 (70,290) s(0,0)", "move b-1 (80,280) s(0,0)",
                 "scroll b-1 (80,280) s(0,-1)",  // wheel up scrolls negative
             }));
}

TEST_F(MouseKeyboard, PressOnTheBarsBesideTheDesignAreaBeginsNoTouch) {
    // A square design area in a 960x640 frame: bars 160 wide on both sides.
    purgeDirector();
    // Restarts with a 480x480 design area. Scaled by 640/480 to fill the frame height, it is 640
    // wide, leaving (960 - 640) / 2 = 160 frame points of bar on each side.
    scene = startHeadless(&view, 480, 480);
    listenToAll();
    // Frame x 50 lies in the left bar, so the press begins no touch. The later move to x 400 is
    // inside the design area, but with no touch begun it yields no touch move or end either.
    view->handleMouseMove(50, 300);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    view->handleMouseMove(400, 300);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    // Mouse events still arrive from the bars; only the touch lines must be absent.
    for (const std::string& line : log) EXPECT_EQ(line.find("touch"), std::string::npos) << line;
    EXPECT_EQ(log.size(), 4u);  // move, down, move, up
}

// Both listeners hang on the same hidden node by scene-graph priority. The expected counts show
// that visibility blocks the pointer listener but not the keyboard one.
TEST_F(MouseKeyboard, HiddenNodesHearNoPointerButStillHearKeys) {
    Node* node = Node::create();
    scene->addChild(node);
    node->setVisible(false);
    int mouse = 0, keys = 0;
    auto* m = EventListenerMouse::create();
    m->onMouseDown = [&mouse](EventMouse*) { ++mouse; };
    auto* k = EventListenerKeyboard::create();
    k->onKeyPressed = [&keys](EventKeyboard::KeyCode, Event*) { ++keys; };
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    d->addEventListenerWithSceneGraphPriority(m, node);
    d->addEventListenerWithSceneGraphPriority(k, node);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    view->handleKey(GLFW_KEY_A, GLFW_PRESS);
    EXPECT_EQ(mouse, 0);
    EXPECT_EQ(keys, 1);
    // Showing the node again is enough for the same right-button press to reach the mouse
    // listener.
    node->setVisible(true);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    EXPECT_EQ(mouse, 1);
}

struct KeyCase {
    int glfwKey;
    int keyCode;
};

// Reuses the headless fixture. Each KeyCase pairs a GLFW key with the engine key code number that
// both the press and the release must carry.
class KeyCodes : public MouseKeyboard, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCodes, GlfwKeysBecomeTheEngineNumbers) {
    std::vector<std::pair<int, bool>> seen;
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&seen](EventKeyboard::KeyCode code, Event*) {
        seen.emplace_back(static_cast<int>(code), true);
    };
    keys->onKeyReleased = [&seen](EventKeyboard::KeyCode code, Event*) {
        seen.emplace_back(static_cast<int>(code), false);
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    // Press, repeat, release: the expected list holds exactly one press and one release with the
    // same code, so the repeat adds nothing.
    view->handleKey(GetParam().glfwKey, GLFW_PRESS);
    view->handleKey(GetParam().glfwKey, GLFW_REPEAT);  // held keys report one press
    view->handleKey(GetParam().glfwKey, GLFW_RELEASE);
    const int code = GetParam().keyCode;
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{code, true}, {code, false}}));
}

// The table covers letters, punctuation, space, control keys, digits, keypad, function keys,
// arrows and a modifier. F13 and GLFW_KEY_UNKNOWN expect the same number.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodes,
    ::testing::Values(KeyCase{GLFW_KEY_A, 124}, KeyCase{GLFW_KEY_W, 146}, KeyCase{GLFW_KEY_Z, 149},
                      KeyCase{GLFW_KEY_GRAVE_ACCENT, 123}, KeyCase{GLFW_KEY_SPACE, 59}, KeyCase{GLFW_KEY_ESCAPE, 6},
                      KeyCase{GLFW_KEY_ENTER, 164}, KeyCase{GLFW_KEY_BACKSPACE, 7}, KeyCase{GLFW_KEY_0, 76},
                      KeyCase{GLFW_KEY_KP_9, 85}, KeyCase{GLFW_KEY_F1, 47}, KeyCase{GLFW_KEY_F12, 58},
                      KeyCase{GLFW_KEY_LEFT, 26}, KeyCase{GLFW_KEY_KP_ENTER, 35}, KeyCase{GLFW_KEY_LEFT_SHIFT, 12},
                      KeyCase{GLFW_KEY_BACKSLASH, 120}, KeyCase{GLFW_KEY_F13, 0}, KeyCase{GLFW_KEY_UNKNOWN, 0}));

}  // namespace
