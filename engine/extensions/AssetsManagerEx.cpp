// The update flow: version file, manifest, diff, downloads with verification, zip packages and
// the journalled commit.
#include "extensions/AssetsManagerEx.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Md5.h"
#include "base/Scheduler.h"
#include "base/ZipUnpack.h"
#include "network/Downloader.h"
#include "platform/FileUtils.h"

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {

const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";

namespace {

constexpr const char* kZipIdPrefix = "@zip:";
constexpr const char* kTempManifestName = "project.manifest.temp";
constexpr const char* kManifestName = "project.manifest";
// Where the downloader writes a file until it is whole.
constexpr const char* kPartSuffix = ".tmp";
// How many transfers' worth the manager keeps handed to the downloader (see queueDownloads).
constexpr int kWaitingFactor = 4;

using Code = EventAssetsManagerEx::EventCode;
using DS = Manifest::DownloadState;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string urlEncode(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void makeParentFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
}

void removeFolder(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Every regular file below folder, as paths relative to it.
std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            out.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    return out;
}

// The batch's percentage by bytes, or -1 while some unit's size is still unknown.
double bytePercent(const std::unordered_map<std::string, DownloadUnit>& units,
                   const std::unordered_map<std::string, double>& received) {
    double total = 0, done = 0;
    for (const auto& [key, u] : units) {
        if (u.size <= 0) return -1;
        total += u.size;
        auto r = received.find(key);
        if (r != received.end()) done += std::min<double>(r->second, u.size);
    }
    return total > 0 ? 100.0 * done / total : -1;
}

// The version file and the manifest: a longer body would be refused unread, so none is taken.
network::DownloadFileOptions documentDownload() {
    network::DownloadFileOptions options;
    options.maxBytes = Manifest::kMaxDocumentBytes;
    return options;
}

}  // namespace

// One archive unpacked on a worker thread. The worker reads only the fields set before it starts,
// the archive's growing length and the input's end; it publishes its outcome through `finished`,
// after which the main thread reads it (or the main thread sets `cancel` and joins). Nothing of
// the manager is reachable from the worker.
struct AssetsManagerEx::UnpackJob {
    std::string archive;
    std::string partial;  // where the download writes it until it is whole
    std::string stage;    // scratch folder of this job alone; gone when the job ends
    std::string dest;     // where the kept files go, by their path inside the archive
    bool filtered = false;
    std::unordered_map<std::string, ZipEntryExpectation> only;
    bool streaming = false;  // followed while the download writes it
    std::string md5;         // the archive's, checked before anything leaves the stage ("": none)

    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool ok = false;
    bool refused = false;  // the archive is not the one the manifest names
    std::string error;
    ZipUnpackResult result;
    std::thread thread;

    // Download thread: this many more bytes of the archive are written.
    void arrived(size_t length) {
        std::lock_guard<std::mutex> hold(_lock);
        _available += length;
        _wake.notify_all();
    }
    // Main thread: the archive is whole, at `archive`, and its size checked.
    void endInput() {
        std::lock_guard<std::mutex> hold(_lock);
        _inputEnded = true;
        _wake.notify_all();
    }
    void stop() {
        std::lock_guard<std::mutex> hold(_lock);
        cancel.store(true);
        _wake.notify_all();
    }

    // The archive is consumed either way; on failure nothing this job wrote stays.
    void run() {
        removeFolder(stage);
        std::error_code ec;
        fs::create_directories(stage, ec);
        ZipUnpackOptions options;
        options.only = filtered ? &only : nullptr;
        options.cancel = &cancel;
        // Hashing the entries is most of the work: a few cores share it, leaving the rest to the game.
        options.threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
        // While the archive downloads, one thread takes its md5 and this one unpacks it, each
        // reading the bytes as they are written; the download thread only counts them.
        std::string streamedMd5;
        bool streamed = false;
        if (streaming) {
            std::thread hasher;
            try {
                hasher = std::thread([this, &streamedMd5] {
                    Md5Stream digest;
                    if (follow([&](const unsigned char* bytes, size_t length) { digest.update(bytes, length); },
                               [] { return uint64_t{0}; }))
                        streamedMd5 = digest.finish();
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
            streamed = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
            for (const ZipUnpackResult& r : results) {
                result.written.insert(result.written.end(), r.written.begin(), r.written.end());
                result.rejected.insert(result.rejected.end(), r.rejected.begin(), r.rejected.end());
            }
        }
        if (!cancel.load() && !md5.empty() && (streamedMd5.empty() ? fileMd5(archive) : streamedMd5) != md5) {
            refused = true;
            streamed = false;
            error = "Asset file verification failed after downloaded: md5 mismatch";
        }
        if (!streamed) {
            result = ZipUnpackResult();
            removeFolder(stage);
            fs::create_directories(stage, ec);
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
        std::vector<std::string> moved;
        for (size_t i = 0; ok && i < result.written.size(); ++i) {
            const std::string target = dest + result.written[i];
            makeParentFolder(target);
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
        removeFolder(stage);
        fs::remove(archive, ec);
        finished.store(true, std::memory_order_release);
    }

private:
    // Hands the archive's bytes to sink as the download writes them, through a descriptor of its
    // own (which stays valid when the finished file is renamed), passing over the bytes that skip()
    // says it took without a look; true when every byte up to the input's end was handed over.
    template <typename Sink, typename Skip>
    bool follow(Sink&& sink, Skip&& skip) {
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

    std::mutex _lock;
    std::condition_variable _wake;
    uint64_t _available = 0;   // under _lock
    bool _inputEnded = false;  // under _lock
};

// Holds one reference for the length of a call that may dispatch events: a listener that releases
// the manager from inside an event leaves the object alive until the autorelease pool drains.
class AssetsManagerEx::KeepAlive {
public:
    explicit KeepAlive(AssetsManagerEx* am) : _am(am) { _am->retain(); }
    ~KeepAlive() { _am->autorelease(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    AssetsManagerEx* _am;
};

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    auto* am = new AssetsManagerEx(manifestUrl, storagePath);
    am->autorelease();
    return am;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _manifestUrl(manifestUrl) {
    // A serial, not the address: a later manager at a reused address must not hear old events.
    static unsigned long serial = 0;
    _eventName = "__cc_assets_manager_" + std::to_string(++serial);

    network::DownloaderHints hints{static_cast<uint32_t>(_maxConcurrentTask), 45, kPartSuffix};
    _downloader = std::make_unique<network::Downloader>(hints);
    _downloader->onTaskError = [this](const network::DownloadTask& task, int code, int internal,
                                      const std::string& message) { onError(task, code, internal, message); };
    _downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t, int64_t total,
                                         int64_t expected) { onProgress(task, total, expected); };
    _downloader->onFileTaskSuccess = [this](const network::DownloadTask& task) { onSuccess(task); };

    _storagePath = storagePath;
    if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath += '/';
    FileUtils* fu = FileUtils::getInstance();
    if (!_storagePath.empty() && _storagePath[0] != '/') _storagePath = fu->getWritablePath() + _storagePath;
    _tempStoragePath = _storagePath.substr(0, _storagePath.size() - 1) + "_temp/";
    _cacheManifestPath = _storagePath + kManifestName;
    _journalPath = _storagePath + "project.manifest.new";
    _tempVersionPath = _tempStoragePath + "version.manifest";
    _tempManifestPath = _tempStoragePath + kTempManifestName;
    _remoteManifestPath = _tempStoragePath + "project.manifest.remote";
    _zipFolder = _tempStoragePath + "@zip/";
    _zipStageFolder = _tempStoragePath + "@zipstage/";
    fu->createDirectory(_storagePath);
    fu->createDirectory(_tempStoragePath);

    finishInterruptedCommit();
    chooseLocalManifest();

    auto* temp = new Manifest();
    if (fu->isFileExist(_tempManifestPath)) {
        temp->parseFile(_tempManifestPath);
        if (!temp->isLoaded()) {
            removeFolder(_tempStoragePath);
            fu->createDirectory(_tempStoragePath);
        }
    }
    setTempManifest(temp);
    temp->release();

    if (_localManifest == nullptr || !_localManifest->isLoaded())
        log("AssetsManagerEx: no local manifest at %s", _manifestUrl.c_str());
}

AssetsManagerEx::~AssetsManagerEx() {
    stopUnpacks();
    _downloader.reset();
    CC_SAFE_RELEASE(_bundledManifest);
    CC_SAFE_RELEASE(_cachedManifest);
    CC_SAFE_RELEASE(_localManifest);
    CC_SAFE_RELEASE(_remoteManifest);
    CC_SAFE_RELEASE(_tempManifest);
}

void AssetsManagerEx::setLocalManifest(Manifest* m) {
    CC_SAFE_RETAIN(m);
    CC_SAFE_RELEASE(_localManifest);
    _localManifest = m;
}
void AssetsManagerEx::setRemoteManifest(Manifest* m) {
    CC_SAFE_RETAIN(m);
    CC_SAFE_RELEASE(_remoteManifest);
    _remoteManifest = m;
}
void AssetsManagerEx::setTempManifest(Manifest* m) {
    CC_SAFE_RETAIN(m);
    CC_SAFE_RELEASE(_tempManifest);
    _tempManifest = m;
}

// A commit that wrote its journal but was cut short: the journal is the new manifest and every
// file still in the temporary folder belongs to it, so the moves are finished and the journal
// becomes the cached manifest.
void AssetsManagerEx::finishInterruptedCommit() {
    FileUtils* fu = FileUtils::getInstance();
    if (!fu->isFileExist(_journalPath)) return;
    auto* next = new Manifest();
    next->parseFile(_journalPath);
    if (!next->isLoaded()) {
        next->release();
        fu->removeFile(_journalPath);
        return;
    }
    std::string error;
    if (commitFiles(&error)) {
        auto* old = new Manifest();
        if (fu->isFileExist(_cacheManifestPath)) old->parseFile(_cacheManifestPath);
        for (const auto& [key, asset] : old->getAssets()) {
            if (next->getAssets().count(key) == 0) fu->removeFile(_storagePath + asset.path);
        }
        old->release();
        if (std::rename(_journalPath.c_str(), _cacheManifestPath.c_str()) == 0) removeFolder(_tempStoragePath);
    } else {
        log("AssetsManagerEx: cannot finish the interrupted update: %s", error.c_str());
    }
    next->release();
}

void AssetsManagerEx::chooseLocalManifest() {
    FileUtils* fu = FileUtils::getInstance();
    if (_cachedManifest == nullptr) {
        _cachedManifest = new Manifest();
        if (fu->isFileExist(_cacheManifestPath)) {
            _cachedManifest->parseFile(_cacheManifestPath);
            if (!_cachedManifest->isLoaded()) fu->removeFile(_cacheManifestPath);
        }
    }
    if (_bundledManifest == nullptr) {
        // The bundled manifest is looked up without the cached paths, so it resolves into the
        // application's own files.
        std::vector<std::string> saved = fu->getOriginalSearchPaths();
        std::vector<std::string> trimmed;
        for (const std::string& p : saved)
            if (p.compare(0, _storagePath.size(), _storagePath) != 0) trimmed.push_back(p);
        if (trimmed != saved) fu->setSearchPaths(trimmed);
        _bundledManifest = new Manifest();
        _bundledManifest->parseFile(_manifestUrl);
        if (trimmed != saved) fu->setSearchPaths(saved);
    }

    Manifest* chosen = _bundledManifest;
    _storageWipePending = false;
    if (_cachedManifest->isLoaded()) {
        if (!_bundledManifest->isLoaded()) {
            chosen = _cachedManifest;
        } else if (_bundledManifest->compareWith(_cachedManifest, _versionCompare) > 0) {
            // A newer application than the cache: the cache is dropped once an update starts.
            _storageWipePending = true;
        } else {
            chosen = _cachedManifest;
        }
    }
    setLocalManifest(chosen->isLoaded() ? chosen : nullptr);
    activateLocalManifest();
}

void AssetsManagerEx::activateLocalManifest() {
    FileUtils* fu = FileUtils::getInstance();
    std::vector<std::string> paths = fu->getOriginalSearchPaths();
    // Paths this manager added before are replaced, never piled up.
    for (const std::string& old : _activeSearchPaths) {
        auto it = std::find(paths.begin(), paths.end(), old);
        if (it != paths.end()) paths.erase(it);
    }
    _activeSearchPaths.clear();
    if (_localManifest != nullptr) {
        _activeSearchPaths = _localManifest->getSearchPaths();
        const std::string& root = _localManifest->getManifestRoot();
        if (!root.empty()) _activeSearchPaths.push_back(root);
    }
    paths.insert(paths.begin(), _activeSearchPaths.begin(), _activeSearchPaths.end());
    if (paths != fu->getOriginalSearchPaths()) fu->setSearchPaths(paths);
}

void AssetsManagerEx::setVersionCompareHandle(const VersionCompare& handle) {
    _versionCompare = handle;
    if (_updateState == State::UNCHECKED && _updateEntry == UpdateEntry::NONE && _remoteManifest == nullptr)
        chooseLocalManifest();
}

void AssetsManagerEx::prepareStorageOnce() {
    if (!_storageWipePending) return;
    _storageWipePending = false;
    removeFolder(_storagePath);
    FileUtils::getInstance()->createDirectory(_storagePath);
    _cachedManifest->release();
    _cachedManifest = new Manifest();
}

std::string AssetsManagerEx::withChannelParams(const std::string& url) const {
    std::string out = url;
    const std::pair<const char*, const std::string*> params[] = {
        {"channelId", &_channelId}, {"channelVersion", &_channelVersion}, {"selfIP", &_selfIP}};
    for (const auto& [name, value] : params) {
        if (value->empty()) continue;
        out += out.find('?') == std::string::npos ? '?' : '&';
        out += name;
        out += '=';
        out += urlEncode(*value);
    }
    return out;
}

void AssetsManagerEx::dispatchUpdateEvent(Code code, const std::string& assetId, const std::string& message,
                                          int curleCode, int curlmCode) {
    switch (code) {
    case Code::ERROR_UPDATING:
    case Code::ERROR_PARSE_MANIFEST:
    case Code::ERROR_NO_LOCAL_MANIFEST:
    case Code::ERROR_DECOMPRESS:
    case Code::ERROR_DOWNLOAD_MANIFEST:
    case Code::UPDATE_FAILED:
    case Code::UPDATE_FINISHED:
    case Code::ALREADY_UP_TO_DATE:
        _updateEntry = UpdateEntry::NONE;
        break;
    case Code::NEW_VERSION_FOUND:
        if (_updateEntry == UpdateEntry::CHECK_UPDATE) _updateEntry = UpdateEntry::NONE;
        break;
    default:
        break;
    }
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

bool AssetsManagerEx::beginEntry(UpdateEntry entry) {
    if (_updateEntry != UpdateEntry::NONE) {
        log("AssetsManagerEx: an update or a check is already running");
        return false;
    }
    if (_localManifest == nullptr || !_localManifest->isLoaded()) {
        dispatchUpdateEvent(Code::ERROR_NO_LOCAL_MANIFEST);
        return false;
    }
    _updateEntry = entry;
    return true;
}

void AssetsManagerEx::checkUpdate() {
    KeepAlive hold(this);
    if (!beginEntry(UpdateEntry::CHECK_UPDATE)) return;
    switch (_updateState) {
    case State::UNCHECKED:
    case State::PREDOWNLOAD_VERSION:
        prepareStorageOnce();
        downloadVersion();
        break;
    case State::UP_TO_DATE:
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        break;
    case State::FAIL_TO_UPDATE:
    case State::NEED_UPDATE:
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
        break;
    default:
        // Something is under way; the check has nothing to add.
        _updateEntry = UpdateEntry::NONE;
        break;
    }
}

void AssetsManagerEx::update() {
    KeepAlive hold(this);
    if (!beginEntry(UpdateEntry::DO_UPDATE)) return;
    switch (_updateState) {
    case State::UNCHECKED:
        _updateState = State::PREDOWNLOAD_VERSION;
        [[fallthrough]];
    case State::PREDOWNLOAD_VERSION:
        prepareStorageOnce();
        downloadVersion();
        break;
    case State::VERSION_LOADED:
        parseVersion();
        break;
    case State::PREDOWNLOAD_MANIFEST:
        downloadManifest();
        break;
    case State::MANIFEST_LOADED:
        parseManifest();
        break;
    case State::FAIL_TO_UPDATE:
    case State::NEED_UPDATE:
        if (_remoteManifest == nullptr || !_remoteManifest->isLoaded()) {
            _updateState = State::PREDOWNLOAD_MANIFEST;
            downloadManifest();
        } else {
            // After a failure the resumable temporary manifest keeps what was already verified.
            _updateState = State::NEED_UPDATE;
            if (_zipRequested) startZipUpdate();
            else startUpdate();
        }
        break;
    case State::UP_TO_DATE:
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        break;
    default:
        _updateEntry = UpdateEntry::NONE;
        break;
    }
}

void AssetsManagerEx::downloadVersion() {
    if (_updateState > State::PREDOWNLOAD_VERSION) return;
    const std::string url = _localManifest->getVersionFileUrl();
    if (url.empty()) {
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
        return;
    }
    _updateState = State::DOWNLOADING_VERSION;
    _downloader->createDownloadFileTask(withChannelParams(url), _tempVersionPath, VERSION_ID, documentDownload());
}

void AssetsManagerEx::parseVersion() {
    if (_updateState != State::VERSION_LOADED) return;
    auto* version = new Manifest();
    version->parseVersion(_tempVersionPath);
    if (!version->isVersionLoaded()) {
        version->release();
        log("AssetsManagerEx: the version file does not parse; going on to the manifest");
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
        return;
    }
    setRemoteManifest(version);
    version->release();
    if (_localManifest->compareWith(_remoteManifest, _versionCompare) >= 0) {
        _updateState = State::UP_TO_DATE;
        removeFolder(_tempStoragePath);
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        return;
    }
    _updateState = State::NEED_UPDATE;
    if (_updateEntry == UpdateEntry::DO_UPDATE) {
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
        if (_updateState != State::NEED_UPDATE || _updateEntry != UpdateEntry::DO_UPDATE) return;
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    } else {
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
    }
}

void AssetsManagerEx::downloadManifest() {
    if (_updateState != State::PREDOWNLOAD_MANIFEST) return;
    std::string url;
    if (_remoteManifest != nullptr && _remoteManifest->isVersionLoaded()) url = _remoteManifest->getManifestFileUrl();
    if (url.empty()) url = _localManifest->getManifestFileUrl();
    if (url.empty()) {
        _updateState = State::UNCHECKED;
        dispatchUpdateEvent(Code::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID);
        return;
    }
    _updateState = State::DOWNLOADING_MANIFEST;
    FileUtils::getInstance()->createDirectory(_tempStoragePath);
    // Its own file: the resumable temporary manifest must survive until it is compared.
    _downloader->createDownloadFileTask(withChannelParams(url), _remoteManifestPath, MANIFEST_ID, documentDownload());
}

void AssetsManagerEx::parseManifest() {
    if (_updateState != State::MANIFEST_LOADED) return;
    auto* remote = new Manifest();
    remote->parseFile(_remoteManifestPath);
    if (!remote->isLoaded()) {
        remote->release();
        _updateState = State::UNCHECKED;
        dispatchUpdateEvent(Code::ERROR_PARSE_MANIFEST);
        return;
    }
    // The version file's force-update addresses are the newer word when the manifest has none.
    setRemoteManifest(remote);
    remote->release();
    onRemoteManifestLoaded();
}

void AssetsManagerEx::onRemoteManifestLoaded() {
    if (_localManifest->compareWith(_remoteManifest, _versionCompare) >= 0) {
        _updateState = State::UP_TO_DATE;
        removeFolder(_tempStoragePath);
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        return;
    }
    _updateState = State::NEED_UPDATE;
    _zipMode = false;
    computeZipChain(_zipRequested ? _zipOnlyVersion : "");
    if (_updateEntry == UpdateEntry::DO_UPDATE) {
        if (_zipRequested) startZipUpdate();
        else startUpdate();
    } else {
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
    }
}

// The chain of packages from the local version to the remote one: deltas followed version by
// version, else a full package of the remote version. With onlyVersion, the single package that
// brings that version (a delta from the local version first, else a full one).
void AssetsManagerEx::computeZipChain(const std::string& onlyVersion) {
    _zipChain.clear();
    _zipIndex = 0;
    if (_remoteManifest == nullptr) return;
    const auto& zips = _remoteManifest->getZipPackages();
    const std::string local = _localManifest->getVersion();
    if (!onlyVersion.empty()) {
        const Manifest::ZipPackage* full = nullptr;
        for (const auto& z : zips) {
            if (z.version != onlyVersion) continue;
            if (z.from == local) {
                _zipChain.push_back(z);
                return;
            }
            if (z.from.empty() && full == nullptr) full = &z;
        }
        if (full != nullptr) _zipChain.push_back(*full);
        return;
    }
    const std::string target = _remoteManifest->getVersion();
    // Breadth first over the deltas, so the shortest chain wins.
    std::map<std::string, const Manifest::ZipPackage*> via;
    std::vector<std::string> frontier{local};
    std::unordered_set<std::string> seen{local};
    bool found = local == target;
    while (!frontier.empty() && !found) {
        std::vector<std::string> next;
        for (const std::string& v : frontier) {
            for (const auto& z : zips) {
                if (z.from.empty() || z.from != v || seen.count(z.version)) continue;
                seen.insert(z.version);
                via[z.version] = &z;
                next.push_back(z.version);
                if (z.version == target) found = true;
            }
        }
        frontier.swap(next);
    }
    if (found && local != target) {
        std::vector<Manifest::ZipPackage> chain;
        for (std::string v = target; v != local;) {
            chain.push_back(*via[v]);
            v = via[v]->from;
        }
        _zipChain.assign(chain.rbegin(), chain.rend());
        return;
    }
    for (const auto& z : zips) {
        if (z.from.empty() && z.version == target) {
            _zipChain.push_back(z);
            return;
        }
    }
}

// Makes the remote manifest the temporary one. When the previous temporary manifest describes the
// same version, the files it marks as done are kept if they still match the remote md5 and size
// (resuming); otherwise the temporary folder starts empty. Fills `needed` with the asset keys
// still to fetch and answers whether it resumed.
bool AssetsManagerEx::prepareTempManifest(std::vector<std::string>* needed) {
    FileUtils* fu = FileUtils::getInstance();
    needed->clear();
    const auto diff = _localManifest->genDiff(_remoteManifest);
    const bool resume =
        _tempManifest != nullptr && _tempManifest->isLoaded() && _tempManifest->versionEquals(_remoteManifest);
    if (!resume) {
        removeFolder(_tempStoragePath);
        fu->createDirectory(_tempStoragePath);
    }
    auto* temp = new Manifest();
    temp->setManifestRoot(_tempStoragePath);
    // A copy of the remote manifest: the download states are the temporary manifest's business.
    temp->parseText(fu->getStringFromFile(_remoteManifestPath), true);
    if (!temp->isLoaded()) {
        _remoteManifest->saveToFile(_tempManifestPath);
        temp->parseText(fu->getStringFromFile(_tempManifestPath), true);
    }
    for (const auto& [key, d] : diff) {
        if (d.type == Manifest::DiffType::DELETED) continue;
        if (resume) {
            const auto& before = _tempManifest->getAssets();
            auto old = before.find(key);
            std::string why;
            if (old != before.end() && old->second.downloadState == static_cast<int>(DS::SUCCESSED) &&
                old->second.md5 == d.asset.md5 && !d.asset.compressed &&
                verifyFile(_tempStoragePath + d.asset.path, d.asset.md5, d.asset.size, &why)) {
                temp->setAssetDownloadState(key, DS::SUCCESSED);
                continue;
            }
        }
        temp->setAssetDownloadState(key, DS::UNSTARTED);
        needed->push_back(key);
    }
    setTempManifest(temp);
    temp->release();
    _tempManifest->saveToFile(_tempManifestPath);
    return resume;
}

void AssetsManagerEx::startUpdate() {
    if (_updateState != State::NEED_UPDATE) return;
    _updateState = State::UPDATING;
    _zipMode = false;
    std::vector<std::string> needed;
    const bool resumed = prepareTempManifest(&needed);
    if (needed.empty()) {
        updateSucceed();
        return;
    }
    const std::string n = std::to_string(needed.size());
    queueAssetUnits(needed, resumed ? "Resuming from previous unfinished update, " + n + " files remains..."
                                    : "Start to update " + n + " files from remote package.");
}

void AssetsManagerEx::queueAssetUnits(const std::vector<std::string>& keys, const std::string& startMessage) {
    _downloadUnits.clear();
    _failedUnits.clear();
    const auto& assets = _tempManifest->getAssets();
    for (const std::string& key : keys) {
        const auto& asset = assets.at(key);
        DownloadUnit unit;
        unit.customId = key;
        unit.srcUrl = _tempManifest->getPackageUrl() + asset.path;
        unit.storagePath = _tempStoragePath + asset.path;
        unit.size = asset.size;
        _downloadUnits[key] = unit;
    }
    startBatch();
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "", startMessage);
    if (_updateState == State::UPDATING) queueDownloads();
}

void AssetsManagerEx::startBatch() {
    _queue.clear();
    _received.clear();
    for (const auto& [key, unit] : _downloadUnits) _queue.push_back(key);
    std::sort(_queue.begin(), _queue.end());
    std::reverse(_queue.begin(), _queue.end());  // popped from the back: id order
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    _nextSavePoint = 0;
    _percent = _percentByFile = 0;
}

void AssetsManagerEx::setMaxConcurrentTask(int max) {
    _maxConcurrentTask = max < 1 ? 1 : max;
    _downloader->setMaxProcessingTasks(static_cast<uint32_t>(_maxConcurrentTask));
}

// The downloader runs _maxConcurrentTask transfers and starts the next waiting one itself the
// moment one ends; this side refills its waiting list only when a frame hands over the results.
// Keeping several transfers' worth waiting there means a slow frame rate (60 a second) does not
// leave connections idle between frames, while compressed assets, which stay in flight while
// they unpack, still bound the unpacking threads.
void AssetsManagerEx::queueDownloads() {
    while (!_queue.empty() && static_cast<int>(_inFlight.size()) < kWaitingFactor * _maxConcurrentTask) {
        const std::string id = _queue.back();
        _queue.pop_back();
        const DownloadUnit& unit = _downloadUnits[id];
        makeParentFolder(unit.storagePath);
        _inFlight.insert(id);
        if (id.rfind(kZipIdPrefix, 0) != 0) _tempManifest->setAssetDownloadState(id, DS::DOWNLOADING);
        network::DownloadFileOptions options;
        options.md5 = true;  // the check below then needs no second read of the file
        // A body longer than the manifest's size for the file (when it gives one) fails at once.
        const bool zip = id.rfind(kZipIdPrefix, 0) == 0 && _zipIndex < _zipChain.size();
        const double declared = zip ? _zipChain[_zipIndex].size : unit.size;
        if (declared > 0) options.maxBytes = static_cast<uint64_t>(declared);
        if (id.rfind(kZipIdPrefix, 0) == 0) {
            // The package is unpacked and hashed while it downloads, by threads of its own; it
            // counts once it is whole and verified.
            dropUnpack(id);
            std::shared_ptr<UnpackJob> job = zipJob(unit.storagePath);
            job->streaming = true;
            options.md5 = false;
            options.onData = [job](const unsigned char*, size_t length) { job->arrived(length); };
            startUnpack(id, job);
        }
        _downloader->createDownloadFileTask(unit.srcUrl, unit.storagePath, id, options);
    }
}

bool AssetsManagerEx::verifyFile(const std::string& path, const std::string& md5, double size, std::string* why,
                                 const std::string* streamedMd5) const {
    std::error_code ec;
    const auto actual = fs::file_size(path, ec);
    if (ec) {
        *why = "Asset file is missing after downloaded";
        return false;
    }
    if (size > 0 && static_cast<double>(actual) != size) {
        *why = "Asset file verification failed after downloaded: size " + std::to_string(actual) +
               " instead of " + std::to_string(static_cast<uint64_t>(size));
        return false;
    }
    if (!md5.empty() &&
        lower(md5) != (streamedMd5 != nullptr && !streamedMd5->empty() ? *streamedMd5 : fileMd5(path))) {
        *why = "Asset file verification failed after downloaded: md5 mismatch";
        return false;
    }
    return true;
}

void AssetsManagerEx::onProgress(const network::DownloadTask& task, int64_t received, int64_t expected) {
    KeepAlive hold(this);
    const std::string& id = task.identifier;
    if (id == VERSION_ID || id == MANIFEST_ID) {
        if (expected <= 0) return;  // no length given: no percentage either
        _percent = static_cast<float>(100.0 * static_cast<double>(received) / static_cast<double>(expected));
        dispatchUpdateEvent(Code::UPDATE_PROGRESSION, id);
        return;
    }
    auto unit = _downloadUnits.find(id);
    if (unit == _downloadUnits.end()) return;
    if (unit->second.size <= 0 && expected > 0) unit->second.size = static_cast<float>(expected);
    _received[id] = static_cast<double>(received);
    // Forward only: a finished file may have moved the percentage past the bytes counted here.
    const float percent = static_cast<float>(bytePercent(_downloadUnits, _received));
    if (static_cast<int>(percent) > static_cast<int>(_percent)) {
        _percent = percent;
        dispatchUpdateEvent(Code::UPDATE_PROGRESSION, id);
    }
}

void AssetsManagerEx::onSuccess(const network::DownloadTask& task) {
    KeepAlive hold(this);
    const std::string& id = task.identifier;
    if (id == VERSION_ID) {
        _updateState = State::VERSION_LOADED;
        parseVersion();
        return;
    }
    if (id == MANIFEST_ID) {
        _updateState = State::MANIFEST_LOADED;
        parseManifest();
        return;
    }
    _inFlight.erase(id);
    auto unitIt = _downloadUnits.find(id);
    if (unitIt == _downloadUnits.end()) return;
    if (id.rfind(kZipIdPrefix, 0) == 0) {
        onZipDownloaded(id);
        return;
    }
    const auto& assets = _tempManifest->getAssets();
    auto asset = assets.find(id);
    std::string why;
    bool ok = asset != assets.end() &&
              verifyFile(unitIt->second.storagePath, asset->second.md5, asset->second.size, &why, &task.md5);
    if (ok && _verifyCallback && !_verifyCallback(unitIt->second.storagePath, asset->second)) {
        ok = false;
        why = "Asset file verification failed after downloaded";
    }
    if (!ok) {
        // A file that failed its checks never stays where a commit or a resume could take it.
        FileUtils::getInstance()->removeFile(unitIt->second.storagePath);
        onUnitFailed(id, why, network::DownloadTask::ERROR_FILE_OP_FAILED, 0);
        return;
    }
    if (asset->second.compressed) {
        // Its entries go beside it; the unit stays in flight until they are in place.
        auto job = std::make_shared<UnpackJob>();
        job->archive = unitIt->second.storagePath;
        job->dest = job->archive.substr(0, job->archive.rfind('/') + 1);
        job->stage = _tempStoragePath + "@unpack" + std::to_string(++_unpackSerial) + "/";
        _inFlight.insert(id);
        startUnpack(id, std::move(job));
        return;
    }
    onAssetVerified(id);
}

void AssetsManagerEx::onCompressedUnpacked(const std::string& id, const UnpackJob& job) {
    _inFlight.erase(id);
    if (_downloadUnits.count(id) == 0 || _updateState != State::UPDATING) return;
    if (!job.ok) {
        dispatchUpdateEvent(Code::ERROR_DECOMPRESS, "", "Unable to decompress file " + job.archive);
        if (_updateState != State::UPDATING) return;
        onUnitFailed(id, "Unable to decompress file " + job.archive + ": " + job.error, 0, 0);
        return;
    }
    onAssetVerified(id);
}

void AssetsManagerEx::startUnpack(const std::string& id, std::shared_ptr<UnpackJob> job) {
    UnpackJob* raw = job.get();
    try {
        raw->thread = std::thread([raw] { raw->run(); });
    } catch (const std::system_error& e) {
        raw->error = std::string("cannot start the unpacking thread: ") + e.what();
        raw->finished.store(true);
    }
    _unpacks[id] = std::move(job);
    if (_unpackScheduler == nullptr) {
        _unpackScheduler = Director::getInstance()->getScheduler();
        _unpackScheduler->retain();
        _unpackScheduler->schedule([this](float) { pollUnpacks(); }, this, 0.0f, false, "assetsManagerUnpack");
    }
}

void AssetsManagerEx::pollUnpacks() {
    KeepAlive hold(this);
    std::vector<std::pair<std::string, std::shared_ptr<UnpackJob>>> done;
    for (auto it = _unpacks.begin(); it != _unpacks.end();) {
        if (!it->second->finished.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        if (it->second->thread.joinable()) it->second->thread.join();
        done.emplace_back(it->first, std::move(it->second));
        it = _unpacks.erase(it);
    }
    if (_unpacks.empty()) stopUnpacks();
    std::sort(done.begin(), done.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, job] : done) {
        if (id.rfind(kZipIdPrefix, 0) == 0) onZipUnpacked(id, *job);
        else onCompressedUnpacked(id, *job);
    }
}

// Cancels and waits for every worker (each stops within a block and removes what it wrote).
void AssetsManagerEx::stopUnpacks() {
    for (auto& [id, job] : _unpacks) job->stop();
    for (auto& [id, job] : _unpacks)
        if (job->thread.joinable()) job->thread.join();
    _unpacks.clear();
    if (_unpackScheduler != nullptr) {
        _unpackScheduler->unschedule("assetsManagerUnpack", this);
        _unpackScheduler->release();
        _unpackScheduler = nullptr;
    }
}

void AssetsManagerEx::onAssetVerified(const std::string& id) {
    _tempManifest->setAssetDownloadState(id, DS::SUCCESSED);
    _failedUnits.erase(id);
    _totalWaitToDownload = std::max(0, _totalWaitToDownload - 1);
    _received[id] = _downloadUnits[id].size;
    if (_totalToDownload > 0) {
        _percentByFile = static_cast<float>(100.0 * (_totalToDownload - _totalWaitToDownload) / _totalToDownload);
        // By bytes while every size is known, else by files; never backwards within a batch.
        const double bytes = bytePercent(_downloadUnits, _received);
        _percent = std::max(_percent, bytes >= 0 ? static_cast<float>(bytes) : _percentByFile);
    }
    if (_totalToDownload > 0 && (_totalToDownload - _totalWaitToDownload) * 10 / _totalToDownload > _nextSavePoint) {
        _nextSavePoint = (_totalToDownload - _totalWaitToDownload) * 10 / _totalToDownload;
        _tempManifest->saveToFile(_tempManifestPath);
    }
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "");
    if (_updateState != State::UPDATING) return;
    dispatchUpdateEvent(Code::ASSET_UPDATED, id);
    if (_updateState != State::UPDATING) return;
    queueDownloads();
    if (_totalWaitToDownload <= 0) batchFinished();
}

void AssetsManagerEx::onError(const network::DownloadTask& task, int code, int internal, const std::string& message) {
    KeepAlive hold(this);
    const std::string& id = task.identifier;
    if (id == VERSION_ID) {
        log("AssetsManagerEx: no version file (%s); going on to the manifest", message.c_str());
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
        return;
    }
    if (id == MANIFEST_ID) {
        _updateState = State::FAIL_TO_UPDATE;
        dispatchUpdateEvent(Code::ERROR_DOWNLOAD_MANIFEST, id, message, code, internal);
        return;
    }
    _inFlight.erase(id);
    dropUnpack(id);
    if (_downloadUnits.count(id) == 0) return;
    onUnitFailed(id, message, code, internal);
}

void AssetsManagerEx::onUnitFailed(const std::string& id, const std::string& message, int code, int internal) {
    _totalWaitToDownload = std::max(0, _totalWaitToDownload - 1);
    _failedUnits[id] = _downloadUnits[id];
    if (id.rfind(kZipIdPrefix, 0) != 0) _tempManifest->setAssetDownloadState(id, DS::UNSTARTED);
    dispatchUpdateEvent(Code::ERROR_UPDATING, id, message, code, internal);
    if (_updateState != State::UPDATING) return;
    queueDownloads();
    if (_totalWaitToDownload <= 0) batchFinished();
}

void AssetsManagerEx::batchFinished() {
    if (!_failedUnits.empty()) {
        _tempManifest->saveToFile(_tempManifestPath);
        _updateState = State::FAIL_TO_UPDATE;
        dispatchUpdateEvent(Code::UPDATE_FAILED);
        return;
    }
    if (_zipMode && _zipIndex < _zipChain.size()) {
        nextZip();
        return;
    }
    if (_zipMode) {
        // The packages are in; whatever they did not bring comes file by file.
        std::vector<std::string> needed;
        for (const auto& [key, asset] : _tempManifest->getAssets())
            if (asset.downloadState == static_cast<int>(DS::UNSTARTED) ||
                asset.downloadState == static_cast<int>(DS::DOWNLOADING))
                needed.push_back(key);
        _zipMode = false;
        if (!needed.empty()) {
            queueAssetUnits(needed, "Start to update " + std::to_string(needed.size()) + " files from remote package.");
            return;
        }
    }
    updateSucceed();
}

void AssetsManagerEx::downloadFailedAssets() {
    KeepAlive hold(this);
    if (_updateState == State::UPDATING || _updateState == State::UNZIPPING || _failedUnits.empty() ||
        _localManifest == nullptr || _remoteManifest == nullptr || _tempManifest == nullptr) {
        return;
    }
    _updateState = State::UPDATING;
    _updateEntry = UpdateEntry::DO_UPDATE;
    _downloadUnits = _failedUnits;
    _failedUnits.clear();
    bool zips = false;
    for (const auto& [key, unit] : _downloadUnits) zips = zips || key.rfind(kZipIdPrefix, 0) == 0;
    _zipMode = zips;
    startBatch();
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "",
                        "Start to update " + std::to_string(_totalToDownload) + " files from remote package.");
    if (_updateState == State::UPDATING) queueDownloads();
}

// ---- zip packages ----

void AssetsManagerEx::startUpdateZip() {
    downloadZipVersion("");
}

void AssetsManagerEx::downloadZipVersion(std::string version) {
    KeepAlive hold(this);
    const bool failed = _updateState == State::FAIL_TO_UPDATE;
    if ((_updateState != State::NEED_UPDATE && !failed) || _updateEntry != UpdateEntry::NONE) {
        log("AssetsManagerEx: zip updates start after a check that found a new version");
        return;
    }
    _updateEntry = UpdateEntry::DO_UPDATE;
    _zipRequested = true;
    _zipOnlyVersion = version;
    if (_remoteManifest == nullptr || !_remoteManifest->isLoaded()) {
        // Only the version file was read: the manifest with its packages comes first.
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
        return;
    }
    _updateState = State::NEED_UPDATE;
    computeZipChain(_zipOnlyVersion);
    startZipUpdate();
}

void AssetsManagerEx::startZipUpdate() {
    if (_zipChain.empty()) {
        log("AssetsManagerEx: no zip package fits; updating file by file");
        startUpdate();
        return;
    }
    _updateState = State::UPDATING;
    std::vector<std::string> needed;
    prepareTempManifest(&needed);
    if (needed.empty()) {
        updateSucceed();
        return;
    }
    _zipMode = true;
    _zipIndex = 0;
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "",
                        "Start to update " + std::to_string(_zipChain.size()) + " zip packages from remote package.");
    if (_updateState == State::UPDATING) nextZip();
}

void AssetsManagerEx::nextZip() {
    const Manifest::ZipPackage& zip = _zipChain[_zipIndex];
    DownloadUnit unit;
    unit.customId = kZipIdPrefix + zip.version;
    unit.srcUrl = _remoteManifest->resolveUrl(zip.url);
    unit.storagePath = _zipFolder + std::to_string(_zipIndex) + ".zip";
    unit.size = static_cast<float>(zip.size);
    _downloadUnits.clear();
    _failedUnits.clear();
    _downloadUnits[unit.customId] = unit;
    startBatch();
    queueDownloads();
}

void AssetsManagerEx::onZipDownloaded(const std::string& id) {
    const Manifest::ZipPackage zip = _zipChain[_zipIndex];
    const std::string path = _downloadUnits[id].storagePath;
    std::string why;
    // The size here; the md5 on the unpacking worker, before anything of the package is used.
    if (!verifyFile(path, "", zip.size, &why)) {
        dropUnpack(id);
        FileUtils::getInstance()->removeFile(path);
        onUnitFailed(id, why, network::DownloadTask::ERROR_FILE_OP_FAILED, 0);
        return;
    }
    _updateState = State::UNZIPPING;
    auto job = _unpacks.find(id);
    if (job != _unpacks.end() && job->second->streaming) {
        job->second->endInput();
    } else {
        startUnpack(id, zipJob(path));
    }
}

// Only files the remote manifest lists, with its md5 and size, are taken; each entry is hashed as
// it is inflated, and anything else is dropped.
std::shared_ptr<AssetsManagerEx::UnpackJob> AssetsManagerEx::zipJob(const std::string& archive) const {
    auto job = std::make_shared<UnpackJob>();
    job->archive = archive;
    job->md5 = lower(_zipChain[_zipIndex].md5);
    job->partial = archive + kPartSuffix;
    job->stage = _zipStageFolder;
    job->dest = _tempStoragePath;
    job->filtered = true;
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
        if (asset.downloadState == static_cast<int>(DS::UNMARKED) || asset.compressed) continue;
        job->only[asset.path] = ZipEntryExpectation{lower(asset.md5), asset.size > 0 ? static_cast<int64_t>(asset.size) : -1};
    }
    return job;
}

void AssetsManagerEx::dropUnpack(const std::string& id) {
    auto it = _unpacks.find(id);
    if (it == _unpacks.end()) return;
    it->second->stop();
    if (it->second->thread.joinable()) it->second->thread.join();
    _unpacks.erase(it);
}

void AssetsManagerEx::onZipUnpacked(const std::string& id, const UnpackJob& job) {
    if (_updateState != State::UNZIPPING) return;
    _updateState = State::UPDATING;
    if (job.refused) {
        onUnitFailed(id, job.error, network::DownloadTask::ERROR_FILE_OP_FAILED, 0);
        return;
    }
    if (!job.ok) {
        dispatchUpdateEvent(Code::ERROR_DECOMPRESS, "", "Unable to decompress file " + job.archive);
        if (_updateState != State::UPDATING) return;
        onUnitFailed(id, "Unable to decompress file: " + job.error, 0, 0);
        return;
    }
    std::unordered_map<std::string, std::string> keyByPath;
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
        if (asset.downloadState != static_cast<int>(DS::UNMARKED)) keyByPath[asset.path] = key;
    }
    for (const std::string& rel : job.result.written) {
        auto k = keyByPath.find(rel);
        if (k != keyByPath.end()) _tempManifest->setAssetDownloadState(k->second, DS::SUCCESSED);
    }
    _tempManifest->saveToFile(_tempManifestPath);
    ++_zipIndex;
    onAssetVerified(id);
}

void AssetsManagerEx::restartUpdate() {
    KeepAlive hold(this);
    if (_updateState == State::UPDATING || _updateState == State::UNZIPPING) {
        log("AssetsManagerEx: restartUpdate while an update runs is ignored");
        return;
    }
    _updateEntry = UpdateEntry::NONE;
    _updateState = State::UNCHECKED;
    _failedUnits.clear();
    _downloadUnits.clear();
    _queue.clear();
    _received.clear();
    _totalToDownload = _totalWaitToDownload = 0;
    _percent = _percentByFile = 0;
    _zipMode = _zipRequested = false;
    _zipChain.clear();
    setRemoteManifest(nullptr);
    // Re-read what was verified so far, so the new attempt resumes from it.
    auto* temp = new Manifest();
    if (FileUtils::getInstance()->isFileExist(_tempManifestPath)) temp->parseFile(_tempManifestPath);
    setTempManifest(temp);
    temp->release();
    update();
}

// ---- commit ----

bool AssetsManagerEx::commitFiles(std::string* error) {
    for (const std::string& rel : listFiles(_tempStoragePath)) {
        const bool own = rel == kTempManifestName || rel == "project.manifest.remote" || rel == "version.manifest" ||
                         rel.rfind('@', 0) == 0 || (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".tmp") == 0);
        if (own) continue;
        const std::string target = _storagePath + rel;
        makeParentFolder(target);
        if (std::rename((_tempStoragePath + rel).c_str(), target.c_str()) != 0) {
            *error = "cannot move " + rel + " into storage";
            return false;
        }
    }
    return true;
}

void AssetsManagerEx::updateSucceed() {
    // Every file that the new version needs must be in place before anything moves.
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
        if (asset.downloadState == static_cast<int>(DS::UNMARKED)) continue;
        std::string why = "Asset file was not downloaded";
        // Every file's md5 was checked when it was marked done (and again on resuming); here its
        // state, presence and size must still hold. A compressed asset was unpacked and removed.
        const bool present = asset.downloadState == static_cast<int>(DS::SUCCESSED) &&
                             (asset.compressed || verifyFile(_tempStoragePath + asset.path, "", asset.size, &why));
        if (!present) {
            _updateState = State::FAIL_TO_UPDATE;
            _tempManifest->setAssetDownloadState(key, DS::UNSTARTED);
            _failedUnits[key] = DownloadUnit{_tempManifest->getPackageUrl() + asset.path,
                                             _tempStoragePath + asset.path, key, asset.size};
            _tempManifest->saveToFile(_tempManifestPath);
            dispatchUpdateEvent(Code::ERROR_UPDATING, key, why);
            dispatchUpdateEvent(Code::UPDATE_FAILED);
            return;
        }
    }
    // The journal first: once it is on disk, a crash is finished at the next start.
    for (const auto& [key, asset] : _tempManifest->getAssets())
        _tempManifest->setAssetDownloadState(key, DS::UNMARKED);
    std::string error;
    if (!_tempManifest->saveToFile(_journalPath) || !commitFiles(&error)) {
        if (error.empty()) error = "cannot write " + _journalPath;
        _updateState = State::FAIL_TO_UPDATE;
        dispatchUpdateEvent(Code::ERROR_UPDATING, "", error);
        dispatchUpdateEvent(Code::UPDATE_FAILED);
        return;
    }
    // Files of assets the new version no longer lists go too.
    for (const auto& [key, asset] : _localManifest->getAssets()) {
        if (_tempManifest->getAssets().count(key) == 0 && _localManifest == _cachedManifest)
            FileUtils::getInstance()->removeFile(_storagePath + asset.path);
    }
    if (std::rename(_journalPath.c_str(), _cacheManifestPath.c_str()) != 0) {
        _updateState = State::FAIL_TO_UPDATE;
        dispatchUpdateEvent(Code::ERROR_UPDATING, "", "cannot write " + _cacheManifestPath);
        dispatchUpdateEvent(Code::UPDATE_FAILED);
        return;
    }
    removeFolder(_tempStoragePath);

    auto* committed = new Manifest();
    committed->parseFile(_cacheManifestPath);
    committed->setManifestRoot(_storagePath);
    CC_SAFE_RELEASE(_cachedManifest);
    _cachedManifest = committed;
    setLocalManifest(committed);
    setRemoteManifest(nullptr);
    setTempManifest(nullptr);
    _failedUnits.clear();
    activateLocalManifest();
    _updateState = State::UP_TO_DATE;
    dispatchUpdateEvent(Code::UPDATE_FINISHED);
}

// ---- sizes and counts ----

int AssetsManagerEx::getTotalUndownload() const {
    if (_updateState < State::NEED_UPDATE || _updateState == State::UP_TO_DATE) return 0;
    if (_updateState == State::NEED_UPDATE) {
        if (_remoteManifest == nullptr || !_remoteManifest->isLoaded()) return 0;
        int n = 0;
        for (const auto& [key, d] : _localManifest->genDiff(_remoteManifest))
            if (d.type != Manifest::DiffType::DELETED) ++n;
        return n;
    }
    return static_cast<int>(_queue.size() + _inFlight.size() + _failedUnits.size());
}

int AssetsManagerEx::getTotalZipSize() const {
    if (_updateState < State::NEED_UPDATE || _updateState == State::UP_TO_DATE) return 0;
    double total = 0;
    for (const auto& z : _zipChain) total += z.size;
    return static_cast<int>(std::min(total, 2147483647.0));
}

int AssetsManagerEx::getUpdateSize() const {
    if (_updateState < State::NEED_UPDATE || _updateState == State::UP_TO_DATE || _remoteManifest == nullptr ||
        !_remoteManifest->isLoaded())
        return 0;
    double total = 0;
    for (const auto& [key, d] : _localManifest->genDiff(_remoteManifest))
        if (d.type != Manifest::DiffType::DELETED) total += d.asset.size;
    return static_cast<int>(std::min(total, 2147483647.0));
}

float AssetsManagerEx::getNeedDownloadSize() const {
    if (_updateState < State::NEED_UPDATE || _updateState == State::UP_TO_DATE) return 0;
    if (_updateState == State::NEED_UPDATE) return static_cast<float>(getUpdateSize());
    double total = 0;
    auto remaining = [&](const std::string& key) {
        auto u = _downloadUnits.find(key);
        if (u == _downloadUnits.end()) return;
        auto r = _received.find(key);
        total += std::max(0.0, u->second.size - (r == _received.end() ? 0.0 : r->second));
    };
    for (const std::string& key : _queue) remaining(key);
    for (const std::string& key : _inFlight) remaining(key);
    for (const auto& [key, unit] : _failedUnits) total += unit.size;
    if (_zipMode) {
        for (size_t i = _zipIndex + 1; i < _zipChain.size(); ++i) total += _zipChain[i].size;
    }
    return static_cast<float>(total);
}

}  // namespace extension
}  // namespace cocos2d
