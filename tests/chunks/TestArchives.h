// Files for the chunk loader tests: a scratch folder, and zip archives with known entries written
// by minizip's zip writer.
#pragma once

#include <zip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

namespace chunktest {

// Every scratch folder for these tests carries the "chunks-" prefix.
class ScratchDir : public testkit::TempFolder {
public:
    ScratchDir() : TempFolder("chunks-") {}
};

// Missing parent folders are made first, and an existing file is truncated.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT inside a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ZipEntry {
    std::string name;
    std::string bytes;
    // When this is false, method 0 is passed, which stores the entry uncompressed.
    bool deflate = true;
};

// Writes the entries in order (a name may repeat) and returns the archive's bytes.
inline std::string writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // APPEND_STATUS_CREATE makes a new archive at the path.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr) << path;
    if (zip == nullptr) return std::string();
    for (const ZipEntry& e : entries) {
        // The zeroed file info gives every entry zero dates and attributes.
        zip_fileinfo info{};
        EXPECT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                              e.deflate ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION));
        // An empty entry is opened and closed without any data written.
        if (!e.bytes.empty()) {
            EXPECT_EQ(ZIP_OK, zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())));
        }
        EXPECT_EQ(ZIP_OK, zipCloseFileInZip(zip));
    }
    EXPECT_EQ(ZIP_OK, zipClose(zip, nullptr));
    // The archive's bytes are read back so that tests can damage them, cut them short or encrypt
    // them.
    return readFile(path);
}

}  // namespace chunktest
