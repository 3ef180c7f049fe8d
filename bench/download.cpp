// Download throughput of the engine's downloader against the curl command line on the same
// 64 MiB file from a loopback server, and the main loop's frame time while a download runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tests/download/LoopbackServer.h"
#include "base/Director.h"
#include "network/Downloader.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFileBytes = 64u << 20;

// The 64 MiB file and the loopback server that sends it.
class Fixture {
public:
    Fixture() : _server(makeFile(_dir)) {}
    bool ok() const { return _server.running(); }
    std::string url() const { return _server.url("/file/big.bin"); }
    // Fresh targets each run: replacing an existing file makes ext4 flush the new one on rename,
    // a cost of the file system, not of the transfer.
    std::string target(const char* name) const
    {
        const std::string path = _dir / name;
        std::remove(path.c_str());
        return path;
    }

private:
    static std::string makeFile(const dltest::ScratchDir& dir)
    {
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + (i >> 9));
        std::ofstream out(dir.path() / "big.bin", std::ios::binary);
        for (size_t i = 0; i < kFileBytes / block.size(); ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return dir.path().string();
    }

    dltest::ScratchDir _dir;
    dltest::LoopbackServer _server;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double curlCommandSeconds(const std::string& url, const std::string& target)
{
    const char* argv[] = {"curl", "-s", "-o", target.c_str(), url.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// One download through the engine's downloader. paced: frames of 1/60 s as the application
// loop makes them (the frame's remainder is slept); otherwise frames back to back.
struct Run {
    double seconds = -1;
    double meanFrameMs = 0, maxFrameMs = 0;
    long frames = 0;
};
Run downloaderRun(const std::string& url, const std::string& target, bool paced)
{
    auto* director = cocos2d::Director::getInstance();
    bool done = false, ok = false;
    cocos2d::network::Downloader downloader(cocos2d::network::DownloaderHints{32, 45, ".tmp"});
    downloader.onFileTaskSuccess = [&](const cocos2d::network::DownloadTask&) { done = ok = true; };
    downloader.onTaskError = [&](const cocos2d::network::DownloadTask&, int, int, const std::string&) {
        done = true;
    };
    Run run;
    double frameSum = 0;
    const auto start = Clock::now();
    downloader.createDownloadFileTask(url, target);
    while (!done) {
        const auto frameStart = Clock::now();
        director->mainLoop();
        const auto frameEnd = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(frameEnd - frameStart).count();
        frameSum += ms;
        run.maxFrameMs = std::max(run.maxFrameMs, ms);
        ++run.frames;
        if (paced)
            std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
        if (frameEnd - start > std::chrono::seconds(60))
            break;
    }
    if (ok)
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.meanFrameMs = run.frames ? frameSum / static_cast<double>(run.frames) : 0;
    return run;
}

// Both in every iteration, alternating, so that the ratio compares like with like.
void BM_DownloaderVsCurlCommand(benchmark::State& state)
{
    auto& f = fixture();
    if (!f.ok()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    const bool paced = state.range(0) != 0;
    double ours = 0, theirs = 0, meanFrame = 0, maxFrame = 0;
    for (auto _ : state) {
        const double curlSeconds = curlCommandSeconds(f.url(), f.target("curl.bin"));
        const Run run = downloaderRun(f.url(), f.target("ours.bin"), paced);
        if (curlSeconds < 0 || run.seconds < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        theirs += curlSeconds;
        ours += run.seconds;
        meanFrame += run.meanFrameMs;
        maxFrame = std::max(maxFrame, run.maxFrameMs);
        state.SetIterationTime(run.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    state.counters["ratio_vs_curl"] = theirs / ours;  // throughput ours / throughput curl
    state.counters["ours_MiBps"] = mib * n / ours;
    state.counters["curl_MiBps"] = mib * n / theirs;
    state.counters["frame_mean_ms"] = meanFrame / n;
    state.counters["frame_max_ms"] = maxFrame;
    state.SetBytesProcessed(static_cast<int64_t>(kFileBytes) * state.iterations());
}
BENCHMARK(BM_DownloaderVsCurlCommand)->ArgName("paced60fps")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
