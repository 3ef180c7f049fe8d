// The update flow: version file, manifest, diff, downloads with verification and zip packages.
// Unpacking runs in AssetsUnpackJob, the commit's file work in AssetsCommit.
#include "extensions/AssetsManagerEx.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Md5.h"
#include "base/Scheduler.h"
#include "base/ZipUnpack.h"
#include "extensions/AssetsCommit.h"
#include "extensions/AssetsUnpackJob.h"
#include "network/Downloader.h"
#include "platform/FileUtils.h"

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {

// The downloader identifier of the version-file task. onSuccess and onError compare a task's
// identifier with it once unitOfTask has ruled the task out as a unit.
const std::string AssetsManagerEx::VERSION_ID = "@version";
// The downloader identifier of the manifest task, told apart from the units' tasks in the same way
// as VERSION_ID.
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";

namespace {

// nextZip joins this prefix and a package's version to form the unit key; queueDownloads then adds
// kUnitTaskPrefix, so the task identifier reads "unit/@zip:" followed by the version.
constexpr const char* kZipIdPrefix = "@zip:";
// The downloader's identifier of a unit's task. Every string can be an asset id, so the version
// and manifest tasks ("@version", "@manifest") and the units' tasks live apart by this prefix.
constexpr const char* kUnitTaskPrefix = "unit/";
// The resumable temporary manifest inside the temporary folder. It is one of the names
// isOwnTempFile lists, so a commit never moves it into storage.
constexpr const char* kTempManifestName = "project.manifest.temp";
// The cached manifest's name in storage; a successful commit renames the journal onto it.
constexpr const char* kManifestName = "project.manifest";
// Where the downloader writes a file until it is whole.
constexpr const char* kPartSuffix = ".tmp";
// How many transfers' worth the manager keeps handed to the downloader (see queueDownloads).
constexpr int kWaitingFactor = 4;

using Code = EventAssetsManagerEx::EventCode;
using DS = Manifest::DownloadState;

// Lowers ASCII letters one byte at a time. The cast to unsigned char keeps bytes above 127 valid
// for tolower. A manifest md5 written in upper case is lowered here before it is compared with a
// computed digest.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Percent-encodes every byte except letters, digits and - _ . ~. For "a b" the space (0x20)
// becomes "%20": its high nibble c>>4 = 2 and its low nibble c&15 = 0 index into hex. A byte 0xC3
// becomes "%C3".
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

// Uses the error_code overload, so a missing folder or a failed removal neither throws nor gets
// reported.
void removeFolder(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The unit key of a unit's download task; false for the version and manifest tasks.
bool unitOfTask(const network::DownloadTask& task, std::string* key) {
    // Only identifiers that begin with "unit/" are units. For "unit/a.png" the key is "a.png"; for
    // "@version" and "@manifest" the answer is false and key stays untouched.
    const size_t n = std::char_traits<char>::length(kUnitTaskPrefix);
    if (task.identifier.compare(0, n, kUnitTaskPrefix) != 0) return false;
    *key = task.identifier.substr(n);
    return true;
}

// The version file and the manifest: a longer body would be refused unread, so none is taken.
network::DownloadFileOptions documentDownload() {
    // maxBytes caps the body at Manifest::kMaxDocumentBytes, so an oversized document fails as a
    // download and never reaches a parser.
    network::DownloadFileOptions options;
    options.maxBytes = Manifest::kMaxDocumentBytes;
    return options;
}

}  // namespace

// Holds one reference for the length of a call that may dispatch events: a listener that releases
// the manager from inside an event leaves the object alive until the autorelease pool drains.
class AssetsManagerEx::KeepAlive {
public:
    // Retains on entry and autoreleases on exit, so the last release of the manager waits for the
    // pool drain and never runs in the middle of a member function.
    explicit KeepAlive(AssetsManagerEx* am) : _am(am) { _am->retain(); }
    ~KeepAlive() { _am->autorelease(); }
    // Copying is deleted: a copy would autorelease a second time with no matching retain.
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    AssetsManagerEx* _am;
};

// Follows the engine's convention of returning an autoreleased object: a caller that keeps the
// manager past the current pool drain must retain it.
AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    auto* am = new AssetsManagerEx(manifestUrl, storagePath);
    am->autorelease();
    return am;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _manifestUrl(manifestUrl) {
    // A serial, not the address: a later manager at a reused address must not hear old events.
    static unsigned long serial = 0;
    // Each manager gets the next number, so the first one dispatches under "__cc_assets_manager_1"
    // and listeners of an earlier manager never match a later one.
    _eventName = "__cc_assets_manager_" + std::to_string(++serial);

    // The maximum number of parallel tasks and the ".tmp" part suffix go to the downloader here;
    // setMaxConcurrentTask changes the first of these later.
    network::DownloaderHints hints{static_cast<uint32_t>(_maxConcurrentTask), 45, kPartSuffix};
    _downloader = std::make_unique<network::Downloader>(hints);
    // The downloader's three callbacks lead into onError, onProgress and onSuccess. The progress
    // callback drops its second argument and passes the total received so far and the expected
    // length.
    _downloader->onTaskError = [this](const network::DownloadTask& task, int code, int internal,
                                      const std::string& message) { onError(task, code, internal, message); };
    _downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t, int64_t total, int64_t expected) {
        onProgress(task, total, expected);
    };
    _downloader->onFileTaskSuccess = [this](const network::DownloadTask& task) { onSuccess(task); };

    _storagePath = storagePath;
    // Storage always ends in '/' so that every path below is a plain concatenation. A relative
    // name is placed under the writable path, so "update" becomes "<writable>update/".
    if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath += '/';
    FileUtils* fu = FileUtils::getInstance();
    if (!_storagePath.empty() && _storagePath[0] != '/') _storagePath = fu->getWritablePath() + _storagePath;
    // The temporary folder is a sibling of storage: the trailing '/' is cut and "_temp/" appended,
    // so ".../update/" gives ".../update_temp/". Being outside storage, it never shows up among
    // storage's files.
    _tempStoragePath = _storagePath.substr(0, _storagePath.size() - 1) + "_temp/";
    _cacheManifestPath = _storagePath + kManifestName;
    // The journal lives in storage, beside the cached manifest it is renamed onto at the end of a
    // commit.
    _journalPath = _storagePath + "project.manifest.new";
    // The drop list lives in the temporary folder. Its leading '@' makes isOwnTempFile keep it out
    // of the files moved into storage, as it does for the zip folders below.
    _dropListPath = _tempStoragePath + "@commit.drop";
    _tempVersionPath = _tempStoragePath + "version.manifest";
    _tempManifestPath = _tempStoragePath + kTempManifestName;
    _remoteManifestPath = _tempStoragePath + "project.manifest.remote";
    // Zip packages are downloaded here as "<index>.zip". _zipStageFolder is the unpacking job's
    // stage; both names begin with '@', so a commit leaves them behind.
    _zipFolder = _tempStoragePath + "@zip/";
    _zipStageFolder = _tempStoragePath + "@zipstage/";
    fu->createDirectory(_storagePath);
    fu->createDirectory(_tempStoragePath);

    // The order matters. An interrupted commit is finished first, because it may rename the
    // journal into the cached manifest and empty the temporary folder; only then is a removal cut
    // short swept, and the local manifest is chosen from the cache the commit left.
    finishInterruptedCommit();
    assets_commit::sweepRemovedTempFolder(_tempStoragePath);
    chooseLocalManifest();

    // The temporary manifest on disk carries the download states of an unfinished update. One that
    // does not parse takes the whole temporary folder with it, since its files could not be
    // trusted for a resume.
    auto* temp = new Manifest();
    if (fu->isFileExist(_tempManifestPath)) {
        temp->parseFile(_tempManifestPath);
        if (!temp->isLoaded()) {
            removeFolder(_tempStoragePath);
            fu->createDirectory(_tempStoragePath);
        }
    }
    // setTempManifest adds a reference and release drops the one from new, so _tempManifest ends
    // as the only owner; an empty Manifest is kept when no file exists.
    setTempManifest(temp);
    temp->release();

    if (_localManifest == nullptr || !_localManifest->isLoaded())
        log("AssetsManagerEx: no local manifest at %s", _manifestUrl.c_str());
}

AssetsManagerEx::~AssetsManagerEx() {
    // The token goes first, so a function a worker posts during the shutdown finds no owner.
    // Workers are joined next, and the downloader is reset before the manifests are released.
    _wakeToken.reset();
    stopJobs();
    _downloader.reset();
    CC_SAFE_RELEASE(_bundledManifest);
    CC_SAFE_RELEASE(_cachedManifest);
    CC_SAFE_RELEASE(_localManifest);
    CC_SAFE_RELEASE(_remoteManifest);
    CC_SAFE_RELEASE(_tempManifest);
}

void AssetsManagerEx::setLocalManifest(Manifest* m) {
    // The new manifest is retained before the old one is released, so setting the pointer it
    // already holds does not free it; null is accepted both ways. The two setters below follow the
    // same rule.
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

void AssetsManagerEx::finishInterruptedCommit() { assets_commit::finishInterruptedCommit(commitFiles()); }

assets_commit::CommitFiles AssetsManagerEx::commitFiles() const {
    // The fields go in the order CommitFiles declares them: storage, temporary folder, journal,
    // drop list, cached manifest.
    return assets_commit::CommitFiles{_storagePath, _tempStoragePath, _journalPath, _dropListPath, _cacheManifestPath};
}

void AssetsManagerEx::chooseLocalManifest() {
    FileUtils* fu = FileUtils::getInstance();
    // The cache is parsed once per manager. A cached manifest file that does not parse is deleted,
    // so the next start does not try it again.
    if (_cachedManifest == nullptr) {
        _cachedManifest = new Manifest();
        if (fu->isFileExist(_cacheManifestPath)) {
            _cachedManifest->parseFile(_cacheManifestPath);
            if (!_cachedManifest->isLoaded()) fu->removeFile(_cacheManifestPath);
        }
    }
    // Search paths that begin with the storage path are removed while the bundled manifest is
    // parsed and are restored afterwards. _manifestUrl therefore cannot resolve to the cached copy
    // in storage.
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

    // The choice goes like this. With no cache, the bundled manifest is used. A cache with no
    // bundled manifest is used as it is. When the bundled manifest compares newer than the cache
    // (compareWith > 0), the bundled one is used and the storage wipe waits for the first check or
    // update. Otherwise the cache is used. A choice that did not load leaves no local manifest.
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
    // The paths this manager added before are taken out, one match each, and the local manifest's
    // search paths and its root are put first. With ["A","res"] and A added earlier, a manifest
    // with ["B"] and root R gives ["B",R,"res"].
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
    // setSearchPaths runs only when the list changed.
    if (paths != fu->getOriginalSearchPaths()) fu->setSearchPaths(paths);
}

void AssetsManagerEx::setVersionCompareHandle(const VersionCompare& handle) {
    _versionCompare = handle;
    // The comparison decides between the bundled and the cached manifest, so the choice is made
    // again, but only while nothing has started and no remote manifest has been read.
    if (_updateState == State::UNCHECKED && _updateEntry == UpdateEntry::NONE && _remoteManifest == nullptr)
        chooseLocalManifest();
}

void AssetsManagerEx::prepareStorageOnce() {
    // This runs at most once. When the bundled manifest is the newer one, storage is wiped and
    // recreated, and the cache becomes an empty manifest. The local manifest is the bundled one in
    // that case, so the cached one can be released here.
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
    // Ending codes clear _updateEntry before the event goes out, so a listener can start a new
    // check or update from inside it without beginEntry refusing. NEW_VERSION_FOUND ends a check
    // but not an update that carries on to the manifest.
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
    // The event carries the percentages as they stand at dispatch time, with the curl codes passed
    // through unchanged.
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

bool AssetsManagerEx::beginEntry(UpdateEntry entry) {
    // Only one check or update can be under way at a time. A call while one runs is logged and
    // refused without any event.
    if (_updateEntry != UpdateEntry::NONE) {
        log("AssetsManagerEx: an update or a check is already running");
        return false;
    }
    // Without a loaded local manifest there is nothing to compare against: ERROR_NO_LOCAL_MANIFEST
    // goes out and the entry stays NONE.
    if (_localManifest == nullptr || !_localManifest->isLoaded()) {
        dispatchUpdateEvent(Code::ERROR_NO_LOCAL_MANIFEST);
        return false;
    }
    _updateEntry = entry;
    return true;
}

void AssetsManagerEx::checkUpdate() {
    // Events dispatched below can reach a listener that releases the manager, so a reference is
    // held for the whole call.
    KeepAlive hold(this);
    if (!beginEntry(UpdateEntry::CHECK_UPDATE)) return;
    switch (_updateState) {
        case State::UNCHECKED:
        case State::PREDOWNLOAD_VERSION:
            // The storage wipe for a newer application happens here, on the first network step,
            // not when the manager is built.
            prepareStorageOnce();
            downloadVersion();
            break;
        // A finished earlier check answers at once from the stored state, with no new download.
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
        // Each state picks up the flow where it stopped. UNCHECKED moves to PREDOWNLOAD_VERSION
        // and falls through into the same version download.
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
            // After only the version file, the remote manifest holds a version but is not loaded,
            // so the full manifest is fetched first.
            if (_remoteManifest == nullptr || !_remoteManifest->isLoaded()) {
                _updateState = State::PREDOWNLOAD_MANIFEST;
                downloadManifest();
            } else {
                // After a failure the resumable temporary manifest keeps what was already verified.
                _updateState = State::NEED_UPDATE;
                // A zip update that was asked for earlier keeps its mode when it is resumed.
                if (_zipRequested)
                    startZipUpdate();
                else
                    startUpdate();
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
    // This relies on the declaration order of State: anything past PREDOWNLOAD_VERSION has already
    // fetched the version file or gone further.
    if (_updateState > State::PREDOWNLOAD_VERSION) return;
    const std::string url = _localManifest->getVersionFileUrl();
    // A manifest with no version file address skips straight to the full manifest.
    if (url.empty()) {
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
        return;
    }
    _updateState = State::DOWNLOADING_VERSION;
    // The version file is written into the temporary folder; onSuccess or onError picks up from
    // here.
    _downloader->createDownloadFileTask(withChannelParams(url), _tempVersionPath, VERSION_ID, documentDownload());
}

void AssetsManagerEx::parseVersion() {
    if (_updateState != State::VERSION_LOADED) return;
    auto* version = new Manifest();
    version->parseVersion(_tempVersionPath);
    // A version file that does not parse is not fatal: the full manifest settles whether there is
    // an update.
    if (!version->isVersionLoaded()) {
        version->release();
        log("AssetsManagerEx: the version file does not parse; going on to the manifest");
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
        return;
    }
    setRemoteManifest(version);
    version->release();
    // compareWith >= 0 means the local version is the same as the remote one or newer. The
    // temporary folder is cleared because nothing pending in it is needed.
    if (_localManifest->compareWith(_remoteManifest, _versionCompare) >= 0) {
        _updateState = State::UP_TO_DATE;
        clearTempFolder();
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        return;
    }
    _updateState = State::NEED_UPDATE;
    if (_updateEntry == UpdateEntry::DO_UPDATE) {
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
        // A listener of NEW_VERSION_FOUND may have changed the state or the entry during the
        // event, for example by restarting. The manifest is fetched only if neither changed.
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
    // The address from the version file wins; the local manifest's own manifest address is the
    // fallback.
    if (_remoteManifest != nullptr && _remoteManifest->isVersionLoaded()) url = _remoteManifest->getManifestFileUrl();
    if (url.empty()) url = _localManifest->getManifestFileUrl();
    // With no address at all, the state goes back to UNCHECKED, so a later check starts again from
    // the version file.
    if (url.empty()) {
        _updateState = State::UNCHECKED;
        dispatchUpdateEvent(Code::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID);
        return;
    }
    _updateState = State::DOWNLOADING_MANIFEST;
    // The folder may have been removed by clearTempFolder or by a failed parse of the temporary
    // manifest, so it is recreated before the download writes into it.
    FileUtils::getInstance()->createDirectory(_tempStoragePath);
    // Its own file: the resumable temporary manifest must survive until it is compared.
    _downloader->createDownloadFileTask(withChannelParams(url), _remoteManifestPath, MANIFEST_ID, documentDownload());
}

void AssetsManagerEx::parseManifest() {
    if (_updateState != State::MANIFEST_LOADED) return;
    auto* remote = new Manifest();
    remote->parseFile(_remoteManifestPath);
    // A manifest that does not parse sends the state back to UNCHECKED, so the next check
    // downloads it again.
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
    // The same comparison as for the version file, now against the full manifest. An update goes
    // ahead only when the remote version is strictly newer.
    if (_localManifest->compareWith(_remoteManifest, _versionCompare) >= 0) {
        _updateState = State::UP_TO_DATE;
        clearTempFolder();
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        return;
    }
    _updateState = State::NEED_UPDATE;
    _zipMode = false;
    // The zip chain is worked out even for a plain check, so getTotalZipSize can report it before
    // any update starts.
    computeZipChain(_zipRequested ? _zipOnlyVersion : "");
    if (_updateEntry == UpdateEntry::DO_UPDATE) {
        if (_zipRequested)
            startZipUpdate();
        else
            startUpdate();
    } else {
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
    }
}

void AssetsManagerEx::computeZipChain(const std::string& onlyVersion) {
    _zipIndex = 0;
    // The chain is rebuilt from the remote manifest for the local version and starts again at its
    // first package. It stays empty without a remote manifest.
    _zipChain.clear();
    if (_remoteManifest != nullptr) _zipChain = _remoteManifest->zipChain(_localManifest->getVersion(), onlyVersion);
}

// Makes the remote manifest the temporary one. When the previous temporary manifest describes the
// same version, the files it marks as done are kept if they still match the remote md5 and size
// (resuming); otherwise the temporary folder starts empty. Fills `needed` with the asset keys
// still to fetch and answers whether it resumed.
bool AssetsManagerEx::prepareTempManifest(std::vector<std::string>* needed) {
    FileUtils* fu = FileUtils::getInstance();
    needed->clear();
    // Deleted entries of the diff are skipped below; the commit's drop list removes their files
    // from storage.
    const auto diff = _localManifest->genDiff(_remoteManifest);
    // A resume needs a loaded temporary manifest of exactly the remote version. Any other case
    // empties the temporary folder.
    const bool resume =
        _tempManifest != nullptr && _tempManifest->isLoaded() && _tempManifest->versionEquals(_remoteManifest);
    _saver.flush();  // what follows reads and replaces the file
    if (!resume) {
        removeFolder(_tempStoragePath);
        fu->createDirectory(_tempStoragePath);
    }
    // A copy of the remote manifest: the download states are the temporary manifest's business.
    auto* temp = new Manifest(*_remoteManifest);
    temp->setManifestRoot(_tempStoragePath);
    for (const auto& [key, d] : diff) {
        if (d.type == Manifest::DiffType::DELETED) continue;
        if (resume) {
            const auto& before = _tempManifest->getAssets();
            auto old = before.find(key);
            std::string why;
            // A file is kept only if it was done before, its md5 is unchanged, it is not
            // compressed and it still passes the size and md5 check on disk. A compressed asset's
            // archive is gone after unpacking, so it is always fetched again.
            if (old != before.end() && old->second.downloadState == static_cast<int>(DS::SUCCESSED) &&
                old->second.md5 == d.asset.md5 && !d.asset.compressed &&
                verifyFile(_tempStoragePath + d.asset.path, d.asset.md5, d.asset.size, &why)) {
                temp->setAssetDownloadState(key, DS::SUCCESSED);
                continue;
            }
        }
        // Every other asset of the diff starts over and goes on the list to fetch.
        temp->setAssetDownloadState(key, DS::UNSTARTED);
        needed->push_back(key);
    }
    setTempManifest(temp);
    temp->release();
    // The states are saved at once, so a kill from here on resumes from them.
    saveTempManifest();
    return resume;
}

void AssetsManagerEx::startUpdate() {
    if (_updateState != State::NEED_UPDATE) return;
    _updateState = State::UPDATING;
    _zipMode = false;
    std::vector<std::string> needed;
    const bool resumed = prepareTempManifest(&needed);
    // When everything was already verified on resume, the update goes straight to the commit.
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
        // Each unit downloads from the package address plus the asset's path into the same path
        // below the temporary folder, so the folder mirrors storage's layout.
        unit.srcUrl = _tempManifest->getPackageUrl() + asset.path;
        unit.storagePath = _tempStoragePath + asset.path;
        unit.size = asset.size;
        _downloadUnits[key] = unit;
    }
    startBatch();
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "", startMessage);
    // A listener of the progress event may have changed the state, and then nothing is queued.
    if (_updateState == State::UPDATING) queueDownloads();
}

void AssetsManagerEx::startBatch() {
    _queue.clear();
    resetByteTotals();
    for (const auto& [key, unit] : _downloadUnits) _queue.push_back(key);
    // The keys are sorted and then reversed because queueDownloads pops from the back. For b, a, c
    // the queue is c, b, a, and "a" starts first.
    std::sort(_queue.begin(), _queue.end());
    std::reverse(_queue.begin(), _queue.end());  // popped from the back: id order
    // Both counters start at the batch size; onAssetVerified and onUnitFailed each count one unit
    // down.
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    _nextSavePoint = 0;
    _percent = _percentByFile = 0;
}

void AssetsManagerEx::resetByteTotals() {
    // Only known sizes are summed into _bytesTotal. Each unit with no size adds to _sizesUnknown,
    // which keeps bytePercent at -1 until onProgress learns the size.
    _received.clear();
    _bytesTotal = _bytesDone = 0;
    _sizesUnknown = 0;
    for (const auto& [key, unit] : _downloadUnits) {
        if (unit.size > 0)
            _bytesTotal += unit.size;
        else
            ++_sizesUnknown;
    }
}

void AssetsManagerEx::setReceived(const std::string& id, const DownloadUnit& unit, double bytes) {
    double& counted = _received[id];
    // Bytes are clamped to the unit's size, and only the change is added. With size 100, 40
    // counted and 130 reported, done grows by 100 − 40 = 60. A unit of unknown size records its
    // count but adds nothing.
    if (unit.size > 0) _bytesDone += std::min<double>(bytes, unit.size) - std::min<double>(counted, unit.size);
    counted = bytes;
}

double AssetsManagerEx::bytePercent() const {
    // This gives -1 while any size is unknown or the total is zero. Otherwise it gives a plain
    // ratio: 250 of 1000 bytes is 25.
    return _sizesUnknown > 0 || _bytesTotal <= 0 ? -1 : 100.0 * _bytesDone / _bytesTotal;
}

void AssetsManagerEx::setMaxConcurrentTask(int max) {
    // Values below 1 are raised to 1. Transfers already handed over are not touched; the queue
    // window in queueDownloads grows or shrinks from the next refill.
    _maxConcurrentTask = max < 1 ? 1 : max;
    _downloader->setMaxProcessingTasks(static_cast<uint32_t>(_maxConcurrentTask));
}

// The downloader runs _maxConcurrentTask transfers and starts the next waiting one itself the
// moment one ends; this side refills its waiting list only when a frame hands over the results.
// Keeping several transfers' worth waiting there means a slow frame rate (60 a second) does not
// leave connections idle between frames, while compressed assets, which stay in flight while
// they unpack, still bound the unpacking threads.
void AssetsManagerEx::queueDownloads() {
    // _inFlight counts both the running transfers and those waiting in the downloader, so with 6
    // parallel tasks up to 24 units are handed over at once.
    while (!_queue.empty() && static_cast<int>(_inFlight.size()) < kWaitingFactor * _maxConcurrentTask) {
        const std::string id = _queue.back();
        _queue.pop_back();
        const DownloadUnit& unit = _downloadUnits[id];
        _inFlight.insert(id);
        if (!_zipMode) _tempManifest->setAssetDownloadState(id, DS::DOWNLOADING);
        network::DownloadFileOptions options;
        options.md5 = true;  // the check below then needs no second read of the file
        // A body longer than the manifest's size for the file (when it gives one) fails at once.
        const double declared = _zipMode && _zipIndex < _zipChain.size() ? _zipChain[_zipIndex].size : unit.size;
        if (declared > 0) options.maxBytes = static_cast<uint64_t>(declared);
        if (_zipMode) {
            // The package is unpacked and hashed while it downloads, by threads of its own; it
            // counts once it is whole and verified.
            dropUnpack(id);
            std::shared_ptr<AssetsUnpackJob> job = zipJob(unit.storagePath);
            job->streaming = true;
            options.md5 = false;
            // The callback holds the job by shared_ptr, so the job outlives its entry in _unpacks
            // for as long as the downloader keeps the callback.
            options.onData = [job](const unsigned char*, size_t length) { job->arrived(length); };
            startUnpack(id, job);
        }
        // The "unit/" prefix keeps this task apart from the version and manifest tasks, whatever
        // the asset key is.
        _downloader->createDownloadFileTask(unit.srcUrl, unit.storagePath, kUnitTaskPrefix + id, options);
    }
}

bool AssetsManagerEx::verifyFile(const std::string& path, const std::string& md5, double size, std::string* why,
                                 const std::string* streamedMd5) const {
    // Checks run in order: presence, then size when one is given, then md5 when one is given. A
    // non-empty streamed digest saves reading the file again; otherwise fileMd5 reads it.
    std::error_code ec;
    const auto actual = fs::file_size(path, ec);
    if (ec) {
        *why = "Asset file is missing after downloaded";
        return false;
    }
    if (size > 0 && static_cast<double>(actual) != size) {
        *why = "Asset file verification failed after downloaded: size " + std::to_string(actual) + " instead of " +
               std::to_string(static_cast<uint64_t>(size));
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
    std::string id;
    // The version and manifest tasks report the document's own percentage, and only when the
    // server gave a length.
    if (!unitOfTask(task, &id)) {
        if (expected <= 0) return;  // no length given: no percentage either
        _percent = static_cast<float>(100.0 * static_cast<double>(received) / static_cast<double>(expected));
        dispatchUpdateEvent(Code::UPDATE_PROGRESSION, task.identifier);
        return;
    }
    auto unit = _downloadUnits.find(id);
    if (unit == _downloadUnits.end()) return;
    // A unit with no size in the manifest takes the expected length once. Bytes already counted
    // for it then join the total. For example, 300 received before a length of 1000 arrives adds
    // 1000 to the total and 300 to the done count.
    if (unit->second.size <= 0 && expected > 0) {
        unit->second.size = static_cast<double>(expected);
        --_sizesUnknown;
        _bytesTotal += unit->second.size;
        auto r = _received.find(id);
        if (r != _received.end()) _bytesDone += std::min<double>(r->second, unit->second.size);
    }
    setReceived(id, unit->second, static_cast<double>(received));
    // Forward only: a finished file may have moved the percentage past the bytes counted here.
    const float percent = static_cast<float>(bytePercent());
    // An event goes out only when the whole-number part rises. 12.3 to 12.9 sends none, and 12.9
    // to 13.1 sends one. While bytePercent is -1 none goes out at all.
    if (static_cast<int>(percent) > static_cast<int>(_percent)) {
        _percent = percent;
        dispatchUpdateEvent(Code::UPDATE_PROGRESSION, id);
    }
}

void AssetsManagerEx::onSuccess(const network::DownloadTask& task) {
    KeepAlive hold(this);
    std::string id;
    if (!unitOfTask(task, &id)) {
        // A finished document moves the state on and is parsed at once.
        if (task.identifier == VERSION_ID) {
            _updateState = State::VERSION_LOADED;
            parseVersion();
        } else if (task.identifier == MANIFEST_ID) {
            _updateState = State::MANIFEST_LOADED;
            parseManifest();
        }
        return;
    }
    // A unit no longer in the current batch, for example after a restart, is dropped here without
    // any event.
    _inFlight.erase(id);
    auto unitIt = _downloadUnits.find(id);
    if (unitIt == _downloadUnits.end()) return;
    if (_zipMode) {
        onZipDownloaded(id);
        return;
    }
    const auto& assets = _tempManifest->getAssets();
    auto asset = assets.find(id);
    std::string why;
    // The digest the downloader computed while writing (options.md5) is checked against the
    // manifest, and the application's verify callback can still refuse the file.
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
        auto job = std::make_shared<AssetsUnpackJob>();
        job->archive = unitIt->second.storagePath;
        // The archive unpacks into its own folder. For "<temp>res/a.zip" dest is "<temp>res/" and
        // destInTemp is "res/". Each job gets its own stage folder "@unpack<n>/".
        job->dest = job->archive.substr(0, job->archive.rfind('/') + 1);
        job->destInTemp = job->dest.substr(_tempStoragePath.size());
        job->stage = _tempStoragePath + "@unpack" + std::to_string(++_unpackSerial) + "/";
        _inFlight.insert(id);
        startUnpack(id, std::move(job));
        return;
    }
    onAssetVerified(id);
}

void AssetsManagerEx::onCompressedUnpacked(const std::string& id, const AssetsUnpackJob& job) {
    _inFlight.erase(id);
    // Results that come in after the unit left the batch or the update stopped are ignored.
    if (_downloadUnits.count(id) == 0 || _updateState != State::UPDATING) return;
    if (!job.ok) {
        // The decompress event goes out first. The unit then fails unless a listener changed the
        // state in between.
        dispatchUpdateEvent(Code::ERROR_DECOMPRESS, "", "Unable to decompress file " + job.archive);
        if (_updateState != State::UPDATING) return;
        onUnitFailed(id, "Unable to decompress file " + job.archive + ": " + job.error, 0, 0);
        return;
    }
    onAssetVerified(id);
}

void AssetsManagerEx::startUnpack(const std::string& id, std::shared_ptr<AssetsUnpackJob> job) {
    AssetsUnpackJob* raw = job.get();
    // onFinished is set before the thread starts, so the worker always sees it. The worker runs
    // through a raw pointer, which stays valid because every entry is erased from _unpacks only
    // after its thread has been joined.
    raw->onFinished = wakeOnFinish();
    try {
        raw->thread = std::thread([raw] { raw->run(); });
    } catch (const std::system_error& e) {
        // A thread that cannot start is marked finished with an error, so the next poll takes it
        // up like any other finished job.
        raw->error = std::string("cannot start the unpacking thread: ") + e.what();
        raw->finished.store(true);
    }
    _unpacks[id] = std::move(job);
}

// A worker's result is taken up by the next scheduler pass that polls: the per-frame entry, or
// sooner the function the worker posts as it ends, which the scheduler runs in the same frame
// when the worker ends during the frame's updates. The posted function outlives nothing: it
// finds the manager through a token that the destructor clears.
std::function<void()> AssetsManagerEx::wakeOnFinish() {
    // The first call schedules the per-frame poll and retains the scheduler. stopJobs undoes both
    // once no job is left.
    if (_pollScheduler == nullptr) {
        _pollScheduler = Director::getInstance()->getScheduler();
        _pollScheduler->retain();
        _pollScheduler->schedule([this](float) { pollJobs(); }, this, 0.0f, false, "assetsManagerJobs");
    }
    if (!_wakeToken) _wakeToken = std::make_shared<AssetsManagerEx*>(this);
    std::weak_ptr<AssetsManagerEx*> token = _wakeToken;
    Scheduler* scheduler = _pollScheduler;
    return [scheduler, token] {
        // The worker posts the poll to the main thread. lock() fails once the destructor has reset
        // _wakeToken, and then nothing runs.
        scheduler->performFunctionInCocosThread([token] {
            if (auto owner = token.lock()) (*owner)->pollJobs();
        });
    };
}

void AssetsManagerEx::pollJobs() {
    KeepAlive hold(this);
    std::vector<std::pair<std::string, std::shared_ptr<AssetsUnpackJob>>> done;
    // Finished jobs are joined and moved out of _unpacks before any callback runs, because the
    // callbacks can start or drop jobs and so change the map.
    for (auto it = _unpacks.begin(); it != _unpacks.end();) {
        if (!it->second->finished.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        if (it->second->thread.joinable()) it->second->thread.join();
        done.emplace_back(it->first, std::move(it->second));
        it = _unpacks.erase(it);
    }
    std::shared_ptr<assets_commit::CommitJob> committed;
    if (_commit && _commit->finished.load(std::memory_order_acquire)) {
        if (_commit->thread.joinable()) _commit->thread.join();
        committed = std::move(_commit);
    }
    // With no job left, stopJobs only unschedules the poll: _unpacks is empty and _commit has been
    // taken.
    if (_unpacks.empty() && !_commit) stopJobs();
    // Results are handled in key order, so the order of events does not depend on which thread
    // finished first.
    std::sort(done.begin(), done.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, job] : done) {
        if (job->package)
            onZipUnpacked(id, *job);
        else
            onCompressedUnpacked(id, *job);
    }
    // The commit's result is handled after the unpacking results of the same pass.
    if (committed) onCommitted(*committed);
}

// Cancels and waits for every unpacking worker (each stops within a block and removes what it
// wrote) and waits for a commit (its file work is bounded, and the journal covers a kill anyway).
void AssetsManagerEx::stopJobs() {
    // Every job is told to stop before any is joined, so they wind down in parallel rather than
    // one after another.
    for (auto& [id, job] : _unpacks) job->stop();
    for (auto& [id, job] : _unpacks)
        if (job->thread.joinable()) job->thread.join();
    _unpacks.clear();
    if (_commit && _commit->thread.joinable()) _commit->thread.join();
    _commit.reset();
    if (_pollScheduler != nullptr) {
        _pollScheduler->unschedule("assetsManagerJobs", this);
        _pollScheduler->release();
        _pollScheduler = nullptr;
    }
}

void AssetsManagerEx::onAssetVerified(const std::string& id) {
    if (!_zipMode) _tempManifest->setAssetDownloadState(id, DS::SUCCESSED);
    _failedUnits.erase(id);
    _totalWaitToDownload = std::max(0, _totalWaitToDownload - 1);
    // The unit counts as fully received whatever progress reported, so the byte percentage reaches
    // its share.
    setReceived(id, _downloadUnits[id], _downloadUnits[id].size);
    if (_totalToDownload > 0) {
        // For example, with 8 units and 3 done, _percentByFile is 37.5.
        _percentByFile = static_cast<float>(100.0 * (_totalToDownload - _totalWaitToDownload) / _totalToDownload);
        // By bytes while every size is known, else by files; never backwards within a batch.
        const double bytes = bytePercent();
        _percent = std::max(_percent, bytes >= 0 ? static_cast<float>(bytes) : _percentByFile);
    }
    // The temporary manifest is saved each time another tenth of the batch is done. With 100 units
    // that means at 10, 20 and so on; with 8 units it means nearly every unit, since done*10/8
    // goes up by at least 1 each time.
    if (_totalToDownload > 0 && (_totalToDownload - _totalWaitToDownload) * 10 / _totalToDownload > _nextSavePoint) {
        _nextSavePoint = (_totalToDownload - _totalWaitToDownload) * 10 / _totalToDownload;
        saveTempManifest();
    }
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "");
    // A listener of either event may stop or restart the update, so the state is checked again
    // after each dispatch before anything more is queued.
    if (_updateState != State::UPDATING) return;
    dispatchUpdateEvent(Code::ASSET_UPDATED, id);
    if (_updateState != State::UPDATING) return;
    queueDownloads();
    // The batch ends when no unit is waiting, whether the last one succeeded or failed.
    if (_totalWaitToDownload <= 0) batchFinished();
}

void AssetsManagerEx::onError(const network::DownloadTask& task, int code, int internal, const std::string& message) {
    KeepAlive hold(this);
    std::string id;
    if (!unitOfTask(task, &id)) {
        // A missing version file is not fatal; the flow goes on to the manifest. A failed manifest
        // leaves FAIL_TO_UPDATE, so update() fetches it again.
        if (task.identifier == VERSION_ID) {
            log("AssetsManagerEx: no version file (%s); going on to the manifest", message.c_str());
            _updateState = State::PREDOWNLOAD_MANIFEST;
            downloadManifest();
        } else if (task.identifier == MANIFEST_ID) {
            _updateState = State::FAIL_TO_UPDATE;
            dispatchUpdateEvent(Code::ERROR_DOWNLOAD_MANIFEST, MANIFEST_ID, message, code, internal);
        }
        return;
    }
    _inFlight.erase(id);
    // A streaming zip job bound to the failed transfer is stopped and joined.
    dropUnpack(id);
    if (_downloadUnits.count(id) == 0) return;
    onUnitFailed(id, message, code, internal);
}

void AssetsManagerEx::onUnitFailed(const std::string& id, const std::string& message, int code, int internal) {
    // A failure counts as a finished unit for the batch and is kept in _failedUnits for
    // downloadFailedAssets. Zip units have no manifest entry, so no state is reset for them.
    _totalWaitToDownload = std::max(0, _totalWaitToDownload - 1);
    _failedUnits[id] = _downloadUnits[id];
    if (!_zipMode) _tempManifest->setAssetDownloadState(id, DS::UNSTARTED);
    dispatchUpdateEvent(Code::ERROR_UPDATING, id, message, code, internal);
    if (_updateState != State::UPDATING) return;
    queueDownloads();
    if (_totalWaitToDownload <= 0) batchFinished();
}

void AssetsManagerEx::batchFinished() {
    // Any failure ends the batch as UPDATE_FAILED. The states are flushed to disk first, so a
    // retry or a restart resumes from them.
    if (!_failedUnits.empty()) {
        saveTempManifest();
        _saver.flush();
        _updateState = State::FAIL_TO_UPDATE;
        dispatchUpdateEvent(Code::UPDATE_FAILED);
        return;
    }
    // In zip mode each package is a batch of its own, so the next one starts until the chain is
    // used up.
    if (_zipMode && _zipIndex < _zipChain.size()) {
        nextZip();
        return;
    }
    if (_zipMode) {
        // The packages are in; whatever they did not bring comes file by file.
        std::vector<std::string> needed;
        // Assets that no package delivered, those still UNSTARTED or DOWNLOADING, are fetched one
        // by one as an ordinary batch.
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
    // A retry is refused while an update runs, when nothing failed, or when a manifest is missing.
    if (_updateState == State::UPDATING || _updateState == State::UNZIPPING || _failedUnits.empty() ||
        _localManifest == nullptr || _remoteManifest == nullptr || _tempManifest == nullptr) {
        return;
    }
    _updateState = State::UPDATING;
    _updateEntry = UpdateEntry::DO_UPDATE;
    // The failed units are those of the last batch, whose kind (_zipMode) still holds.
    _downloadUnits = _failedUnits;
    _failedUnits.clear();
    startBatch();
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "",
                        "Start to update " + std::to_string(_totalToDownload) + " files from remote package.");
    if (_updateState == State::UPDATING) queueDownloads();
}

// ---- zip packages ----

void AssetsManagerEx::startUpdateZip() { downloadZipVersion(""); }

void AssetsManagerEx::downloadZipVersion(std::string version) {
    KeepAlive hold(this);
    // A zip update starts only from NEED_UPDATE or FAIL_TO_UPDATE with no entry running: a check
    // that ended in NEW_VERSION_FOUND, or a failed update.
    const bool failed = _updateState == State::FAIL_TO_UPDATE;
    if ((_updateState != State::NEED_UPDATE && !failed) || _updateEntry != UpdateEntry::NONE) {
        log("AssetsManagerEx: zip updates start after a check that found a new version");
        return;
    }
    _updateEntry = UpdateEntry::DO_UPDATE;
    // The request and the version limit are stored, so the flow continues in zip mode after the
    // manifest arrives or on a later update().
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
    // With no package in the chain, the file-by-file update takes over; every caller sets
    // NEED_UPDATE first, which startUpdate requires.
    if (_zipChain.empty()) {
        log("AssetsManagerEx: no zip package fits; updating file by file");
        startUpdate();
        return;
    }
    _updateState = State::UPDATING;
    std::vector<std::string> needed;
    // Whether this resumed does not matter here; only the keys still needed decide whether any
    // package is downloaded.
    prepareTempManifest(&needed);
    if (needed.empty()) {
        updateSucceed();
        return;
    }
    _zipMode = true;
    _zipIndex = 0;
    dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "",
                        "Start to update " + std::to_string(_zipChain.size()) + " zip packages from remote package.");
    // A listener of the progress event may have changed the state, and then no package starts.
    if (_updateState == State::UPDATING) nextZip();
}

void AssetsManagerEx::nextZip() {
    const Manifest::ZipPackage& zip = _zipChain[_zipIndex];
    DownloadUnit unit;
    // The one unit of this batch is the package, stored as "@zip/<index>.zip" in the temporary
    // folder (index 0 gives "0.zip") and fetched from its address resolved against the remote
    // manifest.
    unit.customId = kZipIdPrefix + zip.version;
    unit.srcUrl = _remoteManifest->resolveUrl(zip.url);
    unit.storagePath = _zipFolder + std::to_string(_zipIndex) + ".zip";
    unit.size = zip.size;
    _downloadUnits.clear();
    _failedUnits.clear();
    _downloadUnits[unit.customId] = unit;
    startBatch();
    queueDownloads();
}

void AssetsManagerEx::onZipDownloaded(const std::string& id) {
    // A copy, not a reference: the chain can be rebuilt during the events dispatched below.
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
    // UNZIPPING holds the flow until onZipUnpacked. A streaming job only needs to be told that the
    // input ended; otherwise the downloaded file is unpacked from scratch.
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
std::shared_ptr<AssetsUnpackJob> AssetsManagerEx::zipJob(const std::string& archive) const {
    auto job = std::make_shared<AssetsUnpackJob>();
    job->archive = archive;
    // The package md5 is lowered before the job compares it.
    job->md5 = lower(_zipChain[_zipIndex].md5);
    // The archive path with the downloader's part suffix, where the body sits until it is whole.
    job->partial = archive + kPartSuffix;
    job->stage = _zipStageFolder;
    job->dest = _tempStoragePath;
    job->filtered = true;
    job->package = true;
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
        // Only assets with a state in this update, those not UNMARKED, and not compressed are
        // accepted. Each expects its lowered md5 and its size, or -1 when the manifest gives none.
        if (asset.downloadState == static_cast<int>(DS::UNMARKED) || asset.compressed) continue;
        job->only[asset.path] =
            ZipEntryExpectation{lower(asset.md5), asset.size > 0 ? static_cast<int64_t>(asset.size) : -1};
    }
    return job;
}

void AssetsManagerEx::dropUnpack(const std::string& id) {
    auto it = _unpacks.find(id);
    if (it == _unpacks.end()) return;
    // The job is stopped, then joined, then erased; this order keeps the worker's raw pointer
    // valid until it has ended.
    it->second->stop();
    if (it->second->thread.joinable()) it->second->thread.join();
    _unpacks.erase(it);
}

void AssetsManagerEx::onZipUnpacked(const std::string& id, const AssetsUnpackJob& job) {
    // A result for an update that is no longer unzipping, for example after an error, is ignored.
    if (_updateState != State::UNZIPPING) return;
    _updateState = State::UPDATING;
    // A refused package fails as a unit without the decompress event; a package that could not be
    // unpacked sends that event first.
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
    // Every written file that the manifest lists is marked done; entries that no listed asset
    // matches leave no state behind.
    for (const std::string& rel : job.result.written) {
        auto k = keyByPath.find(rel);
        if (k != keyByPath.end()) _tempManifest->setAssetDownloadState(k->second, DS::SUCCESSED);
    }
    saveTempManifest();
    // The index moves on before onAssetVerified, whose batchFinished starts the next package from
    // that index.
    ++_zipIndex;
    onAssetVerified(id);
}

void AssetsManagerEx::restartUpdate() {
    KeepAlive hold(this);
    // A restart while downloads or unpacking run is refused; everything else starts over from
    // UNCHECKED.
    if (_updateState == State::UPDATING || _updateState == State::UNZIPPING) {
        log("AssetsManagerEx: restartUpdate while an update runs is ignored");
        return;
    }
    _updateEntry = UpdateEntry::NONE;
    _updateState = State::UNCHECKED;
    _failedUnits.clear();
    _downloadUnits.clear();
    _queue.clear();
    resetByteTotals();
    _totalToDownload = _totalWaitToDownload = 0;
    _percent = _percentByFile = 0;
    _zipMode = _zipRequested = false;
    _zipChain.clear();
    setRemoteManifest(nullptr);
    // Re-read what was verified so far, so the new attempt resumes from it.
    auto* temp = new Manifest();
    // Pending saves are written before the file is read back, so the resume sees the latest
    // states.
    _saver.flush();
    if (FileUtils::getInstance()->isFileExist(_tempManifestPath)) temp->parseFile(_tempManifestPath);
    setTempManifest(temp);
    temp->release();
    update();
}

// ---- commit ----

// Starts the commit: the file checks, the journal and the moves run on a worker (see
// onCommitted); the temporary manifest keeps its states until the commit has succeeded.
void AssetsManagerEx::updateSucceed() {
    // The temporary folder is removed at the end of the commit, so no save of the temporary
    // manifest may still be pending.
    _zipMode = false;
    _saver.flush();  // the commit ends by removing the temporary folder
    auto job = std::make_shared<assets_commit::CommitJob>();
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
        // Every key goes into the journal as UNMARKED, so the cached manifest carries no download
        // states. An asset that is neither unmarked nor done stops the update before anything is
        // written.
        job->states.emplace(key, static_cast<int>(DS::UNMARKED));
        if (asset.downloadState == static_cast<int>(DS::UNMARKED)) continue;
        if (asset.downloadState != static_cast<int>(DS::SUCCESSED)) {
            failCommitCheck(key, "Asset file was not downloaded");
            return;
        }
        // Every file's md5 was checked when it was marked done (and again on resuming); here its
        // presence and size must still hold. A compressed asset was unpacked and removed.
        if (!asset.compressed) job->checks.push_back({key, _tempStoragePath + asset.path, asset.size});
    }
    job->files = commitFiles();
    // Storage holds the old version's files only while the cached manifest is the local one.
    job->oldPaths = assets_commit::assetPaths(_localManifest == _cachedManifest ? _cachedManifest : nullptr);
    job->newPaths = assets_commit::assetPaths(_tempManifest);
    job->text = _tempManifest->getText();
    job->onFinished = wakeOnFinish();
    assets_commit::CommitJob* raw = job.get();
    _commit = std::move(job);
    try {
        raw->thread = std::thread([raw] { raw->run(); });
    } catch (const std::system_error&) {
        // Without a thread the commit runs here. The poll scheduled by wakeOnFinish picks the
        // finished job up on the next frame, so the posted wake-up is not needed.
        raw->onFinished = nullptr;
        raw->run();  // no thread to spare: here, and taken up by the next poll
    }
}

// An asset that the commit cannot take: the update fails before anything was written.
void AssetsManagerEx::failCommitCheck(const std::string& key, const std::string& why) {
    const auto& assets = _tempManifest->getAssets();
    auto asset = assets.find(key);
    // An unknown key changes nothing. Otherwise the asset goes back to UNSTARTED and into
    // _failedUnits, so downloadFailedAssets fetches it again.
    if (asset == assets.end()) return;
    _updateState = State::FAIL_TO_UPDATE;
    _tempManifest->setAssetDownloadState(key, DS::UNSTARTED);
    // The fields follow DownloadUnit's order: source address, file in the temporary folder, key,
    // size.
    _failedUnits[key] = DownloadUnit{_tempManifest->getPackageUrl() + asset->second.path,
                                     _tempStoragePath + asset->second.path, key, asset->second.size};
    saveTempManifest();
    _saver.flush();
    dispatchUpdateEvent(Code::ERROR_UPDATING, key, why);
    dispatchUpdateEvent(Code::UPDATE_FAILED);
}

void AssetsManagerEx::onCommitted(const assets_commit::CommitJob& job) {
    // A result that arrives after the update stopped or was restarted is ignored.
    if (_updateState != State::UPDATING || _tempManifest == nullptr) return;
    if (!job.failedKey.empty()) {
        failCommitCheck(job.failedKey, job.error);
        return;
    }
    if (!job.ok) {
        _updateState = State::FAIL_TO_UPDATE;
        dispatchUpdateEvent(Code::ERROR_UPDATING, "", job.error);
        dispatchUpdateEvent(Code::UPDATE_FAILED);
        return;
    }
    // The journal became the cached manifest: the temporary manifest with no download states.
    Manifest* committed = _tempManifest;
    // The in-memory manifest is brought into line with the journal's text: no download states,
    // root in storage.
    for (const auto& [key, state] : job.states) committed->setAssetDownloadState(key, DS::UNMARKED);
    committed->setManifestRoot(_storagePath);
    // One reference for _cachedManifest and one from setLocalManifest. Clearing _tempManifest then
    // drops the temporary one, so the committed manifest ends with two owners.
    committed->retain();
    CC_SAFE_RELEASE(_cachedManifest);
    _cachedManifest = committed;
    setLocalManifest(committed);
    setRemoteManifest(nullptr);
    setTempManifest(nullptr);
    _failedUnits.clear();
    // Search paths now lead to storage, where the new version's files have just been moved.
    activateLocalManifest();
    _updateState = State::UP_TO_DATE;
    dispatchUpdateEvent(Code::UPDATE_FINISHED);
}

void AssetsManagerEx::saveTempManifest() {
    // The text and states are handed over as they are now; the saver thread writes only the latest
    // hand-over.
    _saver.save(_tempManifestPath, _tempManifest->getText(), _tempManifest->getDownloadStates());
}

void AssetsManagerEx::clearTempFolder() {
    // The flush comes first, so no pending write of the temporary manifest lands in the folder
    // after it is removed.
    _saver.flush();
    removeFolder(_tempStoragePath);
}

// ---- sizes and counts ----

int AssetsManagerEx::getTotalUndownload() const {
    // This relies on the order of State. At NEED_UPDATE, the count is the diff's new and changed
    // assets; while updating, it is the queued, in-flight and failed units of the current batch.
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
    // The sum is clamped to the largest int, 2147483647, so packages of 3 GB in total report
    // 2147483647.
    return static_cast<int>(std::min(total, 2147483647.0));
}

int AssetsManagerEx::getUpdateSize() const {
    if (_updateState < State::NEED_UPDATE || _updateState == State::UP_TO_DATE || _remoteManifest == nullptr ||
        !_remoteManifest->isLoaded())
        return 0;
    double total = 0;
    // The manifest sizes of the new and changed assets, clamped to int as above. Deleted assets
    // add nothing.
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
        // What is left per unit is its size minus the bytes received, never below zero: a 500-byte
        // unit with 200 received adds 300.
        total += std::max(0.0, u->second.size - (r == _received.end() ? 0.0 : r->second));
    };
    for (const std::string& key : _queue) remaining(key);
    for (const std::string& key : _inFlight) remaining(key);
    for (const auto& [key, unit] : _failedUnits) total += unit.size;
    if (_zipMode) {
        // In zip mode the packages after the current one are added whole; the current package is
        // counted through its unit.
        for (size_t i = _zipIndex + 1; i < _zipChain.size(); ++i) total += _zipChain[i].size;
    }
    return static_cast<float>(total);
}

}  // namespace extension
}  // namespace cocos2d
