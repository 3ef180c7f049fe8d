// Scheduler script entries and custom events driven from Lua, including changes made from
// inside the callbacks.
#include "LuaFixture.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"

using namespace cocos2d;

namespace {

// Runs the shared Director's scheduler `frames` times with the same dt, so every callback sees
// exactly that dt; for example, tick(0.25f, 4) makes four updates of 0.25 each.
void tick(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) Director::getInstance()->getScheduler()->update(dt);
}

}  // namespace

TEST_F(LuaFixture, SchedulerScriptEntriesRunAndStop) {
    // Counts are taken relative to this snapshot, so handlers left alive by earlier tests in the
    // same state do not affect the result.
    const int before = liveHandlers();
    ASSERT_TRUE(run(R"(
        count, lastDt = 0, 0
        local scheduler = cc.Director:getInstance():getScheduler()
        id = scheduler:scheduleScriptFunc(function(dt) count = count + 1 lastDt = dt end, 0, false)
    )"));
    EXPECT_GT(globalNumber("id"), 0);
    // Scheduling one entry refs exactly one Lua function, so the live count rises by one.
    EXPECT_EQ(liveHandlers(), before + 1);
    tick(0.25f, 4);  // the first tick only starts the entry's timer, as engine timers do
    EXPECT_EQ(globalNumber("count"), 3);
    EXPECT_FLOAT_EQ(static_cast<float>(globalNumber("lastDt")), 0.25f);
    ASSERT_TRUE(run("cc.Director:getInstance():getScheduler():unscheduleScriptEntry(id)"));
    // These two extra ticks must leave count at 3, which shows the unscheduled entry no longer
    // fires.
    tick(0.25f, 2);
    EXPECT_EQ(globalNumber("count"), 3);
    EXPECT_EQ(liveHandlers(), before);  // the entry's function is released with it
}

// Three entries share the scheduler. One removes itself from inside its own callback, one raises
// an error every time it fires, and one keeps counting to show that the failure does not stop the
// entries after it.
TEST_F(LuaFixture, ScriptEntryCanUnscheduleItselfAndErrorsDoNotStopOthers) {
    ASSERT_TRUE(run(R"(
        local scheduler = cc.Director:getInstance():getScheduler()
        once, steady = 0, 0
        selfId = scheduler:scheduleScriptFunc(function()
            once = once + 1
            scheduler:unscheduleScriptEntry(selfId)
        end, 0, false)
        badId = scheduler:scheduleScriptFunc(function() error('scheduled failure') end, 0, false)
        steadyId = scheduler:scheduleScriptFunc(function() steady = steady + 1 end, 0, false)
    )"));
    // Of the four ticks, the first starts the timers and the next three fire. `once` stops at 1
    // because its callback unschedules itself on the first firing, while `steady` reaches 3 even
    // though `badId` raises on every firing.
    tick(0.1f, 4);
    EXPECT_EQ(globalNumber("once"), 1);
    EXPECT_EQ(globalNumber("steady"), 3);
    // The entries still scheduled are removed here, so they cannot fire during later tests that
    // use the same Director scheduler.
    ASSERT_TRUE(run(R"(
        local scheduler = cc.Director:getInstance():getScheduler()
        scheduler:unscheduleScriptEntry(badId)
        scheduler:unscheduleScriptEntry(steadyId)
    )"));
}

TEST_F(LuaFixture, CustomEventListenersFromLua) {
    const int before = liveHandlers();
    ASSERT_TRUE(run(R"(
        heard = {}
        local dispatcher = cc.Director:getInstance():getEventDispatcher()
        listener = dispatcher:addCustomEventListener("lua.test", function(e)
            heard[#heard + 1] = e:getEventName() .. ':' .. tolua.type(e)
        end)
        listenerType = tolua.type(listener)
    )"));
    // The returned listener must reach Lua with its real type, cc.EventListenerCustom, so that
    // scripts can pass it back to removeEventListener.
    EXPECT_EQ(globalString("listenerType"), "cc.EventListenerCustom");
    // The event is dispatched from C++, which checks that a Lua callback is reached from native
    // dispatch and receives the event as cc.EventCustom.
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("lua.test");
    ASSERT_TRUE(run("n = #heard first = heard[1]"));
    EXPECT_EQ(globalNumber("n"), 1);
    EXPECT_EQ(globalString("first"), "lua.test:cc.EventCustom");

    // Created, dispatched and removed from Lua; dispatchEvent returns the dispatcher.
    ASSERT_TRUE(run(R"(
        local dispatcher = cc.Director:getInstance():getEventDispatcher()
        count = 0
        local l2 = cc.EventListenerCustom:create("lua.other", function(e) count = count + 1 end)
        dispatcher:addEventListenerWithFixedPriority(l2, 1)
        local ev = cc.EventCustom:new("lua.other")
        ret = dispatcher:dispatchEvent(ev)
        sameRet = rawequal(ret, dispatcher)
        dispatcher:dispatchCustomEvent("lua.other")
        dispatcher:removeEventListener(l2)
        dispatcher:dispatchCustomEvent("lua.other")
        dispatcher:removeEventListener(listener)
        listener = nil
    )"));
    // The count is 2 because dispatchEvent and the first dispatchCustomEvent each reach l2, and
    // the third dispatch comes after l2 was removed.
    EXPECT_EQ(globalNumber("count"), 2);
    EXPECT_TRUE(globalBool("sameRet"));
    // liveHandlers is compared only after drainPool, because both listeners were let go from Lua
    // through removeEventListener and `listener = nil`.
    drainPool();
    EXPECT_EQ(liveHandlers(), before);  // both listeners died and took their functions along
}

// The first listener changes the list in the middle of a dispatch. It removes a listener that has
// not run yet and adds a new one for the same event.
TEST_F(LuaFixture, ListenersChangedDuringDispatch) {
    ASSERT_TRUE(run(R"(
        local dispatcher = cc.Director:getInstance():getEventDispatcher()
        calls = {}
        local second
        local first = dispatcher:addCustomEventListener("lua.chain", function()
            calls[#calls + 1] = 'first'
            dispatcher:removeEventListener(second)
            dispatcher:addCustomEventListener("lua.chain", function() calls[#calls + 1] = 'late' end)
        end)
        second = dispatcher:addCustomEventListener("lua.chain", function() calls[#calls + 1] = 'second' end)
        dispatcher:dispatchCustomEvent("lua.chain")
        firstRound = table.concat(calls, ',')
        calls = {}
        dispatcher:removeEventListener(first)
        dispatcher:dispatchCustomEvent("lua.chain")
        secondRound = table.concat(calls, ',')
        dispatcher:removeCustomEventListeners("lua.chain")
        dispatcher:dispatchCustomEvent("lua.chain")
        thirdRound = #calls
    )"));
    // In the first round only "first" runs: it removes `second` before that listener's turn, and
    // the listener it adds does not run in the dispatch that is already under way.
    EXPECT_EQ(globalString("firstRound"), "first");
    // In the second round `first` is gone, so only the listener added during the first round runs.
    EXPECT_EQ(globalString("secondRound"), "late");
    // The count is 1 because removeCustomEventListeners cleared 'late', so the third dispatch adds
    // nothing and `calls` still holds the single entry from the second round.
    EXPECT_EQ(globalNumber("thirdRound"), 1);
}

TEST_F(LuaFixture, DisabledDispatcherDeliversNothing) {
    ASSERT_TRUE(run(R"(
        local dispatcher = cc.Director:getInstance():getEventDispatcher()
        hits = 0
        local l = dispatcher:addCustomEventListener("lua.off", function() hits = hits + 1 end)
        dispatcher:setEnabled(false)
        wasEnabled = dispatcher:isEnabled()
        dispatcher:dispatchCustomEvent("lua.off")
        dispatcher:setEnabled(true)
        dispatcher:dispatchCustomEvent("lua.off")
        dispatcher:removeEventListener(l)
    )"));
    EXPECT_FALSE(globalBool("wasEnabled"));
    // hits is 1 because only the dispatch made after setEnabled(true) reaches the listener.
    EXPECT_EQ(globalNumber("hits"), 1);
}

TEST_F(LuaFixture, DirectorAndFileUtilsFromLua) {
    ASSERT_TRUE(run(R"(
        local director = cc.Director:getInstance()
        same = rawequal(director, cc.Director:getInstance())
        local scene = cc.Scene:create()
        director:runWithScene(scene)
        local fu = cc.FileUtils:getInstance()
        fu:addSearchPath("lua-fixture-none")
        paths = fu:getSearchPaths()
        lastPath = paths[#paths]
        writable = fu:getWritablePath()
        exists = fu:isFileExist("definitely-not-here.txt")
    )"));
    EXPECT_TRUE(globalBool("same"));
    // addSearchPath appends, so the new entry is the last one in the list that getSearchPaths
    // returns.
    EXPECT_NE(globalString("lastPath").find("lua-fixture-none"), std::string::npos);
    EXPECT_FALSE(globalString("writable").empty());
    EXPECT_FALSE(globalBool("exists"));
    // This drops the path the script added, so later tests see the search paths unchanged.
    auto paths = FileUtils::getInstance()->getSearchPaths();
    paths.pop_back();
    FileUtils::getInstance()->setSearchPaths(paths);
}
