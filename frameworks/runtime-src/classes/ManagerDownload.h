// The scripts' download manager: one file task at a time over the engine's downloader, retried
// silently, with progress, success and final failure sent as custom events of the manager's name.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "network/Downloader.h"

namespace cocos2d {
class EventDispatcher;
}

class EventManagerDownloadTask;
class EventListenerDownloadTask;

class ManagerDownload {
public:
    // Event codes besides the downloader's error codes.
    enum : int { CODE_NONE = 0, CODE_PROGRESS = 1, CODE_SUCCESS = 2 };
    static const int RETRIES = 16;
    // Every event name of a manager is this prefix followed by the manager's address.
    static const std::string EVENT_NAME_PREFIX;

    // Created on first use, never destroyed.
    static ManagerDownload* getInstance();
    ManagerDownload* getInstancePtr() { return this; }

    // Replaces any running task with a download of url to storagePath; returns 0.
    int addTask(const std::string& url, const std::string& storagePath);
    // An autoreleased listener for this manager's events, to be added to the event dispatcher.
    EventListenerDownloadTask* createListener(const std::function<void(EventManagerDownloadTask*)>& callback);

    int getCurrentTaskEventCode() const { return _eventCode; }
    int getCurrentTaskTotalBytesReceived() const { return _totalBytesReceived; }
    int getCurrentTaskTotalBytesExpected() const { return _totalBytesExpected; }
    // received / expected with no guard: -0 before any progress, not finite with 0 expected.
    float getCurrentTaskPercent() const;

    int add(int n) { return n + 1; }
    void onCallback(int n, const std::function<void(int)>& callback) { callback(n); }

    virtual void onProgress(double totalBytesExpected, double totalBytesReceived, const std::string& url,
                            const std::string& identifier);
    virtual void onError(const cocos2d::network::DownloadTask& task, int errorCode, int errorCodeInternal,
                         const std::string& errorText);
    virtual void onSuccess(const std::string& url, const std::string& storagePath, const std::string& identifier);

    // The name this manager's events carry; a listener computes the same from the address.
    static std::string eventNameFor(const ManagerDownload* manager);

protected:
    ManagerDownload();
    // Never deleted through a base pointer: the singleton lives as long as the process.
    ~ManagerDownload() = default;

private:
    void progressStep(const cocos2d::network::DownloadTask& task, int64_t totalReceived, int64_t totalExpected);
    void successStep(const cocos2d::network::DownloadTask& task);
    void errorStep(const cocos2d::network::DownloadTask& task, int errorCode, int errorCodeInternal,
                   const std::string& errorText);
    void dispatch(int eventCode, int totalBytesReceived, int totalBytesExpected);

    int _maxTasks = 32;
    std::string _eventName;
    cocos2d::EventDispatcher* _eventDispatcher = nullptr;
    std::shared_ptr<cocos2d::network::Downloader> _downloader;
    std::string _url;
    std::string _storagePath;
    std::string _tempFileSuffix = ".tmp";
    int _retriesLeft = 0;
    int _eventCode = CODE_NONE;
    int _totalBytesReceived = 0;
    int _totalBytesExpected = -1;
};

// One download event; it lives for one dispatch only.
class EventManagerDownloadTask : public cocos2d::EventCustom {
public:
    EventManagerDownloadTask(const std::string& eventName, ManagerDownload* manager, int eventCode,
                             int totalBytesReceived, int totalBytesExpected);
    ~EventManagerDownloadTask() override = default;

    int getEventCode() const { return _eventCode; }
    float getTotalBytesReceived() const { return _totalBytesReceived; }
    float getTotalBytesExpected() const { return _totalBytesExpected; }
    // received / expected, or -1 when expected is below 1 in size (no length known, or a final event).
    float getPercent() const;

private:
    int _eventCode;
    ManagerDownload* _manager;
    float _totalBytesReceived;
    float _totalBytesExpected;
};

// Hears every event of one manager, before or after its first task, and hands it to a callback.
class EventListenerDownloadTask : public cocos2d::EventListenerCustom {
public:
    // Autoreleased; null when initialisation fails.
    static EventListenerDownloadTask* create(ManagerDownload* manager,
                                             const std::function<void(EventManagerDownloadTask*)>& callback);
    ~EventListenerDownloadTask() override = default;

    // An empty callback gives a listener that hears events and calls nothing.
    bool init(ManagerDownload* manager, const std::function<void(EventManagerDownloadTask*)>& callback);

protected:
    EventListenerDownloadTask() = default;

private:
    ManagerDownload* _manager = nullptr;
    std::function<void(EventManagerDownloadTask*)> _callback;
};
