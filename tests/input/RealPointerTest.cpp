// A real X pointer (moved and clicked with XTest) on the GL window reaches a touch listener and a
// mouse listener through GLFW's callbacks. Runs under xvfb-run; skipped only without a display.
#include <chrono>
#include <functional>

#include "GLWindow.h"
#include "InputFixture.h"
#include "FakePointer.h"

using namespace inputtest;

namespace {

// Polls the window's events until done() or five seconds pass.
bool pumpUntil(GLView* view, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        view->pollEvents();
    }
    return true;
}

TEST(RealPointer, ClickAndDragOnTheWindowReachTheListeners) {
    purgeDirector();
    testsupport::GLWindow window;
    const std::string why = window.open("pointer", 400, 300);
    if (!why.empty()) GTEST_SKIP() << why;
    FakePointer pointer;
    if (!pointer.why().empty()) GTEST_SKIP() << pointer.why();

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // Away from the corner where the other GL tests' windows open on the shared display, so none
    // of them sits under the pointer.
    view->setWindowPosition(1300, 600);
    view->setDesignResolutionSize(200, 150, ResolutionPolicy::SHOW_ALL);  // frame points are halved
    director->runWithScene(Scene::create());
    director->mainLoop(0.0f);

    std::vector<Vec2> began, ended;
    int moved = 0;
    int mouseDowns = 0;
    int mouseMoves = 0;
    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&began](Touch* t, Event*) {
        began.push_back(t->getLocation());
        return true;
    };
    touch->onTouchMoved = [&moved](Touch*, Event*) { ++moved; };
    touch->onTouchEnded = [&ended](Touch* t, Event*) { ended.push_back(t->getLocation()); };
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&mouseDowns](EventMouse* e) {
        if (e->getMouseButton() == EventMouse::MouseButton::BUTTON_LEFT) ++mouseDowns;
    };
    mouse->onMouseMove = [&mouseMoves](EventMouse*) { ++mouseMoves; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, director->getRunningScene());
    director->getEventDispatcher()->addEventListenerWithFixedPriority(mouse, 1);

    const unsigned long win = view->getX11Window();
    ASSERT_TRUE(pumpUntil(view, [&] { return pointer.isViewable(win); })) << "the window never became viewable";
    pointer.placeOver(win);
    auto pointerTo = [&](int x, int y) { pointer.moveTo(x, y); };
    auto button = [&](bool press) { pointer.button(1, press); };

    pointerTo(100, 60);
    EXPECT_TRUE(pumpUntil(view, [&] { return mouseMoves > 0; })) << "no motion reached the window";
    button(true);
    EXPECT_TRUE(pumpUntil(view, [&] { return !began.empty(); })) << "the press began no touch";
    pointerTo(160, 100);
    EXPECT_TRUE(pumpUntil(view, [&] { return moved > 0; })) << "the drag moved no touch";
    button(false);
    EXPECT_TRUE(pumpUntil(view, [&] { return !ended.empty(); })) << "the release ended no touch";

    // Frame 400x300 shows the 200x150 design area: (100,60) from the top-left is (50,120) from the
    // bottom-left in design points, (160,100) is (80,100).
    ASSERT_EQ(began.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(began[0].equals(Vec2(50, 120), 0.51f)) << began[0].x << "," << began[0].y;
    EXPECT_TRUE(ended[0].equals(Vec2(80, 100), 0.51f)) << ended[0].x << "," << ended[0].y;
    EXPECT_EQ(mouseDowns, 1);
    director->getEventDispatcher()->removeEventListener(touch);
    director->getEventDispatcher()->removeEventListener(mouse);
    window.close();  // before the Director goes: the window gives its view back to it
    purgeDirector();
}

}  // namespace
