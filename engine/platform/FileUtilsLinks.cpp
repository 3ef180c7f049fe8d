// FileUtils' file-link table and background zip unpacking, with the unpacking threads it owns.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Director.h"
#include "base/Log.h"
#include "base/Md5.h"
#include "base/Scheduler.h"
#include "base/ZipUnpack.h"
#include "platform/FileUtils.h"

namespace cocos2d {

void FileUtils::setFileLinkEnable(bool enable) {
    _fileLinkEnabled = enable;
    _fullPathCache.clear();
}

void FileUtils::loadFileLink(std::string path) {
    const std::string text = getStringFromFile(path);
    if (text.empty()) {
        log("loadFileLink: cannot read %s", path.c_str());
        return;
    }
    rapidjson::Document doc;
    // Iterative parsing: a deeply nested file cannot exhaust the native stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        log("loadFileLink: %s is not a JSON object of file names", path.c_str());
        return;
    }
    std::unordered_map<std::string, std::string> links;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        if (!it->value.IsString()) {
            log("loadFileLink: %s maps %s to a value that is not a file name", path.c_str(), it->name.GetString());
            return;
        }
        links[std::string(it->name.GetString(), it->name.GetStringLength())] =
            std::string(it->value.GetString(), it->value.GetStringLength());
    }
    _fileLinks.swap(links);
    _fullPathCache.clear();
}

namespace {

// One unpacking: the worker writes the outcome, then publishes it through `finished`.
struct ZipJob {
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool ok = false;
    std::string error;
    std::thread thread;
};

class ZipWorkers;
ZipWorkers& zipWorkers();

// The unpacking threads decompressZip started. The frame that reports one joins it; the others
// are cancelled and joined when the FileUtils instance goes (the director's end and restart) and
// at the process's exit, which os.exit reaches without the director: a thread left running would
// still be inside minizip and writing files while the process takes its state down. Constructed
// on first use, it goes before anything built earlier. The workers digest entries with libcrypto,
// which tears itself down in an exit handler of its own, so the first job also starts libcrypto and
// then adds an exit handler that stops the workers: handlers run in reverse order, so ours runs first.
class ZipWorkers {
public:
    ~ZipWorkers() { stopAll(); }

    bool start(const std::shared_ptr<ZipJob>& job, std::function<void()> work) {
        static const bool stoppedAtExit = [] {
            Md5Stream().finish();  // brings libcrypto up as a worker would, exit handler included
            return std::atexit([] { zipWorkers().stopAll(); }) == 0;
        }();
        (void)stoppedAtExit;
        std::lock_guard<std::mutex> hold(_lock);
        try {
            job->thread = std::thread([job, work = std::move(work)] {
                work();
                job->finished.store(true, std::memory_order_release);
            });
        } catch (const std::system_error&) {
            return false;
        }
        _jobs.push_back(job);
        return true;
    }

    // Joins a job that has finished (or that stopAll took already).
    void reap(ZipJob* job) {
        std::shared_ptr<ZipJob> taken;
        {
            std::lock_guard<std::mutex> hold(_lock);
            auto it = std::find_if(_jobs.begin(), _jobs.end(), [job](const auto& j) { return j.get() == job; });
            if (it == _jobs.end()) return;
            taken = std::move(*it);
            _jobs.erase(it);
        }
        if (taken->thread.joinable()) taken->thread.join();
    }

    void stopAll() {
        std::vector<std::shared_ptr<ZipJob>> jobs;
        {
            std::lock_guard<std::mutex> hold(_lock);
            jobs.swap(_jobs);
        }
        for (const auto& job : jobs) job->cancel.store(true);
        for (const auto& job : jobs)
            if (job->thread.joinable()) job->thread.join();
    }

private:
    std::mutex _lock;
    std::vector<std::shared_ptr<ZipJob>> _jobs;
};

ZipWorkers& zipWorkers() {
    static ZipWorkers workers;
    return workers;
}

}  // namespace

void FileUtils::stopZipWorkers() { zipWorkers().stopAll(); }

bool FileUtils::decompressZip(const std::string& path, std::function<void(bool)> done) {
    if (path.empty()) return false;
    const std::string archive = fullPathForFilename(path);
    if (archive.empty() || !isFileExistInternal(archive)) {
        log("decompressZip: no archive at %s", path.c_str());
        return false;
    }
    Director* director = Director::getInstance();
    if (director->getScheduler() == nullptr) return false;
    const std::string folder = archive.substr(0, archive.rfind('/') + 1);

    auto job = std::make_shared<ZipJob>();
    ZipJob* key = job.get();
    const bool started = zipWorkers().start(job, [key, archive, folder] {
        ZipUnpackOptions options;
        options.cancel = &key->cancel;
        key->ok = unpackZipArchiveAllOrNothing(archive, folder, &key->error, options);
    });
    if (!started) {
        log("decompressZip: cannot start a thread for %s", archive.c_str());
        return false;
    }

    // The main thread polls the outcome each frame and reports it once.
    Scheduler* scheduler = director->getScheduler();
    scheduler->schedule(
        [job, done, scheduler, key, archive](float) {
            if (!job->finished.load(std::memory_order_acquire)) return;
            zipWorkers().reap(key);
            const bool ok = job->ok;
            if (!ok) log("decompressZip: %s: %s", archive.c_str(), job->error.c_str());
            auto report = done;  // the scheduled function (and its captures) goes away below
            auto keepAlive = job;
            scheduler->unschedule("decompressZip", key);
            if (report) report(ok);
        },
        key, 0.0f, false, "decompressZip");
    return true;
}

}  // namespace cocos2d
