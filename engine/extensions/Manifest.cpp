// Manifest parsing, comparison, diff and saving.
#include "extensions/Manifest.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>
#include <algorithm>

#include "base/Log.h"
#include "base/ZipUnpack.h"
#include "platform/FileUtils.h"

namespace cocos2d {
namespace extension {

namespace {

// Iterative parsing keeps rapidjson's own parser off the call stack however deep the text nests.
// StopWhenDone ends the parse after the first complete value, so text after the root object is
// ignored rather than reported as an error.
constexpr int kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;

// The deepest bracket nesting of a JSON text, strings skipped. Checked before parsing because
// saving walks the document recursively.
int nestingDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string,
            // and brackets inside strings never count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            // Unbalanced closers only lower the running depth. The result is the maximum reached,
            // e.g. 2 for [{}] and 1 for []{}.
            --depth;
        }
    }
    return deepest;
}

// Uses the stored length, so embedded NULs are kept. A missing key, or a value of any other type,
// gives fallback.
std::string stringOr(const rapidjson::Value& obj, const char* key, const std::string& fallback = "") {
    auto it = obj.FindMember(key);
    if (it != obj.MemberEnd() && it->value.IsString())
        return std::string(it->value.GetString(), it->value.GetStringLength());
    return fallback;
}

// Up to four leading integers of a dotted version; the count read (0: no number at all).
int readVersionParts(const std::string& v, long long parts[4]) {
    // Unread parts stay 0, so "1.2" reads as 1,2,0,0 with count 2 and compares equal to "1.2.0".
    for (int i = 0; i < 4; ++i) parts[i] = 0;
    const char* p = v.c_str();
    int count = 0;
    while (count < 4) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
        char* end = nullptr;
        errno = 0;
        const long long n = std::strtoll(p, &end, 10);
        // No digits at p ends the scan, as for "beta" (count 0) or the empty part after "1."
        // (count 1).
        if (end == p) break;
        parts[count++] = n;
        p = end;
        // Anything but a dot after a number ends the version, so "1.2rc" reads as 1,2 and its
        // suffix is ignored.
        if (*p != '.') break;
        ++p;
    }
    return count;
}

// A size key: a non-negative number up to the hostile limit; other types count as unknown (0).
bool readSize(const rapidjson::Value& obj, const char* key, double* out) {
    *out = 0;
    auto it = obj.FindMember(key);
    // A missing or non-numeric size is accepted as 0, not refused.
    if (it == obj.MemberEnd() || !it->value.IsNumber()) return true;
    const double size = it->value.GetDouble();
    // NaN, infinities, negatives and anything past 1 TiB return false. The caller decides whether
    // that drops one zip package or refuses the whole manifest.
    if (!std::isfinite(size) || size < 0 || size > Manifest::kMaxAssetSize) return false;
    *out = std::floor(size);
    return true;
}

}  // namespace

int Manifest::compareVersions(const std::string& a, const std::string& b) {
    long long pa[4], pb[4];
    const int na = readVersionParts(a, pa);
    const int nb = readVersionParts(b, pb);
    // An empty string counts as numbered (all zeros), so "" equals "0" and is less than "0.1".
    const bool aNumbered = na > 0 || a.empty();
    const bool bNumbered = nb > 0 || b.empty();
    if (!aNumbered || !bNumbered) {
        // When either side has no leading number, as "beta" against "1.0", the whole strings
        // compare in byte order, normalized to -1, 0 or 1.
        const int c = std::strcmp(a.c_str(), b.c_str());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Parts compare numerically, so "1.10" is newer than "1.9".
    for (int i = 0; i < 4; ++i) {
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    }
    return 0;
}

bool Manifest::isSafeAssetPath(const std::string& path) {
    // Beyond isSafeZipEntryName, a name ending in '/' (a folder, not a file) is refused.
    if (!isSafeZipEntryName(path) || path.back() == '/') return false;
    // Names the manager keeps for itself beside the assets.
    static const char* const reserved[] = {"project.manifest", "project.manifest.temp", "project.manifest.new",
                                           "project.manifest.remote", "version.manifest"};
    // Only exact matches are reserved, so "sub/project.manifest" passes this check.
    for (const char* name : reserved)
        if (path == name) return false;
    if (path[0] == '@') return false;
    return true;
}

Manifest::Manifest(const std::string& manifestUrl) {
    // An empty url leaves the manifest cleared, with both loaded flags false.
    if (!manifestUrl.empty()) parseFile(manifestUrl);
}

// Resets every parsed value and both loaded flags. _manifestRoot is left as it is.
void Manifest::clear() {
    _text.clear();
    _versionLoaded = _loaded = false;
    _packageUrl.clear();
    _remoteManifestUrl.clear();
    _remoteVersionUrl.clear();
    _version.clear();
    _engineVersion.clear();
    _channelVersion.clear();
    _forceUpdateUrlAndroid.clear();
    _forceUpdateUrlIos.clear();
    _groupVersions.clear();
    _assets.clear();
    _searchPaths.clear();
    _zipPackages.clear();
}

std::vector<std::string> Manifest::getSearchPaths() const {
    std::vector<std::string> out;
    for (const std::string& sp : _searchPaths) {
        std::string path = _manifestRoot + sp;
        // Each raw path is joined to the manifest root and made to end in '/': root "res/" with
        // "img" gives "res/img/". An empty path with an empty root stays empty.
        if (!path.empty() && path.back() != '/') path += '/';
        out.push_back(path);
    }
    return out;
}

void Manifest::parseVersion(const std::string& versionUrl) {
    clear();
    // Keeps everything up to and including the last '/'. With no '/', npos + 1 wraps to 0 and the
    // root is empty, the same result parseFile reaches explicitly.
    _manifestRoot = versionUrl.substr(0, versionUrl.rfind('/') + 1);
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(versionUrl);
    // A missing or oversized file is not read, so the manifest stays cleared.
    if (full.empty() || fu->getFileSize(full) > static_cast<long>(kMaxDocumentBytes)) return;
    parseText(fu->getStringFromFile(full), false);
}

void Manifest::parseFile(const std::string& manifestUrl) {
    clear();
    const size_t slash = manifestUrl.rfind('/');
    _manifestRoot = slash == std::string::npos ? "" : manifestUrl.substr(0, slash + 1);
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(manifestUrl);
    if (full.empty() || fu->getFileSize(full) > static_cast<long>(kMaxDocumentBytes)) return;
    parseText(fu->getStringFromFile(full), true);
}

bool Manifest::parseText(const std::string& text, bool full) {
    const std::string root = _manifestRoot;
    clear();
    _manifestRoot = root;
    // Empty, oversized or too deeply nested text is refused before rapidjson sees it, leaving the
    // manifest cleared with its root kept.
    if (text.empty() || text.size() > kMaxDocumentBytes || nestingDepth(text) > kMaxDepth) return false;
    rapidjson::Document doc;
    doc.Parse<kParseFlags>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        if (doc.HasParseError())
            log("Manifest: parse error at %zu: %s", doc.GetErrorOffset(),
                rapidjson::GetParseError_En(doc.GetParseError()));
        return false;
    }
    {
        // A document that cannot be written back (a number that overflowed to infinity) would
        // leave an unreadable temporary manifest behind.
        rapidjson::StringBuffer probe;
        rapidjson::Writer<rapidjson::StringBuffer> writer(probe);
        if (!doc.Accept(writer)) return false;
    }

    // Version-level keys are read for both kinds of document. A missing or non-string key reads as
    // empty.
    _remoteManifestUrl = stringOr(doc, "remoteManifestUrl");
    _remoteVersionUrl = stringOr(doc, "remoteVersionUrl");
    _version = stringOr(doc, "version");
    _engineVersion = stringOr(doc, "engineVersion");
    _channelVersion = stringOr(doc, "channelVersion");
    _forceUpdateUrlAndroid = stringOr(doc, "forceUpdateUrlAndroid");
    _forceUpdateUrlIos = stringOr(doc, "forceUpdateUrlIos");
    auto groups = doc.FindMember("groupVersions");
    if (groups != doc.MemberEnd() && groups->value.IsObject()) {
        for (auto& g : groups->value.GetObject()) {
            // A group with a non-string value is kept with version "0". Document order is
            // preserved, and versionEquals compares in that order.
            std::string value = g.value.IsString() ? std::string(g.value.GetString(), g.value.GetStringLength()) : "0";
            _groupVersions.emplace_back(std::string(g.name.GetString(), g.name.GetStringLength()), value);
        }
    }

    if (full) {
        _packageUrl = stringOr(doc, "packageUrl");
        // A trailing slash is added so resolveUrl can append a relative name: "cdn/p" with "a.zip"
        // gives "cdn/p/a.zip".
        if (!_packageUrl.empty() && _packageUrl.back() != '/') _packageUrl += '/';

        auto assets = doc.FindMember("assets");
        if (assets != doc.MemberEnd() && assets->value.IsObject()) {
            for (auto& a : assets->value.GetObject()) {
                // A non-object entry is skipped silently, while a bad path or size below refuses
                // the whole document.
                if (!a.value.IsObject()) continue;
                const std::string key(a.name.GetString(), a.name.GetStringLength());
                Asset asset;
                asset.md5 = stringOr(a.value, "md5");
                // The asset's path defaults to its key.
                asset.path = stringOr(a.value, "path", key);
                auto compressed = a.value.FindMember("compressed");
                asset.compressed =
                    compressed != a.value.MemberEnd() && compressed->value.IsBool() && compressed->value.GetBool();
                double size = 0;
                // One refused asset discards everything read so far and returns false, so a
                // partial asset list is never left loaded.
                if (!isSafeAssetPath(asset.path) || !readSize(a.value, "size", &size)) {
                    log("Manifest: asset %s refused (path or size)", key.c_str());
                    clear();
                    _manifestRoot = root;
                    return false;
                }
                asset.size = size;
                auto state = a.value.FindMember("downloadState");
                if (state != a.value.MemberEnd() && state->value.IsInt()) {
                    const int s = state->value.GetInt();
                    // Only the enum's values, 0 through UNMARKED, are taken. Anything else keeps
                    // the UNMARKED default.
                    if (s >= 0 && s <= static_cast<int>(DownloadState::UNMARKED)) asset.downloadState = s;
                }
                // A key repeated in the JSON overwrites the earlier entry, so the last one wins.
                _assets[key] = asset;
            }
        }

        auto paths = doc.FindMember("searchPaths");
        if (paths != doc.MemberEnd() && paths->value.IsArray()) {
            for (auto& p : paths->value.GetArray()) {
                // Non-string entries are skipped. An unsafe path is dropped on its own rather than
                // refusing the document, and an empty one stands for the manifest root itself.
                if (!p.IsString()) continue;
                const std::string sp(p.GetString(), p.GetStringLength());
                // A search path may not reach outside the manifest's folder either.
                if (sp.empty() || isSafeZipEntryName(sp)) _searchPaths.push_back(sp);
            }
        }

        auto zips = doc.FindMember("zipPackages");
        if (zips != doc.MemberEnd() && zips->value.IsArray()) {
            for (auto& z : zips->value.GetArray()) {
                if (!z.IsObject()) continue;
                ZipPackage zip;
                zip.version = stringOr(z, "version");
                zip.from = stringOr(z, "from");
                zip.url = stringOr(z, "url");
                zip.md5 = stringOr(z, "md5");
                // A package lacking a version or url, or with a refused size, is skipped without
                // affecting the rest.
                if (zip.version.empty() || zip.url.empty() || !readSize(z, "size", &zip.size)) continue;
                _zipPackages.push_back(zip);
            }
        }
        _loaded = true;
    }
    // _text is stored only on success, so toText always starts from the exact accepted document.
    _versionLoaded = true;
    _text = text;
    return true;
}

bool Manifest::versionEquals(const Manifest* b) const {
    // A null b compares unequal. Group versions must match in the same order, so reordered groups
    // count as different.
    return b != nullptr && _version == b->_version && _groupVersions == b->_groupVersions;
}

int Manifest::compareWith(const Manifest* b,
                          const std::function<int(const std::string&, const std::string&)>& handle) const {
    // The handle receives this manifest's version first and b's second, and its result is returned
    // unchanged.
    if (handle) return handle(_version, b->_version);
    return compareVersions(_version, b->_version);
}

std::unordered_map<std::string, Manifest::AssetDiff> Manifest::genDiff(const Manifest* b) const {
    std::unordered_map<std::string, AssetDiff> diff;
    // DELETED carries this manifest's asset, while MODIFIED and ADDED carry b's. An asset whose
    // md5 matches is left out even if its path or size changed.
    for (const auto& [key, asset] : _assets) {
        auto other = b->_assets.find(key);
        if (other == b->_assets.end())
            diff[key] = AssetDiff{asset, DiffType::DELETED};
        else if (other->second.md5 != asset.md5)
            diff[key] = AssetDiff{other->second, DiffType::MODIFIED};
    }
    for (const auto& [key, asset] : b->_assets) {
        if (_assets.find(key) == _assets.end()) diff[key] = AssetDiff{asset, DiffType::ADDED};
    }
    return diff;
}

void Manifest::setAssetDownloadState(const std::string& key, DownloadState state) {
    auto it = _assets.find(key);
    // An unknown key is ignored.
    if (it != _assets.end()) it->second.downloadState = static_cast<int>(state);
}

std::string Manifest::resolveUrl(const std::string& url) const {
    // Any "://" in url makes it absolute. Anything else is appended to the package address, which
    // parseText ended with '/'.
    if (url.find("://") != std::string::npos) return url;
    return _packageUrl + url;
}

// With nothing loaded, _text is empty and textWithStates yields an empty object, not "".
std::string Manifest::toText() const { return textWithStates(_text, getDownloadStates()); }

std::unordered_map<std::string, int> Manifest::getDownloadStates() const {
    std::unordered_map<std::string, int> states;
    states.reserve(_assets.size());
    for (const auto& [key, asset] : _assets) states.emplace(key, asset.downloadState);
    return states;
}

std::string Manifest::textWithStates(const std::string& text, const std::unordered_map<std::string, int>& states) {
    rapidjson::Document doc;
    if (!text.empty()) doc.Parse<kParseFlags>(text.c_str(), text.size());
    // Unparseable or non-object text is replaced by an empty object rather than failing.
    if (text.empty() || doc.HasParseError() || !doc.IsObject()) doc.SetObject();
    auto& alloc = doc.GetAllocator();
    auto assets = doc.FindMember("assets");
    if (assets != doc.MemberEnd() && assets->value.IsObject()) {
        for (auto& a : assets->value.GetObject()) {
            if (!a.value.IsObject()) continue;
            auto it = states.find(std::string(a.name.GetString(), a.name.GetStringLength()));
            // Only assets present in both the text and states are touched. States for keys the
            // text lacks are ignored and no asset is added. Every other key of the document is
            // written back as read.
            if (it == states.end()) continue;
            auto state = a.value.FindMember("downloadState");
            if (state != a.value.MemberEnd())
                state->value.SetInt(it->second);
            else
                a.value.AddMember("downloadState", rapidjson::Value(it->second), alloc);
        }
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // A failed write yields "". writeFileReplacing refuses that, so the file on disk is left
    // alone.
    if (!doc.Accept(writer)) return "";
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool Manifest::writeFileReplacing(const std::string& path, const std::string& text, const std::string& staging) {
    // Empty text is refused before any file is touched.
    if (text.empty()) return false;
    const std::string temp = staging.empty() ? path + ".tmp" : staging;
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Each call runs even after an earlier failure because it comes before && ok, so the file is
    // always closed. ok holds only if write, flush and close all succeeded.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the staging file is removed and path keeps its old content.
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool Manifest::saveToFile(const std::string& path) const { return writeFileReplacing(path, toText()); }

std::vector<Manifest::ZipPackage> Manifest::zipChain(const std::string& local, const std::string& onlyVersion) const {
    std::vector<ZipPackage> chain;
    // With onlyVersion, a delta from local returns at once. Otherwise the first full package of
    // that version is used. If neither exists, the chain is empty.
    if (!onlyVersion.empty()) {
        const ZipPackage* full = nullptr;
        for (const auto& z : _zipPackages) {
            if (z.version != onlyVersion) continue;
            if (z.from == local) return {z};
            if (z.from.empty() && full == nullptr) full = &z;
        }
        if (full != nullptr) chain.push_back(*full);
        return chain;
    }
    const std::string& target = _version;
    // Breadth first over the deltas, so the shortest chain wins.
    std::map<std::string, const ZipPackage*> via;
    std::vector<std::string> frontier{local};
    std::unordered_set<std::string> seen{local};
    bool found = local == target;
    while (!frontier.empty() && !found) {
        std::vector<std::string> next;
        for (const std::string& v : frontier) {
            for (const auto& z : _zipPackages) {
                // A version is claimed by the first delta reaching it in breadth-first order. seen
                // also stops cycles, such as 1.0 to 1.1 to 1.0, from looping.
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
        // Walks back from the target through the recorded deltas, then reverses. With deltas 1.0
        // to 1.1, 1.1 to 1.2 and 1.0 to 1.2, local 1.0 reaches 1.2 in the first round, and the
        // chain is the single direct delta.
        for (std::string v = target; v != local; v = via[v]->from) chain.push_back(*via[v]);
        std::reverse(chain.begin(), chain.end());
        return chain;
    }
    // With no delta route, the first full package of the target version is used, else the chain is
    // empty.
    for (const auto& z : _zipPackages) {
        if (z.from.empty() && z.version == target) return {z};
    }
    return chain;
}

}  // namespace extension
}  // namespace cocos2d
