// Unpacking a zip archive into a folder without ever writing outside it: entry names that are
// absolute, hold "..", a backslash, a colon (drive letters) or a zero byte are refused before
// anything is written; existing links inside the folder are never followed; every file is written
// under a temporary name and renamed into place once complete and its CRC checked.
#pragma once

#include <cstdint>
#include <string>

namespace cocos2d {

struct ZipUnpackLimits {
    uint64_t maxEntries = 65536;
    uint64_t maxEntryBytes = uint64_t{1} << 30;  // one file, as declared and as inflated
    uint64_t maxTotalBytes = uint64_t{4} << 30;  // all files together
};

// Unpacks archivePath into destDir (which must exist). False, with the reason in *error, when the
// archive cannot be read, names a refused entry, exceeds a limit, or a file cannot be written;
// files completed before a failure stay, no partly written file does.
bool unpackZipArchive(const std::string& archivePath, const std::string& destDir, std::string* error,
                      const ZipUnpackLimits& limits = ZipUnpackLimits());

// Whether an entry name may be unpacked (relative, no "..", no backslash, no colon).
bool isSafeZipEntryName(const std::string& name);

}  // namespace cocos2d
