// The download manager over a loopback server: the events a task sends, its silent retries, the
// counters it keeps, its listener and its event objects.
#include <gtest/gtest.h>

#include "LoopbackServer.h"

#include <cmath>
#include <vector>

#include "ManagerDownload.h"
#include "base/EventDispatcher.h"
#include "base/StringUtils.h"

using namespace dltest;
namespace fs = std::filesystem;

namespace {

// One recorded event: its name, code and float counters, plus the manager's code and percent read
// inside the same handler call. This shows what the manager held when it sent the event.
struct Seen {
    std::string name;
    int code;
    float received, expected, percent;
    int managerCode;
    float managerPercent;
};

// A manager of its own per test (the singleton's state would leak between tests), recording
// the calls that reach its virtual slots.
class TestManager : public ManagerDownload {
public:
    // Each override appends a letter and then forwards to the base. slots thus lists the slot
    // calls in order, for example "ppps" for three progress calls and a success.
    void onProgress(double expected, double received, const std::string& url, const std::string& id) override {
        slots.push_back('p');
        ManagerDownload::onProgress(expected, received, url, id);
    }
    void onError(const cocos2d::network::DownloadTask& task, int code, int internal, const std::string& text) override {
        slots.push_back('e');
        ManagerDownload::onError(task, code, internal, text);
    }
    void onSuccess(const std::string& url, const std::string& path, const std::string& id) override {
        slots.push_back('s');
        ManagerDownload::onSuccess(url, path, id);
    }
    std::string slots;
};

// Fixture that drives a per-test TestManager through the shared dispatcher. Events are recorded
// into seen, and the server is asked how often a keyed URL was requested.
class ManagerDownloadTest : public ::testing::Test {
protected:
    // Saves the downloader's low-speed time and sets it to 1 for the whole suite;
    // TearDownTestSuite restores it. The trickle case depends on this short setting to end within
    // its wait.
    static void SetUpTestSuite() {
        serverPtr = new LoopbackServer();
        savedLowSpeedTime = cocos2d::network::Downloader::getLowSpeedTime();
        cocos2d::network::Downloader::setLowSpeedTime(1);
    }
    static void TearDownTestSuite() {
        cocos2d::network::Downloader::setLowSpeedTime(savedLowSpeedTime);
        delete serverPtr;
    }

    // Enables the shared dispatcher for each test.
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "the loopback server did not start";
        dispatcher->setEnabled(true);
    }
    // Listeners capture a TestManager by reference, so they are removed before the next test.
    void TearDown() override { unlistenAll(); }
    // Only removes listeners this fixture added; a listener added straight to the dispatcher must
    // also be pushed into listeners.
    void unlistenAll() {
        for (auto* l : listeners) dispatcher->removeEventListener(l);
        listeners.clear();
    }

    // A listener of the manager that records every event, added before any task starts.
    void listen(TestManager& m, std::function<void(EventManagerDownloadTask*)> also = nullptr) {
        // The callback reads m's counters, so the listener must be removed before m is destroyed.
        // TearDown does this, and looping tests call unlistenAll before each new manager.
        auto* listener = m.createListener([this, &m, also](EventManagerDownloadTask* e) {
            seen.push_back({e->getEventName(), e->getEventCode(), e->getTotalBytesReceived(),
                            e->getTotalBytesExpected(), e->getPercent(), m.getCurrentTaskEventCode(),
                            m.getCurrentTaskPercent()});
            if (also) also(e);
        });
        // This ASSERT only returns from listen; the test goes on without a recorded listener.
        ASSERT_NE(listener, nullptr);
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        listeners.push_back(listener);
    }
    // Counts the entries whose code is not CODE_PROGRESS, that is success and error events.
    size_t finals() const {
        size_t n = 0;
        for (const auto& s : seen) n += s.code != ManagerDownload::CODE_PROGRESS;
        return n;
    }
    // Asks the server's /hits endpoint how many requests carried key, using a separate data
    // downloader. If no body arrives before runFramesUntil gives up, atoi of the empty body yields
    // 0.
    int hits(const std::string& key) {
        std::string body;
        auto downloader = std::make_unique<cocos2d::network::Downloader>();
        downloader->onDataTaskSuccess = [&](const auto&, std::vector<unsigned char>& data) {
            body.assign(data.begin(), data.end());
        };
        downloader->createDownloadDataTask(server.url("/hits?key=" + key));
        runFramesUntil([&] { return !body.empty(); });
        return std::atoi(body.c_str());
    }

    static LoopbackServer* serverPtr;
    static long savedLowSpeedTime;
    // Bound to the suite's server when the fixture is built.
    const LoopbackServer& server = *serverPtr;
    cocos2d::EventDispatcher* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
    std::vector<cocos2d::EventListener*> listeners;
    std::vector<Seen> seen;
    ScratchDir dir;
};
LoopbackServer* ManagerDownloadTest::serverPtr = nullptr;
long ManagerDownloadTest::savedLowSpeedTime = 0;

// A new manager reports code 0, received 0 and expected -1. Its percent is 0 / -1, which is
// negative zero, hence the signbit check.
TEST_F(ManagerDownloadTest, FreshManagerReadsNoTask) {
    TestManager m;
    EXPECT_EQ(m.getCurrentTaskEventCode(), 0);
    EXPECT_EQ(m.getCurrentTaskTotalBytesReceived(), 0);
    EXPECT_EQ(m.getCurrentTaskTotalBytesExpected(), -1);
    EXPECT_EQ(m.getCurrentTaskPercent(), 0.0f);
    EXPECT_TRUE(std::signbit(m.getCurrentTaskPercent()));
    EXPECT_EQ(m.getInstancePtr(), &m);
    EXPECT_EQ(m.add(41), 42);
    int got = 0;
    m.onCallback(5, [&](int n) { got = n; });
    EXPECT_EQ(got, 5);
    EXPECT_EQ(ManagerDownload::getInstance(), ManagerDownload::getInstance());
}

TEST_F(ManagerDownloadTest, SuccessSendsProgressThenOneSuccessEvent) {
    TestManager m;
    listen(m);  // made before the first task: the name comes from the manager's address
    const std::string target = dir / "got.bin";
    EXPECT_EQ(m.addTask(server.url("/data?size=500000"), target), 0);
    // addTask sends nothing at once; events arrive only while frames run.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(runFramesUntil([&] { return finals() > 0; }));
    // Extra frames let a late or duplicate event arrive before the counts are checked.
    runFramesFor(0.05);

    ASSERT_GE(seen.size(), 2u);
    const Seen& last = seen.back();
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].code, 1);
        EXPECT_EQ(seen[i].expected, 500000.0f);
        EXPECT_EQ(seen[i].managerCode, 1);
        EXPECT_FLOAT_EQ(seen[i].percent, seen[i].received / 500000.0f);
        EXPECT_FLOAT_EQ(seen[i].managerPercent, seen[i].percent);
    }
    // The last progress event reports the full size; the success event then resets received to 0.
    EXPECT_EQ(seen[seen.size() - 2].received, 500000.0f);
    EXPECT_EQ(last.code, 2);
    EXPECT_EQ(last.received, 0.0f);
    EXPECT_EQ(last.expected, -1.0f);
    EXPECT_EQ(last.percent, 0.0f);
    EXPECT_TRUE(std::signbit(last.percent)) << "0 / -1 is negative zero";
    // The event name is EVENT_NAME_PREFIX followed by the manager's address printed with %p.
    EXPECT_EQ(last.name, ManagerDownload::EVENT_NAME_PREFIX + cocos2d::StringUtils::format("%p", (void*)&m));
    // One 'p' per progress event and then one 's', so each onProgress call sent exactly one event.
    EXPECT_EQ(m.slots, std::string(seen.size() - 1, 'p') + "s");
    EXPECT_EQ(m.getCurrentTaskEventCode(), 2);
    EXPECT_EQ(m.getCurrentTaskTotalBytesReceived(), 0);
    EXPECT_EQ(m.getCurrentTaskTotalBytesExpected(), -1);
    EXPECT_EQ(readFile(target), pattern(500000));
    EXPECT_FALSE(fs::exists(target + ".tmp"));
}

// With length=0 the expected size is 0. The event percent then falls back to -1, while the
// manager's own percent, received / 0, is infinite.
TEST_F(ManagerDownloadTest, UnknownLengthGivesMinusOneEventPercentAndInfiniteManagerPercent) {
    TestManager m;
    listen(m);
    m.addTask(server.url("/data?size=3000&length=0"), dir / "nolen.bin");
    ASSERT_TRUE(runFramesUntil([&] { return finals() > 0; }));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, 1);
    EXPECT_EQ(seen[0].expected, 0.0f);
    EXPECT_EQ(seen[0].percent, -1.0f);
    EXPECT_TRUE(std::isinf(seen[0].managerPercent));
    EXPECT_EQ(seen.back().code, 2);
}

// Both cases count 17 requests. With 16 failures that is 16 failures plus one success; with 17 it
// is all failures. Retries send no event, so each case has one final event.
TEST_F(ManagerDownloadTest, RetriesSixteenTimesSilentlyAndReportsTheSeventeenthFailure) {
    struct Case {
        int failures;
        bool succeeds;
    } cases[] = {{16, true}, {17, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        seen.clear();
        unlistenAll();  // the next manager may take the same address, and so the same event name
        TestManager m;
        listen(m);
        const std::string key = "retry" + std::to_string(c.failures);
        const std::string target = dir / key;
        writeFile(target, "the previous version");  // replaced only by a complete download
        m.addTask(server.url("/data?size=2000&failstatus=503&fail=" + std::to_string(c.failures) + "&key=" + key),
                  target);
        ASSERT_TRUE(runFramesUntil([&] { return finals() > 0; }));
        runFramesFor(0.1);

        // A second final event here would mean a retry was reported.
        EXPECT_EQ(finals(), 1u);
        EXPECT_EQ(hits(key), 17) << "the first attempt and sixteen retries";
        if (c.succeeds) {
            EXPECT_EQ(seen.back().code, 2);
            EXPECT_EQ(m.slots.back(), 's');
            EXPECT_EQ(readFile(target), pattern(2000));
        } else {
            ASSERT_EQ(seen.size(), 1u) << "failures send no progress";
            EXPECT_EQ(seen[0].code, cocos2d::network::DownloadTask::ERROR_IMPL_INTERNAL);
            EXPECT_EQ(seen[0].received, 0.0f);
            EXPECT_EQ(seen[0].expected, -1.0f);
            EXPECT_EQ(m.slots, "e");
            EXPECT_EQ(m.getCurrentTaskEventCode(), cocos2d::network::DownloadTask::ERROR_IMPL_INTERNAL);
            EXPECT_EQ(m.getCurrentTaskTotalBytesExpected(), -1);
            EXPECT_EQ(readFile(target), "the previous version");
            EXPECT_FALSE(fs::exists(target + ".tmp"));

            // The next task starts with its full set of retries and keeps the event name.
            const std::string name = seen[0].name;
            seen.clear();
            m.addTask(server.url("/data?size=10&fail=16&key=" + key + "b"), target);
            ASSERT_TRUE(runFramesUntil([&] { return finals() > 0; }));
            EXPECT_EQ(seen.back().code, 2);
            EXPECT_EQ(seen.back().name, name);
        }
    }
}

// Each case holds something at the storage path before the task starts, and a final failure must
// leave it unchanged and leave no .tmp file.
TEST_F(ManagerDownloadTest, FinalFailureLeavesWhatIsAtTheStoragePath) {
    using cocos2d::network::DownloadTask;
    struct Case {
        const char* key;
        std::string query;
        bool folder;  // else an earlier file is there
        int code;
        int attempts;
    } cases[] = {
        // Every attempt would meet the folder: the task ends at once, before any request.
        {"folder", "/data?size=10", true, DownloadTask::ERROR_FILE_OP_FAILED, 0},
        // Sixteen quick failures, then a server that sends a byte every 4 s: the last attempt ends
        // on the low-speed rule and the task with one final event.
        {"trickle", "/data?size=100&trickle=4&failstatus=503&fail=16", false, DownloadTask::ERROR_IMPL_INTERNAL, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        seen.clear();
        unlistenAll();
        TestManager m;
        listen(m);
        const std::string target = dir / c.key;
        // In the folder case the kept file sits inside the directory at the target; otherwise it
        // is the target itself.
        const std::string kept = c.folder ? target + "/inside" : target;
        if (c.folder) fs::create_directory(target);
        writeFile(kept, "the previous version");
        m.addTask(server.url(c.query + "&key=" + c.key), target);
        // Up to 20 s, since the trickle case includes a stalled last attempt.
        ASSERT_TRUE(runFramesUntil([&] { return finals() > 0; }, 20));
        runFramesFor(0.1);

        EXPECT_EQ(finals(), 1u);
        EXPECT_EQ(seen.back().code, c.code);
        EXPECT_EQ(m.slots.back(), 'e');
        EXPECT_EQ(hits(c.key), c.attempts);
        EXPECT_EQ(readFile(kept), "the previous version");
        EXPECT_FALSE(fs::exists(target + ".tmp"));
    }
}

// next is consumed in order, one entry per final event. The 404 failure starts second.bin, and
// second.bin's success starts third.bin. The third final event finds next empty, so exactly three
// final events occur.
TEST_F(ManagerDownloadTest, HandlersMayStartTheNextTask) {
    TestManager m;
    // first from the final-failure handler, then from a success handler
    std::vector<std::pair<std::string, std::string>> next = {{server.url("/data?size=64000"), dir / "second.bin"},
                                                             {server.url("/data?size=10"), dir / "third.bin"}};
    listen(m, [&](EventManagerDownloadTask* e) {
        if (e->getEventCode() != ManagerDownload::CODE_PROGRESS && !next.empty()) {
            const auto task = next.front();
            next.erase(next.begin());
            m.addTask(task.first, task.second);
        }
    });
    m.addTask(server.url("/data?status=404"), dir / "first.bin");
    ASSERT_TRUE(runFramesUntil([&] { return finals() == 3; }, 20));
    runFramesFor(0.05);
    EXPECT_EQ(finals(), 3u);
    EXPECT_EQ(seen.back().code, 2);
    EXPECT_EQ(readFile(dir / "second.bin"), pattern(64000));
    EXPECT_EQ(readFile(dir / "third.bin"), pattern(10));
    EXPECT_FALSE(fs::exists(dir / "first.bin"));
}

// Event percent is received / expected: 50/200 = 0.25 and 10/1 = 10, with no clamping. Expected 0
// gives -1. 0 / -1 gives negative zero, which the signbit check tells apart from +0.
TEST_F(ManagerDownloadTest, EventPercentRules) {
    struct Case {
        int code, received, expected;
        float percent;
    } cases[] = {{1, 50, 200, 0.25f}, {1, 7, 0, -1.0f}, {2, 0, -1, -0.0f}, {-3, 0, -1, -0.0f}, {1, 10, 1, 10.0f}};
    for (const auto& c : cases) {
        EventManagerDownloadTask e("n", nullptr, c.code, c.received, c.expected);
        EXPECT_EQ(e.getEventCode(), c.code);
        EXPECT_EQ(e.getTotalBytesReceived(), float(c.received));
        EXPECT_EQ(e.getTotalBytesExpected(), float(c.expected));
        EXPECT_EQ(e.getPercent(), c.percent);
        EXPECT_EQ(std::signbit(e.getPercent()), std::signbit(c.percent));
    }
    // 2147483647 turns into the float 2147483648, so the percent is 1 / 2147483648.
    EventManagerDownloadTask huge("n", nullptr, 1, 1, 2147483647);
    EXPECT_FLOAT_EQ(huge.getPercent(), 1.0f / 2147483648.0f);
}

TEST_F(ManagerDownloadTest, DirectSlotCallsChangeCountersAndSendNothing) {
    TestManager m;
    listen(m);
    m.onProgress(1000, 250, "u", "i");
    EXPECT_EQ(m.getCurrentTaskEventCode(), 1);
    EXPECT_FLOAT_EQ(m.getCurrentTaskPercent(), 0.25f);
    // The counters here are int: 1e300 saturates to INT_MAX and -1e300 to INT_MIN.
    m.onProgress(1e300, -1e300, "u", "i");  // out of int's range: saturated, not undefined
    EXPECT_EQ(m.getCurrentTaskTotalBytesExpected(), 2147483647);
    EXPECT_EQ(m.getCurrentTaskTotalBytesReceived(), -2147483647 - 1);
    // onError sets the code from its argument and resets expected to -1.
    m.onError(cocos2d::network::DownloadTask(), -3, 0, "");
    EXPECT_EQ(m.getCurrentTaskEventCode(), -3);
    EXPECT_EQ(m.getCurrentTaskTotalBytesExpected(), -1);
    m.onSuccess("u", "p", "i");
    EXPECT_EQ(m.getCurrentTaskEventCode(), 2);
    // Calling the slots directly changes the counters but dispatches nothing.
    EXPECT_TRUE(seen.empty());
}

// A plain EventCustom under the manager's name reaches the callback as nullptr. An event under
// another name is not delivered. A listener created with a null callback must accept both events
// without calling anything.
TEST_F(ManagerDownloadTest, ListenerPassesOtherEventsAsNullAndToleratesNoCallback) {
    TestManager m;
    std::vector<EventManagerDownloadTask*> got;
    auto* listener = m.createListener([&](EventManagerDownloadTask* e) { got.push_back(e); });
    auto* silent = EventListenerDownloadTask::create(&m, nullptr);
    ASSERT_NE(silent, nullptr);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->addEventListenerWithFixedPriority(silent, 2);
    // Stored so that TearDown removes both listeners.
    listeners = {listener, silent};

    const std::string name = ManagerDownload::eventNameFor(&m);
    cocos2d::EventCustom plain(name);
    dispatcher->dispatchEvent(&plain);
    EventManagerDownloadTask ours(name, &m, 1, 1, 2);
    dispatcher->dispatchEvent(&ours);
    EventManagerDownloadTask other("__manager_download_elsewhere", &m, 1, 1, 2);
    dispatcher->dispatchEvent(&other);
    EXPECT_EQ(got, (std::vector<EventManagerDownloadTask*>{nullptr, &ours}));
}

}  // namespace
