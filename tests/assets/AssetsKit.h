// The assets tests' kit: a server tree of versions served by the loopback server, md5 and zip
// writers, and a manager with its events recorded.
#pragma once

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <minizip/zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../download/LoopbackServer.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "extensions/AssetsManagerEx.h"
#include "extensions/EventListenerAssetsManagerEx.h"

namespace assets_test {

namespace fs = std::filesystem;
using cocos2d::extension::AssetsManagerEx;
using cocos2d::extension::EventAssetsManagerEx;
using Code = EventAssetsManagerEx::EventCode;
using Files = std::map<std::string, std::string>;

inline std::string md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Writes a zip of name -> bytes (names as given) and returns its bytes.
inline std::string makeZip(const std::string& path, const Files& entries) {
    zipFile z = zipOpen64(path.c_str(), 0);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    return dltest::readFile(path);
}

// One version's manifest text: its files under packageUrl, with md5 and size unless a fault
// replaces them; `extra` is spliced in as more top-level keys.
struct Version {
    std::string version;
    Files files;
    std::map<std::string, std::string> md5Override;
    std::map<std::string, long> sizeOverride;
    std::string extra;
};

// root: the served folder of the case ("http://127.0.0.1:<port>/file/c<N>").
inline std::string manifestText(const Version& v, const std::string& root, bool withAssets = true) {
    std::string out = "{\"version\": \"" + v.version + "\", \"packageUrl\": \"" + root + "/pkg" + v.version +
                      "\", \"remoteVersionUrl\": \"" + root + "/version.manifest\", \"remoteManifestUrl\": \"" + root +
                      "/project.manifest\", \"searchPaths\": [\"src\"]";
    if (!v.extra.empty()) out += ", " + v.extra;
    if (withAssets) {
        out += ", \"assets\": {";
        bool first = true;
        for (const auto& [name, bytes] : v.files) {
            const auto m = v.md5Override.count(name) ? v.md5Override.at(name) : md5(bytes);
            const long size = v.sizeOverride.count(name) ? v.sizeOverride.at(name) : static_cast<long>(bytes.size());
            out += std::string(first ? "" : ", ") + "\"" + name + "\": {\"md5\": \"" + m +
                   "\", \"size\": " + std::to_string(size) + "}";
            first = false;
        }
        out += "}";
    }
    return out + "}";
}

// A scratch tree: server/ (served), app/ (the bundled manifest), storage/.
class AssetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new dltest::ScratchDir();
        fs::create_directories(root->path() / "server");
        server = new dltest::LoopbackServer((root->path() / "server").string());
    }
    static void TearDownTestSuite() {
        delete server;
        delete root;
    }
    void SetUp() override {
        ASSERT_TRUE(server->running());
        // Without a window the dispatcher starts switched off.
        cocos2d::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        caseDir = root->path() / ("case" + std::to_string(++caseCounter));
        fs::create_directories(caseDir / "app");
        storage = (caseDir / "storage/").string();
        serverDir = root->path() / "server" / ("c" + std::to_string(caseCounter));
        fs::create_directories(serverDir);
        prefix = "/c" + std::to_string(caseCounter);
        base = server->url("/file" + prefix);
    }
    void TearDown() override {
        for (auto* l : listeners) cocos2d::Director::getInstance()->getEventDispatcher()->removeEventListener(l);
        listeners.clear();
        for (auto* am : managers) am->release();
        managers.clear();
        // Calls that may dispatch events hand a reference to the pool; the frame's end drops it.
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void serveVersion(const Version& v, bool versionFile = true) {
        dltest::writeFile(serverDir / "project.manifest", manifestText(v, base));
        if (versionFile)
            dltest::writeFile(serverDir / "version.manifest", manifestText(v, base, false));
        else
            fs::remove(serverDir / "version.manifest");
        fs::create_directories(serverDir / ("pkg" + v.version));
        for (const auto& [name, bytes] : v.files) {
            fs::create_directories((serverDir / ("pkg" + v.version) / name).parent_path());
            dltest::writeFile(serverDir / ("pkg" + v.version) / name, bytes);
        }
    }
    void removeServed(const std::string& version, const std::string& name) {
        fs::remove(serverDir / ("pkg" + version) / name);
    }
    void writeServed(const std::string& version, const std::string& name, const std::string& bytes) {
        dltest::writeFile(serverDir / ("pkg" + version) / name, bytes);
    }
    std::string bundle(const Version& v) {
        dltest::writeFile(caseDir / "app" / "project.manifest", manifestText(v, base));
        return (caseDir / "app" / "project.manifest").string();
    }
    std::string servedUrl(const std::string& path) const { return base + "/" + path; }
    // The next `times` requests (every one when -1) for a file of the case's served folder
    // ("pkg1.0.1/res/c.png", "project.manifest") go wrong as `mode` asks: "cut",
    // "stall&sent=B&wait=T", "chunked", "nolength", "delay&wait=T"; a wait with another mode comes
    // first (see http_server.py).
    bool fault(const std::string& served, const std::string& mode, int times = 1) {
        return dltest::httpGet(server->url("/fault?name=" + prefix.substr(1) + "/" + served + "&mode=" + mode +
                                           "&times=" + std::to_string(times))) == "ok";
    }

    AssetsManagerEx* manager(const std::string& bundled) {
        auto* am = new AssetsManagerEx(bundled, storage);
        managers.push_back(am);
        auto* listener = cocos2d::extension::EventListenerAssetsManagerEx::create(am, [this](EventAssetsManagerEx* e) {
            events.push_back(e->getEventCode());
            assetIds.push_back(e->getAssetId());
            messages.push_back(e->getMessage());
            percents.push_back({e->getPercent(), e->getPercentByFile()});
            codes.push_back({e->getCURLECode(), e->getCURLMCode()});
            if (onEvent) onEvent(e);
        });
        cocos2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        listeners.push_back(listener);
        return am;
    }
    static bool terminal(Code c) {
        return c == Code::UPDATE_FINISHED || c == Code::UPDATE_FAILED || c == Code::ALREADY_UP_TO_DATE ||
               c == Code::ERROR_DOWNLOAD_MANIFEST || c == Code::ERROR_PARSE_MANIFEST ||
               c == Code::ERROR_NO_LOCAL_MANIFEST;
    }
    // Runs frames until an event ends the run (or, for a check, NEW_VERSION_FOUND) after `from`.
    bool waitEnd(size_t from = 0, bool check = false, double seconds = 20) {
        return dltest::runFramesUntil(
            [&] {
                for (size_t i = from; i < events.size(); ++i)
                    if (terminal(events[i]) || (check && events[i] == Code::NEW_VERSION_FOUND)) return true;
                return false;
            },
            seconds);
    }
    void clearRecords() {
        events.clear();
        assetIds.clear();
        messages.clear();
        percents.clear();
        codes.clear();
    }
    size_t count(Code c) const { return static_cast<size_t>(std::count(events.begin(), events.end(), c)); }
    std::string stored(const std::string& name) const { return dltest::readFile(fs::path(storage) / name); }
    bool storedExists(const std::string& name) const { return fs::exists(fs::path(storage) / name); }
    std::string tempFolder() const { return storage.substr(0, storage.size() - 1) + "_temp/"; }
    std::vector<std::string> requestsSeen() const;

    static dltest::ScratchDir* root;
    static dltest::LoopbackServer* server;
    static int caseCounter;
    fs::path caseDir, serverDir;
    std::string storage, base, prefix;
    std::vector<AssetsManagerEx*> managers;
    std::vector<cocos2d::EventListener*> listeners;
    std::vector<Code> events;
    std::vector<std::string> assetIds, messages;
    std::vector<std::pair<float, float>> percents;  // by bytes, by files
    std::vector<std::pair<int, int>> codes;         // the "CURLE" and "CURLM" fields
    std::function<void(EventAssetsManagerEx*)> onEvent;
};

}  // namespace assets_test
