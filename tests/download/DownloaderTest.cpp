// The engine's curl downloader against a loopback server: what reaches the storage path, which
// callbacks run and when, and how a downloader stops.
#include <gtest/gtest.h>

#include "LoopbackServer.h"

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "base/EventDispatcher.h"
#include "network/Downloader.h"

using cocos2d::network::Downloader;
using cocos2d::network::DownloaderHints;
using cocos2d::network::DownloadTask;
using namespace dltest;
namespace fs = std::filesystem;

namespace {

struct Progress {
    int64_t step, total, expected;
};
struct Failure {
    std::string url;
    int code, internal;
    std::string text;
};

// A downloader with its callbacks recorded.
struct Recorder {
    explicit Recorder(const DownloaderHints& hints = {6, 1, ".tmp"}) : downloader(std::make_unique<Downloader>(hints)) {
        downloader->onTaskProgress = [this](const DownloadTask&, int64_t step, int64_t total, int64_t expected) {
            progress.push_back({step, total, expected});
            order.push_back('p');
        };
        downloader->onFileTaskSuccess = [this](const DownloadTask& task) {
            successes.push_back(task.storagePath);
            order.push_back('s');
        };
        downloader->onTaskError = [this](const DownloadTask& task, int code, int internal, const std::string& text) {
            errors.push_back({task.requestURL, code, internal, text});
            order.push_back('e');
        };
    }
    size_t finished() const { return successes.size() + errors.size(); }

    std::unique_ptr<Downloader> downloader;
    std::vector<Progress> progress;
    std::vector<std::string> successes;
    std::vector<Failure> errors;
    std::string order;
};

class DownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        serverPtr = new LoopbackServer();
        // A trickling server then fails a transfer within seconds rather than ten.
        savedLowSpeedTime = Downloader::getLowSpeedTime();
        Downloader::setLowSpeedTime(1);
    }
    static void TearDownTestSuite() {
        Downloader::setLowSpeedTime(savedLowSpeedTime);
        delete serverPtr;
    }
    void SetUp() override { ASSERT_TRUE(server.running()) << "the loopback server did not start"; }

    static LoopbackServer* serverPtr;
    static long savedLowSpeedTime;
    const LoopbackServer& server = *serverPtr;
    ScratchDir dir;
};
LoopbackServer* DownloaderTest::serverPtr = nullptr;
long DownloaderTest::savedLowSpeedTime = 0;

TEST_F(DownloaderTest, FileArrivesWholeWithProgressThenOneSuccess) {
    struct Case {
        const char* query;
        size_t size;
        int64_t expected;
    } cases[] = {
        {"/data?size=300000", 300000, 300000}, {"/data?size=300000&length=0", 300000, 0}, {"/data?size=0", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Recorder rec;
        const std::string target = dir / "sub/dir/file.bin";
        auto task = rec.downloader->createDownloadFileTask(server.url(c.query), target, "id");
        ASSERT_TRUE(task);
        EXPECT_EQ(task->identifier, "id");
        EXPECT_EQ(rec.order, "") << "no callback before the creating call returns";
        ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));

        EXPECT_EQ(rec.successes, std::vector<std::string>{target});
        EXPECT_TRUE(rec.errors.empty());
        EXPECT_EQ(rec.order.back(), 's');
        int64_t sum = 0;
        for (const auto& p : rec.progress) {
            sum += p.step;
            EXPECT_EQ(p.total, sum);
            EXPECT_EQ(p.expected, c.expected);
        }
        EXPECT_EQ(sum, int64_t(fs::file_size(target)));
        EXPECT_EQ(readFile(target), pattern(c.size));
        EXPECT_FALSE(fs::exists(target + ".tmp"));
        fs::remove(target);
    }
}

TEST_F(DownloaderTest, FailuresLeaveTheStoragePathAsItWas) {
    struct Case {
        std::string url;
        int internal;  // the HTTP status or the curl code
        uint32_t timeout = 1;
    } cases[] = {
        {server.url("/data?status=404"), 404},
        {server.url("/data?status=500"), 500},
        {server.url("/data?size=100000&cut=1000"), 18},  // CURLE_PARTIAL_FILE
        {server.url("/data?size=100000&stall=3"), 28},   // CURLE_OPERATION_TIMEDOUT (silence window 1 s)
        // A byte every 4 s never leaves the 5 s silence window; it is below 1 byte a second.
        {server.url("/data?size=100&trickle=4"), 28, 45},
        {"http://127.0.0.1:1/nothing-listens", 7},  // CURLE_COULDNT_CONNECT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Recorder rec(DownloaderHints{6, c.timeout, ".tmp"});
        const std::string target = dir / "kept.bin";
        writeFile(target, "the previous version");
        rec.downloader->createDownloadFileTask(c.url, target);
        ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
        runFramesFor(0.05);

        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_TRUE(rec.successes.empty());
        EXPECT_EQ(rec.errors[0].code, DownloadTask::ERROR_IMPL_INTERNAL);
        EXPECT_EQ(rec.errors[0].internal, c.internal) << rec.errors[0].text;
        EXPECT_FALSE(rec.errors[0].text.empty());
        EXPECT_EQ(readFile(target), "the previous version");
        EXPECT_FALSE(fs::exists(target + ".tmp"));
    }
}

// A cap bounds what one task can cost: a declared length above it fails before any body byte,
// a body without one (or one that never ends) fails as it passes the cap; a body of exactly the
// cap arrives.
TEST_F(DownloaderTest, BodiesPastTheirCapFailAndLeaveNothing) {
    struct Case {
        const char* query;
        bool toFile;
        bool fits;
    } cases[] = {
        {"/data?size=100000", true, false}, {"/data?size=100000&length=0", true, false},
        {"/data?endless=1", true, false},   {"/data?endless=1", false, false},
        {"/data?size=4096", true, true},    {"/data?size=4096&length=0", false, true},
    };
    constexpr uint64_t kCap = 4096;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.toFile ? " to a file" : " to memory"));
        Recorder rec;
        std::vector<unsigned char> body;
        rec.downloader->onDataTaskSuccess = [&](const DownloadTask&, std::vector<unsigned char>& data) {
            body = data;
            rec.successes.push_back("");
        };
        const std::string target = dir / "capped.bin";
        writeFile(target, "the previous version");
        if (c.toFile) {
            cocos2d::network::DownloadFileOptions options;
            options.maxBytes = kCap;
            rec.downloader->createDownloadFileTask(server.url(c.query), target, "", options);
        } else {
            rec.downloader->createDownloadDataTask(server.url(c.query), "", kCap);
        }
        ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
        runFramesFor(0.05);
        EXPECT_FALSE(fs::exists(target + ".tmp"));
        if (c.fits) {
            ASSERT_EQ(rec.successes.size(), 1u);
            EXPECT_EQ(c.toFile ? readFile(target) : std::string(body.begin(), body.end()), pattern(kCap));
            continue;
        }
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_TRUE(rec.successes.empty());
        EXPECT_EQ(rec.errors[0].code, DownloadTask::ERROR_IMPL_INTERNAL);
        EXPECT_EQ(rec.errors[0].internal, 63) << rec.errors[0].text;  // CURLE_FILESIZE_EXCEEDED
        EXPECT_EQ(readFile(target), "the previous version");
        int64_t taken = 0;
        for (const auto& p : rec.progress) taken += p.step;
        EXPECT_LE(taken, int64_t(kCap));
        if (std::string(c.query) == "/data?size=100000") {
            EXPECT_EQ(taken, 0) << "a declared length over the cap fails before the body";
        }
    }
}

// A trickle above curl's 1 byte a second still ends: the speed must bring what is left (the
// declared length, else the cap) within the allowed time. A slow transfer that will end soon
// is let be.
TEST_F(DownloaderTest, TransferTooSlowForWhatIsLeftEndsWithOneFailure) {
    const long saved = Downloader::getMaxRemainingTime();
    Downloader::setMaxRemainingTime(2);
    struct Case {
        const char* query;
        uint64_t cap;
        bool ends;
    } cases[] = {
        {"/data?size=100000&trickle=0.5", 0, false},
        {"/data?size=100000&trickle=0.5&length=0", 100000, false},
        {"/data?size=30&trickle=0.05", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Recorder rec;
        cocos2d::network::DownloadFileOptions options;
        options.maxBytes = c.cap;
        const std::string target = dir / "slow.bin";
        rec.downloader->createDownloadFileTask(server.url(c.query), target, "", options);
        ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
        runFramesFor(0.3);
        EXPECT_EQ(rec.finished(), 1u);
        EXPECT_FALSE(fs::exists(target + ".tmp"));
        if (c.ends) {
            EXPECT_EQ(rec.successes.size(), 1u);
            EXPECT_EQ(readFile(target), pattern(30));
            continue;
        }
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0].internal, 28) << rec.errors[0].text;  // CURLE_OPERATION_TIMEDOUT
        EXPECT_NE(rec.errors[0].text.find("too slow"), std::string::npos) << rec.errors[0].text;
        EXPECT_FALSE(fs::exists(target));
    }
    Downloader::setMaxRemainingTime(saved);
}

TEST_F(DownloaderTest, SetupErrorsArriveOnATickWithTheirCodes) {
    writeFile(dir / "plainfile", "x");
    fs::create_directory(dir / "folder");
    writeFile(dir / "folder/inside", "kept");
    struct Case {
        std::string url, path;
        int code;
    } cases[] = {
        {"", dir / "a.bin", DownloadTask::ERROR_INVALID_PARAMS},
        {server.url("/data?size=10"), "", DownloadTask::ERROR_INVALID_PARAMS},
        {server.url("/data?size=10"), dir / "plainfile/below.bin", DownloadTask::ERROR_FILE_OP_FAILED},
        {server.url("/data?size=10"), dir / "folder", DownloadTask::ERROR_FILE_OP_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder rec;
        EXPECT_TRUE(rec.downloader->createDownloadFileTask(c.url, c.path));
        EXPECT_TRUE(rec.errors.empty());
        ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0].code, c.code) << rec.errors[0].text;
    }
    EXPECT_EQ(readFile(dir / "plainfile"), "x");
    EXPECT_EQ(readFile(dir / "folder/inside"), "kept");
    EXPECT_FALSE(fs::exists(dir / "folder.tmp"));
}

TEST_F(DownloaderTest, TwoTasksOnOneFileFailTheSecond) {
    Recorder rec;
    const std::string target = dir / "same.bin";
    rec.downloader->createDownloadFileTask(server.url("/data?size=5000"), target);
    rec.downloader->createDownloadFileTask(server.url("/data?size=7000"), target);
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() == 2; }));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].code, DownloadTask::ERROR_FILE_OP_FAILED);
    EXPECT_EQ(readFile(target), pattern(5000));
}

TEST_F(DownloaderTest, TaskLimitQueuesTheRest) {
    Recorder rec(DownloaderHints{1, 2, ".part"});
    for (int i = 0; i < 3; ++i)
        rec.downloader->createDownloadFileTask(server.url("/data?size=" + std::to_string(1000 + i)),
                                               dir / ("f" + std::to_string(i)));
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() == 3; }));
    EXPECT_EQ(rec.successes.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(dir / ("f" + std::to_string(i))), pattern(1000 + i));
}

// The limit counts every running transfer, whichever worker carries it: with three slow transfers
// running, the quick ones added after them wait for one of those to end.
TEST_F(DownloaderTest, TaskLimitHoldsOverEveryRunningTransfer) {
    Recorder rec(DownloaderHints{3, 10, ".part"});
    std::set<std::string> slow;
    for (int i = 0; i < 3; ++i) {
        slow.insert(dir / ("slow" + std::to_string(i)));
        rec.downloader->createDownloadFileTask(server.url("/data?size=100000&stall=1&n=" + std::to_string(i)),
                                               dir / ("slow" + std::to_string(i)));
    }
    for (int i = 0; i < 3; ++i)
        rec.downloader->createDownloadFileTask(server.url("/data?size=2000&n=" + std::to_string(i)),
                                               dir / ("quick" + std::to_string(i)));
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() == 6; }));
    ASSERT_EQ(rec.successes.size(), 6u);
    EXPECT_TRUE(slow.count(rec.successes[0])) << rec.successes[0] << " ended before every slow transfer";
}

// Many more tasks than the limit, added in one go and while others end: each arrives once, whole.
TEST_F(DownloaderTest, ManyTasksOverTheLimitEachArriveOnceWhole) {
    constexpr int kTasks = 300;
    Recorder rec(DownloaderHints{8, 10, ".part"});
    auto add = [&](int i) {
        rec.downloader->createDownloadFileTask(server.url("/data?size=" + std::to_string(100 + i)),
                                               dir / ("m" + std::to_string(i)));
    };
    for (int i = 0; i < kTasks / 2; ++i) add(i);
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
    for (int i = kTasks / 2; i < kTasks; ++i) add(i);
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() == kTasks; }));
    EXPECT_TRUE(rec.errors.empty());
    std::set<std::string> arrived(rec.successes.begin(), rec.successes.end());
    EXPECT_EQ(arrived.size(), static_cast<size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(readFile(dir / ("m" + std::to_string(i))), pattern(100 + i)) << i;
}

// A raised limit starts a waiting task at once, beside one that is still running.
TEST_F(DownloaderTest, RaisedTaskLimitStartsWaitingTasks) {
    Recorder rec(DownloaderHints{1, 5, ".part"});
    rec.downloader->createDownloadFileTask(server.url("/data?size=100000&stall=3"), dir / "slow");
    rec.downloader->createDownloadFileTask(server.url("/data?size=2000"), dir / "quick");
    rec.downloader->setMaxProcessingTasks(2);
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() >= 1; }));
    ASSERT_EQ(rec.successes, std::vector<std::string>{dir / "quick"});
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(readFile(dir / "quick"), pattern(2000));
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() == 2; }));
}

TEST_F(DownloaderTest, DataTaskDeliversTheBody) {
    Recorder rec;
    std::vector<unsigned char> body;
    rec.downloader->onDataTaskSuccess = [&](const DownloadTask& task, std::vector<unsigned char>& data) {
        EXPECT_TRUE(task.storagePath.empty());
        body = data;
        rec.successes.push_back("");
    };
    rec.downloader->createDownloadDataTask(server.url("/data?size=4321"));
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
    EXPECT_EQ(std::string(body.begin(), body.end()), pattern(4321));
}

TEST_F(DownloaderTest, ReleasedWhileRunningStopsSilentlyAndCleansUp) {
    Recorder rec;
    const std::string target = dir / "stopped.bin";
    rec.downloader->createDownloadFileTask(server.url("/data?size=200000&stall=3"), target);
    ASSERT_TRUE(runFramesUntil([&] { return !rec.progress.empty(); }));
    EXPECT_TRUE(fs::exists(target + ".tmp"));
    rec.downloader.reset();
    runFramesFor(0.1);
    EXPECT_EQ(rec.finished(), 0u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST_F(DownloaderTest, TransfersRunBetweenFramesAndReportInOrderOnTheNextOne) {
    Recorder rec;
    const std::string target = dir / "between.bin";
    rec.downloader->createDownloadFileTask(server.url("/data?size=3000000"), target);
    // No frame runs: the whole file still arrives, and no callback runs on this thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(target) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(rec.order, "");
    EXPECT_EQ(fs::file_size(target), 3000000u);

    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() > 0; }));
    // What arrived meanwhile comes as one progress step, then the success. The file is in place
    // a moment before the last bytes are reported, so a frame in that moment sees them apart.
    EXPECT_TRUE(rec.order == "ps" || rec.order == "pps") << rec.order;
    ASSERT_FALSE(rec.progress.empty());
    int64_t steps = 0;
    for (const auto& p : rec.progress) steps += p.step;
    EXPECT_EQ(steps, 3000000);
    EXPECT_EQ(rec.progress.back().total, 3000000);
    EXPECT_EQ(rec.progress.back().expected, 3000000);
    EXPECT_EQ(readFile(target), pattern(3000000));
}

// Director::end purges the director on the next frame, as the client does when it exits; that
// happens in a child process so the director of this one stays.
TEST_F(DownloaderTest, DirectorEndStopsRunningTransfersAndRemovesTheirFiles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto endMidTransfer = [this]() -> int {
        cocos2d::Director::getInstance()->getEventDispatcher()->setEnabled(true);  // as a view makes it
        Recorder rec;
        const std::string target = dir / "ended.bin";
        rec.downloader->createDownloadFileTask(server.url("/data?size=200000&stall=30"), target);
        if (!runFramesUntil([&] { return !rec.progress.empty(); })) {
            std::fprintf(stderr, "no progress\n");
            return 1;
        }
        auto* director = cocos2d::Director::getInstance();
        director->end();
        director->mainLoop();
        // Returned once the worker had stopped: its file is gone, and nothing more is delivered.
        if (fs::exists(target + ".tmp") || fs::exists(target)) {
            std::fprintf(stderr, "a file is left\n");
            return 2;
        }
        const size_t seen = rec.order.size();
        rec.downloader->createDownloadFileTask(server.url("/data?size=10"), dir / "later.bin");
        runFramesFor(0.2);
        if (rec.order.size() != seen || fs::exists(dir / "later.bin") || fs::exists(dir / "later.bin.tmp")) {
            std::fprintf(stderr, "ran on after the end: %s\n", rec.order.c_str());
            return 3;
        }
        return 0;
    };
    EXPECT_EXIT(
        {
            const int result = endMidTransfer();
            std::error_code ec;
            fs::remove_all(dir.path(), ec);
            delete serverPtr;  // the child's own server
            std::fflush(stderr);
            _exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}

// A report queued while a frame runs its scheduled work reaches its callback in that same frame,
// rather than waiting for a later frame to poll for it.
TEST_F(DownloaderTest, ReportQueuedDuringAFrameIsDeliveredInThatFrame) {
    Recorder rec;
    auto* scheduler = cocos2d::Director::getInstance()->getScheduler();
    const std::string first = dir / "first.bin", second = dir / "second.bin";
    auto waitFor = [](const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fs::exists(path);
    };
    bool arrived = false;
    scheduler->schedule(
        [&](float) {
            if (arrived) return;
            rec.downloader->createDownloadFileTask(server.url("/data?size=1000"), first);
            // The worker takes up the second task only after it queued the first one's reports,
            // so once the second file is there, the first success waits for the main thread.
            arrived = waitFor(first);
            rec.downloader->createDownloadFileTask(server.url("/data?size=1000"), second);
            arrived = arrived && waitFor(second);
        },
        &rec, 0.0f, false, "sameFrame");
    // A new entry's first update only starts its clock.
    for (int frame = 0; frame < 3 && !arrived; ++frame) scheduler->update(1.0f / 60.0f);
    scheduler->unschedule("sameFrame", &rec);
    ASSERT_TRUE(arrived);
    ASSERT_FALSE(rec.successes.empty());
    EXPECT_EQ(rec.successes.front(), first);
    ASSERT_TRUE(runFramesUntil([&] { return rec.finished() == 2; }));
    EXPECT_EQ(rec.successes, (std::vector<std::string>{first, second}));
}

TEST_F(DownloaderTest, CallbackMayReleaseOrReuseItsDownloader) {
    // Released from inside its own callback: the rest of that tick's reports are dropped.
    Recorder released;
    released.downloader->onTaskProgress = [&](const DownloadTask&, int64_t, int64_t, int64_t) {
        released.order.push_back('p');
        released.downloader.reset();
    };
    released.downloader->createDownloadFileTask(server.url("/data?size=1000"), dir / "r.bin");
    ASSERT_TRUE(runFramesUntil([&] { return !released.order.empty(); }));
    runFramesFor(0.05);
    EXPECT_EQ(released.order, "p");

    // A new task added from the error callback of the same downloader runs to its end.
    Recorder reused;
    reused.downloader->onTaskError = [&](const DownloadTask& task, int, int, const std::string&) {
        reused.order.push_back('e');
        reused.downloader->createDownloadFileTask(server.url("/data?size=2000"), task.storagePath);
    };
    reused.downloader->createDownloadFileTask(server.url("/data?status=500"), dir / "again.bin");
    ASSERT_TRUE(runFramesUntil([&] { return !reused.successes.empty(); }));
    EXPECT_EQ(reused.order.front(), 'e');
    EXPECT_EQ(readFile(dir / "again.bin"), pattern(2000));
}

}  // namespace
