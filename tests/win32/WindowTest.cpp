// The game window as a Win32 window: the view's events reach the procedure chain as messages,
// a subclass can pass them on or swallow them, and placement, menus and dropped files behave.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/win32/Win32.h"
#include "simulator/AppEvent.h"
#include "simulator/PlayerWin.h"

using cocos2d::GLView;
using cocos2d::WindowEvent;

namespace {

// Only the message and wParam are compared; lParam and the window handle are not recorded.
struct Message {
    UINT message;
    WPARAM wParam;
    bool operator==(const Message& other) const { return message == other.message && wParam == other.wParam; }
};

// The subclass under test records every message and passes it on unless told to swallow WM_CLOSE.
std::vector<Message> g_messages;
// Holds the paths of every WM_DROPFILES seen, narrowed from wide text.
std::vector<std::string> g_dropped;
// When set, WM_CLOSE returns 0 here and never reaches the earlier procedure.
bool g_swallowClose = false;
// When clear, the drop handle is left for the procedures further down the chain to release.
bool g_finishDrops = true;
// The procedure that SetWindowLongW replaced. Every message that is not swallowed is forwarded to
// it.
WNDPROC g_previous = nullptr;

// Records the message first, so even a swallowed close is logged. Drop paths are read in three
// steps: the count query with index 0xFFFFFFFF, then each name's length, then the name itself into
// a buffer one unit larger for the terminator.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_messages.push_back({message, wParam});
    if (message == WM_CLOSE && g_swallowClose) return 0;
    if (message == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
            DragQueryFileW(drop, i, &name[0], static_cast<UINT>(name.size() + 1));
            g_dropped.push_back(win32::wideToMultiByte(name));
        }
        // Finishing happens before forwarding, so the earlier procedure receives a handle that is
        // already released.
        if (g_finishDrops) DragFinish(drop);
    }
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

// Logs only backgrounding and foregrounding, in order, so a test can see which window messages
// reached the application.
class RecordingApp : public cocos2d::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

class GameWindow : public ::testing::Test {
protected:
    // Every global that recordingProc reads outlives each test, so all of them are reset here
    // before the view is made.
    void SetUp() override {
        setenv("CLIENT_HEADLESS", "1", 1);
        g_messages.clear();
        g_dropped.clear();
        g_swallowClose = false;
        g_finishDrops = true;
        view = GLView::createWithRect("Tarvelon", cocos2d::Rect(0, 0, 300, 200), 1.0f, false);
        ASSERT_NE(view, nullptr);
        view->retain();  // what the director holds while the view runs
        hwnd = win32::windowForView(view);
        ASSERT_NE(hwnd, nullptr);
    }
    // end() destroys the window, as DestroyIsTheLastMessage shows through WM_DESTROY and IsWindow.
    void TearDown() override { view->end(); }

    // Puts recordingProc in front of the window's procedure and keeps the old one for forwarding.
    // A test that checks messages must call this before sending anything.
    void subclass() {
        g_previous =
            reinterpret_cast<WNDPROC>(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(recordingProc)));
        ASSERT_NE(g_previous, nullptr);
    }

    // Builds a WindowEvent and hands it to the view, the path by which events become window
    // messages.
    void send(WindowEvent::Kind kind, bool focused = false, std::vector<std::string> paths = {}) {
        WindowEvent event;
        event.kind = kind;
        event.focused = focused;
        event.paths = std::move(paths);
        view->dispatchWindowEvent(event);
    }

    GLView* view = nullptr;
    HWND hwnd = nullptr;
    // Constructed with the fixture, before SetUp runs, so it is already in place when the view is
    // created.
    RecordingApp app;
};

TEST_F(GameWindow, IsOnePerViewAndKnowsItsView) {
    EXPECT_EQ(win32::windowForView(view), hwnd);
    EXPECT_EQ(win32::viewForWindow(hwnd), view);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(nullptr));
    // A null view has no window.
    EXPECT_EQ(win32::windowForView(nullptr), nullptr);
}

TEST_F(GameWindow, ViewEventsArriveAsMessages) {
    subclass();
    send(WindowEvent::Kind::Focus, true);
    send(WindowEvent::Kind::Focus, false);
    send(WindowEvent::Kind::Iconify);
    send(WindowEvent::Kind::Restore);
    send(WindowEvent::Kind::Close);
    // Focus maps to WM_ACTIVATE with WA_ACTIVE or WA_INACTIVE, iconify and restore map to WM_SIZE,
    // and close maps to WM_CLOSE with wParam 0.
    std::vector<Message> expected = {{WM_ACTIVATE, WA_ACTIVE},
                                     {WM_ACTIVATE, WA_INACTIVE},
                                     {WM_SIZE, SIZE_MINIMIZED},
                                     {WM_SIZE, SIZE_RESTORED},
                                     {WM_CLOSE, 0}};
    EXPECT_EQ(g_messages, expected);
    // Passed on, they reach the view's own handling: the application hears of the iconify and
    // the restore, and the close goes through.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_TRUE(view->windowShouldClose());
}

TEST_F(GameWindow, ASwallowedCloseLeavesTheWindowOpen) {
    subclass();
    g_swallowClose = true;
    // The swallowed close is recorded but never reaches the view, so the view stays open. The next
    // close is passed on and takes effect.
    send(WindowEvent::Kind::Close);
    EXPECT_FALSE(view->windowShouldClose());
    g_swallowClose = false;
    send(WindowEvent::Kind::Close);
    EXPECT_TRUE(view->windowShouldClose());
}

TEST_F(GameWindow, DropsReachOnlyAWindowThatAcceptsThem) {
    subclass();
    // Before DragAcceptFiles, a drop produces no message at all.
    send(WindowEvent::Kind::Drop, false, {"/tmp/a.png"});
    EXPECT_TRUE(g_messages.empty());

    DragAcceptFiles(hwnd, TRUE);
    EXPECT_TRUE(IsDragAcceptFiles(hwnd));
    // Two paths in one drop give a single WM_DROPFILES. The UTF-8 name comes back byte for byte
    // after the trip through wide text.
    send(WindowEvent::Kind::Drop, false, {"/tmp/\xC3\xA9t\xC3\xA9.png", "/tmp/b.png"});
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].message, static_cast<UINT>(WM_DROPFILES));
    EXPECT_EQ(g_dropped, (std::vector<std::string>{"/tmp/\xC3\xA9t\xC3\xA9.png", "/tmp/b.png"}));
    // The handle is dead once finished.
    EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(g_messages[0].wParam), 0xFFFFFFFF, nullptr, 0), 0u);

    // A drop nobody finished is released after the message.
    g_finishDrops = false;
    send(WindowEvent::Kind::Drop, false, {"/tmp/c.png"});
    // The count query on a handle released after the message gives 0.
    EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(g_messages.back().wParam), 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(GameWindow, QueriesOfADropFollowTheRules) {
    DragAcceptFiles(hwnd, TRUE);
    // These are statics because the procedure is a captureless lambda, which converts to a plain
    // function pointer through unary plus and cannot capture locals.
    static UINT counted = 0;
    static UINT copied = 0;
    static std::wstring shortName;
    static WNDPROC previous = nullptr;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongW(
        hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_DROPFILES) {
                HDROP drop = reinterpret_cast<HDROP>(wp);
                counted = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
                wchar_t buffer[4];
                // A 4-unit buffer holds three characters and the terminator, so "/abcdef" is cut
                // to "/ab" and 3 is returned.
                copied = DragQueryFileW(drop, 0, buffer, 4);
                shortName = buffer;
                // An index past the last file gives 0.
                EXPECT_EQ(DragQueryFileW(drop, 5, buffer, 4), 0u);
            }
            return CallWindowProcW(previous, w, m, wp, lp);
        })));
    send(WindowEvent::Kind::Drop, false, {"/abcdef"});
    EXPECT_EQ(counted, 1u);
    EXPECT_EQ(copied, 3u);
    EXPECT_EQ(shortName, L"/ab");
}

TEST_F(GameWindow, DestroyIsTheLastMessage) {
    subclass();
    view->end();
    // After subclassing, WM_DESTROY is the only message end() sends through the chain.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(IsWindow(hwnd));
    RECT rect;
    EXPECT_EQ(GetWindowRect(hwnd, &rect), FALSE);
    // Messages, lookups and procedure changes on the destroyed handle all give 0 or FALSE.
    EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(recordingProc)), 0);
}

TEST_F(GameWindow, PlacementMapsToTheView) {
    RECT rect;
    ASSERT_EQ(GetWindowRect(hwnd, &rect), TRUE);
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);
    // Moving keeps the 300 by 200 size, so the right edge becomes 10 + 300 = 310.
    EXPECT_EQ(MoveWindow(hwnd, 10, 20, rect.right - rect.left, rect.bottom - rect.top, FALSE), TRUE);
    ASSERT_EQ(GetWindowRect(hwnd, &rect), TRUE);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 310);

    // Hiding and showing are read back through the view's visibility.
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_FALSE(view->isWindowVisible());
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_TRUE(view->isWindowVisible());
    // HWND_TOPMOST with SWP_NOSIZE and SWP_NOMOVE makes the view float without moving it, as the
    // unchanged left edge shows.
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    EXPECT_TRUE(view->isWindowFloating());
    ASSERT_EQ(GetWindowRect(hwnd, &rect), TRUE);
    EXPECT_EQ(rect.left, 10);
}

TEST_F(GameWindow, PlayerMenusLiveInTheSystemMenu) {
    // The created player also becomes the PlayerProtocol instance until purgeInstance clears it.
    player::PlayerWin* player = player::PlayerWin::createWithHwnd(hwnd);
    EXPECT_EQ(player::PlayerProtocol::getInstance(), player);
    auto* menus = static_cast<player::PlayerMenuServiceWin*>(player->getMenuService());
    const player::PlayerMenuItemWin& root = menus->getRootItem();
    EXPECT_EQ(root.getMenuId(), "__ROOT__");
    EXPECT_EQ(root.getCommandId(), 0);
    // The root item is the window's system menu, not a menu bar.
    EXPECT_EQ(root.getMenuHandle(), GetSystemMenu(hwnd, FALSE));
    EXPECT_EQ(GetMenu(hwnd), nullptr);  // no menu bar

    player::PlayerMenuItem* item = menus->addItem("ABOUT", "About");
    ASSERT_NE(item, nullptr);
    // A duplicate id and an unknown parent id both refuse the add, so only the first item lands in
    // the menu.
    EXPECT_EQ(menus->addItem("ABOUT", "Again"), nullptr);
    EXPECT_EQ(menus->addItem("X", "X", "NO_PARENT"), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(hwnd, FALSE)), 1);
    auto* win = static_cast<player::PlayerMenuItemWin*>(item);
    // Command ids map back to their items, while 0 and an id no item holds give null.
    EXPECT_EQ(menus->getItemByCommandId(win->getCommandId()), item);
    EXPECT_EQ(menus->getItemByCommandId(32778), nullptr);
    EXPECT_EQ(menus->getItemByCommandId(0), nullptr);
    // Removing an item takes out both its menu entry and its id, so getItem then finds nothing.
    EXPECT_TRUE(menus->removeItem("ABOUT"));
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(hwnd, FALSE)), 0);
    EXPECT_EQ(menus->getItem("ABOUT"), nullptr);

    player::PlayerProtocol::purgeInstance();
    EXPECT_EQ(player::PlayerProtocol::getInstance(), nullptr);
}

TEST(Player, AWindowWithoutASystemMenuGetsAMenuBar) {
    player::PlayerWin* player = player::PlayerWin::createWithHwnd(nullptr);
    auto* menus = static_cast<player::PlayerMenuServiceWin*>(player->getMenuService());
    // With no window there is no system menu to use, so the root gets a new, empty menu.
    EXPECT_NE(menus->getRootItem().getMenuHandle(), nullptr);
    EXPECT_EQ(GetMenuItemCount(menus->getRootItem().getMenuHandle()), 0);
    player::PlayerProtocol::purgeInstance();
}

TEST(AppEvent, CarriesItsTypeAndData) {
    AppEvent event(kAppEventDropName, APP_EVENT_DROP);
    event.setDataString("/tmp/x");
    EXPECT_EQ(event.getEventName(), "APP.EVENT.DROP");
    // The type passed to the constructor is read back as 2, and the name as kAppEventDropName
    // gives it.
    EXPECT_EQ(event.getEventType(), 2);
    EXPECT_EQ(event.getDataString(), "/tmp/x");
    EXPECT_EQ(event.getType(), cocos2d::Event::Type::CUSTOM);
}

}  // namespace
