// The download manager's Lua classes: what scripts call, the events their listeners receive
// during real downloads from a loopback server, and the errors of wrong calls.
#include "LoopbackServer.h"
#include "LuaFixture.h"

#include "ManagerDownload.h"
#include "base/EventDispatcher.h"
#include "mytolua_bindings/lua_ManagerDownload.h"

using namespace dltest;

namespace {

// Fixture that gives each test a fresh Lua state with the download manager's bindings registered.
// All tests of the suite share one loopback server, and each test gets its own scratch directory.
class LuaManagerDownloadTest : public LuaFixture {
protected:
    // The server is built once for the suite, so requests from earlier tests have already reached
    // it; SetUp only checks that it is running.
    static void SetUpTestSuite() { serverPtr = new LoopbackServer(); }
    static void TearDownTestSuite() { delete serverPtr; }

    // Order matters here: the bindings must be registered before the script below can reach
    // ManagerDownload. BASE and DIR must be set before any task builds a URL or a path from them.
    void SetUp() override {
        LuaFixture::SetUp();
        ASSERT_TRUE(serverPtr->running()) << "the loopback server did not start";
        EXPECT_EQ(register_all_ManagerDownload(L), 1);
        // Empties the Lua stack before the two globals are pushed and set.
        lua_settop(L, 0);
        lua_pushstring(L, serverPtr->url("").c_str());
        lua_setglobal(L, "BASE");
        lua_pushstring(L, dir.path().c_str());
        lua_setglobal(L, "DIR");
        // record copies each event's fields into a plain table, so later asserts never touch the
        // event object after dispatch; a kept event goes stale. finals counts the entries whose
        // code is not 1 (progress).
        ASSERT_TRUE(run(R"(
            M = ManagerDownload:getInstance()
            D = cc.Director:getInstance():getEventDispatcher()
            events = {}
            function record(e)
                events[#events + 1] = {code = e:getEventCode(), received = e:getTotalBytesReceived(),
                                       expected = e:getTotalBytesExpected(), percent = e:getPercent(),
                                       name = e:getEventName(), type = tolua.type(e)}
            end
            function finals()
                local n = 0
                for _, e in ipairs(events) do if e.code ~= 1 then n = n + 1 end end
                return n
            end
        )"));
    }
    // Removal must come before LuaFixture::TearDown. It takes every custom listener under the
    // singleton's event name, including those the script added.
    void TearDown() override {
        // Listeners hold handlers of this Lua state, which ends with the test.
        cocos2d::Director::getInstance()->getEventDispatcher()->removeCustomEventListeners(
            ManagerDownload::eventNameFor(ManagerDownload::getInstance()));
        LuaFixture::TearDown();
    }
    // Runs code and fails the test with the Lua error when it raises.
    void check(const std::string& code) {
        std::string error;
        EXPECT_TRUE(run(code, &error)) << error;
    }
    // Evaluates condition as Lua once per frame by assigning it to __cond and reading it back. A
    // Lua error counts as false. Returns whether it became true within the given seconds (10 by
    // default).
    bool runUntilLua(const char* condition, double seconds = 10) {
        const std::string code = std::string("__cond = (") + condition + ")";
        return runFramesUntil([&] { return run(code) && globalBool("__cond"); }, seconds);
    }

    // Owned by the suite: set in SetUpTestSuite, deleted in TearDownTestSuite.
    static LoopbackServer* serverPtr;
    // A fresh scratch directory per test, exposed to scripts as DIR.
    ScratchDir dir;
};
LoopbackServer* LuaManagerDownloadTest::serverPtr = nullptr;

// No task is started here. Expected results: getInstance and getInstancePtr give the same object,
// and add(41) gives 42. onCallback calls its function with 5 and returns nothing. Each direct slot
// call returns the manager and sets its counters: onSuccess gives code 2, received 0, expected -1;
// onError gives its second argument as the code; onProgress(1000, 250) gives code 1 and percent
// 250/1000 = 0.25.
TEST_F(LuaManagerDownloadTest, ManagerFunctionsWithoutADownload) {
    check(R"(
        same = ManagerDownload:getInstance() == M and M:getInstancePtr() == M
        typeName = tolua.type(M)
        added = M:add(41)
        calls = {}
        cbResult = M:onCallback(5, function(n) calls[#calls + 1] = n end)
        l = M:createListener(record)
        D:addEventListenerWithFixedPriority(l, 1)
        listenerType = tolua.type(l)

        selfs = M:onSuccess("u", "p", "i") == M
        afterSuccess = {M:getCurrentTaskEventCode(), M:getCurrentTaskTotalBytesReceived(),
                        M:getCurrentTaskTotalBytesExpected()}
        selfe = M:onError(nil, -3, 7, "text") == M
        afterError = M:getCurrentTaskEventCode()
        selfp = M:onProgress(1000, 250, "url", "id") == M
        afterProgress = {M:getCurrentTaskEventCode(), M:getCurrentTaskPercent()}
        eventsAfterSlots = #events
    )");
    EXPECT_TRUE(globalBool("same"));
    EXPECT_EQ(globalString("typeName"), "ManagerDownload");
    EXPECT_EQ(globalNumber("added"), 42);
    check("assert(#calls == 1 and calls[1] == 5 and cbResult == nil)");
    EXPECT_EQ(globalString("listenerType"), "EventListenerDownloadTask");
    EXPECT_TRUE(globalBool("selfs") && globalBool("selfe") && globalBool("selfp"));
    check("assert(afterSuccess[1] == 2 and afterSuccess[2] == 0 and afterSuccess[3] == -1)");
    EXPECT_EQ(globalNumber("afterError"), -3);
    check("assert(afterProgress[1] == 1 and afterProgress[2] == 0.25)");
    EXPECT_EQ(globalNumber("eventsAfterSlots"), 0) << "direct slot calls send no event";

    // An event made in Lua reaches the manager's listener under the manager's name.
    lua_pushstring(L, ManagerDownload::eventNameFor(ManagerDownload::getInstance()).c_str());
    lua_setglobal(L, "NAME");
    // The event built in Lua has percent 50/200 = 0.25. The second dispatch carries another name,
    // so only one event reaching record shows that the listener filters by name.
    check(R"(
        local e = EventManagerDownloadTask:new(NAME, M, 1, 50, 200)
        assert(tolua.type(e) == "EventManagerDownloadTask" and e:getPercent() == 0.25)
        D:dispatchEvent(e)
        D:dispatchEvent(EventManagerDownloadTask:new("__manager_download_other", nil, 1, 1, 1))
        assert(#events == 1 and events[1].code == 1 and events[1].percent == 0.25 and events[1].name == NAME)
    )");
}

// After the single call count is 5, and the live handler count returns to its earlier value, so
// the Lua function is not kept past that call.
TEST_F(LuaManagerDownloadTest, OnCallbackRunsItsFunctionOnceAndLetsItGo) {
    const int before = liveHandlers();
    check("count = 0; M:onCallback(5, function(n) count = count + n end)");
    EXPECT_EQ(globalNumber("count"), 5);
    EXPECT_EQ(liveHandlers(), before);
    check("M:onCallback(1, 'not a function')");  // handler 0: nothing to call
}

// The listener exists before any task. The 200000-byte download must give progress events (code 1,
// expected 200000, percent received/200000 within float tolerance), then one code 2 event with
// received 0 and expected -1. addTask returns 0.
TEST_F(LuaManagerDownloadTest, ListenerMadeBeforeTheFirstTaskHearsADownload) {
    check(R"(
        D:addEventListenerWithFixedPriority(M:createListener(record), 1)
        result = M:addTask(BASE .. "/data?size=200000", DIR .. "/lua.bin")
    )");
    EXPECT_EQ(globalNumber("result"), 0);
    ASSERT_TRUE(runUntilLua("finals() > 0"));
    // Extra frames after the first final event let a duplicate arrive, which finals() == 1 would
    // then catch.
    runFramesFor(0.05);
    check(R"(
        local last = events[#events]
        assert(finals() == 1, "one final event")
        assert(last.code == 2 and last.received == 0 and last.expected == -1)
        assert(1 / last.percent == -math.huge, "success percent is negative zero")
        assert(#events >= 2)
        for i = 1, #events - 1 do
            local e = events[i]
            assert(e.code == 1 and e.expected == 200000)
            assert(math.abs(e.percent - e.received / 200000) < 1e-6, "float percent")
            assert(e.type == "EventManagerDownloadTask")
            assert(e.name == last.name and string.sub(e.name, 1, 19) == "__manager_download_")
        end
        assert(events[#events - 1].received == 200000)
        assert(M:getCurrentTaskEventCode() == 2 and M:getCurrentTaskTotalBytesExpected() == -1)
    )");
    EXPECT_EQ(readFile(dir / "lua.bin"), pattern(200000));
}

// The handler starts the second task from inside the first task's final event. kept holds the last
// event object. Once dispatch is over, calling a method on it must raise an error naming an
// invalid 'cobj'.
TEST_F(LuaManagerDownloadTest, HandlerMayStartTheNextTaskAndEventsGoStale) {
    check(R"(
        started = false
        D:addEventListenerWithFixedPriority(M:createListener(function(e)
            record(e)
            kept = e
            if e:getEventCode() ~= 1 and not started then
                started = true
                M:addTask(BASE .. "/data?size=3000", DIR .. "/second.bin")
            end
        end), 1)
        M:addTask(BASE .. "/data?status=404", DIR .. "/first.bin")
    )");
    // The wait is up to 20 s because it covers both tasks' final events: the failing first and the
    // 3000-byte second.
    ASSERT_TRUE(runUntilLua("finals() == 2", 20));
    check(R"(
        assert(events[1].code == -3, "the 17th failure's code")
        assert(events[#events].code == 2)
    )");
    EXPECT_EQ(readFile(dir / "second.bin"), pattern(3000));
    // The 404 task leaves no file at its storage path.
    EXPECT_FALSE(std::filesystem::exists(dir / "first.bin"));
    const std::string stale = runError("kept:getEventCode()");
    EXPECT_NE(stale.find("invalid 'cobj'"), std::string::npos) << stale;
}

// Two listeners are added: one whose argument is not a function, and one made by
// EventListenerDownloadTask:create in script. Neither may call record, so events stays empty after
// a real download. init on an already registered listener returns false.
TEST_F(LuaManagerDownloadTest, ListenerWithoutAFunctionAndScriptMadeListenersCallNothing) {
    check(R"(
        D:addEventListenerWithFixedPriority(M:createListener(42), 1)
        local made = EventListenerDownloadTask:create(M, record)
        assert(tolua.type(made) == "EventListenerDownloadTask")
        D:addEventListenerWithFixedPriority(made, 2)
        assert(made:init(M, record) == false, "a registered listener keeps its name")
        M:onError(nil, 0, 0, "")  -- an earlier test's success code must not end the wait below
        M:addTask(BASE .. "/data?size=10", DIR .. "/quiet.bin")
    )");
    // No event reaches Lua here, so the wait reads the manager's own code instead.
    ASSERT_TRUE(runUntilLua("M:getCurrentTaskEventCode() == 2"));
    check("assert(#events == 0)");
    EXPECT_EQ(readFile(dir / "quiet.bin"), pattern(10));
}

// Each wrong call must raise exactly its expected text. Count errors are built from a format
// string, and conversion errors name the binding function.
TEST_F(LuaManagerDownloadTest, WrongCountsAndConversionsRaiseTheirTexts) {
    // Member bindings end the count text with a space then a newline, static ones with a newline
    // then a space. So the two forms are kept apart.
    const std::string member = " has wrong number of arguments: %d, was expecting %d \n";
    const std::string statik = " has wrong number of arguments: %d, was expecting %d\n ";
    // Fills the form with got and expected. For example, count("ManagerDownload:add", member, 0,
    // 1) gives "ManagerDownload:add has wrong number of arguments: 0, was expecting 1 \n".
    auto count = [](const std::string& name, const std::string& form, int got, int expected) {
        char buf[256];
        std::snprintf(buf, sizeof buf, (name + form).c_str(), got, expected);
        return std::string(buf);
    };
    // For example, invalid("ManagerDownload", "addTask") gives "invalid arguments in function
    // 'lua_ManagerDownload_ManagerDownload_addTask'".
    auto invalid = [](const std::string& cls, const std::string& fn) {
        return "invalid arguments in function 'lua_ManagerDownload_" + cls + "_" + fn + "'";
    };
    // E and Lst give the member cases an object to call on. onSuccess sets the code to 2, so the
    // last check can show that no failed call changed it.
    check(R"(
        E = EventManagerDownloadTask:new('n', M, 1, 2, 3)
        Lst = M:createListener(print)
        M:onSuccess('u', 'p', 'i')
    )");
    struct Case {
        const char* code;
        std::string error;
    } cases[] = {
        {"EventManagerDownloadTask:new('n', M, 1, 2)",
         count("EventManagerDownloadTask:EventManagerDownloadTask", member, 4, 5)},
        {"EventManagerDownloadTask:new('n', {}, 1, 2, 3)", invalid("EventManagerDownloadTask", "constructor")},
        {"EventManagerDownloadTask:new('n', M, 'x', 2, 3)", invalid("EventManagerDownloadTask", "constructor")},
        {"E:getTotalBytesReceived(1)", count("EventManagerDownloadTask:getTotalBytesReceived", member, 1, 0)},
        {"E:getEventCode(1)", count("EventManagerDownloadTask:getEventCode", member, 1, 0)},
        {"E:getPercent(1)", count("EventManagerDownloadTask:getPercent", member, 1, 0)},
        {"E:getTotalBytesExpected(1)", count("EventManagerDownloadTask:getTotalBytesExpected", member, 1, 0)},
        {"Lst:init(M)", count("EventListenerDownloadTask:init", member, 1, 2)},
        {"Lst:init(5, print)", invalid("EventListenerDownloadTask", "init")},
        {"EventListenerDownloadTask:create(M)", count("EventListenerDownloadTask:create", statik, 1, 2)},
        {"EventListenerDownloadTask:create('m', print)", invalid("EventListenerDownloadTask", "create")},
        {"M:getCurrentTaskEventCode(1)", count("ManagerDownload:getCurrentTaskEventCode", member, 1, 0)},
        {"M:addTask('u')", count("ManagerDownload:addTask", member, 1, 2)},
        {"M:addTask({}, 'p')", invalid("ManagerDownload", "addTask")},
        {"M:createListener()", count("ManagerDownload:createListener", member, 0, 1)},
        {"M:onCallback(1)", count("ManagerDownload:onCallback", member, 1, 2)},
        {"M:onCallback('x', print)", invalid("ManagerDownload", "onCallback")},
        {"M:onError(nil, 1, 2)", count("ManagerDownload:onError", member, 3, 4)},
        {"M:onError(5, 1, 2, 't')", invalid("ManagerDownload", "onError")},
        {"M:onError(nil, 1, {}, 't')", invalid("ManagerDownload", "onError")},
        {"M:onProgress(1, 2, 'u')", count("ManagerDownload:onProgress", member, 3, 4)},
        {"M:onProgress('x', 2, 'u', 'i')", invalid("ManagerDownload", "onProgress")},
        {"M:getCurrentTaskTotalBytesReceived(1)",
         count("ManagerDownload:getCurrentTaskTotalBytesReceived", member, 1, 0)},
        {"M:getCurrentTaskTotalBytesExpected(1)",
         count("ManagerDownload:getCurrentTaskTotalBytesExpected", member, 1, 0)},
        {"M:add()", count("ManagerDownload:add", member, 0, 1)},
        {"M:add('x')", invalid("ManagerDownload", "add")},
        {"M:getCurrentTaskPercent(1)", count("ManagerDownload:getCurrentTaskPercent", member, 1, 0)},
        {"M:onSuccess('u', 'p')", count("ManagerDownload:onSuccess", member, 2, 3)},
        {"M:onSuccess('u', 'p', {})", invalid("ManagerDownload", "onSuccess")},
        {"M:getInstancePtr(1)", count("ManagerDownload:getInstancePtr", member, 1, 0)},
        {"ManagerDownload:getInstance(1)", count("ManagerDownload:getInstance", statik, 1, 0)},
    };
    // Whether luaL_error puts the caller's position in front is the Lua runtime's business.
    auto withoutPosition = [](std::string message) {
        // Only this exact prefix is stripped; any other leading text stays and fails the
        // comparison.
        const std::string position = "test:1: ";
        return message.compare(0, position.size(), position) == 0 ? message.substr(position.size()) : message;
    };
    // Each case runs on its own, and a mismatch is reported with its Lua code.
    for (const auto& c : cases) EXPECT_EQ(withoutPosition(runError(c.code)), c.error) << c.code;
    EXPECT_TRUE(run("assert(M:getCurrentTaskEventCode() == 2)")) << "failed calls changed nothing";
}

}  // namespace
