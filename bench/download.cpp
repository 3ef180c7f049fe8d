// Download throughput of the engine's downloader against the curl command line on the same
// 64 MiB file from a loopback server, with the main loop paced at 60 frames a second as the
// client's application loop paces it, and the frame times while the download runs.
//
// The reference is curl's own transfer time (-w %{time_total}: name lookup to the last byte
// written), not the life of its process. Ours runs from the creating call to the success callback,
// so it includes the wait for the frame that delivers it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
constexpr auto kFrame = std::chrono::microseconds(16667);

// The 64 MiB file and the loopback server that sends it.
class Fixture {
public:
    Fixture() : _server(makeFile(_dir)) {}
    bool ok() const { return _server.running(); }
    std::string url() const { return _server.url("/file/big.bin"); }
    // Fresh targets each run: replacing an existing file makes ext4 flush the new one on rename,
    // a cost of the file system, not of the transfer.
    std::string target(const char* name) const {
        const std::string path = _dir / name;
        std::remove(path.c_str());
        return path;
    }

private:
    static std::string makeFile(const dltest::ScratchDir& dir) {
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + (i >> 9));
        std::ofstream out(dir.path() / "big.bin", std::ios::binary);
        for (size_t i = 0; i < kFileBytes / block.size(); ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return dir.path().string();
    }

    dltest::ScratchDir _dir;
    dltest::LoopbackServer _server;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// curl's time_total for one download of url to target; -1 when it failed.
double curlCommandSeconds(const std::string& url, const std::string& target) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const char* argv[] = {"curl", "-s", "-o", target.c_str(), "-w", "%{time_total}", url.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[128];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::strtod(out.c_str(), nullptr);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct Run {
    double seconds = -1;
    std::vector<double> frameMs;     // the frame's work: Director::mainLoop
    std::vector<double> intervalMs;  // start of one frame to the start of the next
};

// Frames of 1/60 s as Application::run makes them (the frame's work, then a sleep to the frame's
// end) until done() holds.
template <typename Done>
void runPacedFrames(Run& run, const Done& done) {
    auto* director = cocos2d::Director::getInstance();
    const auto start = Clock::now();
    Clock::time_point previous;
    while (!done()) {
        const auto frameStart = Clock::now();
        director->mainLoop();
        const auto frameEnd = Clock::now();
        run.frameMs.push_back(std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
        if (previous != Clock::time_point())
            run.intervalMs.push_back(std::chrono::duration<double, std::milli>(frameStart - previous).count());
        previous = frameStart;
        if (frameEnd - start > std::chrono::seconds(60)) return;
        if (!done()) std::this_thread::sleep_until(frameStart + kFrame);
    }
}

// One download through the engine's downloader while the main loop runs paced frames.
Run downloaderRun(const std::string& url, const std::string& target) {
    bool done = false;
    Clock::time_point finished;
    cocos2d::network::Downloader downloader(cocos2d::network::DownloaderHints{32, 45, ".tmp"});
    downloader.onFileTaskSuccess = [&](const cocos2d::network::DownloadTask&) {
        finished = Clock::now();
        done = true;
    };
    downloader.onTaskError = [&](const cocos2d::network::DownloadTask&, int, int, const std::string& text) {
        std::fprintf(stderr, "download failed: %s\n", text.c_str());
        done = true;
    };
    Run run;
    const auto start = Clock::now();
    downloader.createDownloadFileTask(url, target);
    runPacedFrames(run, [&] { return done; });
    if (finished != Clock::time_point()) run.seconds = std::chrono::duration<double>(finished - start).count();
    return run;
}

// Both in every iteration, alternating, so that the ratio compares like with like.
void BM_DownloaderAt60FpsVsCurlCommand(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    double ours = 0, theirs = 0;
    std::vector<double> frames, intervals;
    Run idle;  // the same frames with no download, for the frame times' reference
    for (auto _ : state) {
        const double curlSeconds = curlCommandSeconds(f.url(), f.target("curl.bin"));
        Run run = downloaderRun(f.url(), f.target("ours.bin"));
        if (curlSeconds <= 0 || run.seconds < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        theirs += curlSeconds;
        ours += run.seconds;
        frames.insert(frames.end(), run.frameMs.begin(), run.frameMs.end());
        intervals.insert(intervals.end(), run.intervalMs.begin(), run.intervalMs.end());
        state.SetIterationTime(run.seconds);
        const size_t until = idle.frameMs.size() + run.frameMs.size();
        runPacedFrames(idle, [&] { return idle.frameMs.size() >= until; });
    }
    const double n = static_cast<double>(state.iterations());
    const double mib = static_cast<double>(kFileBytes) / (1 << 20);
    state.counters["ratio_vs_curl"] = theirs / ours;  // throughput ours / throughput curl
    state.counters["ours_MiBps"] = mib * n / ours;
    state.counters["curl_MiBps"] = mib * n / theirs;
    state.counters["frame_p99_ms"] = percentile(frames, 0.99);
    state.counters["frame_max_ms"] = percentile(frames, 1.0);
    state.counters["interval_p99_ms"] = percentile(intervals, 0.99);
    state.counters["idle_frame_p99_ms"] = percentile(idle.frameMs, 0.99);
    state.counters["idle_interval_p99_ms"] = percentile(idle.intervalMs, 0.99);
    state.counters["frames"] = static_cast<double>(frames.size()) / n;
    state.SetBytesProcessed(static_cast<int64_t>(kFileBytes) * state.iterations());
}
BENCHMARK(BM_DownloaderAt60FpsVsCurlCommand)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
