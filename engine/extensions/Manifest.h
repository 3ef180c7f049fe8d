// The update manifest: a version file (version-level keys only) or a full manifest (plus the
// package address, assets, search paths and zip packages). Parsing refuses what could hurt the
// storage folder: asset paths that are absolute or climb out, negative or absurd sizes, deep
// nesting and oversized documents. Unknown keys survive saving.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace cocos2d {
namespace extension {

class Manifest : public Ref {
public:
    enum class DiffType { ADDED, DELETED, MODIFIED };
    enum class DownloadState { UNSTARTED, DOWNLOADING, SUCCESSED, UNMARKED };

    struct Asset {
        std::string md5;
        std::string path;
        bool compressed = false;
        double size = 0;  // bytes; a double holds every size up to the manifest limit exactly
        int downloadState = static_cast<int>(DownloadState::UNMARKED);
    };
    struct AssetDiff {
        Asset asset;
        DiffType type;
    };
    // One zip of the update: a full package (empty `from`) or a delta from `from` to `version`.
    struct ZipPackage {
        std::string version;
        std::string from;
        std::string url;
        std::string md5;
        double size = 0;
    };

    // The comparison the manager uses when no handle is set: up to four dot-separated integers
    // (missing parts are 0, suffixes ignored); byte order when either side starts with no number.
    static int compareVersions(const std::string& a, const std::string& b);
    // Whether an asset path stays inside the folder it is joined to.
    static bool isSafeAssetPath(const std::string& path);

    // The largest document read, and the deepest nesting accepted.
    static constexpr size_t kMaxDocumentBytes = 32u << 20;
    static constexpr int kMaxDepth = 64;
    // Sizes beyond this are taken as hostile (1 TiB).
    static constexpr double kMaxAssetSize = 1099511627776.0;

    explicit Manifest(const std::string& manifestUrl = "");

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::string& getEngineVersion() const { return _engineVersion; }
    const std::string& getChannelVersion() const { return _channelVersion; }
    const std::string& getForceUpdateUrlAndroid() const { return _forceUpdateUrlAndroid; }
    const std::string& getForceUpdateUrlIos() const { return _forceUpdateUrlIos; }
    std::vector<std::string> getSearchPaths() const;
    const std::vector<std::string>& getRawSearchPaths() const { return _searchPaths; }
    const std::vector<std::pair<std::string, std::string>>& getGroupVersions() const { return _groupVersions; }
    const std::unordered_map<std::string, Asset>& getAssets() const { return _assets; }
    const std::vector<ZipPackage>& getZipPackages() const { return _zipPackages; }
    const std::string& getManifestRoot() const { return _manifestRoot; }
    void setManifestRoot(const std::string& root) { _manifestRoot = root; }

    // Reads a file through FileUtils; the version-level keys only, or everything.
    void parseVersion(const std::string& versionUrl);
    void parseFile(const std::string& manifestUrl);
    // Parses text directly; `full` reads the manifest-only keys too. False (nothing loaded) for a
    // document that is malformed, too large, too deep, not an object, or names a hostile path.
    bool parseText(const std::string& text, bool full);

    // Same version and the same group versions in the same order.
    bool versionEquals(const Manifest* b) const;
    // This manifest's version compared with b's: the handle when set, else compareVersions.
    int compareWith(const Manifest* b, const std::function<int(const std::string&, const std::string&)>& handle) const;
    // Added, modified (md5 differs) and deleted assets going from this manifest to b.
    std::unordered_map<std::string, AssetDiff> genDiff(const Manifest* b) const;

    void setAssetDownloadState(const std::string& key, DownloadState state);
    // The document as read, with the download states applied, written to path + ".tmp" and
    // renamed over path. False when either step fails.
    bool saveToFile(const std::string& path) const;
    // The text saveToFile writes ("" when it cannot be written).
    std::string toText() const;
    // What toText builds from: the document as read and the download state of each asset.
    const std::string& getText() const { return _text; }
    std::unordered_map<std::string, int> getDownloadStates() const;
    // A document with the given assets' download states written in (any thread).
    static std::string textWithStates(const std::string& text, const std::unordered_map<std::string, int>& states);
    // Writes text to staging (path + ".tmp" when empty) and renames it over path, so path is
    // either the old file or the whole new one.
    static bool writeFileReplacing(const std::string& path, const std::string& text, const std::string& staging = "");

    // The chain of zip packages that takes localVersion to this manifest's version: deltas
    // followed version by version (the shortest chain), else one full package of this version;
    // empty when none fits. With onlyVersion, the single package that brings that version (a
    // delta from localVersion first, else a full one).
    std::vector<ZipPackage> zipChain(const std::string& localVersion, const std::string& onlyVersion = "") const;
    // Resolves a package or zip url against the package address.
    std::string resolveUrl(const std::string& url) const;

private:
    void clear();

    std::string _manifestRoot;
    std::string _text;  // the document as read, kept for saving
    bool _versionLoaded = false;
    bool _loaded = false;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::string _engineVersion;
    std::string _channelVersion;
    std::string _forceUpdateUrlAndroid;
    std::string _forceUpdateUrlIos;
    std::vector<std::pair<std::string, std::string>> _groupVersions;
    std::unordered_map<std::string, Asset> _assets;
    std::vector<std::string> _searchPaths;
    std::vector<ZipPackage> _zipPackages;
};

}  // namespace extension
}  // namespace cocos2d
