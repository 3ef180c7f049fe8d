// GLView: the headless view, window events and their default handling, design resolution, and a
// real GLFW window with an OpenGL 2.1 context when a display is available.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestKit.h"
#include "base/AutoreleasePool.h"
#include "platform/Application.h"
#include "platform/GLView.h"

// Last: Xlib's macros must not reach the headers above.
#include <dlfcn.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

using cocos2d::Application;
using cocos2d::GLContextAttrs;
using cocos2d::GLView;
using cocos2d::PoolManager;
using cocos2d::Rect;
using cocos2d::ResolutionPolicy;
using cocos2d::Size;
using cocos2d::WindowEvent;

namespace {

// Sends WM_DELETE_WINDOW, as the window manager does when the user clicks the close box. Xlib is
// reached through GLFW's own link to it, so the test needs no link flag of its own.
bool sendDeleteWindow(GLFWwindow* win) {
    using InternAtomFn = Atom (*)(Display*, const char*, Bool);
    using SendEventFn = Status (*)(Display*, Window, Bool, long, XEvent*);
    using FlushFn = int (*)(Display*);
    // RTLD_DEFAULT searches the libraries already loaded, so these resolve through GLFW's own link
    // to Xlib; if any is missing, or GLFW has no X display, false is returned and the caller's
    // ASSERT fails instead of calling a null pointer.
    auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(RTLD_DEFAULT, "XInternAtom"));
    auto sendEvent = reinterpret_cast<SendEventFn>(dlsym(RTLD_DEFAULT, "XSendEvent"));
    auto flush = reinterpret_cast<FlushFn>(dlsym(RTLD_DEFAULT, "XFlush"));
    Display* display = glfwGetX11Display();
    if (!internAtom || !sendEvent || !flush || !display) return false;
    XEvent event{};
    // A ClientMessage of type WM_PROTOCOLS, format 32, carrying WM_DELETE_WINDOW in l[0] and a
    // timestamp in l[1], is the close request a window manager sends.
    event.xclient.type = ClientMessage;
    event.xclient.window = glfwGetX11Window(win);
    event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask Xlib delivers the event to the client that created the window, here
    // this process.
    bool sent = sendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    // XFlush sends the request now instead of leaving it in Xlib's output buffer while the test
    // polls.
    flush(display);
    return sent;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // Only the name pointer is kept, so it must outlive the object, as the string literals used
    // here do; a null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = getenv(name)) {
            _had = true;
            _old = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Restores the old value, or unsets the variable if it was not set before; nested ScopedEnvs
    // unwind in reverse order.
    ~ScopedEnv() { _had ? setenv(_name, _old.c_str(), 1) : unsetenv(_name); }

private:
    const char* _name;
    bool _had = false;
    std::string _old;
};

// Counts what reaches the application when no window handler intervenes.
class CountingApp : public Application {
public:
    // Launch succeeds with nothing to do; the two counters show whether default window handling
    // reached the application.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { ++background; }
    void applicationWillEnterForeground() override { ++foreground; }
    int background = 0;
    int foreground = 0;
};

// A view owned by the test as the Director would own it: one reference, given up by end().
GLView* makeView(const std::string& name, Rect rect, float zoom = 1.0f) {
    GLView* view = GLView::createWithRect(name, rect, zoom);
    view->retain();
    // Clearing the current pool at once drops the pool's hold on the new view, leaving the retain
    // above as the one reference that end() gives up.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return view;
}

TEST(GLViewHeadless, TicksWithoutAWindow) {
    ScopedEnv headless("CLIENT_HEADLESS", "1");
    EXPECT_TRUE(GLView::headlessRequested());
    GLView* view = makeView("title", Rect(10, 20, 480, 320), 1.5f);
    ASSERT_NE(view, nullptr);
    // Headless: no GLFW window, no context and no native handles, while name, frame, design size
    // and zoom are kept as given.
    EXPECT_TRUE(view->isHeadless());
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_EQ(view->getWindow(), nullptr);
    EXPECT_EQ(view->getNativeWindowHandle(), nullptr);
    EXPECT_EQ(view->getX11Window(), 0UL);
    EXPECT_EQ(view->getViewName(), "title");
    EXPECT_EQ(view->getFrameSize(), Size(480, 320));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(480, 320));
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 1.5f);
    EXPECT_EQ(view->getRetinaFactor(), 1);
    EXPECT_FALSE(view->isRetinaDisplay());
    EXPECT_FLOAT_EQ(view->getContentScale(), 1.0f);

    int x = 0, y = 0;
    view->getWindowPosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    view->setWindowPosition(5, 6);
    view->setWindowFloating(true);
    view->setWindowVisible(false);
    view->getWindowPosition(&x, &y);
    // The sum 5 + 6 checks the new position was stored; floating and visible are likewise stored
    // and read back.
    EXPECT_EQ(x + y, 11);
    EXPECT_TRUE(view->isWindowFloating());
    EXPECT_FALSE(view->isWindowVisible());

    // Polling and swapping are allowed headless and never raise the close flag on their own.
    for (int frame = 0; frame < 3; ++frame) {
        view->pollEvents();
        view->swapBuffers();
        EXPECT_FALSE(view->windowShouldClose());
    }

    std::vector<WindowEvent::Kind> seen;
    view->retain();  // keep it to look at after end()
    view->setWindowEventHandler([&](const WindowEvent& e) { seen.push_back(e.kind); });
    view->end();
    view->end();  // once only
    EXPECT_TRUE(view->isEnded());
    EXPECT_TRUE(view->windowShouldClose());
    // end() gave up one reference; with the extra retain above the count is 1, so the view can
    // still be inspected and released here.
    EXPECT_EQ(view->getReferenceCount(), 1u);
    // The handler got one Destroy event: the second end() sent nothing more.
    EXPECT_EQ(seen, std::vector<WindowEvent::Kind>{WindowEvent::Kind::Destroy});
    view->release();
}

TEST(GLViewHeadless, ContextAttributesAreKept) {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 4};
    GLView::setGLContextAttrs(attrs);
    GLContextAttrs back = GLView::getGLContextAttrs();
    // The last three positions set depth bits, stencil bits and multisampling count, as read back
    // here.
    EXPECT_EQ(back.depthBits, 24);
    EXPECT_EQ(back.stencilBits, 8);
    EXPECT_EQ(back.multisamplingCount, 4);
    GLContextAttrs plain = {8, 8, 8, 8, 24, 8, 0};
    // Reset to no multisampling, since the attributes are static and would carry over to later
    // tests.
    GLView::setGLContextAttrs(plain);
}

TEST(GLViewHeadless, HeadlessWhenAskedOrNoDisplay) {
    struct Case {
        const char* headless;
        const char* display;
        bool expected;
    } cases[] = {
        {"1", ":0", true}, {nullptr, nullptr, true}, {nullptr, "", true}, {"0", ":0", false}, {nullptr, ":9", false},
    };
    // headlessRequested is expected true when CLIENT_HEADLESS is "1" or DISPLAY is unset or empty,
    // and false whenever DISPLAY is non-empty and CLIENT_HEADLESS is "0" or unset.
    for (const auto& c : cases) {
        ScopedEnv h("CLIENT_HEADLESS", c.headless);
        ScopedEnv d("DISPLAY", c.display);
        EXPECT_EQ(GLView::headlessRequested(), c.expected)
            << (c.headless ? c.headless : "unset") << " / " << (c.display ? c.display : "unset");
    }
}

TEST(GLViewEvents, HandlerDecidesAndDefaultsReachTheApplication) {
    ScopedEnv headless("CLIENT_HEADLESS", "1");
    CountingApp app;
    GLView* view = makeView("events", Rect(0, 0, 100, 100));

    // Without a handler: iconify/restore reach the application, a close request closes.
    view->dispatchWindowEvent({WindowEvent::Kind::Iconify, false, {}});
    view->dispatchWindowEvent({WindowEvent::Kind::Restore, false, {}});
    view->dispatchWindowEvent({WindowEvent::Kind::Focus, true, {}});
    // Iconify reached applicationDidEnterBackground and Restore applicationWillEnterForeground;
    // Focus touched neither and none raised the close flag.
    EXPECT_EQ(app.background, 1);
    EXPECT_EQ(app.foreground, 1);
    EXPECT_FALSE(view->windowShouldClose());
    view->dispatchWindowEvent({WindowEvent::Kind::Close, false, {}});
    EXPECT_TRUE(view->windowShouldClose());
    // Clears the flag so the handler part below starts from an open view.
    view->setWindowShouldClose(false);
    EXPECT_FALSE(view->windowShouldClose());

    // With a handler: it sees everything and the close happens only if it says so.
    std::vector<WindowEvent> seen;
    bool allowClose = false;
    // A handler replaces the default handling for every kind; it forwards the Close to
    // defaultWindowEvent itself only while allowClose is set.
    view->setWindowEventHandler([&](const WindowEvent& e) {
        seen.push_back(e);
        if (e.kind == WindowEvent::Kind::Close && allowClose) view->defaultWindowEvent(e);
    });
    EXPECT_TRUE(view->hasWindowEventHandler());
    view->dispatchWindowEvent({WindowEvent::Kind::Close, false, {}});
    EXPECT_FALSE(view->windowShouldClose());
    view->dispatchWindowEvent({WindowEvent::Kind::Iconify, false, {}});
    EXPECT_EQ(app.background, 1);  // the handler took it
    // The two dropped paths, one with a space and one with non-ASCII UTF-8 bytes, reach the
    // handler unchanged and in order.
    view->dispatchWindowEvent({WindowEvent::Kind::Drop, false, {"/tmp/a b.txt", "/tmp/\xc3\xa9.png"}});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].paths, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/\xc3\xa9.png"}));
    allowClose = true;
    view->dispatchWindowEvent({WindowEvent::Kind::Close, false, {}});
    EXPECT_TRUE(view->windowShouldClose());

    // A handler may remove itself while it runs.
    view->setWindowEventHandler([&](const WindowEvent&) { view->setWindowEventHandler(nullptr); });
    view->dispatchWindowEvent({WindowEvent::Kind::Focus, false, {}});
    EXPECT_FALSE(view->hasWindowEventHandler());
    view->end();
}

// Frame 960x800 against design 480x320 gives scale 2 across and 2.5 down: EXACT_FIT keeps both,
// SHOW_ALL takes 2, NO_BORDER 2.5 so 960 / 2.5 = 384 is visible across, FIXED_HEIGHT takes 2.5 and
// widens the design to 384, FIXED_WIDTH takes 2 and the design height becomes 800 / 2 = 400.
TEST(GLViewResolution, PoliciesScaleTheDesign) {
    ScopedEnv headless("CLIENT_HEADLESS", "1");
    struct Case {
        ResolutionPolicy policy;
        Size design;  // after the policy adjusted it
        float scaleX, scaleY;
        Size visible;
    } cases[] = {
        {ResolutionPolicy::EXACT_FIT, Size(480, 320), 2.0f, 2.5f, Size(480, 320)},
        {ResolutionPolicy::SHOW_ALL, Size(480, 320), 2.0f, 2.0f, Size(480, 320)},
        {ResolutionPolicy::NO_BORDER, Size(480, 320), 2.5f, 2.5f, Size(384, 320)},
        {ResolutionPolicy::FIXED_HEIGHT, Size(384, 320), 2.5f, 2.5f, Size(384, 320)},
        {ResolutionPolicy::FIXED_WIDTH, Size(480, 400), 2.0f, 2.0f, Size(480, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        GLView* view = makeView("design", Rect(0, 0, 960, 800));
        view->setDesignResolutionSize(480, 320, c.policy);
        EXPECT_EQ(view->getDesignResolutionSize(), c.design);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
        EXPECT_EQ(view->getVisibleSize(), c.visible);
        // end() gives up the reference makeView left, one view per case.
        view->end();
    }
}

// A real window under X (xvfb-run in the suite); skipped where no display can be had.
TEST(GLViewWindow, OpensAnOpenGL21Window) {
    // Unset for this test, so the view tries to open a real window.
    ScopedEnv headless("CLIENT_HEADLESS", nullptr);
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        GTEST_SKIP() << "no DISPLAY: run the suite under xvfb-run -a for the GL tests";
    }
    CountingApp app;
    GLView* view = makeView("gl window", Rect(0, 0, 64, 48));
    // When no window could be opened the view still comes up, headless, and the test skips.
    if (view->isHeadless()) {
        view->end();
        GTEST_SKIP() << "DISPLAY is set but no OpenGL window could be opened";
    }
    ASSERT_TRUE(view->isOpenGLReady());
    ASSERT_NE(view->getWindow(), nullptr);
    EXPECT_NE(view->getX11Window(), 0UL);
    // The native handle is the GLFWwindow pointer itself.
    EXPECT_EQ(view->getNativeWindowHandle(), static_cast<void*>(view->getWindow()));

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    int major = 0, minor = 0;
    ASSERT_EQ(sscanf(version, "%d.%d", &major, &minor), 2);
    // major * 10 + minor packs the version, e.g. "2.1" gives 21 and "3.3" gives 33, so at least 21
    // means at least OpenGL 2.1.
    EXPECT_GE(major * 10 + minor, 21) << version;

    int w = 0, h = 0;
    glfwGetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // The window is the frame times the zoom: 64x48 at zoom 2 gives 128x96.
    view->setFrameZoomFactor(2.0f);
    glfwGetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);

    // The context draws: clear to a colour and read it back.
    glViewport(0, 0, 4, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Pixel (1,1), inside the 4x4 viewport, must read back as the red clear colour: red 255, green
    // 0.
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    view->swapBuffers();

    view->setViewName("renamed");
    EXPECT_EQ(view->getViewName(), "renamed");
    view->setWindowFloating(true);
    EXPECT_TRUE(view->isWindowFloating());

    // The view's own GLFW callbacks, taken back out of GLFW so the test can fire them as the
    // window system would.
    GLFWwindow* win = view->getWindow();
    // Setting a callback returns the one it replaces, so passing nullptr takes out the view's
    // callbacks; they are put straight back so GLFW keeps delivering to the view.
    GLFWwindowclosefun onClose = glfwSetWindowCloseCallback(win, nullptr);
    GLFWwindowiconifyfun onIconify = glfwSetWindowIconifyCallback(win, nullptr);
    GLFWdropfun onDrop = glfwSetDropCallback(win, nullptr);
    ASSERT_TRUE(onClose && onIconify && onDrop);
    glfwSetWindowCloseCallback(win, onClose);
    glfwSetWindowIconifyCallback(win, onIconify);
    glfwSetDropCallback(win, onDrop);

    // Without a handler iconify/restore reach the application and a close request closes.
    onIconify(win, GLFW_TRUE);
    onIconify(win, GLFW_FALSE);
    EXPECT_EQ(app.background, 1);
    EXPECT_EQ(app.foreground, 1);
    glfwSetWindowShouldClose(win, GLFW_TRUE);  // GLFW raises the flag before the callback
    onClose(win);
    EXPECT_TRUE(view->windowShouldClose());
    view->setWindowShouldClose(false);

    // With a handler that does not allow it, the request is vetoed.
    std::vector<WindowEvent> seen;
    view->setWindowEventHandler([&](const WindowEvent& e) {
        if (e.kind != WindowEvent::Kind::Focus) seen.push_back(e);  // focus comes as the server likes
    });
    glfwSetWindowShouldClose(win, GLFW_TRUE);
    onClose(win);
    // After a vetoed close both the view's flag and GLFW's own flag, raised by the test above, are
    // down.
    view->pollEvents();
    EXPECT_FALSE(view->windowShouldClose());
    EXPECT_FALSE(glfwWindowShouldClose(win));
    const char* dropped[] = {"/tmp/one file.txt", "/tmp/\xe4\xb8\xad.png"};
    onDrop(win, 2, dropped);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, WindowEvent::Kind::Close);
    EXPECT_EQ(seen[1].kind, WindowEvent::Kind::Drop);
    EXPECT_EQ(seen[1].paths, (std::vector<std::string>{dropped[0], dropped[1]}));
    // Raising the view's flag raises GLFW's flag too.
    view->setWindowShouldClose(true);
    EXPECT_TRUE(view->windowShouldClose());
    EXPECT_TRUE(glfwWindowShouldClose(win));

    // A real close from the window system; the handler ends the view from inside GLFW's
    // callback, and the window goes once GLFW has finished delivering events.
    view->setWindowShouldClose(false);
    int closeEvents = 0;
    std::vector<WindowEvent::Kind> after;
    // The handler ends the view from within GLFW's close callback; the window is expected to be
    // gone only after the poll that delivered the event returns.
    view->setWindowEventHandler([&](const WindowEvent& e) {
        if (e.kind != WindowEvent::Kind::Close) return;
        ++closeEvents;
        view->end();
    });
    // Extra reference so the view outlives end() for the checks below, released at the end.
    view->retain();
    ASSERT_TRUE(sendDeleteWindow(win));
    // Up to 400 polls 5 ms apart, about two seconds, for the close to come back from the X server.
    for (int i = 0; i < 400 && closeEvents == 0; ++i) {
        view->pollEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(closeEvents, 1);
    EXPECT_TRUE(view->isEnded());
    // Once ended the view has no window and no context, and the close flag stays raised.
    EXPECT_EQ(view->getWindow(), nullptr);
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_TRUE(view->windowShouldClose());
    view->release();
}

// Frame sizes and scales from config.json and the command line, however wild, end within what a
// window can be: sides 1..largest, shape kept when shrunk, a scale that keeps the window there.
TEST(GLViewClamp, FrameAndZoomStayWithinTheLargestSide) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Size none = Size::ZERO;
    const Size hd(1920, 1080);
    // Frame cases: 40000x30000 within 16384 scales by 0.4096 to 16384x12288, shape kept; 8192x100
    // within 4096 halves to 4096x50; zoom 1e30 on a 100-wide frame is cut to 16384 / 100 = 163.84,
    // and 8 on 1000 within 4096 to 4.096; infinite, NaN or zero zoom becomes 1, and sides of 0, -5
    // or NaN become 1 while an infinite side becomes the largest.
    struct Case {
        Size frame;
        float zoom;
        int maxSide;
        Size screen;
        Size expectedFrame;
        float expectedZoom;
    } cases[] = {
        {{960, 640}, 1.0f, 16384, none, {960, 640}, 1.0f},
        {{960, 640}, 1.5f, 16384, hd, {960, 640}, 1.5f},
        {{40000, 30000}, 1.0f, 16384, none, {16384, 12288}, 1.0f},
        {{4294967295.0f, 4294967295.0f}, 1.0f, 16384, none, {16384, 16384}, 1.0f},
        {{4294967295.0f, 1}, 1.0f, 16384, none, {16384, 1}, 1.0f},
        {{100, 50}, 1e30f, 16384, none, {100, 50}, 163.84f},
        {{100, 50}, 1e-30f, 16384, none, {100, 50}, 0.02f},
        {{100, 50}, inf, 16384, none, {100, 50}, 1.0f},
        {{100, 50}, nan, 16384, none, {100, 50}, 1.0f},
        {{100, 50}, 0.0f, 16384, none, {100, 50}, 1.0f},
        {{0, -5}, 1.0f, 16384, none, {1, 1}, 1.0f},
        {{nan, inf}, 1.0f, 16384, none, {1, 16384}, 1.0f},
        {{8192, 100}, 1.0f, 4096, none, {4096, 50}, 1.0f},
        {{1000, 1000}, 8.0f, 4096, none, {1000, 1000}, 4.096f},
        // A screen bounds the window, not the frame: the scale shrinks to fit it.
        {{1500, 750}, 2.0f, 16384, hd, {1500, 750}, 1.28f},
        {{100, 50}, 1e30f, 16384, hd, {100, 50}, 19.2f},
        {{40000, 30000}, 1.0f, 16384, hd, {16384, 12288}, 1080.0f / 12288},
        {{4294967295.0f, 1}, 1.0f, 16384, hd, {16384, 1}, 1920.0f / 16384},
    };
    // Screen cases take the smaller of the two screen ratios: 1500x750 at 2 on 1920x1080 gives
    // min(1920 / 1500, 1080 / 750) = min(1.28, 1.44) = 1.28, and the clamped 16384x12288 frame
    // gets 1080 / 12288 because its height is the tighter side.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + " x " + std::to_string(c.frame.height) + " at " +
                     std::to_string(c.zoom) + " within " + std::to_string(c.maxSide));
        Size frame = c.frame;
        float zoom = c.zoom;
        const bool changed = GLView::clampFrame(&frame, &zoom, c.maxSide, c.screen);
        EXPECT_EQ(frame.width, c.expectedFrame.width);
        EXPECT_EQ(frame.height, c.expectedFrame.height);
        EXPECT_FLOAT_EQ(zoom, c.expectedZoom);
        // clampFrame reports a change exactly when frame or zoom differ from the input; a NaN
        // input never compares equal, so those cases count as changed.
        EXPECT_EQ(changed, !(c.frame.width == frame.width && c.frame.height == frame.height && c.zoom == zoom));
        // The 1.0001 factor absorbs float rounding in the products.
        EXPECT_LE(std::max(frame.width, frame.height) * zoom, c.maxSide * 1.0001f);
        if (c.screen.width > 0) {
            EXPECT_LE(frame.width * zoom, c.screen.width * 1.0001f);
            EXPECT_LE(frame.height * zoom, c.screen.height * 1.0001f);
        }
    }
}

// A position keeps the whole window on the nearest screen's work area where it fits.
TEST(GLViewClamp, PositionKeepsTheWindowOnAScreen) {
    // Two screens side by side: 1920x1050 at the origin and 1280x1024 to its right. An 800x600
    // window at huge x, y goes to the right one and is pulled in to 1920 + 1280 - 800 = 2400 and
    // 1024 - 600 = 424; one straddling both at 1800 moves to 1920; one larger than every screen
    // goes to 0, 0.
    const std::vector<Rect> screens = {Rect(0, 0, 1920, 1050), Rect(1920, 0, 1280, 1024)};
    struct Case {
        int x, y, width, height;
        std::vector<Rect> areas;
        int expectedX, expectedY;
    } cases[] = {
        {100, 100, 800, 600, screens, 100, 100},
        {2000, 400, 800, 600, screens, 2000, 400},
        {99999999, 99999999, 800, 600, screens, 2400, 424},
        {-99999999, 10, 800, 600, screens, 0, 10},
        {1800, 10, 800, 600, screens, 1920, 10},
        {50, 50, 4000, 3000, screens, 0, 0},
        {99999999, -99999999, 800, 600, {}, GLView::kMaxHeadlessPosition, -GLView::kMaxHeadlessPosition},
        {-5, 7, 800, 600, {}, -5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        int x = c.x;
        int y = c.y;
        // Returns true exactly when the position moved; with no screen areas only plus or minus
        // kMaxHeadlessPosition bounds it, so -5, 7 stays.
        EXPECT_EQ(GLView::clampWindowPosition(&x, &y, c.width, c.height, c.areas),
                  c.x != c.expectedX || c.y != c.expectedY);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

// Counts captured lines containing text, repeats included, so a warning logged twice shows as 2.
size_t linesWith(const platformtest::LogCapture& log, const std::string& text) {
    return static_cast<size_t>(std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

TEST(GLViewClamp, HeadlessViewClampsAndSaysSoOnce) {
    ScopedEnv headless("CLIENT_HEADLESS", "1");
    platformtest::LogCapture log;
    // 40000x30000 is cut to 16384x12288 within kMaxHeadlessWindowSide, and then zoom 1e30 can be
    // at most 16384 / 16384 = 1; the construction logs one "does not fit" line.
    GLView* view = makeView("huge", Rect(0, 0, 40000, 30000), 1e30f);
    EXPECT_EQ(view->getMaxWindowSide(), GLView::kMaxHeadlessWindowSide);
    EXPECT_EQ(view->getFrameSize().width, 16384);
    EXPECT_EQ(view->getFrameSize().height, 12288);
    EXPECT_EQ(view->getFrameZoomFactor(), 1.0f);
    EXPECT_EQ(linesWith(log, "does not fit"), 1u);

    // Each clamping call logs again: the huge zoom is cut back to 1 and a second line appears.
    view->setFrameZoomFactor(1e30f);
    EXPECT_EQ(view->getFrameZoomFactor(), 1.0f);
    EXPECT_EQ(linesWith(log, "does not fit"), 2u);
    view->setWindowPosition(99999999, 5);
    int x = 0, y = 0;
    view->getWindowPosition(&x, &y);
    // Headless there are no screens, so x is held at kMaxHeadlessPosition while the in-range y
    // stays.
    EXPECT_EQ(x, GLView::kMaxHeadlessPosition);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(linesWith(log, "off every screen"), 1u);

    // A size and position that need no clamping log nothing, so the count stays at 3.
    view->setFrameSize(800, 600);
    view->setWindowPosition(10, 20);
    EXPECT_EQ(linesWith(log, "does not fit") + linesWith(log, "off every screen"), 3u) << "nothing changed";
    view->end();
}

// Under X: the window is no larger than the context's largest texture nor the screen, and stays
// on the screen.
TEST(GLViewWindow, ClampsToTheContextAndTheScreen) {
    ScopedEnv headless("CLIENT_HEADLESS", nullptr);
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        GTEST_SKIP() << "no DISPLAY: run the suite under xvfb-run -a for the GL tests";
    }
    platformtest::LogCapture log;
    // Thin, so that the largest allowed window stays small in memory.
    GLView* view = makeView("wide", Rect(0, 0, 40000, 8));
    if (view->isHeadless()) {
        view->end();
        GTEST_SKIP() << "DISPLAY is set but no OpenGL window could be opened";
    }
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The largest side is GL_MAX_TEXTURE_SIZE of the view's context.
    EXPECT_EQ(view->getMaxWindowSide(), maxTexture);
    const Size screen = view->getLargestScreen();
    ASSERT_GE(screen.width, 1);
    int w = 0, h = 0;
    glfwGetWindowSize(view->getWindow(), &w, &h);
    // The window width is capped by the screen as well as the texture limit, while the frame width
    // is capped by the texture limit only: the screen bounds the zoom, not the frame.
    EXPECT_EQ(w, std::min(maxTexture, static_cast<int>(screen.width)));
    EXPECT_GE(h, 1);
    EXPECT_EQ(view->getFrameSize().width, std::min(maxTexture, 40000));
    EXPECT_EQ(linesWith(log, "does not fit"), 1u);

    view->setFrameSize(100, 50);
    view->setFrameZoomFactor(1e30f);
    glfwGetWindowSize(view->getWindow(), &w, &h);
    EXPECT_LE(w, std::min(maxTexture, static_cast<int>(screen.width)));
    EXPECT_LE(h, std::min(maxTexture, static_cast<int>(screen.height)));
    // Wider than 100 shows the zoom was reduced but stayed above 1.
    EXPECT_GT(w, 100);

    view->setFrameSize(64, 48);
    view->setWindowPosition(99999999, 99999999);
    int x = 0, y = 0;
    view->getWindowPosition(&x, &y);
    glfwGetWindowSize(view->getWindow(), &w, &h);
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    bool onAScreen = false;
    for (int i = 0; i < count; ++i) {
        int ax = 0, ay = 0, aw = 0, ah = 0;
        glfwGetMonitorWorkarea(monitors[i], &ax, &ay, &aw, &ah);
        // The window counts as on a screen only if it lies wholly inside some monitor's work area.
        onAScreen = onAScreen || (x >= ax && y >= ay && x + w <= ax + aw && y + h <= ay + ah);
    }
    EXPECT_TRUE(onAScreen) << x << "," << y << " " << w << "x" << h;
    // Only the huge position was off screen, so exactly one such line.
    EXPECT_EQ(linesWith(log, "off every screen"), 1u);
    view->end();
}

}  // namespace
