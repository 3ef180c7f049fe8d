// Hot updates of scripts and resources: compares the local manifest with the server's, downloads
// what changed (file by file or as a chain of zip packages) into a temporary folder, verifies
// every file against its manifest md5 and size, and commits the new version into the storage
// folder so that a crash at any point leaves one whole version usable.
//
// Storage layout: <storage>project.manifest (the cached manifest), <storage>_temp/ (the update in
// progress: files, project.manifest.temp for resuming, version.manifest). A commit writes
// <storage>project.manifest.new before moving files; finding it at start-up finishes that commit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Ref.h"
#include "extensions/AssetsCommit.h"
#include "extensions/EventAssetsManagerEx.h"
#include "extensions/Manifest.h"

namespace cocos2d {
class Scheduler;
namespace network {
class Downloader;
class DownloadTask;
}  // namespace network

namespace extension {

class AssetsUnpackJob;

struct DownloadUnit {
    std::string srcUrl;
    std::string storagePath;
    std::string customId;
    double size = 0;
};

class AssetsManagerEx : public Ref {
public:
    enum class State {
        UNCHECKED,
        PREDOWNLOAD_VERSION,
        DOWNLOADING_VERSION,
        VERSION_LOADED,
        PREDOWNLOAD_MANIFEST,
        DOWNLOADING_MANIFEST,
        MANIFEST_LOADED,
        NEED_UPDATE,
        UPDATING,
        UNZIPPING,
        UP_TO_DATE,
        FAIL_TO_UPDATE
    };

    static const std::string VERSION_ID;   // "@version"
    static const std::string MANIFEST_ID;  // "@manifest"

    using VersionCompare = std::function<int(const std::string& versionA, const std::string& versionB)>;
    using VerifyCallback = std::function<bool(const std::string& path, Manifest::Asset asset)>;

    // Autoreleased.
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);
    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    void checkUpdate();
    void update();
    void downloadFailedAssets();

    State getState() const { return _updateState; }
    const std::string& getStoragePath() const { return _storagePath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    // Null once a commit made it the local manifest.
    const Manifest* getRemoteManifest() const { return _remoteManifest; }
    int getMaxConcurrentTask() const { return _maxConcurrentTask; }
    void setMaxConcurrentTask(int max);
    // An extra check after the built-in md5 and size checks.
    void setVerifyCallback(const VerifyCallback& callback) { _verifyCallback = callback; }
    // handle(local, remote) >= 0 means up to date; it also decides between the bundled and the
    // cached manifest while no check has started.
    void setVersionCompareHandle(const VersionCompare& handle);
    const std::string& getEventName() const { return _eventName; }
    // The comparison in use: the handle when set, else Manifest::compareVersions.
    int compareVersion(const std::string& versionA, const std::string& versionB) const {
        return _versionCompare ? _versionCompare(versionA, versionB) : Manifest::compareVersions(versionA, versionB);
    }

    // Sent with the version and manifest requests (never with asset requests).
    void setChannelId(std::string channelId) { _channelId = std::move(channelId); }
    void setChannelVersion(std::string channelVersion) { _channelVersion = std::move(channelVersion); }
    std::string getChannelVersion() const { return _channelVersion; }
    void setSelfIP(std::string ip) { _selfIP = std::move(ip); }

    // Zip packages. startUpdateZip applies the chain of packages from the local to the remote
    // version (or a full package), then fetches what remains file by file; with no usable chain
    // it updates file by file. downloadZipVersion does the same with the one package that brings
    // the given version. Both need NEED_UPDATE (after a check).
    void startUpdateZip();
    void downloadZipVersion(std::string version);
    // Forgets the failed attempt (keeping what was verified for resuming) and updates again.
    void restartUpdate();

    // Sizes in bytes and counts, valid from NEED_UPDATE on (0 before).
    int getTotalUndownload() const;                              // units not yet verified: waiting, in flight or failed
    int getTotalToDownload() const { return _totalToDownload; }  // units of the current batch
    int getTotalZipSize() const;                                 // the chosen chain of packages
    int getUpdateSize() const;                                   // added and modified assets
    float getNeedDownloadSize() const;                           // still to fetch on the chosen path

    // The version request's and manifest request's address with the channel parameters.
    std::string withChannelParams(const std::string& url) const;

private:
    enum class UpdateEntry { NONE, CHECK_UPDATE, DO_UPDATE };
    class KeepAlive;

    // Starts a check or an update unless one runs or there is no local manifest (reported).
    bool beginEntry(UpdateEntry entry);
    void chooseLocalManifest();
    void activateLocalManifest();
    void finishInterruptedCommit();
    assets_commit::CommitFiles commitFiles() const;
    void prepareStorageOnce();

    void downloadVersion();
    void parseVersion();
    void downloadManifest();
    void parseManifest();
    void onRemoteManifestLoaded();
    void computeZipChain(const std::string& onlyVersion);

    bool prepareTempManifest(std::vector<std::string>* needed);
    void startUpdate();
    void startZipUpdate();
    void queueAssetUnits(const std::vector<std::string>& keys, const std::string& startMessage);
    void startBatch();
    void resetByteTotals();
    void setReceived(const std::string& id, const DownloadUnit& unit, double bytes);
    // The batch's percentage by bytes, or -1 while some unit's size is still unknown.
    double bytePercent() const;
    void queueDownloads();
    void nextZip();
    void onZipDownloaded(const std::string& customId);
    void onZipUnpacked(const std::string& customId, const AssetsUnpackJob& job);
    void onCompressedUnpacked(const std::string& customId, const AssetsUnpackJob& job);
    // Unpacking runs on a worker per archive; the main loop picks up finished ones each frame.
    // A download may still hold a job (it feeds the job's worker), hence shared.
    void startUnpack(const std::string& customId, std::shared_ptr<AssetsUnpackJob> job);
    std::shared_ptr<AssetsUnpackJob> zipJob(const std::string& archive) const;
    // Stops and forgets the job of a unit, if any.
    void dropUnpack(const std::string& customId);
    // Workers (unpacking, the commit) hand their results over through pollJobs.
    std::function<void()> wakeOnFinish();
    void pollJobs();
    void stopJobs();
    void onAssetVerified(const std::string& customId);
    void onUnitFailed(const std::string& customId, const std::string& message, int code, int codeInternal);
    void batchFinished();
    void updateSucceed();
    void failCommitCheck(const std::string& key, const std::string& why);
    void onCommitted(const assets_commit::CommitJob& job);
    // The resumable manifest is written in the background; the temporary folder is removed only
    // once that writing is done.
    void saveTempManifest();
    void clearTempFolder();

    void onSuccess(const network::DownloadTask& task);
    void onError(const network::DownloadTask& task, int code, int codeInternal, const std::string& message);
    void onProgress(const network::DownloadTask& task, int64_t received, int64_t expected);

    // streamedMd5: the file's digest taken while it was written; "" (or null) reads the file.
    bool verifyFile(const std::string& path, const std::string& md5, double size, std::string* why,
                    const std::string* streamedMd5 = nullptr) const;
    void dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                             const std::string& message = "", int curleCode = 0, int curlmCode = 0);
    void setLocalManifest(Manifest* manifest);
    void setRemoteManifest(Manifest* manifest);
    void setTempManifest(Manifest* manifest);

    std::string _eventName;
    std::string _manifestUrl;
    std::string _storagePath;
    std::string _tempStoragePath;
    std::string _cacheManifestPath;
    std::string _journalPath;
    std::string _dropListPath;  // the paths the journal's commit drops, written before it
    std::string _tempVersionPath;
    std::string _tempManifestPath;
    std::string _remoteManifestPath;
    std::string _zipFolder;
    std::string _zipStageFolder;

    State _updateState = State::UNCHECKED;
    UpdateEntry _updateEntry = UpdateEntry::NONE;
    std::unique_ptr<network::Downloader> _downloader;
    VerifyCallback _verifyCallback;
    VersionCompare _versionCompare;

    Manifest* _bundledManifest = nullptr;
    Manifest* _cachedManifest = nullptr;
    Manifest* _localManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    bool _storageWipePending = false;
    std::vector<std::string> _activeSearchPaths;

    std::string _channelId;
    std::string _channelVersion;
    std::string _selfIP;

    // The current batch.
    std::unordered_map<std::string, DownloadUnit> _downloadUnits;
    std::vector<std::string> _queue;
    std::unordered_set<std::string> _inFlight;
    std::unordered_map<std::string, DownloadUnit> _failedUnits;
    std::unordered_map<std::string, double> _received;  // bytes so far per unit
    // Running totals over the batch's units of known size (progress costs no walk).
    double _bytesTotal = 0;
    double _bytesDone = 0;  // received, at most each unit's size
    int _sizesUnknown = 0;
    int _maxConcurrentTask = 32;
    int _totalToDownload = 0;
    int _totalWaitToDownload = 0;
    int _nextSavePoint = 0;
    float _percent = 0;
    float _percentByFile = 0;

    // Zip packages.
    std::vector<Manifest::ZipPackage> _zipChain;
    size_t _zipIndex = 0;
    bool _zipMode = false;
    bool _zipRequested = false;
    std::string _zipOnlyVersion;

    // Unpacking workers by unit id and the commit; the scheduler polls them while any runs.
    std::unordered_map<std::string, std::shared_ptr<AssetsUnpackJob>> _unpacks;
    std::shared_ptr<assets_commit::CommitJob> _commit;
    Scheduler* _pollScheduler = nullptr;
    std::shared_ptr<AssetsManagerEx*> _wakeToken;
    assets_commit::ManifestSaver _saver;
    unsigned _unpackSerial = 0;
};

}  // namespace extension
}  // namespace cocos2d
