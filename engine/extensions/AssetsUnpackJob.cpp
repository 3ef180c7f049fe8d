#include "extensions/AssetsUnpackJob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/Md5.h"
#include "extensions/AssetsCommit.h"
#include "extensions/Manifest.h"

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {

namespace {

void freshFolder(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
}

// Removes a file at once but frees its blocks on a short-lived thread of its own: freeing a
// package of many megabytes that was just written takes the file system several milliseconds,
// which would otherwise delay the job's result by as much. The name is gone before this returns,
// so nothing later (a new download to the same path, the commit's removal of the temporary
// folder) can meet the file; only the open descriptor keeps its blocks until it is closed.
void removeFileInBackground(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (::unlink(path.c_str()) != 0 || fd < 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    assets_commit::freeInBackground([fd] { ::close(fd); });
}

}  // namespace

void AssetsUnpackJob::arrived(size_t length) {
    std::lock_guard<std::mutex> hold(_lock);
    _available += length;
    _wake.notify_all();
}

void AssetsUnpackJob::endInput() {
    std::lock_guard<std::mutex> hold(_lock);
    _inputEnded = true;
    _wake.notify_all();
}

void AssetsUnpackJob::stop() {
    std::lock_guard<std::mutex> hold(_lock);
    cancel.store(true);
    _wake.notify_all();
}

void AssetsUnpackJob::run() {
    freshFolder(stage);
    ZipUnpackOptions options;
    options.only = filtered ? &only : nullptr;
    options.cancel = &cancel;
    // Hashing the entries is most of the work: a few cores share it, leaving the rest to the game.
    options.threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    std::string streamedMd5;
    bool streamed = streaming && unpackWhileStreaming(options, &streamedMd5);
    if (!cancel.load() && !md5.empty() && (streamedMd5.empty() ? fileMd5(archive) : streamedMd5) != md5) {
        refused = true;
        streamed = false;
        error = "Asset file verification failed after downloaded: md5 mismatch";
    }
    if (!streamed) {
        result = ZipUnpackResult();
        freshFolder(stage);
    }
    if (cancel.load()) {
        error = "cancelled";
    } else if (refused) {
        ok = false;
    } else if (streamed) {
        ok = true;
    } else {
        ok = unpackZipArchive(archive, stage, &error, options, &result);
    }
    moveIntoDest();
    std::error_code ec;
    fs::remove_all(stage, ec);
    removeFileInBackground(archive);
    finished.store(true, std::memory_order_release);
    if (onFinished) onFinished();
}

// While the archive downloads, one thread takes its md5 and others unpack it, each reading the
// bytes as they are written; the download thread only counts them.
bool AssetsUnpackJob::unpackWhileStreaming(const ZipUnpackOptions& options, std::string* streamedMd5) {
    std::thread hasher;
    try {
        hasher = std::thread([this, streamedMd5] {
            Md5Stream digest;
            if (follow([&](const unsigned char* bytes, size_t length) { digest.update(bytes, length); },
                       [] { return uint64_t{0}; }))
                *streamedMd5 = digest.finish();
        });
    } catch (const std::system_error&) {
    }
    // Hashing the entries is most of the unpacking: each of two threads follows the whole
    // archive and writes its share of the entries. Two keep pace with a loopback download;
    // more take the cores the download itself needs.
    const unsigned parts = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 2u);
    std::vector<ZipUnpackResult> results(parts);
    std::vector<char> done(parts, 0);
    auto unpackPart = [&](unsigned part) {
        ZipStreamUnpacker unpacker(stage, options, part, parts);
        done[part] = follow([&](const unsigned char* bytes, size_t length) { unpacker.feed(bytes, length); },
                            [&] {
                                const uint64_t n = unpacker.skippable();
                                unpacker.skip(n);
                                return n;
                            }) &&
                     unpacker.finish(archive, &results[part]);
    };
    std::vector<std::thread> helpers;
    for (unsigned part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(unpackPart, part);
        } catch (const std::system_error&) {
            break;  // that part stays undone: the archive is unpacked once whole instead
        }
    }
    unpackPart(0);
    for (auto& helper : helpers) helper.join();
    if (hasher.joinable()) hasher.join();
    for (const ZipUnpackResult& r : results) {
        result.written.insert(result.written.end(), r.written.begin(), r.written.end());
        result.rejected.insert(result.rejected.end(), r.rejected.begin(), r.rejected.end());
    }
    return std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
}

void AssetsUnpackJob::moveIntoDest() {
    // The temporary folder also holds the manager's own files (the resumable manifest, the
    // journal's companions): an archive may no more name them than a manifest may.
    for (size_t i = 0; ok && i < result.written.size(); ++i) {
        if (!Manifest::isSafeAssetPath(destInTemp + result.written[i])) {
            ok = false;
            error = "the archive holds " + result.written[i] + ", a name the update keeps for itself";
        }
    }
    std::error_code ec;
    std::vector<std::string> moved;
    for (size_t i = 0; ok && i < result.written.size(); ++i) {
        const std::string target = dest + result.written[i];
        fs::create_directories(fs::path(target).parent_path(), ec);
        if (cancel.load() || std::rename((stage + result.written[i]).c_str(), target.c_str()) != 0) {
            ok = false;
            error = cancel.load() ? "cancelled" : "cannot move " + result.written[i] + " into place";
            break;
        }
        moved.push_back(target);
    }
    if (!ok) {
        for (const std::string& target : moved) fs::remove(target, ec);
        result.written.clear();
    }
}

bool AssetsUnpackJob::follow(const std::function<void(const unsigned char*, size_t)>& sink,
                             const std::function<uint64_t()>& skip) {
    int fd = -1;
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t done = 0;
    bool whole = false;
    for (;;) {
        uint64_t available = 0;
        bool ended = false;
        {
            std::unique_lock<std::mutex> hold(_lock);
            _wake.wait(hold, [&] { return cancel.load() || _inputEnded || _available > done; });
            if (cancel.load()) break;
            available = _available;
            ended = _inputEnded;
        }
        // Bytes counted were written before they were counted, so the file holds them.
        if (fd < 0) fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        bool readFailed = false;
        while (done < available && !cancel.load()) {
            const uint64_t passed = skip();
            if (passed > 0) {
                done += passed;
                continue;
            }
            const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), available - done));
            const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                readFailed = true;
                break;
            }
            sink(buffer.data(), static_cast<size_t>(n));
            done += static_cast<uint64_t>(n);
        }
        if (readFailed || cancel.load()) break;
        if (ended) {
            whole = true;
            break;
        }
    }
    if (fd >= 0) ::close(fd);
    return whole;
}

}  // namespace extension
}  // namespace cocos2d
