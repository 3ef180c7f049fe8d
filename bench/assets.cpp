// Hot-update throughput of AssetsManagerEx inside the client's own run loop, against the curl
// command line fetching the same bytes from the same server in the same iteration, with the frame
// intervals a player sees while the update runs:
//   - 1,000 files of 4 KiB listed with their md5s (download, size and md5 checks, commit);
//   - one 64 MiB zip package (download, md5 check, unpack, md5 check of every entry, commit);
//   - one 64 MiB file (one large download, md5 check, commit);
//   - the same loop with nothing to do, the reference for the frame intervals.
//
// The loop is Application::run itself: a frame every 1/60 s (the Director's frame with its
// scheduler and autorelease pool, then a sleep to the next frame's start), on a headless view with
// an empty scene. The first frame starts the update, as a game's update scene does; the time runs
// from that call to UPDATE_FINISHED. A frame's interval is the Director's delta time, from the
// start of the frame before to the start of this one; over 33.4 ms means a frame was missed.
//
// The server is lighttpd on loopback (HTTP/1.1, keep-alive), started by the benchmark. curl's time
// is its process's wall time fetching the remote manifest and the same payload, 32 transfers at a
// time as the manager's default (-Z --parallel-max 32); it writes the files and checks nothing.
// It runs twice per iteration, with and without --parallel-immediate, and the faster run is the
// reference: by default -Z holds new transfers until the first connection shows whether it can
// carry them all, --parallel-immediate opens the connections at once as the manager does.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <minizip/zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "../tests/download/LoopbackServer.h"
#include "HeadlessBench.h"
#include "LoopbackHttpd.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "extensions/AssetsManagerEx.h"
#include "extensions/EventListenerAssetsManagerEx.h"
#include "platform/Application.h"
#include "platform/GLView.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using cocos2d::Director;
using cocos2d::extension::AssetsManagerEx;
using cocos2d::extension::EventAssetsManagerEx;
using Code = EventAssetsManagerEx::EventCode;

constexpr int kSmallFiles = 1000;
constexpr size_t kSmallBytes = 4096;
constexpr size_t kLargeBytes = 64u << 20;
constexpr int kZipEntries = 16;
constexpr double kMissedFrameMs = 33.4;
constexpr int kIdleFrames = 300;
constexpr auto kUpdateDeadline = std::chrono::seconds(120);

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    char hex[3];
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

// Pseudo-random bytes (xorshift): nothing for a compressor or a cache of equal blocks to exploit.
std::string noise(size_t size, uint64_t& state) {
    std::string bytes(size, '\0');
    for (size_t k = 0; k + 8 <= size; k += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::memcpy(&bytes[k], &state, 8);
    }
    return bytes;
}

std::string assetEntry(const std::string& name, const std::string& md5, size_t size) {
    return "\"" + name + "\": {\"md5\": \"" + md5 + "\", \"size\": " + std::to_string(size) + "}";
}

std::string curlTransfer(const std::string& url, const fs::path& output) {
    return "url = \"" + url + "\"\noutput = \"" + output.string() + "\"\n";
}

enum class UpdatePath { Files, Zip };

// One kind of update: the bundled manifest the client starts from, and what curl fetches instead.
struct Scenario {
    std::string bundledManifest;
    UpdatePath path = UpdatePath::Files;
    std::string curlConfig;
    double bytes = 0;  // the remote manifest and the payload, which both sides fetch
};

// www/ (served): small/f<i>.bin, zip/full.zip, big/big.bin and the remote manifests; app/: the
// bundled manifests; storage/: the client's; curl/: curl's.
class Fixture {
public:
    Fixture() {
        const fs::path www = _dir.path() / "www";
        for (const char* sub : {"www/small", "www/zip", "www/big", "app", "curl"})
            fs::create_directories(_dir.path() / sub);
        uint64_t seed = 88172645463325252ull;

        std::string smallAssets;
        for (int i = 0; i < kSmallFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            const std::string bytes = noise(kSmallBytes, seed);
            dltest::writeFile(www / "small" / name, bytes);
            smallAssets += std::string(i ? ", " : "") + assetEntry(name, md5Hex(bytes), bytes.size());
        }

        // Stored entries: the package costs what its bytes cost, no inflating to hide behind.
        std::string zipAssets;
        zipFile z = zipOpen64((www / "zip/full.zip").c_str(), 0);
        for (int e = 0; e < kZipEntries; ++e) {
            const std::string name = "z" + std::to_string(e) + ".bin";
            const std::string bytes = noise(kLargeBytes / kZipEntries, seed);
            zip_fileinfo info{};
            zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
            zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(z);
            zipAssets += std::string(e ? ", " : "") + assetEntry(name, md5Hex(bytes), bytes.size());
        }
        zipClose(z, nullptr);
        const std::string zipBytes = dltest::readFile(www / "zip/full.zip");

        const std::string bigBytes = noise(kLargeBytes, seed);
        dltest::writeFile(www / "big/big.bin", bigBytes);

        // The manifests name the server's port, so they are written once it answers.
        _server = std::make_unique<benchhttp::LoopbackHttpd>(www, _dir.path());
        if (!_server->running()) return;
        const std::string root = _server->url("");
        _small = scenario("small", UpdatePath::Files, smallAssets, "", kSmallFiles * kSmallBytes);
        _small.curlConfig += smallCurlTransfers(root);
        _zip = scenario("zip", UpdatePath::Zip, zipAssets,
                        ", \"zipPackages\": [{\"version\": \"2\", \"url\": \"" + root + "/zip/full.zip\", \"md5\": \"" +
                            md5Hex(zipBytes) + "\", \"size\": " + std::to_string(zipBytes.size()) + "}]",
                        zipBytes.size());
        _zip.curlConfig += curlTransfer(root + "/zip/full.zip", _dir.path() / "curl/full.zip");
        _big = scenario("big", UpdatePath::Files, assetEntry("big.bin", md5Hex(bigBytes), bigBytes.size()), "",
                        bigBytes.size());
        _big.curlConfig += curlTransfer(root + "/big/big.bin", _dir.path() / "curl/big.bin");
    }

    bool ok() const { return _server->running(); }
    const std::string& failure() const { return _server->failure(); }
    fs::path path(const std::string& rel) const { return _dir.path() / rel; }
    const Scenario& small() const { return _small; }
    const Scenario& zip() const { return _zip; }
    const Scenario& big() const { return _big; }

private:
    // Writes <name>.manifest for the server (version 2, payload under www/<name>/) and for the app
    // (version 1, pointing at it); curl's config starts with the remote manifest.
    Scenario scenario(const std::string& name, UpdatePath path, const std::string& assets, const std::string& extra,
                      size_t payloadBytes) {
        const std::string root = _server->url("");
        const std::string remote = "{\"version\": \"2\", \"packageUrl\": \"" + root + "/" + name + "\", \"assets\": {" +
                                   assets + "}" + extra + "}";
        dltest::writeFile(_dir.path() / "www" / (name + ".manifest"), remote);
        const fs::path bundled = _dir.path() / "app" / (name + ".manifest");
        dltest::writeFile(bundled,
                          "{\"version\": \"1\", \"remoteManifestUrl\": \"" + root + "/" + name + ".manifest\"}");
        Scenario s;
        s.bundledManifest = bundled.string();
        s.path = path;
        s.curlConfig = curlTransfer(root + "/" + name + ".manifest", _dir.path() / "curl" / (name + ".manifest"));
        s.bytes = static_cast<double>(remote.size() + payloadBytes);
        return s;
    }
    std::string smallCurlTransfers(const std::string& root) const {
        std::string config;
        for (int i = 0; i < kSmallFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            config += curlTransfer(root + "/small/" + name, _dir.path() / "curl" / name);
        }
        return config;
    }

    dltest::ScratchDir _dir;
    std::unique_ptr<benchhttp::LoopbackHttpd> _server;
    Scenario _small, _zip, _big;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Wall seconds of one curl process fetching the config's transfers, 32 at a time.
double curlRunSeconds(const std::string& config, bool immediate) {
    std::vector<const char*> argv = {"curl", "-sS", "--no-progress-meter", "-f", "-Z"};
    if (immediate) argv.push_back("--parallel-immediate");
    for (const char* arg : {"--parallel-max", "32", "-K", config.c_str()}) argv.push_back(arg);
    argv.push_back(nullptr);
    const auto begin = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The faster of curl's two ways of starting its transfers (see the top); -1 when a run failed.
double curlSeconds(const Fixture& f, const Scenario& s) {
    const std::string config = f.path("curl.cfg").string();
    dltest::writeFile(config, s.curlConfig);
    double best = -1;
    for (bool immediate : {false, true}) {
        fs::remove_all(f.path("curl"));
        fs::create_directories(f.path("curl"));
        const double seconds = curlRunSeconds(config, immediate);
        if (seconds < 0) return -1;
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

// The client's launch and run loop around one update (or, without a manifest, around kIdleFrames
// frames of nothing): the first frame starts the update, the frame after it ends ends the Director,
// and with it Application::run.
class UpdateApp : public cocos2d::Application {
public:
    UpdateApp(std::string bundledManifest, std::string storage, UpdatePath path)
        : _bundledManifest(std::move(bundledManifest)), _storage(std::move(storage)), _path(path) {}

    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->setOpenGLView(cocos2d::GLView::createWithRect("bench", cocos2d::Rect(0, 0, 960, 640)));
        director->setAnimationInterval(1.0f / 60);
        director->runWithScene(cocos2d::Scene::create());
        director->getScheduler()->schedule([this](float dt) { frame(dt); }, this, 0.0f, false, "bench");
        return true;
    }

    double seconds = -1;              // the update's start to UPDATE_FINISHED; -1 when it did not finish
    std::vector<double> intervalsMs;  // every frame's after the first
    std::string failure;

private:
    void frame(float dt) {
        if (_ended) return;
        if (_frames++ == 0) {
            if (!_bundledManifest.empty()) start();
            return;
        }
        intervalsMs.push_back(dt * 1000.0);
        const bool over = _bundledManifest.empty()
                              ? _frames > kIdleFrames
                              : seconds >= 0 || !failure.empty() || Clock::now() - _start > kUpdateDeadline;
        if (!over) return;
        if (_manager) {
            Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
            _manager->autorelease();  // gone with this frame's pool, while the Director still exists
            _manager = nullptr;
        }
        _ended = true;
        Director::getInstance()->end();
    }

    void start() {
        _start = Clock::now();
        _manager = new AssetsManagerEx(_bundledManifest, _storage);
        _listener = cocos2d::extension::EventListenerAssetsManagerEx::create(
            _manager, [this](EventAssetsManagerEx* e) { onEvent(e); });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
        if (_path == UpdatePath::Zip)
            _manager->checkUpdate();
        else
            _manager->update();
    }

    void onEvent(EventAssetsManagerEx* e) {
        switch (e->getEventCode()) {
            case Code::UPDATE_FINISHED:
                seconds = std::chrono::duration<double>(Clock::now() - _start).count();
                break;
            case Code::NEW_VERSION_FOUND:
                // The package path is chosen once the check has found the new version, as a game does.
                if (_path == UpdatePath::Zip && !_zipStarted) {
                    _zipStarted = true;
                    _manager->startUpdateZip();
                }
                break;
            case Code::ERROR_NO_LOCAL_MANIFEST:
            case Code::ERROR_DOWNLOAD_MANIFEST:
            case Code::ERROR_PARSE_MANIFEST:
            case Code::ALREADY_UP_TO_DATE:
            case Code::ERROR_DECOMPRESS:
            case Code::UPDATE_FAILED:
                failure = "event " + std::to_string(static_cast<int>(e->getEventCode())) + " " + e->getMessage();
                break;
            default:
                break;
        }
    }

    std::string _bundledManifest, _storage;
    UpdatePath _path;
    AssetsManagerEx* _manager = nullptr;
    cocos2d::EventListener* _listener = nullptr;
    Clock::time_point _start;
    int _frames = 0;
    bool _zipStarted = false, _ended = false;
};

void reportFrames(benchmark::State& state, const std::vector<double>& intervalsMs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["max_interval_ms"] =
        intervalsMs.empty() ? 0 : *std::max_element(intervalsMs.begin(), intervalsMs.end());
    state.counters["frames_over_33ms"] =
        static_cast<double>(
            std::count_if(intervalsMs.begin(), intervalsMs.end(), [](double ms) { return ms > kMissedFrameMs; })) /
        n;
    state.counters["frames"] = static_cast<double>(intervalsMs.size()) / n;
}

// Per update: curl first, then the client, so that both meet the same state of the machine.
void runScenario(benchmark::State& state, const Scenario& (Fixture::*pick)() const) {
    auto& f = fixture();
    if (!f.ok()) {
        state.SkipWithError(f.failure().c_str());
        return;
    }
    const Scenario& s = (f.*pick)();
    const std::string storage = f.path("storage").string();
    double ours = 0, theirs = 0;
    std::vector<double> intervals;
    for (auto _ : state) {
        const double c = curlSeconds(f, s);
        fs::remove_all(storage);
        fs::remove_all(storage + "_temp");
        UpdateApp app(s.bundledManifest, storage, s.path);
        const int rc = app.run();
        if (c < 0 || rc != 0 || app.seconds < 0) {
            std::fprintf(stderr, "curl %.3f s, client %.3f s (run %d) %s\n", c, app.seconds, rc, app.failure.c_str());
            state.SkipWithError("an update or a curl run failed");
            return;
        }
        theirs += c;
        ours += app.seconds;
        intervals.insert(intervals.end(), app.intervalsMs.begin(), app.intervalsMs.end());
        state.SetIterationTime(app.seconds);
    }
    const double mib = s.bytes / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["ratio_vs_curl"] = theirs / ours;  // client throughput / curl throughput
    state.counters["client_MiBps"] = mib / ours;
    state.counters["curl_MiBps"] = mib / theirs;
    reportFrames(state, intervals);
}

void BM_HotUpdate1000SmallFilesVsCurl(benchmark::State& state) { runScenario(state, &Fixture::small); }
BENCHMARK(BM_HotUpdate1000SmallFilesVsCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HotUpdateZipPackage64MiBVsCurl(benchmark::State& state) { runScenario(state, &Fixture::zip); }
BENCHMARK(BM_HotUpdateZipPackage64MiBVsCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HotUpdateOneFile64MiBVsCurl(benchmark::State& state) { runScenario(state, &Fixture::big); }
BENCHMARK(BM_HotUpdateOneFile64MiBVsCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same loop with no update: the frame intervals the machine gives when nothing is downloading.
void BM_IdleLoopFrames(benchmark::State& state) {
    std::vector<double> intervals;
    for (auto _ : state) {
        UpdateApp app("", "", UpdatePath::Files);
        app.run();
        intervals.insert(intervals.end(), app.intervalsMs.begin(), app.intervalsMs.end());
        double total = 0;
        for (double ms : app.intervalsMs) total += ms / 1000;
        state.SetIterationTime(total);
    }
    reportFrames(state, intervals);
}
BENCHMARK(BM_IdleLoopFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!startHeadlessBench(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
