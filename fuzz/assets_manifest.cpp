// Fuzzes the update manifest parser with random documents, as a full manifest and as a version
// file, then uses the result as the manager does (diff, versions, saving): nothing may crash, and
// no accepted asset path may leave its folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Log.h"
#include "base/ZipUnpack.h"
#include "extensions/Manifest.h"

using cocos2d::extension::Manifest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string out = "/tmp/fuzz-manifest-" + std::to_string(getpid()) + ".json";
    static bool quiet = [] {
        cocos2d::setLogToConsole(false);
        std::atexit([] { std::remove(out.c_str()); });
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto* full = new Manifest();
    auto* version = new Manifest();
    full->parseText(text, true);
    version->parseText(text, false);
    for (const auto& [key, asset] : full->getAssets()) {
        if (!cocos2d::isSafeZipEntryName(asset.path) || asset.size < 0) std::abort();
    }
    (void)full->genDiff(version);
    (void)version->genDiff(full);
    (void)Manifest::compareVersions(full->getVersion(), text);
    (void)full->versionEquals(version);
    for (const auto& z : full->getZipPackages()) (void)full->resolveUrl(z.url);
    if (full->isLoaded()) {
        for (const auto& [key, asset] : full->getAssets())
            full->setAssetDownloadState(key, Manifest::DownloadState::SUCCESSED);
        if (full->saveToFile(out)) {
            // What was saved reads back with the same assets.
            auto* again = new Manifest();
            again->parseFile(out);
            if (!again->isLoaded() || again->getAssets().size() != full->getAssets().size()) std::abort();
            again->release();
        }
    }
    full->release();
    version->release();
    return 0;
}
