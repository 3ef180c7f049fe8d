// The input API from Lua: listeners made and registered by scripts hear touches, mouse and keys
// injected into the view; handler kinds, shapes of the values handed over, errors, removal from
// inside a callback and the release of the script functions.
#include <GLFW/glfw3.h>

#include "InputFixture.h"
#include "LuaFixture.h"
#include "dragonbones/lua_dragonbones_auto.h"

using namespace inputtest;

namespace {

class LuaInput : public LuaFixture {
protected:
    // The headless view and running scene are made before the Lua fixture starts, since the
    // scripts ask the Director for the running scene.
    void SetUp() override {
        scene = startHeadless(&view);
        LuaFixture::SetUp();
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp: Lua first, then the Director.
        LuaFixture::TearDown();
        purgeDirector();
    }
    GLView* view = nullptr;
    Scene* scene = nullptr;
};

TEST_F(LuaInput, HandlerKindsHaveTheEngineNumbers) {
    ASSERT_TRUE(run(R"lua(
        local H = cc.Handler
        kinds = table.concat({ H.EVENT_KEYBOARD_PRESSED, H.EVENT_KEYBOARD_RELEASED, H.EVENT_TOUCH_BEGAN,
            H.EVENT_TOUCH_MOVED, H.EVENT_TOUCH_ENDED, H.EVENT_TOUCH_CANCELLED, H.EVENT_TOUCHES_BEGAN,
            H.EVENT_TOUCHES_MOVED, H.EVENT_TOUCHES_ENDED, H.EVENT_TOUCHES_CANCELLED, H.EVENT_MOUSE_DOWN,
            H.EVENT_MOUSE_UP, H.EVENT_MOUSE_MOVE, H.EVENT_MOUSE_SCROLL }, ",")
    )lua"));
    // The fourteen kinds are consecutive, from 38 to 51.
    EXPECT_EQ(globalString("kinds"), "38,39,40,41,42,43,44,45,46,47,48,49,50,51");
}

TEST_F(LuaInput, OneByOneListenerClaimsSwallowsAndSeesTheTouch) {
    ASSERT_TRUE(run(R"lua(
        calls = {}
        local function note(s) calls[#calls + 1] = s end
        local scene = cc.Director:getInstance():getRunningScene()
        local front, back = cc.Node:create(), cc.Node:create()
        scene:addChild(back, 0)
        scene:addChild(front, 1)
        local dispatcher = cc.Director:getInstance():getEventDispatcher()

        local l = cc.EventListenerTouchOneByOne:create()
        l:setSwallowTouches(true)
        swallows = l:isSwallowTouches()
        l:registerScriptHandler(function(touch, event)
            local p, v = touch:getLocation(), touch:getLocationInView()
            note(string.format("front began %d (%g,%g) view (%g,%g) %s", touch:getId(), p.x, p.y, v.x, v.y,
                tostring(event:getCurrentTarget() == front)))
            return true
        end, cc.Handler.EVENT_TOUCH_BEGAN)
        l:registerScriptHandler(function(touch)
            local d, prev, start = touch:getDelta(), touch:getPreviousLocation(), touch:getStartLocation()
            note(string.format("front moved d(%g,%g) prev(%g,%g) start(%g,%g)", d.x, d.y, prev.x, prev.y, start.x, start.y))
        end, cc.Handler.EVENT_TOUCH_MOVED)
        l:registerScriptHandler(function() note("front ended") end, cc.Handler.EVENT_TOUCH_ENDED)
        dispatcher:addEventListenerWithSceneGraphPriority(l, front)

        local b = cc.EventListenerTouchOneByOne:create()
        b:registerScriptHandler(function() note("back began") return true end, cc.Handler.EVENT_TOUCH_BEGAN)
        dispatcher:addEventListenerWithSceneGraphPriority(b, back)

        local all = cc.EventListenerTouchAllAtOnce:create()
        all:registerScriptHandler(function(touches, event)
            note("all began " .. #touches .. " " .. touches[1]:getId() .. " " .. event:getEventCode())
        end, cc.Handler.EVENT_TOUCHES_BEGAN)
        dispatcher:addEventListenerWithFixedPriority(all, 1)
    )lua"));
    EXPECT_TRUE(globalBool("swallows"));
    // The id given here is 3, yet the script sees the touch as id 0.
    Finger f{view, 3};
    // Frame (100,40) halves to view (50,20); location flips y in the 320-high design area to
    // (50,300). The move to (120,60) gives (60,290), hence the delta (10,-10).
    f.begin(100, 40);
    f.move(120, 60);
    f.end(120, 60);
    ASSERT_TRUE(run("result = table.concat(calls, '|')"));
    EXPECT_EQ(globalString("result"),
              "front began 0 (50,300) view (50,20) true|front moved d(10,-10) prev(50,300) start(50,300)|front ended");

    // With the front node hidden, the back node claims the touch without swallowing it, so the
    // all-at-once listener hears it too.
    ASSERT_TRUE(run("calls = {}"));
    // Lua arrays start at 1, so child 2 is the front node, which was added after the back one.
    ASSERT_TRUE(run(R"lua(cc.Director:getInstance():getRunningScene():getChildren()[2]:setVisible(false))lua"));
    f.begin(100, 40);
    f.end(100, 40);
    ASSERT_TRUE(run("result = table.concat(calls, '|')"));
    // One touch with id 0 and event code 0; it reaches the all-at-once listener only because the
    // back listener does not swallow it.
    EXPECT_EQ(globalString("result"), "back began|all began 1 0 0");
}

TEST_F(LuaInput, ListenerRemovedInsideItsOwnCallbackAndFunctionsReleased) {
    const int before = liveHandlers();
    ASSERT_TRUE(run(R"lua(
        count = 0
        local dispatcher = cc.Director:getInstance():getEventDispatcher()
        local l = cc.EventListenerTouchOneByOne:create()
        l:registerScriptHandler(function()
            count = count + 1
            dispatcher:removeEventListener(l)
            return true
        end, cc.Handler.EVENT_TOUCH_BEGAN)
        l:registerScriptHandler(function() count = count + 100 end, cc.Handler.EVENT_TOUCH_ENDED)
        -- A kind the listener does not have keeps no function.
        l:registerScriptHandler(function() end, cc.Handler.EVENT_MOUSE_DOWN)
        dispatcher:addEventListenerWithFixedPriority(l, -1)
    )lua"));
    // Only the began and ended functions are kept; the mouse-down kind is not one a touch listener
    // has.
    EXPECT_EQ(liveHandlers(), before + 2);
    // On the first tap the began function counts 1 and removes the listener, so ended never adds
    // 100 and the second tap reaches nothing.
    Finger{view, 1}.tap(10, 10);
    Finger{view, 1}.tap(10, 10);
    EXPECT_EQ(globalNumber("count"), 1);
    // After a Lua collection and drainPool, the removed listener's two functions are no longer
    // counted.
    ASSERT_TRUE(run("collectgarbage()"));
    drainPool();
    EXPECT_EQ(liveHandlers(), before);
}

TEST_F(LuaInput, ReRegisteringAKindReplacesItsFunction) {
    ASSERT_TRUE(run(R"lua(
        seen = ""
        local l = cc.EventListenerKeyboard:create()
        l:registerScriptHandler(function(code) seen = seen .. "old" .. code end, cc.Handler.EVENT_KEYBOARD_PRESSED)
        l:registerScriptHandler(function(code, event) seen = seen .. "new" .. code .. tostring(event ~= nil) end,
            cc.Handler.EVENT_KEYBOARD_PRESSED)
        l:registerScriptHandler(function(code) seen = seen .. "/up" .. code end, cc.Handler.EVENT_KEYBOARD_RELEASED)
        cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(l, 1)
    )lua"));
    // The script sees key W as code 146; "new" without "old" shows the second registration
    // replaced the first, and the event arrives as a second argument.
    view->handleKey(GLFW_KEY_W, GLFW_PRESS);
    view->handleKey(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_EQ(globalString("seen"), "new146true/up146");
}

TEST_F(LuaInput, MouseListenerSeesCursorButtonAndWheel) {
    ASSERT_TRUE(run(R"lua(
        seen = {}
        local l = cc.EventListenerMouse:create()
        local function note(kind)
            return function(e)
                seen[#seen + 1] = string.format("%s %d %g,%g %g,%g", kind, e:getMouseButton(), e:getCursorX(),
                    e:getCursorY(), e:getScrollX(), e:getScrollY())
            end
        end
        l:registerScriptHandler(note("down"), cc.Handler.EVENT_MOUSE_DOWN)
        l:registerScriptHandler(note("up"), cc.Handler.EVENT_MOUSE_UP)
        l:registerScriptHandler(note("scroll"), cc.Handler.EVENT_MOUSE_SCROLL)
        cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(l, 1)
    )lua"));
    // Frame (200,100) is design (100,50), and the cursor's y is flipped to 320 - 50 = 270; no move
    // function is registered, so the move itself leaves no entry.
    view->handleMouseMove(200, 100);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    view->handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
    // The scroll entry shows button -1 and scroll y 2 for the -2 given here.
    view->handleMouseScroll(0, -2);
    ASSERT_TRUE(run("result = table.concat(seen, '|')"));
    EXPECT_EQ(globalString("result"), "down 1 100,270 0,0|up 1 100,270 0,0|scroll -1 100,270 0,2");
}

TEST_F(LuaInput, EventsMadeByScriptsAndBadCalls) {
    ASSERT_TRUE(run(R"lua(
        local got = {}
        local dispatcher = cc.Director:getInstance():getEventDispatcher()
        local k = cc.EventListenerKeyboard:create()
        k:registerScriptHandler(function(code) got[#got + 1] = "key" .. code end, cc.Handler.EVENT_KEYBOARD_RELEASED)
        dispatcher:addEventListenerWithFixedPriority(k, 1)
        dispatcher:dispatchEvent(cc.EventKeyboard:new(124, false))
        local m = cc.EventListenerMouse:create()
        m:registerScriptHandler(function(e) got[#got + 1] = "move" .. e:getLocation().x .. "," .. e:getLocation().y end,
            cc.Handler.EVENT_MOUSE_MOVE)
        dispatcher:addEventListenerWithFixedPriority(m, 1)
        local e = cc.EventMouse:new(3)
        e:setCursorPosition(12, 34)
        dispatcher:dispatchEvent(e)
        local t = cc.Touch:new()
        t:setTouchInfo(4, 10, 20)
        got[#got + 1] = "touch" .. t:getId() .. "," .. t:getLocationInView().y
        result = table.concat(got, "|")
    )lua"));
    // Events built in Lua reach listeners through dispatchEvent; the Touch is only read back,
    // never dispatched.
    EXPECT_EQ(globalString("result"), "key124|move12,34|touch4,20");

    // A number where the function should be is refused with this message.
    EXPECT_EQ(runError("cc.EventListenerTouchOneByOne:create():registerScriptHandler(1, 40)"),
              "invalid arguments in function 'lua_cocos2dx_EventListenerTouchOneByOne_registerScriptHandler'");
    // Leaving out the kind gives the argument-count message.
    EXPECT_EQ(runError("cc.EventListenerMouse:create():registerScriptHandler(function() end)"),
              "cc.EventListenerMouse:registerScriptHandler has wrong number of arguments: 1, was expecting 2 \n");
    // A touch listener without a began function is refused by the dispatcher.
    ASSERT_TRUE(run(R"lua(
        local l = cc.EventListenerTouchOneByOne:create()
        l:registerScriptHandler(function() end, cc.Handler.EVENT_TOUCH_ENDED)
        cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(l, 1)
        available = l:checkAvailable()
    )lua"));
    EXPECT_FALSE(globalBool("available"));
    EXPECT_TRUE(logContains("Invalid EventListenerTouchOneByOne!"));
}

// The default game's mecha walks to where a touch lands (the DragonBones demo and the follow script,
// as the game runs them).
TEST_F(LuaInput, DefaultGameMechaWalksToATouch) {
    // Makes the DragonBones bindings available in this Lua state before the demo is required.
    register_db_module(L);
    // Asset lookups and require() both need the game's folders, the first for files and the second
    // for scripts.
    FileUtils::getInstance()->addSearchPath(CLIENT_SOURCE_DIR "/game");
    stack->addSearchPath(CLIENT_SOURCE_DIR "/game/src");
    ASSERT_TRUE(run(R"lua(
        require("demos.dragonbones")
        require("demos.follow")
        mecha = package.loaded["demos.dragonbones"]
        function mechaAt()
            local x, y = mecha.display:getPosition()
            return string.format("%d,%d", x + 0.5, y + 0.5)
        end
    )lua"));
    ASSERT_TRUE(logContains("[LUA-print] follow: click or touch the window to send the mecha there"));
    Director* director = Director::getInstance();
    // Three frames with no elapsed time let the demo place the mecha without it moving.
    for (int frame = 0; frame < 3; ++frame) director->mainLoop(0.0f);  // placed after a frame
    ASSERT_TRUE(logContains("[LUA-print] dragonbones: shown in the running scene at 150,160"));

    // Frame (400, 200) is design (200, 220); the mecha walks 120 points a second from (150, 160).
    Finger{view, 1}.tap(400, 200);  // the drag ends at design (205, 215)
    // 90 frames of 1/60 s make 1.5 s, or 180 points at 120 points a second, more than the roughly
    // 78 points from (150,160) to (205,215).
    for (int frame = 0; frame < 90; ++frame) director->mainLoop(1.0f / 60);
    ASSERT_TRUE(run("at = mechaAt()"));
    // The mecha stops where the touch ended, not where it began.
    EXPECT_EQ(globalString("at"), "205,215");
    EXPECT_TRUE(logContains("[LUA-print] dragonbones: walking to 200,220 #1"));
    EXPECT_TRUE(logContains("[LUA-print] dragonbones: arrived at 205,215 #1"));
    // Drops the global and the loaded-module references to the demo before the fixture tears down.
    ASSERT_TRUE(run("mecha = nil package.loaded['demos.dragonbones'] = nil"));
}

}  // namespace
