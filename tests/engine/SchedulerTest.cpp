// Scheduler: timer timing, per-frame priorities, pausing, script entries, cross-thread work, and
// every kind of schedule change made from inside a running callback.
#include <memory>
#include <thread>

#include "EngineTestKit.h"

namespace enginetest {
namespace {

// Each test gets a fresh Scheduler. TearDown releases it and resets the static script callback and
// the script engine, so neither carries over to the next test.
class SchedulerTest : public ::testing::Test {
protected:
    void TearDown() override {
        s->release();
        Scheduler::setScriptCallback(nullptr);
        ScriptEngineManager::destroyInstance();
    }
    // Feeds each dt to update as one frame.
    void run(std::initializer_list<float> dts) {
        for (float dt : dts) s->update(dt);
    }
    // A callback that appends `name` to the shared log.
    ccSchedulerFunc logger(const std::string& name) {
        // The name is captured by value; the log is reached through this.
        return [this, name](float) { calls.push_back(name); };
    }

    Scheduler* s = new Scheduler();
    // Only the addresses of these ints matter: they serve as distinct targets.
    int a = 0, b = 0, c = 0;  // targets
    std::vector<std::string> calls;
};

// One row: schedule arguments, the dt of each frame fed in, the dt each firing must receive, and
// whether the key is still scheduled afterwards.
struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> frames;
    std::vector<float> expectedDts;
    bool stillScheduled;
};

TEST_F(SchedulerTest, TimersFireOnTheirSchedule) {
    // A timer's first update only starts its clock, so in the first row the 0.1 frame is not
    // reported. With interval 0.5 and frames of 0.25, the five frames after the clock start add up
    // to 0.5 twice, giving two firings. With interval 0.25, one 1.0 frame fires four times, 0.25
    // each.
    const TimerCase cases[] = {
        {"every frame passes the frame's dt", 0.0f, CC_REPEAT_FOREVER, 0.0f, {0.1f, 0.2f, 0.3f}, {0.2f, 0.3f}, true},
        {"interval", 0.5f, CC_REPEAT_FOREVER, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f}, true},
        {"a long frame catches up", 0.25f, CC_REPEAT_FOREVER, 0.0f, {0.0f, 1.0f}, {0.25f, 0.25f, 0.25f, 0.25f}, true},
        {"repeat n fires n+1 times", 0.0f, 2, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, false},
        {"delay then interval", 0.5f, 1, 1.0f, {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 0.5f}, false},
        {"once after a delay", 0.0f, 0, 0.5f, {0.0f, 0.25f, 0.25f, 0.25f}, {0.5f}, false},
    };
    for (const auto& tc : cases) {
        std::vector<float> dts;
        // The arguments are passed in the order interval, repeat, delay, paused flag, key.
        s->schedule([&dts](float dt) { dts.push_back(dt); }, &a, tc.interval, tc.repeat, tc.delay, false, "t");
        // Repeat 2 fires 3 times in the five frames after the clock start, then the timer is
        // removed. For the delay row: after the 0.0 start, two 0.5 frames reach the 1.0 delay
        // (firing with 1.0), the next frame fires once more with 0.5, and repeat 1 is then used
        // up.
        for (float f : tc.frames) s->update(f);
        EXPECT_EQ(dts, tc.expectedDts) << tc.name;
        EXPECT_EQ(s->isScheduled("t", &a), tc.stillScheduled) << tc.name;
        // Clears the key so the next row starts from nothing.
        s->unscheduleAll();
    }
}

// The second schedule on the same live key and target is ignored. Over three frames, the first
// frame starts the clock and the other two fire "first".
TEST_F(SchedulerTest, ReschedulingALiveKeyKeepsTheFirstCallback) {
    s->schedule(logger("first"), &a, 0.0f, false, "k");
    s->schedule(logger("second"), &a, 0.0f, false, "k");
    run({0, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST_F(SchedulerTest, BadArgumentsScheduleNothing) {
    // A null target, an empty key and a null callback each schedule nothing.
    s->schedule(logger("x"), nullptr, 0.0f, false, "k");
    s->schedule(logger("x"), &a, 0.0f, false, "");
    s->schedule(nullptr, &a, 0.0f, false, "k");
    run({0, 0});
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(s->isScheduled("k", &a));
}

TEST_F(SchedulerTest, TimeScaleScalesEveryDt) {
    std::vector<float> dts;
    // With scale 0.5, the 0.5 frame reaches the callback as 0.25; the 0.0 frame only started the
    // clock.
    s->setTimeScale(0.5f);
    s->schedule([&dts](float dt) { dts.push_back(dt); }, &a, 0.0f, false, "k");
    run({0.0f, 0.5f});
    EXPECT_EQ(dts, std::vector<float>{0.25f});
}

// Per-frame updates run before timers, in ascending priority with arrival order for ties. The
// timer is silent in the first frame because that update only starts its clock.
TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityThenArrival) {
    int d = 0;
    s->schedulePerFrame(logger("p1"), &a, 1, false);
    s->schedulePerFrame(logger("p0-first"), &b, 0, false);
    s->schedulePerFrame(logger("pm5"), &c, -5, false);
    s->schedulePerFrame(logger("p0-second"), &d, 0, false);
    s->schedule(logger("timer"), &a, 0.0f, false, "k");
    s->update(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pm5", "p0-first", "p0-second", "p1"}));
    calls.clear();
    s->update(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pm5", "p0-first", "p0-second", "p1", "timer"}));
}

TEST_F(SchedulerTest, PausedTargetsSkipTimersAndUpdates) {
    s->schedule(logger("timer-a"), &a, 0.0f, false, "k");
    s->schedulePerFrame(logger("update-a"), &a, 0, false);
    s->schedule(logger("timer-b"), &b, 0.0f, false, "k");
    s->update(0);
    calls.clear();
    // Pausing a stops both its timer and its per-frame update, while b's timer carries on. After
    // the resume, a's update again runs ahead of every timer.
    s->pauseTarget(&a);
    EXPECT_TRUE(s->isTargetPaused(&a));
    s->update(0);
    EXPECT_EQ(calls, std::vector<std::string>{"timer-b"});
    calls.clear();
    s->resumeTarget(&a);
    s->update(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"update-a", "timer-a", "timer-b"}));
}

TEST_F(SchedulerTest, PauseAllTargetsReturnsWhatToResume) {
    s->schedule(logger("a"), &a, 0.0f, false, "k");
    s->schedulePerFrame(logger("b"), &b, 0, false);
    // The returned set holds both the timer-only target and the update-only one. While paused, a's
    // timer does not even start its clock, so after the resume the first frame gives only "b" and
    // "a" fires in the second.
    std::set<void*> paused = s->pauseAllTargets();
    EXPECT_EQ(paused, (std::set<void*>{&a, &b}));
    run({0, 0});
    EXPECT_TRUE(calls.empty());
    s->resumeTargets(paused);
    run({0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "b", "a"}));
}

// ---------------------------------------------------------------- changes from inside callbacks

TEST_F(SchedulerTest, TimerUnschedulingItselfStopsAndStaysAliveUntilItReturns) {
    // After token.reset the closure holds the only reference to the int. It unschedules itself
    // while it runs and then still reads *token. watch expires only once the scheduler has dropped
    // the closure after the call.
    auto token = std::make_shared<int>(5);
    std::weak_ptr<int> watch = token;
    int seen = 0;
    s->schedule(
        [this, token, &seen](float) {
            s->unschedule("self", &a);
            seen = *token;  // the closure must still be alive here
        },
        &a, 0.0f, false, "self");
    token.reset();
    run({0, 0});
    EXPECT_EQ(seen, 5);
    EXPECT_FALSE(s->isScheduled("self", &a));
    EXPECT_TRUE(watch.expired());
    seen = 0;
    run({0});
    EXPECT_EQ(seen, 0);
}

TEST_F(SchedulerTest, TimerUnschedulingAnotherThatHasNotRunYet) {
    // "first" was scheduled earlier, so it runs earlier in the frame. On the second frame it
    // removes "second" before that timer's turn; the first frame had only started both clocks, so
    // "second" never fires.
    s->schedule(
        [this](float) {
            calls.push_back("first");
            s->unschedule("second", &b);
        },
        &a, 0.0f, false, "first");
    s->schedule(logger("second"), &b, 0.0f, false, "second");
    run({0, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST_F(SchedulerTest, TimerScheduledFromACallbackStartsItsClockThatFrame) {
    bool added = false;
    s->schedule(
        [this, &added](float) {
            calls.push_back("outer");
            // The flag makes only the first firing add the two new timers.
            if (!added) {
                added = true;
                s->schedule(logger("same-target"), &a, 0.0f, false, "inner");
                s->schedule(logger("new-target"), &b, 0.0f, false, "inner");
            }
        },
        &a, 0.0f, false, "outer");
    s->update(0);  // clock start of "outer"
    s->update(0);  // outer fires, adds two; their first tick only starts their clock
    EXPECT_EQ(calls, std::vector<std::string>{"outer"});
    calls.clear();
    s->update(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "same-target", "new-target"}));
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideACallback) {
    // In the second frame the per-frame update has already run when "killer" fires. Its
    // unscheduleAll then removes the victim timer still waiting in that pass, the update and the
    // script entry, so the third frame logs nothing.
    s->schedule(
        [this](float) {
            calls.push_back("killer");
            s->unscheduleAll();
        },
        &a, 0.0f, false, "k");
    s->schedule(logger("victim"), &b, 0.0f, false, "v");
    s->schedulePerFrame(logger("update"), &c, 0, false);
    s->scheduleScriptFunc(9, 0.0f, false);
    run({0, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "update", "killer"}));
    EXPECT_FALSE(s->isScheduled("v", &b));
    EXPECT_FALSE(s->isUpdateScheduled(&c));
}

TEST_F(SchedulerTest, RescheduleOwnKeyFromInsideItsCallbackRestartsTheTimer) {
    int fired = 0;
    s->schedule(
        [this, &fired](float) {
            ++fired;
            s->schedule([](float) {}, &a, 0.0f, 0, 0.0f, false, "k");
        },
        &a, 0.0f, 0, 0.0f, false, "k");
    run({0, 0});
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(s->isScheduled("k", &a));  // restarted, not exhausted
    run({0});                              // clock start again
    run({0});
    EXPECT_EQ(fired, 2);
}

TEST_F(SchedulerTest, PerFrameChangesDuringUpdateApplyNextFrame) {
    // During a's pass: a removes itself (it ran once), adds b at priority -1 (b first runs next
    // frame), and removes c. c, at priority 1, would have run later in the same pass but is
    // already skipped.
    s->schedulePerFrame(
        [this](float) {
            calls.push_back("a");
            s->unscheduleUpdate(&a);
            s->schedulePerFrame(logger("b"), &b, -1, false);
            s->unscheduleUpdate(&c);
        },
        &a, 0, false);
    s->schedulePerFrame(logger("c"), &c, 1, false);
    run({0});
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    calls.clear();
    run({0});
    EXPECT_EQ(calls, std::vector<std::string>{"b"});
}

TEST_F(SchedulerTest, ChangingTheUpdatePriorityReplacesTheEntry) {
    s->schedulePerFrame(logger("a"), &a, 5, false);
    s->schedulePerFrame(logger("b"), &b, 0, false);
    // The same priority for a target already updating is ignored. A different priority replaces
    // the entry, callback included, so at -5 only "a-first" runs, ahead of b.
    s->schedulePerFrame(logger("a-again"), &a, 5, false);  // same priority: ignored
    s->schedulePerFrame(logger("a-first"), &a, -5, false);
    run({0});
    EXPECT_EQ(calls, (std::vector<std::string>{"a-first", "b"}));
}

TEST_F(SchedulerTest, UnscheduleAllForTargetFromAnotherTargetsCallback) {
    s->schedule(
        [this](float) {
            calls.push_back("a");
            // b's update at priority 10 still runs before any timer. In frame two, a's timer,
            // scheduled before b's two, removes all of b's work, including both of b's timers
            // still waiting in that pass. Frame three logs only "a".
            s->unscheduleAllForTarget(&b);
        },
        &a, 0.0f, false, "k");
    s->schedule(logger("b1"), &b, 0.0f, false, "k1");
    s->schedule(logger("b2"), &b, 0.0f, false, "k2");
    s->schedulePerFrame(logger("b-update"), &b, 10, false);
    run({0, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"b-update", "b-update", "a", "a"}));
}

// ---------------------------------------------------------------- script entries and threads

TEST_F(SchedulerTest, ScriptEntriesRunNewestFirstAndFreeTheirHandler) {
    // Script entries reach the static callback with their handler. The ids returned are above 0
    // and increase. Entries run newest first, so 22 comes before 11, and the paused entry never
    // runs. Unscheduling an entry passes its handler to the engine's removal list.
    RecordingScriptEngine* engine = installRecordingEngine();
    std::vector<int> handlers;
    Scheduler::setScriptCallback([&handlers](int handler, float) { handlers.push_back(handler); });
    unsigned int first = s->scheduleScriptFunc(11, 0.0f, false);
    unsigned int second = s->scheduleScriptFunc(22, 0.0f, false);
    s->scheduleScriptFunc(33, 0.0f, true);  // paused: never runs
    EXPECT_GT(first, 0u);
    EXPECT_GT(second, first);
    run({0, 0});
    EXPECT_EQ(handlers, (std::vector<int>{22, 11}));

    s->unscheduleScriptEntry(second);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{22});
    handlers.clear();
    run({0});
    EXPECT_EQ(handlers, std::vector<int>{11});
}

TEST_F(SchedulerTest, ScriptEntryRemovedFromItsOwnCallbackIsFreedAfterThePass) {
    RecordingScriptEngine* engine = installRecordingEngine();
    unsigned int id = 0;
    int runs = 0;
    // An entry that removes itself from its own callback runs just once. The engine is not told of
    // the removal while the callback is still running, only after the pass.
    Scheduler::setScriptCallback([&](int, float) {
        ++runs;
        s->unscheduleScriptEntry(id);
        EXPECT_TRUE(engine->removedHandlers.empty());
    });
    id = s->scheduleScriptFunc(5, 0.0f, false);
    run({0, 0, 0});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{5});
}

TEST_F(SchedulerTest, FunctionsFromOtherThreadsRunInOrderOnTheNextUpdate) {
    // The worker is joined first, so all three jobs are queued before any update; update then runs
    // them in queue order. A function queued by a function that is running waits for the next
    // update.
    std::thread worker([this] {
        for (int i = 0; i < 3; ++i)
            s->performFunctionInCocosThread([this, i] { calls.push_back("job" + std::to_string(i)); });
    });
    worker.join();
    s->performFunctionInCocosThread([this] {
        calls.push_back("outer");
        s->performFunctionInCocosThread([this] { calls.push_back("queued-while-running"); });
    });
    run({0});
    EXPECT_EQ(calls, (std::vector<std::string>{"job0", "job1", "job2", "outer"}));
    run({0});
    EXPECT_EQ(calls.back(), "queued-while-running");
}

}  // namespace
}  // namespace enginetest
