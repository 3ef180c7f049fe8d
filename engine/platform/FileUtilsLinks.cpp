// FileUtils' file-link table and background zip unpacking.
#include <rapidjson/document.h>

#include <atomic>
#include <memory>
#include <thread>

#include "base/Director.h"
#include "base/Log.h"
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

// What the worker shares with the main thread: only the outcome, published once.
struct ZipJob {
    std::atomic<bool> finished{false};
    bool ok = false;
    std::string error;
};

}  // namespace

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
    std::thread([job, archive, folder]() {
        job->ok = unpackZipArchive(archive, folder, &job->error);
        job->finished.store(true, std::memory_order_release);
    }).detach();

    // The main thread polls the outcome each frame and reports it once.
    Scheduler* scheduler = director->getScheduler();
    ZipJob* key = job.get();
    scheduler->schedule(
        [job, done, scheduler, key, archive](float) {
            if (!job->finished.load(std::memory_order_acquire)) return;
            const bool ok = job->ok;
            if (!ok) log("decompressZip: %s: %s", archive.c_str(), job->error.c_str());
            auto report = done;      // the scheduled function (and its captures) goes away below
            auto keepAlive = job;
            scheduler->unschedule("decompressZip", key);
            if (report) report(ok);
        },
        key, 0.0f, false, "decompressZip");
    return true;
}

}  // namespace cocos2d
