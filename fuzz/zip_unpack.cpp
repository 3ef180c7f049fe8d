// Fuzzes unpacking an archive into a scratch folder with small limits: whatever the bytes, nothing
// may be written outside the folder and the unpacker must not crash or run away. The
// all-or-nothing form runs too: when it fails the folder stays empty, and it never leaves a
// scratch folder of its own behind. Seed with
// fuzz/corpus/zip_unpack/ (small archives: stored, deflated, zip64, a repeated name, a climbing name).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ZipUnpack.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string r = std::string(tmp != nullptr ? tmp : "/tmp") + "/fuzz_zip_unpack_" + std::to_string(getpid());
        fs::create_directories(r + "/in");
        return r;
    }();
    const std::string archive = root + "/in.zip";
    FILE* file = std::fopen(archive.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        return 0;
    }
    std::fclose(file);

    cocos2d::ZipUnpackLimits limits;
    limits.maxEntries = 64;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    std::string error;
    cocos2d::unpackZipArchive(archive, root + "/in", &error, limits);

    // Only the scratch folder and the archive may exist at the root.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "in" && entry.path().filename() != "in.zip") std::abort();
    std::error_code ignored;
    fs::remove_all(root + "/in", ignored);
    fs::create_directories(root + "/in");

    cocos2d::ZipUnpackOptions options;
    options.limits = limits;
    const bool whole = cocos2d::unpackZipArchiveAllOrNothing(archive, root + "/in", &error, options);
    for (const auto& entry : fs::directory_iterator(root + "/in"))
        if (!whole || entry.path().filename().string().rfind(".unzip-", 0) == 0) std::abort();
    fs::remove_all(root + "/in", ignored);
    fs::create_directories(root + "/in");
    return 0;
}
