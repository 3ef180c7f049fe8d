// The downloader's curl backend: worker threads of its own (lanes), each driving a curl multi
// handle, so that transfers run at the network's speed whatever the frame rate. Many small files
// cost more in system calls (create, write, rename) than in bytes, so with cores to spare the
// running transfers are shared between two lanes. Each lane queues reports and, when the queue was
// empty, posts one hand-over to the scheduler's queue of functions for the main thread, so that a
// finished step does not idle until a later frame polls for it. The hand-over takes every queued
// report out before calling any callback, so that a callback may add tasks to, or destroy, the
// downloader that calls it.
#include "network/Downloader.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Md5.h"
#include "base/Scheduler.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <set>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace cocos2d {
namespace network {

namespace {

// A connected transfer that receives nothing for this long (or for the connection timeout, when
// that is shorter) is dead.
constexpr long kStallSeconds = 5;
// A transfer slower than this for the low-speed time is dead too: a server that trickles a byte
// now and then never trips the silence check above.
constexpr long kLowSpeedBytesPerSecond = 1;
std::atomic<long> s_lowSpeedSeconds{10};
// Over each low-speed window, the speed must bring the rest of the body within this many seconds.
std::atomic<long> s_maxRemainingSeconds{7200};
constexpr long kMaxRedirects = 2;
constexpr long kReceiveBufferBytes = 512 * 1024;
// The longest the worker sleeps while transfers run: the silence check needs no finer clock, and
// new tasks and the stop request wake it at once.
constexpr int kPollMilliseconds = 100;
// Lanes when the machine has more than two cores; one otherwise, which leaves a core to the frame.
constexpr unsigned kMaxLanes = 2;

unsigned laneCount(uint32_t maxProcessing) {
    const unsigned cores = std::thread::hardware_concurrency();
    return maxProcessing == 1 || cores <= 2 ? 1 : kMaxLanes;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string formatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    return buf;
}

bool isHttpScheme(CURL* easy) {
    const char* scheme = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme) return false;
    return strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0;
}

}  // namespace

// Threads: add, shutdown, tick and deliver run on the main thread; run and everything it calls on
// a lane's worker, which alone touches its curl handles and the transfers it has taken. They meet
// only in the fields under _lock.
class Downloader::Impl : public std::enable_shared_from_this<Downloader::Impl> {
public:
    Impl(Downloader* owner, const DownloaderHints& hints)
        : _owner(owner), _hints(hints), _maxProcessing(hints.countOfMaxProcessingTasks) {
        initCurlOnce();
        for (unsigned i = laneCount(hints.countOfMaxProcessingTasks); i > 0; --i) {
            auto lane = std::make_unique<Lane>();
            lane->multi = curl_multi_init();
            if (lane->multi) _lanes.push_back(std::move(lane));
        }
    }
    ~Impl() { shutdown(); }

    void start() {
        Director* director = Director::getInstance();
        _scheduler = director->getScheduler();
        _scheduler->retain();
        std::weak_ptr<Impl> weak = shared_from_this();
        // The local reference keeps this backend alive even if a callback destroys the downloader
        // mid-delivery.
        _handOver = [weak] {
            if (auto self = weak.lock()) self->tick();
        };
        // A backstop only: Scheduler::removeAllFunctionsToBePerformedInCocosThread drops a queued
        // hand-over, and the reports it was for must still come, a frame later at worst.
        _key = formatText("DownloaderCURL(%p)", static_cast<void*>(this));
        _scheduler->schedule([handOver = _handOver](float) { handOver(); }, this, 0.0f, false, _key);
        // The director's end (and restart) drops every scheduled function, so nothing would be
        // delivered any more: stop the worker then too, rather than leave it running to the exit.
        _dispatcher = director->getEventDispatcher();
        _dispatcher->retain();
        _resetListener = _dispatcher->addCustomEventListener(Director::EVENT_RESET, [weak](EventCustom*) {
            if (auto self = weak.lock()) self->shutdown();
        });
        _resetListener->retain();
    }

    std::shared_ptr<const DownloadTask> add(const std::string& url, const std::string& path,
                                            const std::string& identifier, bool toFile,
                                            const DownloadFileOptions& options = {}) {
        auto task = std::make_shared<DownloadTask>();
        task->identifier = identifier;
        task->requestURL = url;
        task->storagePath = path;
        if (_lanes.empty()) return task;  // stopped: the task never runs and reports nothing
        auto transfer = std::make_unique<Transfer>();
        transfer->task = task;
        transfer->toFile = toFile;
        if (toFile && options.md5) transfer->md5 = std::make_unique<Md5Pipe>();
        if (toFile) transfer->onData = options.onData;
        transfer->maxBytes = options.maxBytes;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(_lock);
            if (toFile && !path.empty()) {
                // One task at a time writes a file: a second one fails until the first one's end is taken.
                const std::string temp = path + _hints.tempFileNameSuffix;
                if (!_claims.insert(temp).second) {
                    _reports.push_back(errorReport(*transfer, DownloadTask::ERROR_FILE_OP_FAILED, 0,
                                                   "More than one download file task write to same file: " + temp));
                    postHandOver();
                    return task;
                }
                transfer->claim = temp;
            }
            _pending.push_back(std::move(transfer));
            // Tasks added in a row share one wake: each lane looks at the whole queue.
            wake = !_wakeIssued;
            _wakeIssued = true;
        }
        if (!_started && !startWorkers()) return task;
        if (wake) wakeLanes();
        return task;
    }

    void setMaxProcessing(uint32_t count) {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _maxProcessing = count;
        }
        wakeLanes();
    }

    // Ends everything without a callback: the owner is gone or going. Waits for the worker, which
    // removes the temporary files of the transfers it was running.
    void shutdown() {
        _owner = nullptr;
        Scheduler* scheduler = nullptr;
        {
            // A hand-over still queued finds nothing to deliver; the worker posts no more.
            std::lock_guard<std::mutex> lock(_lock);
            std::swap(scheduler, _scheduler);
        }
        if (scheduler) {
            scheduler->unschedule(_key, this);
            scheduler->release();
        }
        if (_resetListener) {
            _dispatcher->removeEventListener(_resetListener);
            _resetListener->release();
            _resetListener = nullptr;
            _dispatcher->release();
            _dispatcher = nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(_lock);
            _stopping = true;
        }
        wakeLanes();
        for (auto& lane : _lanes)
            if (lane->thread.joinable()) lane->thread.join();
        _pending.clear();  // never started: they own no file yet
        _reports.clear();
        for (auto& lane : _lanes) curl_multi_cleanup(lane->multi);
        _lanes.clear();
    }

private:
    struct Transfer {
        std::shared_ptr<DownloadTask> task;
        bool toFile = true;
        CURLM* multi = nullptr;  // the lane's, once started
        CURL* easy = nullptr;
        int fd = -1;
        std::string tempPath;  // the file written, while it exists
        std::string claim;     // the temporary file's name this task holds from its creation to its end
        std::vector<unsigned char> data;
        int64_t received = 0;
        int64_t reported = 0;
        std::chrono::steady_clock::time_point lastActivity;
        int writeErrno = 0;
        uint64_t maxBytes = 0;  // 0: no cap
        bool overCap = false;
        // The speed check: what had arrived when the current window began, and the rule's
        // settings as they were when the transfer started.
        std::chrono::steady_clock::time_point windowStart;
        int64_t windowReceived = 0;
        long windowSeconds = 10;
        long maxRemainingSeconds = 7200;
        // Every attempt writes its file from the first byte, so this sees exactly the file's bytes.
        std::unique_ptr<Md5Pipe> md5;
        std::function<void(const unsigned char*, size_t)> onData;
        char curlError[CURL_ERROR_SIZE] = {0};
    };

    struct Report {
        enum Kind { Progress, Success, Error };
        Report() = default;
        Report(Kind k, const Transfer& transfer) : kind(k), task(transfer.task), toFile(transfer.toFile) {}

        Kind kind = Progress;
        std::shared_ptr<DownloadTask> task;
        int64_t step = 0, total = 0, expected = 0;
        int code = 0, internal = 0;
        std::string text;
        std::vector<unsigned char> data;
        std::string md5;
        bool toFile = true;
        std::string claim;  // the task's last report: its file's name is free once this is taken
    };

    // ---- main thread

    void tick() {
        std::vector<Report> reports;
        {
            std::lock_guard<std::mutex> lock(_lock);
            reports.swap(_reports);
            _handOverPosted = false;
            // Before any callback, which may start a task on the same file again.
            for (Report& r : reports)
                if (!r.claim.empty()) _claims.erase(r.claim);
        }
        deliver(reports);
    }

    // Under _lock, with reports just queued: asks the main thread for one hand-over, unless one is
    // already on its way (it takes whatever is queued by the time it runs). The scheduler runs it
    // from its update, never inside the call that queued it, so a task's reports still come after
    // the call that created it returned.
    void postHandOver() {
        if (_handOverPosted || _scheduler == nullptr) return;
        _handOverPosted = true;
        _scheduler->performFunctionInCocosThread(_handOver);
    }

    void deliver(std::vector<Report>& reports) {
        for (auto& r : reports) {
            if (!_owner) return;  // a callback destroyed the downloader: the rest is dropped with it
            // Copies, so that a callback may replace or destroy what it was called through.
            const std::shared_ptr<DownloadTask> task = r.task;
            switch (r.kind) {
                case Report::Progress:
                    if (auto cb = _owner->onTaskProgress) cb(*task, r.step, r.total, r.expected);
                    break;
                case Report::Success:
                    if (r.toFile) {
                        task->md5 = std::move(r.md5);
                        if (auto cb = _owner->onFileTaskSuccess) cb(*task);
                    } else if (auto cb = _owner->onDataTaskSuccess) {
                        cb(*task, r.data);
                    }
                    break;
                case Report::Error:
                    if (auto cb = _owner->onTaskError) cb(*task, r.code, r.internal, r.text);
                    break;
            }
        }
    }

    void wakeLanes() {
        _wake.notify_all();
        for (auto& lane : _lanes) curl_multi_wakeup(lane->multi);
    }

    // Without a thread nothing can run: what waits fails, on the next tick like any failure. A
    // lane that cannot start leaves its share to the others.
    bool startWorkers() {
        _started = true;
        std::string failure;
        int code = 0;
        {
            // Counted before any runs: a lane's share of the task limit divides by this.
            std::lock_guard<std::mutex> lock(_lock);
            _lanesRunning = static_cast<unsigned>(_lanes.size());
        }
        for (auto& lane : _lanes) {
            try {
                Lane* raw = lane.get();
                raw->thread = std::thread([this, raw] { run(*raw); });
            } catch (const std::system_error& e) {
                std::lock_guard<std::mutex> lock(_lock);
                --_lanesRunning;
                failure = e.what();
                code = e.code().value();
            }
        }
        std::lock_guard<std::mutex> lock(_lock);
        if (_lanesRunning > 0) return true;
        for (const auto& transfer : _pending)
            _reports.push_back(last(errorReport(*transfer, DownloadTask::ERROR_IMPL_INTERNAL, code,
                                                "Could not start the download thread: " + failure),
                                    *transfer));
        _pending.clear();
        postHandOver();
        return false;
    }

    // ---- lane workers

    // One lane's curl handles and transfers.
    struct Lane {
        CURLM* multi = nullptr;
        std::list<std::unique_ptr<Transfer>> active;  // its worker only
        std::thread thread;
        size_t counted = 0;  // under _lock: its share of _running
    };

    // Under _lock: moves waiting tasks into starting while the task limit and the lane's share of it
    // allow, after counting what the lane ended since it last looked.
    void takeWaiting(Lane& lane, std::deque<std::unique_ptr<Transfer>>& starting) {
        _wakeIssued = false;  // tasks added from now on need a wake of their own
        _running = _running - lane.counted + lane.active.size();
        lane.counted = lane.active.size();
        const size_t limit = _maxProcessing;
        const size_t share = limit == 0 ? 0 : (limit + _lanesRunning - 1) / _lanesRunning;
        while (!_pending.empty() && (limit == 0 || (_running < limit && lane.counted < share))) {
            starting.push_back(std::move(_pending.front()));
            _pending.pop_front();
            ++_running;
            ++lane.counted;
        }
    }

    void run(Lane& lane) {
        std::vector<Report> reports;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> starting;
            {
                std::unique_lock<std::mutex> lock(_lock);
                takeWaiting(lane, starting);
                if (lane.active.empty() && starting.empty())
                    _wake.wait(lock, [&] {
                        if (_stopping) return true;
                        takeWaiting(lane, starting);
                        return !starting.empty();
                    });
                if (_stopping) break;
            }
            for (auto& transfer : starting) {
                Report failure;
                if (begin(lane, *transfer, failure)) {
                    lane.active.push_back(std::move(transfer));
                } else {
                    discard(*transfer);
                    reports.push_back(last(std::move(failure), *transfer));
                }
            }
            size_t ended = 0;
            if (!lane.active.empty()) {
                int running = 0;
                curl_multi_perform(lane.multi, &running);
                for (auto& transfer : lane.active) collectProgress(*transfer, reports);
                const size_t before = lane.active.size();
                collectFinished(lane, reports);
                collectStalled(lane, reports);
                ended = before - lane.active.size();
            }
            publish(reports);
            // A transfer that ended frees a place for a waiting one at once.
            if (!lane.active.empty() && ended == 0) curl_multi_poll(lane.multi, nullptr, 0, kPollMilliseconds, nullptr);
        }
        for (auto& transfer : lane.active) discard(*transfer);
        lane.active.clear();
    }

    // Hands reports over to the main thread. Progress the main thread has not taken yet is merged
    // into one report per task, so a slow frame sees one sum rather than a backlog; a task's reports
    // keep their order, and the steps still add up to the total.
    void publish(std::vector<Report>& reports) {
        if (reports.empty()) return;
        std::lock_guard<std::mutex> lock(_lock);
        for (auto& r : reports) {
            if (r.kind == Report::Progress) {
                auto last = std::find_if(_reports.rbegin(), _reports.rend(),
                                         [&](const Report& queued) { return queued.task == r.task; });
                if (last != _reports.rend() && last->kind == Report::Progress) {
                    last->step += r.step;
                    last->total = r.total;
                    last->expected = r.expected;
                    continue;
                }
            }
            _reports.push_back(std::move(r));
        }
        reports.clear();
        postHandOver();
    }

    static size_t onWrite(char* bytes, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (transfer->maxBytes != 0 && static_cast<uint64_t>(transfer->received) + length > transfer->maxBytes) {
            transfer->overCap = true;
            return 0;  // curl ends the transfer with CURLE_WRITE_ERROR; nothing past the cap is kept
        }
        if (transfer->toFile) {
            size_t done = 0;
            while (done < length) {
                ssize_t n = ::write(transfer->fd, bytes + done, length - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    transfer->writeErrno = errno;
                    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
                }
                done += static_cast<size_t>(n);
            }
            if (transfer->md5) transfer->md5->update(bytes, length);
            if (transfer->onData) transfer->onData(reinterpret_cast<const unsigned char*>(bytes), length);
        } else {
            transfer->data.insert(transfer->data.end(), bytes, bytes + length);
        }
        // The speed rule's first window opens with the first byte of the body.
        if (transfer->received == 0) transfer->windowStart = std::chrono::steady_clock::now();
        transfer->received += static_cast<int64_t>(length);
        return length;
    }

    // A task's last report hands its claim on the file over to the main thread, which frees it.
    static Report last(Report report, Transfer& transfer) {
        report.claim = std::move(transfer.claim);
        return report;
    }

    static Report errorReport(const Transfer& transfer, int code, int internal, std::string text) {
        Report r(Report::Error, transfer);
        r.code = code;
        r.internal = internal;
        r.text = std::move(text);
        return r;
    }

    bool begin(Lane& lane, Transfer& transfer, Report& failure) {
        const DownloadTask& task = *transfer.task;
        if (task.requestURL.empty() || (transfer.toFile && task.storagePath.empty())) {
            failure = errorReport(transfer, DownloadTask::ERROR_INVALID_PARAMS, 0, "URL or storage path is empty.");
            return false;
        }
        if (transfer.toFile && !openTempFile(transfer, failure)) return false;

        CURL* easy = curl_easy_init();
        if (!easy) {
            failure = errorReport(transfer, DownloadTask::ERROR_IMPL_INTERNAL, 0, "Could not create a curl handle.");
            return false;
        }
        transfer.easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, task.requestURL.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.curlError);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_hints.timeoutInSeconds));
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // A 4xx/5xx body is the server's error page, never the file: stop at the status line.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, s_lowSpeedSeconds.load());
        // A declared length above the cap fails before any of the body is taken.
        if (transfer.maxBytes != 0)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
        transfer.windowSeconds = s_lowSpeedSeconds.load();
        transfer.maxRemainingSeconds = s_maxRemainingSeconds.load();
        transfer.lastActivity = std::chrono::steady_clock::now();
        if (curl_multi_add_handle(lane.multi, easy) != CURLM_OK) {
            failure = errorReport(transfer, DownloadTask::ERROR_IMPL_INTERNAL, 0, "Could not start the transfer.");
            return false;
        }
        transfer.multi = lane.multi;
        return true;
    }

    bool openTempFile(Transfer& transfer, Report& failure) {
        // Only a complete download may replace what is at the storage path, and a folder never:
        // refusing now keeps it whole and tells the caller that no attempt can succeed.
        std::error_code ec;
        if (std::filesystem::is_directory(transfer.task->storagePath, ec)) {
            failure = errorReport(transfer, DownloadTask::ERROR_FILE_OP_FAILED, EISDIR,
                                  "Storage path is a folder: " + transfer.task->storagePath);
            return false;
        }
        // Each attempt starts from an empty file: bytes of an earlier attempt, or of another
        // version of the file, must never end up in front of this one's. The folder is made only
        // when it is missing, which saves a look at the disk for every file of a batch.
        const std::string& path = transfer.claim;
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        transfer.fd = ::open(path.c_str(), flags, 0644);
        if (transfer.fd < 0 && errno == ENOENT) {
            const std::filesystem::path dir = std::filesystem::path(path).parent_path();
            if (!dir.empty()) std::filesystem::create_directories(dir, ec);
            transfer.fd = ::open(path.c_str(), flags, 0644);
        }
        if (transfer.fd < 0) {
            const int err = errno;
            failure = errorReport(transfer, DownloadTask::ERROR_FILE_OP_FAILED, err,
                                  "Can't open file: " + path + " (" + std::strerror(err) + ")");
            return false;
        }
        transfer.tempPath = path;
        return true;
    }

    void collectProgress(Transfer& transfer, std::vector<Report>& reports) {
        // Until the request goes out (connection and TLS set-up) curl's connection timeout rules.
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (transfer.received != transfer.reported || pretransfer == 0)
            transfer.lastActivity = std::chrono::steady_clock::now();
        if (transfer.received == transfer.reported) return;
        curl_off_t length = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        Report r(Report::Progress, transfer);
        r.step = transfer.received - transfer.reported;
        r.total = transfer.received;
        r.expected = length > 0 ? static_cast<int64_t>(length) : 0;
        transfer.reported = transfer.received;
        reports.push_back(std::move(r));
    }

    void collectFinished(Lane& lane, std::vector<Report>& reports) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(lane.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(lane.active.begin(), lane.active.end(),
                                   [&](const auto& t) { return t->easy == msg->easy_handle; });
            if (it == lane.active.end()) continue;
            const CURLcode result = msg->data.result;  // msg is invalid once the handle goes
            std::unique_ptr<Transfer> transfer = std::move(*it);
            lane.active.erase(it);
            reports.push_back(finish(*transfer, result));
        }
    }

    // curl's low-speed rule averages over several seconds; a plain "nothing since" check ends a
    // stalled transfer after the stall window itself. A transfer that does receive, but too slowly
    // to ever end, fails by the speed rule.
    void collectStalled(Lane& lane, std::vector<Report>& reports) {
        const long timeout = static_cast<long>(_hints.timeoutInSeconds);
        const long window = timeout > 0 ? std::min(kStallSeconds, timeout) : kStallSeconds;
        const auto now = std::chrono::steady_clock::now();
        for (auto it = lane.active.begin(); it != lane.active.end();) {
            std::string why;
            if (now - (*it)->lastActivity >= std::chrono::seconds(window))
                why = formatText("Transfer stalled: no data for %ld seconds.", window);
            else
                why = tooSlow(**it, now);
            if (why.empty()) {
                ++it;
                continue;
            }
            std::unique_ptr<Transfer> transfer = std::move(*it);
            it = lane.active.erase(it);
            discard(*transfer);
            reports.push_back(last(
                errorReport(*transfer, DownloadTask::ERROR_IMPL_INTERNAL, CURLE_OPERATION_TIMEDOUT, why), *transfer));
        }
    }

    // Once per window: "" while the speed of the window just ended would bring what is still to
    // come (the declared length, else the cap) within the allowed time, else the reason.
    static std::string tooSlow(Transfer& transfer, std::chrono::steady_clock::time_point now) {
        // Until the body starts, the connection timeout and the silence check rule: the first
        // window opens with the first byte (see onWrite), which may come before the first check.
        if (transfer.received == 0) transfer.windowStart = now;
        const double elapsed = std::chrono::duration<double>(now - transfer.windowStart).count();
        if (elapsed < static_cast<double>(transfer.windowSeconds)) return "";
        const int64_t got = transfer.received - transfer.windowReceived;
        transfer.windowStart = now;
        transfer.windowReceived = transfer.received;
        curl_off_t length = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const int64_t whole = length >= 0 ? static_cast<int64_t>(length) : static_cast<int64_t>(transfer.maxBytes);
        const int64_t left = whole - transfer.received;
        if (left <= 0) return "";
        const double speed = static_cast<double>(got) / elapsed;
        if (static_cast<double>(left) <= speed * static_cast<double>(transfer.maxRemainingSeconds)) return "";
        return formatText("Transfer too slow: %lld bytes left at %.0f bytes a second.", static_cast<long long>(left),
                          speed);
    }

    Report finish(Transfer& transfer, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        const bool http = isHttpScheme(transfer.easy);
        Report report;
        if (result == CURLE_FILESIZE_EXCEEDED || (result == CURLE_WRITE_ERROR && transfer.overCap)) {
            report = errorReport(transfer, DownloadTask::ERROR_IMPL_INTERNAL, CURLE_FILESIZE_EXCEEDED,
                                 formatText("Download failed: the body is larger than %llu bytes.",
                                            static_cast<unsigned long long>(transfer.maxBytes)));
        } else if (result == CURLE_WRITE_ERROR && transfer.writeErrno != 0) {
            report =
                errorReport(transfer, DownloadTask::ERROR_FILE_OP_FAILED, transfer.writeErrno,
                            "Can't write file: " + transfer.tempPath + " (" + std::strerror(transfer.writeErrno) + ")");
        } else if (result == CURLE_HTTP_RETURNED_ERROR ||
                   (result == CURLE_OK && http && (status < 200 || status > 299))) {
            report = errorReport(transfer, DownloadTask::ERROR_IMPL_INTERNAL, static_cast<int>(status),
                                 formatText("Download failed: the server answered with HTTP status %ld.", status));
        } else if (result != CURLE_OK) {
            report = errorReport(transfer, DownloadTask::ERROR_IMPL_INTERNAL, static_cast<int>(result),
                                 transfer.curlError[0] ? transfer.curlError : curl_easy_strerror(result));
        } else if (transfer.toFile) {
            report = moveIntoPlace(transfer);
        } else {
            report = Report(Report::Success, transfer);
            report.data = std::move(transfer.data);
        }
        discard(transfer);
        return last(std::move(report), transfer);
    }

    // Runs on the worker: replacing an existing file can make the file system flush the new one
    // first, which must not hold up a frame.
    Report moveIntoPlace(Transfer& transfer) {
        const int fd = transfer.fd;
        transfer.fd = -1;
        if (::close(fd) != 0) {
            const int err = errno;
            return errorReport(transfer, DownloadTask::ERROR_FILE_OP_FAILED, err,
                               "Can't write file: " + transfer.tempPath + " (" + std::strerror(err) + ")");
        }
        // rename() replaces an existing file atomically: readers see the old file or the new one.
        if (::rename(transfer.tempPath.c_str(), transfer.task->storagePath.c_str()) != 0) {
            const int err = errno;
            return errorReport(transfer, DownloadTask::ERROR_FILE_OP_FAILED, err,
                               "Can't rename file " + transfer.tempPath + " to " + transfer.task->storagePath + " (" +
                                   std::strerror(err) + ")");
        }
        transfer.tempPath.clear();
        Report report(Report::Success, transfer);
        if (transfer.md5) report.md5 = transfer.md5->finish();
        return report;
    }

    // Releases what a transfer holds; a temporary file still present is an unfinished download.
    void discard(Transfer& transfer) {
        if (transfer.easy) {
            if (transfer.multi) curl_multi_remove_handle(transfer.multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        if (transfer.fd >= 0) {
            ::close(transfer.fd);
            transfer.fd = -1;
        }
        if (!transfer.tempPath.empty()) {
            ::unlink(transfer.tempPath.c_str());
            transfer.tempPath.clear();
        }
    }

    // Main thread only.
    Downloader* _owner;
    std::function<void()> _handOver;  // set before the worker starts
    std::string _key;
    EventDispatcher* _dispatcher = nullptr;
    EventListenerCustom* _resetListener = nullptr;
    bool _started = false;  // the lanes' workers were started

    // Set before the workers start and cleaned up after they have ended.
    const DownloaderHints _hints;
    std::vector<std::unique_ptr<Lane>> _lanes;

    std::mutex _lock;
    std::condition_variable _wake;
    bool _stopping = false;                          // under _lock
    uint32_t _maxProcessing;                         // under _lock
    unsigned _lanesRunning = 0;                      // under _lock
    size_t _running = 0;                             // under _lock: transfers the lanes have taken
    bool _wakeIssued = false;                        // under _lock: no lane has looked since the last wake
    std::set<std::string> _claims;                   // under _lock: the temporary files of unfinished tasks
    std::deque<std::unique_ptr<Transfer>> _pending;  // under _lock
    std::vector<Report> _reports;                    // under _lock
    Scheduler* _scheduler = nullptr;                 // under _lock once the worker runs
    bool _handOverPosted = false;                    // under _lock
};

void Downloader::setLowSpeedTime(long seconds) { s_lowSpeedSeconds = std::max(1L, seconds); }

long Downloader::getLowSpeedTime() { return s_lowSpeedSeconds; }

void Downloader::setMaxRemainingTime(long seconds) { s_maxRemainingSeconds = std::max(1L, seconds); }

long Downloader::getMaxRemainingTime() { return s_maxRemainingSeconds; }

void Downloader::setMaxProcessingTasks(uint32_t count) { _impl->setMaxProcessing(count); }

Downloader::Downloader() : Downloader(DownloaderHints{6, 45, ".tmp"}) {}

Downloader::Downloader(const DownloaderHints& hints) : _impl(std::make_shared<Impl>(this, hints)) { _impl->start(); }

Downloader::~Downloader() { _impl->shutdown(); }

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier,
                                                                       uint64_t maxBytes) {
    DownloadFileOptions options;
    options.maxBytes = maxBytes;
    return _impl->add(srcUrl, "", identifier, false, options);
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier,
                                                                       const DownloadFileOptions& options) {
    return _impl->add(srcUrl, storagePath, identifier, true, options);
}

}  // namespace network
}  // namespace cocos2d
