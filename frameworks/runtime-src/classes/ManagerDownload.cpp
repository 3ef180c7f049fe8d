// The download manager, its events and its listener: retries, counters and event dispatch over
// the engine's downloader, all on the main thread.
#include "ManagerDownload.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/StringUtils.h"

using cocos2d::network::Downloader;
using cocos2d::network::DownloaderHints;
using cocos2d::network::DownloadTask;

const std::string ManagerDownload::EVENT_NAME_PREFIX = "__manager_download_";

namespace {

constexpr uint32_t kConnectTimeoutSeconds = 45;

// Counts arrive as doubles (also from scripts); one out of int's range must not be undefined.
int saturateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Events carry the low 32 bits of the downloader's 64-bit totals.
int low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace

ManagerDownload* ManagerDownload::getInstance() {
    static ManagerDownload* instance = new ManagerDownload();
    return instance;
}

ManagerDownload::ManagerDownload() : _eventDispatcher(cocos2d::Director::getInstance()->getEventDispatcher()) {}

std::string ManagerDownload::eventNameFor(const ManagerDownload* manager) {
    return EVENT_NAME_PREFIX + cocos2d::StringUtils::format("%p", static_cast<const void*>(manager));
}

int ManagerDownload::addTask(const std::string& url, const std::string& storagePath) {
    _url = url;
    _storagePath = storagePath;
    _retriesLeft = RETRIES;
    _totalBytesReceived = 0;
    _totalBytesExpected = -1;
    _eventName = eventNameFor(this);

    DownloaderHints hints{static_cast<uint32_t>(_maxTasks), kConnectTimeoutSeconds, _tempFileSuffix};
    // When this runs inside a handler of the current downloader's callback, that step holds its
    // own reference, so the old downloader lives until the callback has returned.
    _downloader = std::make_shared<Downloader>(hints);
    _downloader->onTaskError = [this](const DownloadTask& task, int code, int internal, const std::string& text) {
        errorStep(task, code, internal, text);
    };
    _downloader->onTaskProgress = [this](const DownloadTask& task, int64_t, int64_t total, int64_t expected) {
        progressStep(task, total, expected);
    };
    _downloader->onFileTaskSuccess = [this](const DownloadTask& task) { successStep(task); };
    _downloader->createDownloadFileTask(_url, _storagePath, "Download");
    return 0;
}

EventListenerDownloadTask* ManagerDownload::createListener(
    const std::function<void(EventManagerDownloadTask*)>& callback) {
    return EventListenerDownloadTask::create(this, callback);
}

float ManagerDownload::getCurrentTaskPercent() const {
    return static_cast<float>(_totalBytesReceived) / static_cast<float>(_totalBytesExpected);
}

void ManagerDownload::onProgress(double totalBytesExpected, double totalBytesReceived, const std::string&,
                                 const std::string&) {
    _eventCode = CODE_PROGRESS;
    _totalBytesReceived = saturateToInt(totalBytesReceived);
    _totalBytesExpected = saturateToInt(totalBytesExpected);
}

void ManagerDownload::onError(const DownloadTask&, int errorCode, int, const std::string&) {
    _eventCode = errorCode;
    _totalBytesReceived = 0;
    _totalBytesExpected = -1;
}

void ManagerDownload::onSuccess(const std::string&, const std::string&, const std::string&) {
    _eventCode = CODE_SUCCESS;
    _totalBytesReceived = 0;
    _totalBytesExpected = -1;
    _storagePath.clear();
    _url.clear();
    _retriesLeft = 0;
}

void ManagerDownload::progressStep(const DownloadTask& task, int64_t totalReceived, int64_t totalExpected) {
    const auto keep = _downloader;
    onProgress(static_cast<double>(totalExpected), static_cast<double>(totalReceived), task.requestURL,
               task.identifier);
    dispatch(CODE_PROGRESS, low32(totalReceived), low32(totalExpected));
}

void ManagerDownload::successStep(const DownloadTask& task) {
    const auto keep = _downloader;
    onSuccess(task.requestURL, task.storagePath, task.identifier);
    dispatch(CODE_SUCCESS, 0, -1);
}

void ManagerDownload::errorStep(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                const std::string& errorText) {
    const auto keep = _downloader;
    // A retry leaves the storage path alone: what is there (an earlier version of the file, or
    // a folder) stays until a complete download replaces it. The downloader starts each attempt
    // from an empty temporary file, so nothing of a failed attempt is carried over. A folder
    // there fails every attempt the same way, so it ends the task at once.
    const bool folderInTheWay = errorCode == DownloadTask::ERROR_FILE_OP_FAILED && errorCodeInternal == EISDIR;
    if (_retriesLeft > 0 && !folderInTheWay) {
        _downloader->createDownloadFileTask(_url, _storagePath, "Download");
        --_retriesLeft;
        return;
    }
    onError(task, errorCode, errorCodeInternal, errorText);
    dispatch(errorCode, 0, -1);
}

void ManagerDownload::dispatch(int eventCode, int totalBytesReceived, int totalBytesExpected) {
    EventManagerDownloadTask event(_eventName, this, eventCode, totalBytesReceived, totalBytesExpected);
    _eventDispatcher->dispatchEvent(&event);
}

EventManagerDownloadTask::EventManagerDownloadTask(const std::string& eventName, ManagerDownload* manager,
                                                   int eventCode, int totalBytesReceived, int totalBytesExpected)
    : cocos2d::EventCustom(eventName),
      _eventCode(eventCode),
      _manager(manager),
      _totalBytesReceived(static_cast<float>(totalBytesReceived)),
      _totalBytesExpected(static_cast<float>(totalBytesExpected)) {}

float EventManagerDownloadTask::getPercent() const {
    // "expected truncated to an int is not 0", without converting a float that may exceed int.
    if (std::trunc(_totalBytesExpected) != 0.0f) return _totalBytesReceived / _totalBytesExpected;
    return -1.0f;
}

EventListenerDownloadTask* EventListenerDownloadTask::create(
    ManagerDownload* manager, const std::function<void(EventManagerDownloadTask*)>& callback) {
    auto* listener = new EventListenerDownloadTask();
    if (listener->init(manager, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerDownloadTask::init(ManagerDownload* manager,
                                     const std::function<void(EventManagerDownloadTask*)>& callback) {
    _manager = manager;
    _callback = callback;
    // The handler holds its own copy of the callback, so a clone of this listener never reaches
    // back into a listener that may be gone.
    auto handler = [callback](cocos2d::EventCustom* event) {
        if (callback) callback(dynamic_cast<EventManagerDownloadTask*>(event));
    };
    return EventListenerCustom::init(ManagerDownload::eventNameFor(manager), handler);
}
