// File and memory downloads over libcurl's multi interface, run by a worker thread per downloader,
// with every callback run by the director's scheduler on the main thread, after the call that
// created its task returned: a report is handed over by the scheduler's first pass over its queued
// functions after it arrived, rather than by a later frame's poll.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
namespace network {

// What a caller knows of one download; the handle stays valid after the task has finished.
class DownloadTask final {
public:
    static constexpr int ERROR_NO_ERROR = 0;
    static constexpr int ERROR_INVALID_PARAMS = -1;
    static constexpr int ERROR_FILE_OP_FAILED = -2;
    static constexpr int ERROR_IMPL_INTERNAL = -3;

    std::string identifier;
    std::string requestURL;
    std::string storagePath;  // empty for a task that downloads into memory
    // For a file task that asked for it, set before its success callback: the lower-case hex md5
    // of the file's bytes, computed on the download thread as they arrived.
    std::string md5;
};

struct DownloadFileOptions {
    bool md5 = false;  // digest the bytes while they arrive (see DownloadTask::md5)
    // Called on the download thread with each piece of the body once it is written, in order from
    // the first byte of the attempt; it must be quick and must not call the downloader.
    std::function<void(const unsigned char* bytes, size_t length)> onData;
    // The most bytes the body may hold (0: no cap). A declared length above it fails the task at
    // once; a body without one fails as soon as it passes it, so a server that sends more than
    // the caller can use, or never stops, costs no more than this on disk.
    uint64_t maxBytes = 0;
};

class DownloaderHints {
public:
    uint32_t countOfMaxProcessingTasks;  // 0: no limit; tasks beyond it wait their turn
    uint32_t timeoutInSeconds;           // connection timeout; also caps the silence window (5 s)
    std::string tempFileNameSuffix;      // a file task writes to storagePath + this suffix
};

class Downloader final {
public:
    Downloader();  // hints {6, 45, ".tmp"}
    explicit Downloader(const DownloaderHints& hints);
    // Stops every unfinished task, removes its temporary file and calls nothing more; returns once
    // the worker thread has ended. The director's end (or restart) does the same, after which the
    // downloader takes no more tasks.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // For every downloader of the process: a transfer that stays below 1 byte a second for this
    // many seconds (10 by default, at least 1) fails, so that a server trickling bytes cannot keep
    // a task open for ever. Transfers started afterwards use the new value.
    static void setLowSpeedTime(long seconds);
    static long getLowSpeedTime();
    // For every downloader of the process: a transfer whose speed over the last low-speed time
    // would need longer than this many seconds (7200 by default, at least 1) for the bytes still
    // to come fails. What is to come is the declared length, or the task's byte cap when the
    // server gives none. A healthy download however big is measured against its own size, so
    // only one that could not end in that time is cut. Transfers started afterwards use it.
    static void setMaxRemainingTime(long seconds);
    static long getMaxRemainingTime();

    // Changes countOfMaxProcessingTasks (0: no limit). Running transfers go on; waiting tasks start
    // as the new limit allows.
    void setMaxProcessingTasks(uint32_t count);

    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataTaskSuccess;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    // bytesReceived: since the last report; totalBytesExpected: 0 when the server gave no length.
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

    void setOnFileTaskSuccess(const std::function<void(const DownloadTask&)>& callback) {
        onFileTaskSuccess = callback;
    }
    void setOnTaskProgress(const decltype(onTaskProgress)& callback) { onTaskProgress = callback; }
    void setOnTaskError(const decltype(onTaskError)& callback) { onTaskError = callback; }

    // maxBytes: as DownloadFileOptions::maxBytes, for the body held in memory.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "",
                                                               uint64_t maxBytes = 0);
    // The file appears at storagePath only once the whole body arrived with a success status, and
    // whatever was there before stays untouched until then. Invalid arguments, and a folder at
    // storagePath (ERROR_FILE_OP_FAILED with EISDIR), are reported through onTaskError by the
    // scheduler's next update like any other failure.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "",
                                                               const DownloadFileOptions& options = {});

private:
    class Impl;
    std::shared_ptr<Impl> _impl;
};

}  // namespace network
}  // namespace cocos2d
