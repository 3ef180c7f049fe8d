// Background and foreground, through the whole chain inside one process: the view's iconify and
// restore reach the host's window procedure, then the delegate, then the scripts' listeners.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../platform/PlatformTestKit.h"
#include "AppDelegate.h"
#include "LuaEngine.h"
#include "SimulatorWin.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"

extern "C" {
#include <lua.h>
}

namespace {

// One listener is registered at fixed priority 1 for each of the two custom events. Each listener
// appends the event's name to the global events table, which luaEvents reads back in arrival
// order.
const char kListeningScript[] = R"(
events = {}
local dispatcher = cc.Director:getInstance():getEventDispatcher()
for _, name in ipairs({ "APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT" }) do
    local listener = cc.EventListenerCustom:create(name, function(event)
        events[#events + 1] = event:getEventName()
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
end
)";

// Joins events[1], events[2], ... with single spaces and stops at the first entry that is not a
// string. If events is not a table, the loop never runs and the result is empty. The final pop
// removes the global pushed at the start, leaving the Lua stack as it was found.
std::string luaEvents(lua_State* L) {
    std::string joined;
    lua_getglobal(L, "events");
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        joined += std::string(joined.empty() ? "" : " ") + lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return joined;
}

TEST(BackgroundAndForeground, ReachTheScriptsOnceEachInOrder) {
    // Set before the view is created, so the whole chain runs without a visible window.
    setenv("CLIENT_HEADLESS", "1", 1);
    platformtest::TempDir folder;
    folder.write("src/tarvelonMain.lua", kListeningScript);
    cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(folder.root());
    cocos2d::FileUtils::getInstance()->setSearchPaths({});

    AppDelegate app;
    auto* view = cocos2d::GLView::createWithRect("Tarvelon", cocos2d::Rect(0, 0, 200, 100), 1.0f, false);
    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->setOpenGLView(view);
    HWND hwnd = win32::windowForView(view);
    // The view's window gets the host's procedure, and the previous one is stored in
    // g_oldWindowProc. The iconify and restore below therefore pass through
    // SimulatorWin::windowProc.
    g_oldWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SimulatorWin::windowProc)));
    SimulatorWin::getInstance();  // the host's procedure handles messages only while the host exists
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();

    // Iconify must produce exactly one background event and leave the director invalid. Restore
    // must add one foreground event and make it valid again.
    view->dispatchWindowEvent(cocos2d::WindowEvent{cocos2d::WindowEvent::Kind::Iconify, false, {}});
    EXPECT_EQ(luaEvents(L), "APP_ENTER_BACKGROUND_EVENT");
    EXPECT_TRUE(director->isInvalid());
    view->dispatchWindowEvent(cocos2d::WindowEvent{cocos2d::WindowEvent::Kind::Restore, false, {}});
    EXPECT_EQ(luaEvents(L), "APP_ENTER_BACKGROUND_EVENT APP_ENTER_FOREGROUND_EVENT");
    EXPECT_FALSE(director->isInvalid());

    // Called directly the handlers do the same, each once.
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    // Four names in all: each direct call added exactly one event, in order.
    EXPECT_EQ(luaEvents(L),
              "APP_ENTER_BACKGROUND_EVENT APP_ENTER_FOREGROUND_EVENT APP_ENTER_BACKGROUND_EVENT "
              "APP_ENTER_FOREGROUND_EVENT");
}

}  // namespace
