// The host's window on a real display (the suite runs under xvfb-run): the window manager's
// close request meets the scripts' veto, the scripts hide and show the mapped window, and text
// sent by another process lands in the debug log file.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "HostWindow.h"
#include "LuaFixture.h"
#include "Tarvelon.h"
#include "mytolua_bindings/lua_Tarvelon.h"
#include "platform/win32/CopyData.h"

// Last: Xlib's macros (None, Status, Bool) would clash with names in the headers above.
#include <X11/Xlib.h>

using namespace hostwindow;

namespace {

// The few Xlib calls the test makes as "the window manager", loaded at run time.
struct Xlib {
    // Handle from dlopen, kept alongside the function pointers resolved from it; each pointer
    // stays null until load() finds its symbol.
    void* library = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;

    // Resolves Xlib at run time, so the test binary needs no link against libX11; returns false if
    // the library or any of the six symbols is missing, and SetUp then skips instead of calling
    // through a null pointer.
    bool load() {
        // RTLD_NOW resolves every symbol at open time, and RTLD_LOCAL keeps them from satisfying
        // other libraries' lookups.
        library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(library, "XCloseDisplay"));
        internAtom = reinterpret_cast<decltype(internAtom)>(dlsym(library, "XInternAtom"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(library, "XSendEvent"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(library, "XSync"));
        getWindowAttributes = reinterpret_cast<decltype(getWindowAttributes)>(dlsym(library, "XGetWindowAttributes"));
        return openDisplay && closeDisplay && internAtom && sendEvent && sync && getWindowAttributes;
    }
};

// Reads the whole file as bytes, so a trailing newline or zero byte is kept for exact comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a real GLView wrapped in a HostWindow and attached to a TestHost, plus a second X
// connection through which the test acts as the window manager.
class RealWindow : public LuaFixture {
protected:
    // The skip checks run before LuaFixture::SetUp, so a skipped test never creates L, which is
    // why TearDown only tears Lua down when L is set.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (run the suite under xvfb-run -a)";
        if (!x.load()) GTEST_SKIP() << "libX11 cannot be loaded";
        // CLIENT_HEADLESS is removed so the view opens a real window; whether it existed is
        // remembered so TearDown restores it only then.
        const char* headless = std::getenv("CLIENT_HEADLESS");
        hadHeadless = headless != nullptr;
        savedHeadless = headless ? headless : "";
        unsetenv("CLIENT_HEADLESS");
        LuaFixture::SetUp();
        register_all_Tarvelon(L);
        // Empties the Lua stack of whatever registration left behind, so tests start from a stack
        // depth of zero.
        lua_settop(L, 0);
        // Close callbacks are static on Tarvelon and outlive a test; clearing one here keeps a
        // previous test's answer from deciding this test's close requests.
        Tarvelon::setCloseWindowCallBack(nullptr);

        cocos2d::GLView* view =
            cocos2d::GLView::createWithRect("real-window", cocos2d::Rect(0, 0, 320, 200), 1.0f, false);
        ASSERT_NE(view, nullptr);
        host = new TestHost();
        window = new HostWindow(view);
        // Attaches the host to the window's handle so the window's messages reach it.
        host->attach(window->hwnd());
        // Checked after construction because only the created view can tell whether the display
        // gave it a window; a skip here still runs TearDown, which deletes window and host.
        if (view->isHeadless() || view->getX11Window() == 0) GTEST_SKIP() << "no window could be opened on the display";
        // nullptr opens the display named by DISPLAY, the same one the view uses.
        xDisplay = x.openDisplay(nullptr);
        ASSERT_NE(xDisplay, nullptr);
    }
    // Static handles are cleared before the window is deleted, so no Tarvelon call made later can
    // reach a destroyed window.
    void TearDown() override {
        if (xDisplay != nullptr) x.closeDisplay(xDisplay);
        Tarvelon::setCloseWindowCallBack(nullptr);
        Tarvelon::setWindowHandle(nullptr);
        delete window;
        delete host;
        if (L != nullptr) {
            drainPool();
            LuaFixture::TearDown();
        }
        if (hadHeadless) setenv("CLIENT_HEADLESS", savedHeadless.c_str(), 1);
    }

    // Pumps the window's events until done() holds (or a generous limit passes).
    bool pumpUntil(const std::function<bool()>& done) {
        // steady_clock keeps the 20 second deadline immune to wall clock changes.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            // Without this poll, events queued on the view's connection are never delivered and
            // done() never changes; the 5 ms sleep keeps the loop from spinning.
            window->view()->pollEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // What a window manager sends when the user clicks the close button.
    void sendDeleteWindow() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window->view()->getX11Window();
        // A ClientMessage of type WM_PROTOCOLS whose first long is the WM_DELETE_WINDOW atom is
        // the ICCCM close request; format 32 says the data is read as longs.
        event.xclient.message_type = x.internAtom(xDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(x.internAtom(xDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask, XSendEvent delivers to the client that created the destination
        // window, which is the view.
        x.sendEvent(xDisplay, window->view()->getX11Window(), False, NoEventMask, &event);
        // XSync flushes and waits for the server, so the event is queued before the pumping
        // begins.
        x.sync(xDisplay, False);
    }

    // Returns IsUnmapped, IsUnviewable or IsViewable; if the query fails, the zeroed attributes
    // read as IsUnmapped.
    int mapState() {
        XWindowAttributes attributes{};
        x.getWindowAttributes(xDisplay, window->view()->getX11Window(), &attributes);
        return attributes.map_state;
    }

    Xlib x;
    Display* xDisplay = nullptr;
    TestHost* host = nullptr;
    HostWindow* window = nullptr;
    bool hadHeadless = false;
    std::string savedHeadless;
};

TEST_F(RealWindow, CloseRequestFromOutsideMeetsTheVeto) {
    sendDeleteWindow();
    // With no callback installed, the request is counted once on g_outer and never on g_inner, and
    // the view stays open.
    ASSERT_TRUE(pumpUntil([] { return countOf(g_outer, WM_CLOSE) == 1; })) << "the close request never arrived";
    EXPECT_EQ(countOf(g_inner, WM_CLOSE), 0u);
    EXPECT_FALSE(window->view()->windowShouldClose()) << "closed without a callback";

    // The callback counts its calls and returns asked > 1: the first request makes asked 1 and
    // refuses, and the second makes asked 2 and allows.
    ASSERT_TRUE(
        run("asked = 0\n"
            "Tarvelon:setCloseWindowCallBack(function() asked = asked + 1 return asked > 1 end)"));
    sendDeleteWindow();
    ASSERT_TRUE(pumpUntil([] { return countOf(g_outer, WM_CLOSE) == 2; }));
    EXPECT_FALSE(window->view()->windowShouldClose()) << "the first answer was no";

    sendDeleteWindow();
    ASSERT_TRUE(pumpUntil([] { return countOf(g_outer, WM_CLOSE) == 3; }));
    EXPECT_EQ(countOf(g_inner, WM_CLOSE), 1u);
    EXPECT_TRUE(window->view()->windowShouldClose());
    // asked is exactly 2, so the callback ran once per request after it was installed and not for
    // the first request.
    EXPECT_EQ(globalNumber("asked"), 2);
}

TEST_F(RealWindow, ScriptsHideAndShowTheMappedWindow) {
    // Mapping is asynchronous, so the test waits for IsViewable; hiding an unmapped window would
    // prove nothing.
    ASSERT_TRUE(pumpUntil([this] { return mapState() == IsViewable; })) << "the window was never mapped";
    // The Tarvelon functions act only on the stored handle, so it must be set before the scripts
    // call them.
    Tarvelon::setWindowHandle(window->hwnd());
    ASSERT_TRUE(run("Tarvelon:showWindow(false)"));
    EXPECT_TRUE(pumpUntil([this] { return mapState() == IsUnmapped; }));
    ASSERT_TRUE(run("Tarvelon:showWindow(true)"));
    EXPECT_TRUE(pumpUntil([this] { return mapState() == IsViewable; }));
    ASSERT_TRUE(run("Tarvelon:topWindow()"));
    EXPECT_TRUE(window->view()->isWindowFloating());
}

TEST_F(RealWindow, CopyDataFromAnotherProcessLandsInTheDebugLog) {
    // mkstemp makes a unique empty file; the descriptor is closed because the host opens the path
    // itself.
    char path[] = "/tmp/debuglog-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    host->openDebugLog(path);
    // Listening starts before the fork, so the child's send finds a listener.
    ASSERT_TRUE(win32::ListenForCopyData(window->hwnd(), TRUE));

    // Flushes every stdio stream so the child starts with empty buffers.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::string text = "a line from another process";
        // The size counts the terminating zero: 27 characters plus 1 gives 28, and the logged line
        // holds the text and a newline but no zero byte.
        COPYDATASTRUCT data = {1, static_cast<DWORD>(text.size() + 1), &text[0]};
        // _exit skips atexit handlers and destructors of the copied test state; the exit status
        // carries whether SendCopyData succeeded.
        _exit(win32::SendCopyData(getppid(), data) ? 0 : 1);
    }
    int status = -1;
    // WNOHANG keeps the window pumping events between checks, where a blocking waitpid would stop
    // the pump while the child waits.
    ASSERT_TRUE(pumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // At once: the line is in the file by the time the sender has its answer.
    EXPECT_EQ(readFile(path), "a line from another process\n");
    // Listening stops before the file is removed.
    win32::ListenForCopyData(window->hwnd(), FALSE);
    std::remove(path);
}

}  // namespace
