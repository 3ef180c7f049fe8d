// The md5 a file task computes while its bytes arrive: it must be exactly the finished file's.
#include <gtest/gtest.h>

#include "LoopbackServer.h"

#include <algorithm>
#include <memory>

#include "base/Md5.h"
#include "network/Downloader.h"

using cocos2d::network::Downloader;
using cocos2d::network::DownloaderHints;
using cocos2d::network::DownloadFileOptions;
using cocos2d::network::DownloadTask;
using namespace dltest;
namespace fs = std::filesystem;

namespace {

class DownloadDigestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serverPtr = new LoopbackServer(); }
    static void TearDownTestSuite() { delete serverPtr; }
    void SetUp() override { ASSERT_TRUE(serverPtr->running()); }

    // Runs one file task to its end; the task's md5 as the success callback saw it, or "failed".
    // seenBytes, when given, collects what the download hands over as it writes.
    std::string fetch(Downloader& downloader, const std::string& query, const std::string& target, bool digest = true,
                      std::string* seenBytes = nullptr) {
        std::string seen;
        bool done = false;
        downloader.onFileTaskSuccess = [&](const DownloadTask& task) {
            seen = task.md5;
            done = true;
        };
        downloader.onTaskError = [&](const DownloadTask&, int, int, const std::string&) {
            seen = "failed";
            done = true;
        };
        DownloadFileOptions options;
        options.md5 = digest;
        if (seenBytes)
            options.onData = [seenBytes](const unsigned char* bytes, size_t length) {
                seenBytes->append(reinterpret_cast<const char*>(bytes), length);
            };
        downloader.createDownloadFileTask(serverPtr->url(query), target, "id", options);
        EXPECT_TRUE(runFramesUntil([&] { return done; }));
        return seen;
    }

    static LoopbackServer* serverPtr;
    ScratchDir dir;
};
LoopbackServer* DownloadDigestTest::serverPtr = nullptr;

TEST_F(DownloadDigestTest, StreamedDigestIsTheFinishedFilesDigest) {
    // Sizes around curl's receive buffer and an empty body; "stale" leaves the bytes of an earlier,
    // cut attempt (the same file's first part, then junk) where the download writes.
    struct Case {
        const char* query;
        size_t size;
        const char* stale;
    } cases[] = {{"/data?size=1", 1, nullptr},
                 {"/data?size=0", 0, nullptr},
                 {"/data?size=3000000", 3000000, nullptr},
                 {"/data?size=3000000&length=0", 3000000, nullptr},
                 {"/data?size=700000", 700000, "prefix"},
                 {"/data?size=700000", 700000, "junk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.stale ? std::string(" stale ") + c.stale : ""));
        Downloader downloader(DownloaderHints{6, 5, ".tmp"});
        const std::string target = dir / "digest.bin";
        fs::remove(target);
        if (c.stale)
            writeFile(target + ".tmp",
                      std::string(c.stale) == "prefix" ? pattern(c.size).substr(0, 250000) : std::string(90000, 'x'));
        std::string handed;
        const std::string streamed = fetch(downloader, c.query, target, true, &handed);
        ASSERT_NE(streamed, "failed");
        EXPECT_EQ(readFile(target), pattern(c.size));
        EXPECT_TRUE(handed == pattern(c.size)) << "every byte handed over once, in order";
        EXPECT_EQ(streamed, cocos2d::fileMd5(target));
        EXPECT_EQ(streamed.size(), 32u);
    }
}

TEST_F(DownloadDigestTest, RetryAfterACutTransferDigestsOnlyTheNewAttempt) {
    Downloader downloader(DownloaderHints{6, 5, ".tmp"});
    const std::string target = dir / "retry.bin";
    EXPECT_EQ(fetch(downloader, "/data?size=400000&cut=150000", target), "failed");
    EXPECT_FALSE(fs::exists(target));
    const std::string streamed = fetch(downloader, "/data?size=400000", target);
    EXPECT_EQ(streamed, cocos2d::fileMd5(target));
    EXPECT_EQ(readFile(target), pattern(400000));
    // Not asked for: nothing is computed, and an earlier task's digest does not leak into it.
    EXPECT_EQ(fetch(downloader, "/data?size=1000", target, false), "");
}

// The threaded md5 gives the one-pass digest whatever the pieces and however far past the point
// where its thread takes over; it can be used again after finish, and dropped half-way.
TEST(Md5PipeTest, DigestMatchesOnePassAcrossTheHandOver) {
    struct Case {
        size_t total, piece, inlineBytes;
    } cases[] = {
        {0, 1, 16},                      // nothing at all
        {16, 16, 16},                    // up to the limit: never threaded
        {17, 1, 16},                     // one byte past it
        {5u << 20, 65536, 1u << 20},     // blocks of the thread's size
        {(5u << 20) + 3, 7777, 1000},    // pieces that straddle every block
        {40u << 20, 1u << 20, 1u << 20}  // past the backlog's bound: the caller waits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " bytes in pieces of " + std::to_string(c.piece));
        std::string bytes(c.total, '\0');
        for (size_t i = 0; i < c.total; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        cocos2d::Md5Stream once;
        once.update(bytes.data(), bytes.size());
        const std::string expected = once.finish();
        cocos2d::Md5Pipe pipe(c.inlineBytes);
        for (int round = 0; round < 2; ++round) {
            for (size_t at = 0; at < c.total; at += c.piece)
                pipe.update(bytes.data() + at, std::min(c.piece, c.total - at));
            EXPECT_EQ(pipe.finish(), expected) << "round " << round;
        }
    }
    cocos2d::Md5Pipe dropped(1);
    const std::string some(8u << 20, 'x');
    dropped.update(some.data(), some.size());  // its thread is stopped by the destructor
}

}  // namespace
