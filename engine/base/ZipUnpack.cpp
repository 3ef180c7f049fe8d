// Zip unpacking with minizip: a first pass checks every name and declared size, a second writes.
#include "base/ZipUnpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cocos2d {

namespace {

std::vector<std::string> splitPath(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        parts.push_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

struct UnzFile {
    unzFile handle = nullptr;
    ~UnzFile() {
        if (handle != nullptr) unzClose(handle);
    }
};

struct Entry {
    std::string name;
    uint64_t size = 0;
};

// Reads the current entry's name and declared size; false for a name that holds a zero byte.
bool currentEntry(unzFile zip, Entry* out) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename >= sizeof name || std::strlen(name) != info.size_filename) return false;
    out->name.assign(name, info.size_filename);
    out->size = info.uncompressed_size;
    return true;
}

// Creates (or finds) the folders of `parts` below dest, refusing anything that is not a real
// folder (a link, a file) on the way. Returns the folder path with a trailing '/'.
bool makeFolders(const std::string& dest, const std::vector<std::string>& parts, size_t count, std::string* folder,
                 std::string* error) {
    std::string path = dest;
    if (path.empty() || path.back() != '/') path += '/';
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].empty() || parts[i] == ".") continue;
        path += parts[i];
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *error = "not a folder (or a link) in the way: " + path;
                return false;
            }
        } else if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create folder " + path + ": " + std::strerror(errno);
            return false;
        }
        path += '/';
    }
    *folder = path;
    return true;
}

// Writes the open entry into folder/base through a temporary file renamed when whole.
bool writeEntry(unzFile zip, const std::string& folder, const std::string& base, const Entry& entry,
                const ZipUnpackLimits& limits, uint64_t* total, std::string* error) {
    const std::string target = folder + base;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "a folder is in the way of " + target;
        return false;
    }
    std::string temp = folder + ".unzip-XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    const int fd = mkstemp(tempName.data());
    if (fd < 0) {
        *error = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    temp = tempName.data();
    bool ok = unzOpenCurrentFile(zip) == UNZ_OK;
    if (!ok) *error = "cannot open entry " + entry.name;
    std::vector<char> buffer(64 * 1024);
    uint64_t written = 0;
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            *error = "damaged data in entry " + entry.name;
            ok = false;
            break;
        }
        written += static_cast<uint64_t>(n);
        *total += static_cast<uint64_t>(n);
        if (written > entry.size || written > limits.maxEntryBytes || *total > limits.maxTotalBytes) {
            *error = "entry " + entry.name + " inflates past its limit";
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                *error = "cannot write " + target + ": " + std::strerror(errno);
                ok = false;
            } else {
                done += w;
            }
        }
    }
    if (unzCloseCurrentFile(zip) != UNZ_OK && ok) {
        *error = "entry " + entry.name + " fails its CRC check";
        ok = false;
    }
    if (ok && written != entry.size) {
        *error = "entry " + entry.name + " is shorter than declared";
        ok = false;
    }
    if (ok && ::fchmod(fd, 0644) != 0) ok = false;
    if (::close(fd) != 0 && ok) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        *error = "cannot rename into " + target + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

bool isSafeZipEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    for (const std::string& part : splitPath(name))
        if (part == "..") return false;
    return true;
}

bool unpackZipArchive(const std::string& archivePath, const std::string& destDir, std::string* error,
                      const ZipUnpackLimits& limits) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    UnzFile zip;
    zip.handle = unzOpen64(archivePath.c_str());
    if (zip.handle == nullptr) {
        *error = "not a readable zip archive: " + archivePath;
        return false;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.handle, &global) != UNZ_OK) {
        *error = "cannot read the archive's directory";
        return false;
    }
    if (global.number_entry > limits.maxEntries) {
        *error = "too many entries";
        return false;
    }

    // Every name and declared size is checked before anything is written.
    std::vector<Entry> entries;
    uint64_t declared = 0;
    int rc = unzGoToFirstFile(zip.handle);
    while (rc == UNZ_OK) {
        Entry entry;
        if (!currentEntry(zip.handle, &entry) || !isSafeZipEntryName(entry.name)) {
            *error = "refused entry name: " + entry.name;
            return false;
        }
        if (entry.size > limits.maxEntryBytes || (declared += entry.size) > limits.maxTotalBytes ||
            entries.size() >= limits.maxEntries) {
            *error = "entry " + entry.name + " is larger than allowed";
            return false;
        }
        entries.push_back(entry);
        rc = unzGoToNextFile(zip.handle);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        *error = "the archive's directory is damaged";
        return false;
    }

    uint64_t total = 0;
    rc = unzGoToFirstFile(zip.handle);
    for (const Entry& expected : entries) {
        Entry entry;
        // The directory must read the same the second time round.
        if (rc != UNZ_OK || !currentEntry(zip.handle, &entry) || entry.name != expected.name ||
            entry.size != expected.size) {
            *error = "the archive changed while being read";
            return false;
        }
        const std::vector<std::string> parts = splitPath(entry.name);
        const bool isFolder = entry.name.back() == '/';
        std::string folder;
        if (!makeFolders(destDir, parts, isFolder ? parts.size() : parts.size() - 1, &folder, error)) return false;
        if (!isFolder) {
            const std::string& base = parts.back();
            if (base == ".") {
                *error = "refused entry name: " + entry.name;
                return false;
            }
            if (!writeEntry(zip.handle, folder, base, entry, limits, &total, error)) return false;
        }
        rc = unzGoToNextFile(zip.handle);
    }
    return true;
}

}  // namespace cocos2d
