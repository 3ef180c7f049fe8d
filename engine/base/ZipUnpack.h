// Unpacking a zip archive into a folder without ever writing outside it: entry names that are
// absolute, hold "..", a backslash, a colon (drive letters) or a zero byte are refused before
// anything is written; existing links inside the folder are never followed; every file is written
// under a temporary name and renamed into place once complete and checked (its CRC, and its md5
// when the caller expects one).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cocos2d {

struct ZipUnpackLimits {
    uint64_t maxEntries = 65536;
    uint64_t maxEntryBytes = uint64_t{1} << 30;  // one file, as declared and as inflated
    uint64_t maxTotalBytes = uint64_t{4} << 30;  // all files together
};

// What the caller expects of one entry's inflated bytes.
struct ZipEntryExpectation {
    std::string md5;    // lower-case hex; "" takes any content
    int64_t size = -1;  // negative takes any length
};

struct ZipUnpackOptions {
    ZipUnpackLimits limits;
    // When set, only the files named here (by their relative path, "a/b") are unpacked; the other
    // entries are passed over unread. A named file whose bytes, hashed as they are inflated, miss
    // the expectation is not kept: it is left out of `written` and listed in `rejected`, and the
    // unpacking goes on. A named file with an md5 is judged by that md5 rather than by its CRC.
    const std::unordered_map<std::string, ZipEntryExpectation>* only = nullptr;
    // Read between blocks: once true, the unpacking stops, removes the file it was writing and
    // fails with the error "cancelled".
    const std::atomic<bool>* cancel = nullptr;
    // Entries are inflated, hashed and written by this many threads at once (the calling one
    // included); a failure of one stops the others.
    unsigned threads = 1;
};

struct ZipUnpackResult {
    std::vector<std::string> written;   // relative paths of the files unpacked, in archive order
    std::vector<std::string> rejected;  // named files whose bytes missed their expectation
};

// Unpacks archivePath into destDir (which must exist). False, with the reason in *error, when the
// archive cannot be read, names a refused entry (or a path that would be both a file and a
// folder among the entries taken), exceeds a limit, or a file cannot be written;
// files completed before a failure stay, no partly written file does.
bool unpackZipArchive(const std::string& archivePath, const std::string& destDir, std::string* error,
                      const ZipUnpackLimits& limits = ZipUnpackLimits());
bool unpackZipArchive(const std::string& archivePath, const std::string& destDir, std::string* error,
                      const ZipUnpackOptions& options, ZipUnpackResult* result);

// Unpacks archivePath into destDir (which must exist) as one change: the entries are unpacked
// into a scratch folder inside destDir, and only once every one of them is whole and checked do
// they move in, each replacing what was at its path. On any failure, a cancel included, destDir
// is left as it was and the scratch folder is removed. The cancel is not read once the moving
// has begun, so that it cannot leave some files new and others old.
bool unpackZipArchiveAllOrNothing(const std::string& archivePath, const std::string& destDir, std::string* error,
                                  const ZipUnpackOptions& options = ZipUnpackOptions());

// Unpacks an archive from its bytes as they arrive (a download), so that the work overlaps the
// transfer, into destDir (which must exist and belong to this unpacking alone). It follows the
// entries' local headers and gives up on anything unusual (a data descriptor, encryption, a method
// other than stored or deflate, a refused name, a limit, damaged data, a cancel): the caller then
// empties destDir and unpacks the finished archive with unpackZipArchive, which says why it fails.
// What it unpacked counts only once finish() has matched it, entry for entry, against the
// archive's directory, the part that unpackZipArchive goes by. A file with an expected md5 is
// checked by that md5 rather than by its CRC.
class ZipStreamUnpacker {
public:
    // options.only and options.cancel must outlive the object; options.threads is not used.
    // Several unpackers may share one archive, each fed all of it: the one numbered `part` of
    // `parts` writes the entries whose place in the archive is part modulo parts, and its result
    // lists only those.
    ZipStreamUnpacker(const std::string& destDir, const ZipUnpackOptions& options, unsigned part = 0,
                      unsigned parts = 1);
    ~ZipStreamUnpacker();
    ZipStreamUnpacker(const ZipStreamUnpacker&) = delete;
    ZipStreamUnpacker& operator=(const ZipStreamUnpacker&) = delete;

    // The archive's next bytes, in order from the first.
    void feed(const unsigned char* bytes, size_t length);
    // How many of the next bytes this unpacker does not look at (another part's entry, or one not
    // asked for): they may be passed over with skip() instead of fed.
    uint64_t skippable() const;
    void skip(uint64_t length);
    bool gaveUp() const;
    // Called with the whole archive on disk (the bytes fed): true when every entry of its
    // directory was unpacked from the same bytes (offset, name, method, sizes, CRC), with *result
    // as unpackZipArchive gives it.
    bool finish(const std::string& archivePath, ZipUnpackResult* result);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Whether an entry name may be unpacked (relative, no "..", no backslash, no colon).
bool isSafeZipEntryName(const std::string& name);

}  // namespace cocos2d
