// The host's window procedure: what each kind of message does, what it passes on to the engine's
// procedure, and what reaches the engine's event dispatcher and the scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostWindow.h"
#include "LuaFixture.h"
#include "Tarvelon.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "mytolua_bindings/lua_Tarvelon.h"
#include "simulator/AppEvent.h"
#include "simulator/PlayerWin.h"

using namespace hostwindow;
using cocos2d::GLView;
using cocos2d::WindowEvent;

namespace {

// Reads the whole file in binary mode so the debug log can be compared byte for byte with no
// line-end translation. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the engine's dispatcher delivered of the two application events.
struct AppEventSeen {
    std::string name;
    int type;
    std::string data;
    // Compared by address only: the menu test expects it to be the clicked PlayerMenuItemWin.
    void* userData;
};

// Each test gets a fresh host with its own debug log file, a 320x200 view wrapped in a HostWindow,
// the host attached to that window's handle, and a player created on the same handle. Two
// listeners on the engine's dispatcher copy every application event into `events`.
class WindowProc : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Headless mode is set before anything is created. The about test relies on the dialog
        // being written to the log instead of shown.
        setenv("CLIENT_HEADLESS", "1", 1);
        register_all_Tarvelon(L);
        lua_settop(L, 0);
        // The close test installs script callbacks through this static setter. Clearing it here
        // means no test starts with a callback left by another.
        Tarvelon::setCloseWindowCallBack(nullptr);
        char path[] = "/tmp/debuglog-XXXXXX";
        // mkstemp creates a unique empty file and rewrites the Xs in `path` in place. Only the
        // name is kept and the descriptor is closed, so the host opens the log itself and each
        // test reads it starting from empty.
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        logPath = path;

        host = new TestHost();
        host->openDebugLog(logPath);
        GLView* view = GLView::createWithRect("window-proc", cocos2d::Rect(0, 0, 320, 200), 1.0f, false);
        ASSERT_NE(view, nullptr);
        window = new HostWindow(view);
        host->attach(window->hwnd());
        // The menu test gets its menu service from the player created here.
        player::PlayerWin::createWithHwnd(window->hwnd());

        auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
        // One listener per event name, both at fixed priority 1. The Lua listeners added by tests
        // use priority 2 on the same names.
        for (const char* name : {kAppEventName, kAppEventDropName}) {
            auto* listener = cocos2d::EventListenerCustom::create(name, [this](cocos2d::EventCustom* event) {
                auto* app = dynamic_cast<AppEvent*>(event);
                // An ASSERT inside the lambda only leaves the lambda. The test fails and the event
                // is not recorded.
                ASSERT_NE(app, nullptr);
                events.push_back({app->getEventName(), app->getEventType(), app->getDataString(), app->getUserData()});
            });
            dispatcher->addEventListenerWithFixedPriority(listener, 1);
            // Kept so TearDown can remove them. The dispatcher belongs to the Director singleton
            // and outlives the fixture, so a listener left behind would still hold this fixture's
            // `this`.
            listeners.push_back(listener);
        }
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: listeners, then the player made on the
        // window's handle, then the window, then the host.
        auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
        for (auto* listener : listeners) dispatcher->removeEventListener(listener);
        player::PlayerProtocol::purgeInstance();
        delete window;
        delete host;
        Tarvelon::setCloseWindowCallBack(nullptr);
        std::remove(logPath.c_str());
        drainPool();
        LuaFixture::TearDown();
    }

    // A drop of files on the window, as the platform delivers it.
    void drop(const std::vector<std::string>& paths) {
        // Builds a drop the way the platform delivers it and sends it through the view rather than
        // as a raw message. The destroy test uses it to check that a late drop goes nowhere.
        WindowEvent event;
        event.kind = WindowEvent::Kind::Drop;
        event.paths = paths;
        window->view()->dispatchWindowEvent(event);
    }

    // A test may delete the host and set this to null. Deleting null in TearDown is then a no-op.
    TestHost* host = nullptr;
    HostWindow* window = nullptr;
    std::string logPath;
    // Filled by the listeners. Tests clear it before each step they check.
    std::vector<AppEventSeen> events;
    std::vector<cocos2d::EventListenerCustom*> listeners;
};

// With no host, windowProc is called straight on the handle. Close and destroy both return 0,
// nothing is passed on, and destroy leaves drag-and-drop accepted.
TEST_F(WindowProc, WithoutAHostNothingHappens) {
    delete host;
    host = nullptr;
    EXPECT_EQ(SimulatorWin::windowProc(window->hwnd(), WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(SimulatorWin::windowProc(window->hwnd(), WM_DESTROY, 0, 0), 0);
    EXPECT_TRUE(g_inner.empty());
    EXPECT_TRUE(IsDragAcceptFiles(window->hwnd()));
}

// Only a callback returning true or the string '1' lets the close through. No callback, false, 0,
// an error, or a table all block it. "Passes" means WM_CLOSE reached the engine's procedure once
// and the view is marked to close, while send returns 0 in every case.
TEST_F(WindowProc, CloseRequestsObeyTheScriptsCallback) {
    struct Case {
        const char* setUp;  // Lua run before the request; null: no callback at all
        bool passes;
    };
    const Case cases[] = {
        {nullptr, false},
        {"Tarvelon:setCloseWindowCallBack(function() return false end)", false},
        {"Tarvelon:setCloseWindowCallBack(function() return 0 end)", false},
        {"Tarvelon:setCloseWindowCallBack(function() error('cannot decide') end)", false},
        {"Tarvelon:setCloseWindowCallBack(function() return {} end)", false},
        {"Tarvelon:setCloseWindowCallBack(function() return '1' end)", true},
        {"Tarvelon:setCloseWindowCallBack(function() return true end)", true},
    };
    // Cases run in order in one state. Each setUp replaces the previous callback; the first case
    // runs with the callback cleared in SetUp.
    for (const Case& c : cases) {
        if (c.setUp != nullptr) {
            ASSERT_TRUE(run(c.setUp)) << c.setUp;
        }
        g_inner.clear();
        EXPECT_EQ(window->send(WM_CLOSE), 0);
        EXPECT_EQ(countOf(g_inner, WM_CLOSE), c.passes ? 1u : 0u) << (c.setUp ? c.setUp : "(none)");
        EXPECT_EQ(window->view()->windowShouldClose(), c.passes) << (c.setUp ? c.setUp : "(none)");
        // Reset so the next case starts from a view not marked to close.
        window->view()->setWindowShouldClose(false);
    }
}

TEST_F(WindowProc, MenuCommandsRaiseTheMenuEventForKnownItems) {
    auto* menus = dynamic_cast<player::PlayerMenuServiceWin*>(player::PlayerProtocol::getInstance()->getMenuService());
    ASSERT_NE(menus, nullptr);
    menus->addItem("VIEW_MENU", "View");
    auto* item = dynamic_cast<player::PlayerMenuItemWin*>(menus->addItem("REFRESH_MENU", "Refresh", "VIEW_MENU"));
    ASSERT_NE(item, nullptr);
    // The item's command id, sent as the low word of wParam.
    const WORD id = item->getCommandId();

    // Lua hears it too.
    ASSERT_TRUE(
        run("heard = 0\n"
            "local listener = cc.EventListenerCustom:create('APP.EVENT', function() heard = heard + 1 end)\n"
            "cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 2)"));

    // Both message kinds with a known id raise exactly one APP.EVENT of type 1. Its data is JSON
    // naming menuClicked with the item's id string, and the message still goes on once.
    for (UINT message : {WM_COMMAND, WM_SYSCOMMAND}) {
        events.clear();
        g_inner.clear();
        window->send(message, id);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "APP.EVENT");
        EXPECT_EQ(events[0].type, 1);
        EXPECT_EQ(events[0].data, "{\"data\":\"REFRESH_MENU\",\"name\":\"menuClicked\"}");
        EXPECT_EQ(events[0].userData, item);
        EXPECT_EQ(countOf(g_inner, message), 1u);
    }
    // The Lua listener on APP.EVENT ran once per message kind.
    EXPECT_EQ(globalNumber("heard"), 2);

    // A control notification (high word set), an unknown id and the system close command: no
    // event, and the message still goes on.
    events.clear();
    g_inner.clear();
    // High word 1 marks a control notification, so even a known id in the low word raises nothing.
    window->send(WM_COMMAND, (1u << 16) | id);
    // No menu item has this id here.
    window->send(WM_COMMAND, 0x0FFF);
    window->send(WM_SYSCOMMAND, 0xF060);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(countOf(g_inner, WM_COMMAND), 2u);
    EXPECT_EQ(countOf(g_inner, WM_SYSCOMMAND), 1u);
}

TEST_F(WindowProc, AboutCommandOpensTheAboutDialogThenPassesOn) {
    // 32778 is the id this test uses for the about command.
    window->send(WM_COMMAND, 32778);
    EXPECT_TRUE(logContains("About Simulator: Cocos Simulator"));  // no display: the dialog is logged
    EXPECT_EQ(countOf(g_inner, WM_COMMAND), 1u);
    EXPECT_TRUE(events.empty());  // no menu item has that id here
}

// Only type 1 is written, always followed by a newline. Text stops at the first zero byte, an
// empty string writes a bare newline, and non-text bytes are written unchanged. `expected`
// accumulates because the log is appended to and never truncated.
TEST_F(WindowProc, CopyDataOfTypeOneGoesToTheDebugLog) {
    struct Case {
        ULONG_PTR type;
        std::string bytes;  // sent with its terminating zero
        const char* logged;
    };
    const Case cases[] = {
        {1, "abc", "abc\n"},
        {2, "ignored", ""},
        {0, "ignored", ""},
        {1, "", "\n"},
        {1, std::string("first\0second", 12), "first\n"},  // text ends at its zero
        {1, "\xff\xfe binary \x01", "\xff\xfe binary \x01\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        // The terminating zero is counted in cbData, so "abc" is sent with a size of 4.
        bytes.push_back('\0');
        COPYDATASTRUCT data = {c.type, static_cast<DWORD>(bytes.size()), bytes.data()};
        g_inner.clear();
        window->send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        expected += c.logged;
        // Written and flushed at once.
        EXPECT_EQ(readFile(logPath), expected) << c.type;
        EXPECT_EQ(countOf(g_inner, WM_COPYDATA), 1u);
    }
    EXPECT_TRUE(IsDragAcceptFiles(window->hwnd()));

    // No structure, or no data: nothing.
    window->send(WM_COPYDATA, 0, 0);
    // Zero bytes and a null pointer: the log must stay exactly as it was.
    COPYDATASTRUCT empty = {1, 0, nullptr};
    window->send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty));
    EXPECT_EQ(readFile(logPath), expected);
}

// A replacement host that never opened a log. WM_COPYDATA still goes on, and the log file created
// in SetUp stays empty.
TEST_F(WindowProc, CopyDataWithoutADebugLogWritesNothing) {
    delete host;
    host = new TestHost();
    host->attach(window->hwnd());
    char text[] = "nowhere to go";
    COPYDATASTRUCT data = {1, sizeof text, text};
    window->send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(readFile(logPath), "");
    EXPECT_EQ(countOf(g_inner, WM_COPYDATA), 1u);
}

// Each drop raises one APP.EVENT.DROP of type 2 carrying only the first path, even with 500 paths.
// The non-ASCII path must arrive as the same UTF-8 bytes. WM_DROPFILES goes on exactly once.
TEST_F(WindowProc, DropRaisesOneEventForTheFirstFileAndFinishesTheDropOnce) {
    ASSERT_TRUE(
        run("drops = 0\n"
            "local listener = cc.EventListenerCustom:create('APP.EVENT.DROP', function() drops = drops + 1 end)\n"
            "cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 2)"));
    std::vector<std::string> many;
    for (int i = 0; i < 500; ++i) many.push_back("/tmp/drop/file-" + std::to_string(i) + ".png");
    const std::vector<std::vector<std::string>> drops = {
        {"/tmp/\xc3\xa9t\xc3\xa9/\xe6\xb8\xb8\xe6\x88\x8f.lua"},  // non-ASCII arrives as UTF-8
        {"/tmp/first.txt", "/tmp/second.txt"},
        many,
    };
    for (const auto& paths : drops) {
        events.clear();
        g_inner.clear();
        drop(paths);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "APP.EVENT.DROP");
        EXPECT_EQ(events[0].type, 2);
        EXPECT_EQ(events[0].data, paths[0]);
        ASSERT_EQ(countOf(g_inner, WM_DROPFILES), 1u);
        // Passed on after the host finished it: the engine's side can no longer read it.
        EXPECT_EQ(g_inner[0].dropFilesReadable, 0u);
    }
    // One Lua delivery per drop.
    EXPECT_EQ(globalNumber("drops"), 3);

    // A drop handle that holds nothing (or is not one) raises nothing.
    events.clear();
    // wParam 0 is a drop handle with nothing in it.
    window->send(WM_DROPFILES, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(WindowProc, DestroyStopsAcceptingDropsThenPassesOn) {
    EXPECT_TRUE(IsDragAcceptFiles(window->hwnd()));
    // After WM_DESTROY the window stops accepting files and the message still goes on, so the drop
    // that follows raises no event.
    window->send(WM_DESTROY);
    EXPECT_FALSE(IsDragAcceptFiles(window->hwnd()));
    EXPECT_EQ(countOf(g_inner, WM_DESTROY), 1u);
    drop({"/tmp/late.txt"});
    EXPECT_TRUE(events.empty());
}

// A message the procedure does not handle, plus a plain message number, reach the engine's
// procedure in the order sent with wParam unchanged, and raise no events.
TEST_F(WindowProc, OtherMessagesPassUnchanged) {
    window->send(WM_ACTIVATE, WA_ACTIVE);
    window->send(0x0400, 7);
    ASSERT_EQ(g_inner.size(), 2u);
    EXPECT_EQ(g_inner[0].message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(g_inner[0].wParam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_EQ(g_inner[1].message, 0x0400u);
    EXPECT_EQ(g_inner[1].wParam, 7u);
    EXPECT_TRUE(events.empty());
}

}  // namespace

namespace {

TEST_F(WindowProc, RequestCloseSendsACloseRequestToTheGameWindow) {
    GLView* game = cocos2d::Director::getInstance()->getOpenGLView();
    ASSERT_NE(game, nullptr);
    win32::windowForView(game);
    game->setWindowShouldClose(false);
    // The close request is judged by the game view's own procedure. The flag is reset afterwards
    // so later tests start with the view not marked to close.
    SimulatorWin::requestClose();
    EXPECT_TRUE(game->windowShouldClose());  // the view's own procedure allowed it
    game->setWindowShouldClose(false);
}

}  // namespace
