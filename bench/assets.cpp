// Update throughput of AssetsManagerEx (download, md5 and size checks, commit) against the curl
// command line fetching the same files from the same loopback server with the same parallelism
// (32 transfers, curl -Z), both in every iteration: 1,000 small files, and one 64 MiB zip package.
// Ours runs from update() to UPDATE_FINISHED with the main loop turning as fast as it can; curl's
// time is its process's wall time (it writes the files; it checks nothing).
//
// The server answers from several processes: one Python process serves a request at a time at
// best, and slows down as more connections wait on its interpreter lock, so with it alone the
// client that opens fewer connections wins, whatever the client does. curl runs twice per
// iteration and the faster run is the reference: by default -Z holds each new transfer until the
// pending connection shows whether it could share it, which against this HTTP/1.0 server runs
// about one connection at a time; --parallel-immediate opens the 32 connections at once as ours
// does.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <minizip/zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/download/LoopbackServer.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "extensions/AssetsManagerEx.h"
#include "extensions/EventListenerAssetsManagerEx.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using cocos2d::extension::AssetsManagerEx;
using cocos2d::extension::EventAssetsManagerEx;
using Code = EventAssetsManagerEx::EventCode;

constexpr int kSmallFiles = 1000;
constexpr size_t kSmallBytes = 4096;
constexpr size_t kZipBytes = 64u << 20;
constexpr int kServerProcesses = 8;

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

// server/: pkg/f<i>.bin, full.zip, small.manifest, zip.manifest; app/: the bundled manifests.
class Fixture {
public:
    Fixture() : _server(prepare(_dir), kServerProcesses) {
        const std::string root = _server.url("/file");
        std::string assets;
        for (int i = 0; i < kSmallFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            assets += std::string(i ? ", " : "") + "\"" + name + "\": {\"md5\": \"" + _smallMd5[i] +
                      "\", \"size\": " + std::to_string(kSmallBytes) + "}";
            _curlSmall += "url = \"" + root + "/pkg/" + name + "\"\noutput = \"" + (_dir.path() / "curl" / name).string() + "\"\n";
        }
        write("server/small.manifest", "{\"version\": \"2\", \"packageUrl\": \"" + root + "/pkg\", \"assets\": {" + assets + "}}");
        std::string zipAssets;
        for (size_t i = 0; i < _zipMd5.size(); ++i)
            zipAssets += std::string(i ? ", " : "") + "\"z" + std::to_string(i) + ".bin\": {\"md5\": \"" + _zipMd5[i] +
                         "\", \"size\": " + std::to_string(kZipBytes / _zipMd5.size()) + "}";
        write("server/zip.manifest", "{\"version\": \"2\", \"packageUrl\": \"" + root + "/pkg\", \"assets\": {" + zipAssets +
                                         "}, \"zipPackages\": [{\"version\": \"2\", \"url\": \"" + root +
                                         "/full.zip\", \"md5\": \"" + _zipFileMd5 + "\", \"size\": " +
                                         std::to_string(_zipFileSize) + "}]}");
        write("app/small.manifest", "{\"version\": \"1\", \"remoteManifestUrl\": \"" + root + "/small.manifest\"}");
        write("app/zip.manifest", "{\"version\": \"1\", \"remoteManifestUrl\": \"" + root + "/zip.manifest\"}");
        _curlZip = "url = \"" + root + "/full.zip\"\noutput = \"" + (_dir.path() / "curl/full.zip").string() + "\"\n";
    }
    bool ok() const { return _server.running(); }
    std::string path(const std::string& rel) const { return (_dir.path() / rel).string(); }
    const std::string& curlSmall() const { return _curlSmall; }
    const std::string& curlZip() const { return _curlZip; }

private:
    std::string prepare(const dltest::ScratchDir& dir) {
        fs::create_directories(dir.path() / "server/pkg");
        fs::create_directories(dir.path() / "app");
        for (int i = 0; i < kSmallFiles; ++i) {
            std::string bytes(kSmallBytes, '\0');
            for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 31 + i * 7) >> 2);
            dltest::writeFile(dir.path() / "server/pkg" / ("f" + std::to_string(i) + ".bin"), bytes);
            _smallMd5.push_back(md5Hex(bytes));
        }
        // 16 stored entries of pseudo-random bytes (no compression to hide behind).
        const std::string zipPath = (dir.path() / "server/full.zip").string();
        zipFile z = zipOpen64(zipPath.c_str(), 0);
        uint64_t x = 88172645463325252ull;
        for (int e = 0; e < 16; ++e) {
            std::string bytes(kZipBytes / 16, '\0');
            for (size_t k = 0; k < bytes.size(); k += 8) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                std::memcpy(&bytes[k], &x, 8);
            }
            _zipMd5.push_back(md5Hex(bytes));
            zip_fileinfo info{};
            const std::string name = "z" + std::to_string(e) + ".bin";
            zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
            zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(z);
        }
        zipClose(z, nullptr);
        const std::string zipBytes = dltest::readFile(zipPath);
        _zipFileMd5 = md5Hex(zipBytes);
        _zipFileSize = zipBytes.size();
        return (dir.path() / "server").string();
    }
    void write(const std::string& rel, const std::string& text) { dltest::writeFile(_dir.path() / rel, text); }

    dltest::ScratchDir _dir;
    std::vector<std::string> _smallMd5, _zipMd5;
    std::string _zipFileMd5;
    size_t _zipFileSize = 0;
    dltest::LoopbackServer _server;
    std::string _curlSmall, _curlZip;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Wall seconds of curl fetching the config's transfers, 32 at a time, in the faster of its two ways
// of starting them (see the top); -1 when a run failed.
double curlSeconds(const Fixture& f, const std::string& config) {
    dltest::writeFile(f.path("curl.cfg"), config);
    double best = -1;
    for (const char* start : {"", "--parallel-immediate "}) {
        fs::remove_all(f.path("curl"));
        fs::create_directories(f.path("curl"));
        const auto begin = Clock::now();
        const int rc = std::system(("curl -s --no-progress-meter -f -Z " + std::string(start) + "--parallel-max 32 -K '" +
                                    f.path("curl.cfg") + "'")
                                       .c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        if (rc != 0) return -1;
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

// Seconds from the first call to UPDATE_FINISHED; -1 when the update did not finish.
double managerSeconds(const Fixture& f, const char* manifest, bool zip) {
    const std::string storage = f.path("storage");
    fs::remove_all(storage);
    fs::remove_all(storage + "_temp");
    auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    auto* am = new AssetsManagerEx(f.path(std::string("app/") + manifest), storage);
    bool finished = false, failed = false, checked = false;
    auto* listener = cocos2d::extension::EventListenerAssetsManagerEx::create(am, [&](EventAssetsManagerEx* e) {
        const Code c = e->getEventCode();
        if (c == Code::UPDATE_FINISHED) finished = true;
        else if (c == Code::NEW_VERSION_FOUND) checked = true;
        else if (c == Code::UPDATE_FAILED || c == Code::ERROR_DOWNLOAD_MANIFEST || c == Code::ERROR_PARSE_MANIFEST)
            failed = true;
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    const auto start = Clock::now();
    if (zip) {
        am->checkUpdate();
        dltest::runFramesUntil([&] { return checked || failed; }, 60);
        am->startUpdateZip();
    } else {
        am->update();
    }
    dltest::runFramesUntil([&] { return finished || failed; }, 120);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    dispatcher->removeEventListener(listener);
    am->release();
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    return finished ? seconds : -1;
}

void runPair(benchmark::State& state, const char* manifest, bool zip, double bytes) {
    auto& f = fixture();
    if (!f.ok()) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double c = curlSeconds(f, zip ? f.curlZip() : f.curlSmall());
        const double m = managerSeconds(f, manifest, zip);
        if (c < 0 || m < 0) {
            std::fprintf(stderr, "curl %.3f s, ours %.3f s\n", c, m);
            state.SkipWithError("an update or a curl run failed");
            return;
        }
        theirs += c;
        ours += m;
        state.SetIterationTime(m);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio_vs_curl"] = theirs / ours;  // throughput ours / throughput curl
    state.counters["ours_MiBps"] = bytes / (1 << 20) * n / ours;
    state.counters["curl_MiBps"] = bytes / (1 << 20) * n / theirs;
}

void BM_ThousandSmallFilesVsCurl(benchmark::State& state) {
    runPair(state, "small.manifest", false, static_cast<double>(kSmallFiles) * kSmallBytes);
}
BENCHMARK(BM_ThousandSmallFilesVsCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ZipPackage64MiBVsCurl(benchmark::State& state) {
    runPair(state, "zip.manifest", true, static_cast<double>(kZipBytes));
}
BENCHMARK(BM_ZipPackage64MiBVsCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
