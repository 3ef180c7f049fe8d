// Zip unpacking with minizip: a first pass checks every name and declared size, then one or more
// writers inflate the entries.
#include "base/ZipUnpack.h"

#include "base/Md5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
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
    unz64_file_pos pos{};
};

// What the writers of one unpacking share: the byte budget and the first failure, which stops
// them all.
struct Shared {
    const ZipUnpackOptions& options;
    std::atomic<uint64_t> total{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::string error;

    explicit Shared(const ZipUnpackOptions& o) : options(o) {}
    bool stopped() const {
        return failed.load(std::memory_order_relaxed) ||
               (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed));
    }
    void fail(const std::string& why) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failed.exchange(true)) error = why;
    }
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

// One file being unpacked: written under a temporary name beside its target, hashed on the way
// when an md5 is expected, and renamed into place only when whole and as expected.
class EntryWriter {
public:
    EntryWriter() = default;
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;
    ~EntryWriter() { discard(); }

    bool open(const std::string& folder, const std::string& base, const ZipEntryExpectation* expect,
              std::string* error) {
        _target = folder + base;
        _expect = expect;
        _hashing = expect != nullptr && !expect->md5.empty();
        _written = 0;
        struct stat st;
        if (lstat(_target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *error = "a folder is in the way of " + _target;
            return false;
        }
        std::string temp = folder + ".unzip-XXXXXX";
        std::vector<char> tempName(temp.begin(), temp.end());
        tempName.push_back('\0');
        _fd = mkstemp(tempName.data());
        if (_fd < 0) {
            *error = "cannot write in " + folder + ": " + std::strerror(errno);
            return false;
        }
        _temp = tempName.data();
        return true;
    }

    bool write(const char* bytes, size_t length, std::string* error) {
        if (_hashing) _md5.update(bytes, length);
        _written += length;
        for (size_t done = 0; done < length;) {
            const ssize_t w = ::write(_fd, bytes + done, length - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                *error = "cannot write " + _target + ": " + std::strerror(errno);
                return false;
            }
            done += static_cast<size_t>(w);
        }
        return true;
    }

    // Completes the file: false on a write failure; *kept tells whether it met the expectation
    // and is in place (else it is gone).
    bool commit(bool* kept, std::string* error) {
        *kept = false;
        bool ok = ::fchmod(_fd, 0644) == 0;
        if (!ok) *error = "cannot write " + _target + ": " + std::strerror(errno);
        const int fd = _fd;
        _fd = -1;
        if (::close(fd) != 0 && ok) {
            *error = "cannot write " + _target + ": " + std::strerror(errno);
            ok = false;
        }
        if (ok && _expect != nullptr &&
            ((_expect->size >= 0 && _written != static_cast<uint64_t>(_expect->size)) ||
             (_hashing && _md5.finish() != _expect->md5))) {
            discard();
            return true;
        }
        if (ok && std::rename(_temp.c_str(), _target.c_str()) != 0) {
            *error = "cannot rename into " + _target + ": " + std::strerror(errno);
            ok = false;
        }
        if (!ok) {
            discard();
            return false;
        }
        _temp.clear();
        *kept = true;
        return true;
    }

    void discard() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
        if (!_temp.empty()) ::unlink(_temp.c_str());
        _temp.clear();
    }

    bool isOpen() const { return _fd >= 0; }
    uint64_t written() const { return _written; }

private:
    std::string _target, _temp;
    const ZipEntryExpectation* _expect = nullptr;
    bool _hashing = false;
    int _fd = -1;
    uint64_t _written = 0;
    Md5Stream _md5;
};

// Writes the open entry into folder/base. With an expectation, a file that misses it is dropped
// (*kept false) rather than renamed.
bool writeEntry(unzFile zip, const std::string& folder, const std::string& base, const Entry& entry, Shared& shared,
                const ZipEntryExpectation* expect, bool* kept, std::string* error) {
    const ZipUnpackLimits& limits = shared.options.limits;
    *kept = false;
    EntryWriter out;
    if (!out.open(folder, base, expect, error)) return false;
    bool ok = unzOpenCurrentFile(zip) == UNZ_OK;
    if (!ok) *error = "cannot open entry " + entry.name;
    std::vector<char> buffer(256 * 1024);
    while (ok) {
        if (shared.stopped()) {
            *error = "cancelled";
            ok = false;
            break;
        }
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            *error = "damaged data in entry " + entry.name;
            ok = false;
            break;
        }
        const uint64_t written = out.written() + static_cast<uint64_t>(n);
        const uint64_t total = shared.total.fetch_add(static_cast<uint64_t>(n)) + static_cast<uint64_t>(n);
        if (written > entry.size || written > limits.maxEntryBytes || total > limits.maxTotalBytes) {
            *error = "entry " + entry.name + " inflates past its limit";
            ok = false;
            break;
        }
        ok = out.write(buffer.data(), static_cast<size_t>(n), error);
    }
    // A file with an expected md5 is judged by that md5 alone, as the streaming unpacker judges
    // it: kept when the md5 matches, rejected when not, whatever the recorded CRC says.
    const bool judgedByMd5 = expect != nullptr && !expect->md5.empty();
    const int closed = unzCloseCurrentFile(zip);
    if (closed != UNZ_OK && ok && !(closed == UNZ_CRCERROR && judgedByMd5)) {
        *error = "entry " + entry.name + " fails its CRC check";
        ok = false;
    }
    if (ok && out.written() != entry.size) {
        *error = "entry " + entry.name + " is shorter than declared";
        ok = false;
    }
    return ok && out.commit(kept, error);
}

// The entry's path as the caller names files: its parts without empty and "." ones.
std::string joinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty() || part == ".") continue;
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

// The first taken path that would have to be both a file and a folder ("a" beside "a/b"), or "".
// Such an archive is refused whole: which entry failed would otherwise depend on the order the
// writers (or the streaming parts) reached them.
std::string fileFolderClash(const std::vector<std::pair<std::string, bool>>& taken) {
    std::unordered_map<std::string, bool> isFolder;
    auto claim = [&isFolder](const std::string& path, bool folder) {
        const auto it = isFolder.emplace(path, folder);
        return it.second || it.first->second == folder;
    };
    for (const auto& [path, folder] : taken) {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (!claim(path.substr(0, slash), true)) return path;
        if (!path.empty() && !claim(path, folder)) return path;
    }
    return std::string();
}

// Reads the archive's directory: every name and declared size is checked before anything is
// written.
bool readDirectory(unzFile zip, const ZipUnpackLimits& limits, std::vector<Entry>* entries, std::string* error) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        *error = "cannot read the archive's directory";
        return false;
    }
    if (global.number_entry > limits.maxEntries) {
        *error = "too many entries";
        return false;
    }
    uint64_t declared = 0;
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
        Entry entry;
        if (!currentEntry(zip, &entry) || !isSafeZipEntryName(entry.name)) {
            *error = "refused entry name: " + entry.name;
            return false;
        }
        if (entry.size > limits.maxEntryBytes || (declared += entry.size) > limits.maxTotalBytes ||
            entries->size() >= limits.maxEntries) {
            *error = "entry " + entry.name + " is larger than allowed";
            return false;
        }
        if (unzGetFilePos64(zip, &entry.pos) != UNZ_OK) {
            *error = "the archive's directory is damaged";
            return false;
        }
        entries->push_back(entry);
        rc = unzGoToNextFile(zip);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        *error = "the archive's directory is damaged";
        return false;
    }
    return true;
}

// Which entries are taken and how the writers share them.
struct UnpackPlan {
    std::vector<std::vector<size_t>> groups;          // entry indexes, one group per writer turn
    std::vector<const ZipEntryExpectation*> expects;  // per entry: the caller's expectation
};

// Entries of one name (a file may be listed twice) stay with one writer, in archive order, so
// that the last one wins as it would unpacked one after the other.
bool planWriters(const std::vector<Entry>& entries, const ZipUnpackOptions& options, UnpackPlan* plan,
                 std::string* error) {
    plan->expects.assign(entries.size(), nullptr);
    std::unordered_map<std::string, size_t> groupOf;
    std::vector<std::pair<std::string, bool>> taken;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const bool isFolder = entry.name.back() == '/';
        const std::string path = joinParts(splitPath(entry.name));
        if (options.only != nullptr) {
            auto wanted = isFolder ? options.only->end() : options.only->find(path);
            if (wanted == options.only->end()) continue;
            plan->expects[i] = &wanted->second;
        }
        auto g = groupOf.emplace(isFolder ? "/" + entry.name : path, plan->groups.size());
        if (g.second) plan->groups.emplace_back();
        plan->groups[g.first->second].push_back(i);
        taken.emplace_back(path, isFolder);
    }
    const std::string clash = fileFolderClash(taken);
    if (!clash.empty()) {
        *error = "entry " + clash + " is both a file and a folder";
        return false;
    }
    return true;
}

// Unpacks one entry through the writer's own handle; false (with the reason) stops them all.
bool unpackEntry(unzFile own, const std::string& destDir, const Entry& expected, const ZipEntryExpectation* expect,
                 Shared& shared, signed char* outcome, std::string* why) {
    Entry entry;
    unz64_file_pos pos = expected.pos;
    // The directory must read the same the second time round.
    if (unzGoToFilePos64(own, &pos) != UNZ_OK || !currentEntry(own, &entry) || entry.name != expected.name ||
        entry.size != expected.size) {
        *why = "the archive changed while being read";
        return false;
    }
    const std::vector<std::string> parts = splitPath(entry.name);
    const bool isFolder = entry.name.back() == '/';
    std::string folder;
    if (!makeFolders(destDir, parts, isFolder ? parts.size() : parts.size() - 1, &folder, why)) return false;
    if (isFolder) return true;
    if (parts.back() == ".") {
        *why = "refused entry name: " + entry.name;
        return false;
    }
    bool kept = false;
    if (!writeEntry(own, folder, parts.back(), entry, shared, expect, &kept, why)) return false;
    *outcome = kept ? 1 : -1;
    return true;
}

// Runs the writers: this thread with the open handle, up to options.threads - 1 more with
// handles of their own, each taking the next group until none is left or one fails.
void runWriters(unzFile zip, const std::string& archivePath, const std::string& destDir,
                const std::vector<Entry>& entries, const UnpackPlan& plan, Shared& shared,
                std::vector<signed char>* outcome) {
    std::atomic<size_t> nextGroup{0};
    auto writer = [&](unzFile own) {
        UnzFile opened;
        if (own == nullptr) {
            opened.handle = unzOpen64(archivePath.c_str());
            if (opened.handle == nullptr) {
                shared.fail("not a readable zip archive: " + archivePath);
                return;
            }
            own = opened.handle;
        }
        for (size_t g; !shared.stopped() && (g = nextGroup.fetch_add(1)) < plan.groups.size();) {
            for (size_t i : plan.groups[g]) {
                if (shared.stopped()) return;
                std::string why;
                if (!unpackEntry(own, destDir, entries[i], plan.expects[i], shared, &(*outcome)[i], &why)) {
                    shared.fail(why);
                    return;
                }
            }
        }
    };
    const size_t count = std::min<size_t>(std::max(1u, shared.options.threads), plan.groups.size());
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < count; ++t) {
        try {
            helpers.emplace_back(writer, nullptr);
        } catch (const std::system_error&) {
            break;  // fewer hands, same work
        }
    }
    writer(zip);
    for (auto& helper : helpers) helper.join();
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
    ZipUnpackOptions options;
    options.limits = limits;
    ZipUnpackResult result;
    return unpackZipArchive(archivePath, destDir, error, options, &result);
}

bool unpackZipArchive(const std::string& archivePath, const std::string& destDir, std::string* error,
                      const ZipUnpackOptions& options, ZipUnpackResult* result) {
    ZipUnpackResult ignoredResult;
    if (result == nullptr) result = &ignoredResult;
    std::string ignored;
    if (error == nullptr) error = &ignored;
    UnzFile zip;
    zip.handle = unzOpen64(archivePath.c_str());
    if (zip.handle == nullptr) {
        *error = "not a readable zip archive: " + archivePath;
        return false;
    }
    std::vector<Entry> entries;
    if (!readDirectory(zip.handle, options.limits, &entries, error)) return false;
    UnpackPlan plan;
    if (!planWriters(entries, options, &plan, error)) return false;

    Shared shared(options);
    std::vector<signed char> outcome(entries.size(), 0);  // 1 kept, -1 rejected
    runWriters(zip.handle, archivePath, destDir, entries, plan, shared, &outcome);
    if (shared.failed || (options.cancel != nullptr && options.cancel->load())) {
        *error = shared.failed ? shared.error : "cancelled";
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (outcome[i] == 0) continue;
        const std::string path = joinParts(splitPath(entries[i].name));
        (outcome[i] > 0 ? result->written : result->rejected).push_back(path);
    }
    return true;
}

// ---- unpacking as one change

namespace {

// A folder of this unpacking alone inside the destination (so that renames out of it stay on one
// file system), removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder(const std::string& dest, const char* prefix) {
        std::string name = dest + prefix + "XXXXXX";
        if (mkdtemp(&name[0]) != nullptr) _path = name + '/';
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return _path; }  // with a trailing '/'; "" when not made
    std::string name() const { return _path.empty() ? _path : _path.substr(_path.rfind('/', _path.size() - 2) + 1); }

private:
    std::string _path;
};

// One path of the unpacked tree, relative to its folder.
struct StagedPath {
    std::string relative;
    bool folder = false;
};

// The unpacked tree, each folder before what it holds. An entry that would land on one of the
// unpacking's own scratch folders is refused.
bool listStaged(const std::string& stage, const std::vector<std::string>& reserved, std::vector<StagedPath>* out,
                std::string* error) {
    std::error_code ec;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = it->path().string().substr(stage.size());
        const fs::file_type type = it->symlink_status(ec).type();
        const std::string top = relative.substr(0, relative.find('/')) + '/';
        if (std::find(reserved.begin(), reserved.end(), top) != reserved.end() ||
            (type != fs::file_type::directory && type != fs::file_type::regular)) {
            *error = "entry " + relative + " cannot be moved into place";
            return false;
        }
        out->push_back({relative, type == fs::file_type::directory});
    }
    if (ec) *error = "cannot read the unpacked files: " + ec.message();
    return !ec;
}

// Moves unpacked paths into the destination, keeping what each one replaces aside until undo()
// or the end, so that a failure part of the way puts the folder back as it was.
class MoveIn {
public:
    MoveIn(std::string dest, std::string stage, std::string aside)
        : _dest(std::move(dest)), _stage(std::move(stage)), _aside(std::move(aside)) {}

    bool move(const StagedPath& path, std::string* error) {
        Step step{_dest + path.relative, std::string(), false};
        struct stat st;
        const bool present = lstat(step.target.c_str(), &st) == 0;
        if (present && S_ISDIR(st.st_mode) != path.folder) {
            *error =
                (path.folder ? "not a folder (or a link) in the way: " : "a folder is in the way of ") + step.target;
            return false;
        }
        if (path.folder) {
            if (present) return true;
            if (mkdir(step.target.c_str(), 0755) != 0) return failed("cannot create folder " + step.target, error);
            step.made = true;
            _done.push_back(step);
            return true;
        }
        if (present) {
            step.saved = _aside + std::to_string(_done.size());
            if (std::rename(step.target.c_str(), step.saved.c_str()) != 0)
                return failed("cannot replace " + step.target, error);
        }
        _done.push_back(step);
        if (std::rename((_stage + path.relative).c_str(), step.target.c_str()) != 0)
            return failed("cannot move into " + step.target, error);
        _done.back().made = true;
        return true;
    }

    // Back to the folder as it was, latest move first.
    void undo() {
        for (auto it = _done.rbegin(); it != _done.rend(); ++it) {
            struct stat st;
            const bool folder = lstat(it->target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if (it->made) folder ? ::rmdir(it->target.c_str()) : ::unlink(it->target.c_str());
            if (!it->saved.empty()) std::rename(it->saved.c_str(), it->target.c_str());
        }
        _done.clear();
    }

private:
    struct Step {
        std::string target;
        std::string saved;  // where the replaced file waits; "" when there was none
        bool made;          // the target is this unpacking's (a new folder, or the moved file)
    };
    static bool failed(const std::string& what, std::string* error) {
        *error = what + ": " + std::strerror(errno);
        return false;
    }

    std::string _dest, _stage, _aside;
    std::vector<Step> _done;
};

}  // namespace

bool unpackZipArchiveAllOrNothing(const std::string& archivePath, const std::string& destDir, std::string* error,
                                  const ZipUnpackOptions& options) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    const std::string dest = destDir.empty() || destDir.back() != '/' ? destDir + '/' : destDir;
    ScratchFolder stage(dest, ".unzip-stage-"), aside(dest, ".unzip-aside-");
    if (stage.path().empty() || aside.path().empty()) {
        *error = "cannot make a scratch folder in " + dest + ": " + std::strerror(errno);
        return false;
    }
    ZipUnpackResult result;
    std::vector<StagedPath> staged;
    if (!unpackZipArchive(archivePath, stage.path(), error, options, &result) ||
        !listStaged(stage.path(), {stage.name(), aside.name()}, &staged, error))
        return false;
    // Once the first path moves, the rest follow: a stop part of the way would leave a mix.
    if (options.cancel != nullptr && options.cancel->load()) {
        *error = "cancelled";
        return false;
    }
    MoveIn mover(dest, stage.path(), aside.path());
    for (const StagedPath& path : staged) {
        if (!mover.move(path, error)) {
            mover.undo();
            return false;
        }
    }
    return true;
}

// ---- unpacking while the bytes arrive

namespace {

uint32_t le16(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
uint64_t le64(const std::string& b, size_t at) {
    return static_cast<uint64_t>(le32(b, at)) | static_cast<uint64_t>(le32(b, at + 4)) << 32;
}

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr size_t kLocalHeaderBytes = 30;

}  // namespace

struct ZipStreamUnpacker::Impl {
    struct Record {
        std::string name;
        uint64_t dataStart = 0, compressed = 0, size = 0;
        uint32_t crc = 0;
        int method = 0;
        signed char outcome = 0;  // 1 kept, -1 rejected, 0 not unpacked (a folder, or not asked for)
    };
    enum class Phase { Header, Names, Data, End };

    std::string dest;
    ZipUnpackOptions options;
    unsigned part = 0, partCount = 1;  // this unpacker writes the entries numbered part modulo partCount
    bool gaveUp = false;
    Phase phase = Phase::Header;
    uint64_t offset = 0;  // bytes taken so far
    std::string pending;  // header bytes gathered so far
    size_t need = kLocalHeaderBytes;
    Record cur;
    uint64_t left = 0;      // compressed bytes of the current entry still to come
    uint64_t produced = 0;  // its bytes so far
    uint32_t crc = 0;
    z_stream z{};
    bool inflating = false, streamEnded = false, writing = false;
    // A file kept by its md5 needs no CRC: the md5 is the stronger check of the same bytes.
    bool checkCrc = false;
    EntryWriter out;
    std::vector<Record> records;
    uint64_t declared = 0;
    std::vector<char> buffer = std::vector<char>(256 * 1024);

    void giveUp() {
        gaveUp = true;
        out.discard();
        endInflate();
    }
    void endInflate() {
        if (inflating) inflateEnd(&z);
        inflating = false;
    }

    void feed(const unsigned char* bytes, size_t length) {
        if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) giveUp();
        while (length > 0 && !gaveUp && phase != Phase::End) {
            if (phase == Phase::Data) {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(left, length));
                if (!writing) {
                    // Not asked for: passed over unread, as unpackZipArchive does.
                } else if (cur.method == 0) {
                    consume(reinterpret_cast<const char*>(bytes), take);
                } else {
                    inflateSome(bytes, take);
                }
                bytes += take, length -= take, offset += take, left -= take;
                if (left == 0 && !gaveUp) endEntry();
                continue;
            }
            const size_t take = std::min(need - pending.size(), length);
            pending.append(reinterpret_cast<const char*>(bytes), take);
            bytes += take, length -= take, offset += take;
            if (pending.size() < need) continue;
            if (phase == Phase::Header) {
                const uint32_t signature = le32(pending, 0);
                if (signature != kLocalHeader) {
                    // The central directory (or whatever follows the entries) ends the entries;
                    // finish() tells whether that was all.
                    phase = Phase::End;
                    return;
                }
                need = kLocalHeaderBytes + le16(pending, 26) + le16(pending, 28);
                phase = Phase::Names;
                if (pending.size() < need) continue;
            }
            beginEntry();
        }
    }

    void beginEntry() {
        const uint32_t flags = le16(pending, 6);
        cur = Record();
        cur.method = static_cast<int>(le16(pending, 8));
        cur.crc = le32(pending, 14);
        cur.compressed = le32(pending, 18);
        cur.size = le32(pending, 22);
        const size_t nameLength = le16(pending, 26);
        cur.name = pending.substr(kLocalHeaderBytes, nameLength);
        if (cur.compressed == 0xffffffffu || cur.size == 0xffffffffu) {
            // Zip64: the sizes are in the extra field, the full ones first.
            bool found = false;
            for (size_t at = kLocalHeaderBytes + nameLength; at + 4 <= pending.size();) {
                const uint32_t id = le16(pending, at), fieldLength = le16(pending, at + 2);
                if (at + 4 + fieldLength > pending.size()) break;
                if (id == 1) {
                    size_t field = at + 4;
                    const size_t end = field + fieldLength;
                    if (cur.size == 0xffffffffu && field + 8 <= end) cur.size = le64(pending, field), field += 8;
                    if (cur.compressed == 0xffffffffu && field + 8 <= end) cur.compressed = le64(pending, field);
                    found = cur.size != 0xffffffffu && cur.compressed != 0xffffffffu;
                    break;
                }
                at += 4 + fieldLength;
            }
            if (!found) return giveUp();
        }
        pending.clear();
        cur.dataStart = offset;
        left = cur.compressed;
        produced = 0;
        crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
        streamEnded = false;
        writing = false;
        checkCrc = false;
        const ZipUnpackLimits& limits = options.limits;
        if ((flags & 9) != 0 || (cur.method != 0 && cur.method != 8) || cur.name.find('\0') != std::string::npos ||
            !isSafeZipEntryName(cur.name) || records.size() >= limits.maxEntries || cur.size > limits.maxEntryBytes ||
            (declared += cur.size) > limits.maxTotalBytes || (cur.method == 0 && cur.compressed != cur.size))
            return giveUp();
        const std::vector<std::string> parts = splitPath(cur.name);
        const bool isFolder = cur.name.back() == '/';
        const ZipEntryExpectation* expect = nullptr;
        bool wanted = records.size() % partCount == part;
        if (wanted && options.only != nullptr) {
            auto it = isFolder ? options.only->end() : options.only->find(joinParts(parts));
            wanted = it != options.only->end();
            if (wanted) expect = &it->second;
        }
        if (isFolder && cur.compressed != 0) return giveUp();
        if (!isFolder && parts.back() == ".") return giveUp();
        std::string folder, why;
        if (wanted && !makeFolders(dest, parts, isFolder ? parts.size() : parts.size() - 1, &folder, &why))
            return giveUp();
        if (wanted && !isFolder) {
            if (!out.open(folder, parts.back(), expect, &why)) return giveUp();
            writing = true;
            checkCrc = expect == nullptr || expect->md5.empty();
        }
        if (writing && cur.method == 8) {
            z = z_stream{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return giveUp();
            inflating = true;
        }
        phase = Phase::Data;
        if (left == 0) endEntry();
    }

    void consume(const char* bytes, size_t length) {
        produced += length;
        if (produced > cur.size) return giveUp();
        if (checkCrc)
            crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
        std::string why;
        if (writing && !out.write(bytes, length, &why)) giveUp();
    }

    void inflateSome(const unsigned char* bytes, size_t length) {
        if (streamEnded) return giveUp();  // bytes after the end of the deflate stream
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = static_cast<uInt>(length);
        while (!gaveUp) {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            const size_t made = buffer.size() - z.avail_out;
            if (made > 0) consume(buffer.data(), made);
            if (rc == Z_STREAM_END) {
                streamEnded = true;
                if (z.avail_in != 0) giveUp();
                return;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) return giveUp();
            if (z.avail_in == 0 && z.avail_out != 0) return;
            if (rc == Z_BUF_ERROR && made == 0) return giveUp();
        }
    }

    void endEntry() {
        if (writing) {
            if (cur.method == 8 && !streamEnded) return giveUp();
            endInflate();
            if (produced != cur.size || (checkCrc && crc != cur.crc)) return giveUp();
            bool kept = false;
            std::string why;
            if (!out.commit(&kept, &why)) return giveUp();
            cur.outcome = kept ? 1 : -1;
        }
        writing = false;
        records.push_back(std::move(cur));
        phase = Phase::Header;
        need = kLocalHeaderBytes;
    }

    bool finish(const std::string& archivePath, ZipUnpackResult* result) {
        // A cancel that comes after the last byte still stops the unpacking, as it stops
        // unpackZipArchive.
        if (options.cancel != nullptr && options.cancel->load()) giveUp();
        if (gaveUp || phase != Phase::End) return false;
        UnzFile zip;
        zip.handle = unzOpen64(archivePath.c_str());
        unz_global_info64 global;
        if (zip.handle == nullptr || unzGetGlobalInfo64(zip.handle, &global) != UNZ_OK ||
            global.number_entry != records.size())
            return false;
        std::map<uint64_t, size_t> byStart;
        std::unordered_map<std::string, size_t> names;
        std::vector<std::pair<std::string, bool>> taken;
        for (size_t i = 0; i < records.size(); ++i) {
            byStart[records[i].dataStart] = i;
            // A name given twice: which one wins depends on the order read, so that is left to
            // the archive's directory.
            const std::string path = joinParts(splitPath(records[i].name));
            if (!names.emplace(path, i).second) return false;
            // What every part takes, as unpackZipArchive takes it (an entry list names files only).
            const bool isFolder = records[i].name.back() == '/';
            if (options.only == nullptr || (!isFolder && options.only->count(path) != 0))
                taken.emplace_back(path, isFolder);
        }
        if (!fileFolderClash(taken).empty()) return false;
        std::vector<bool> matched(records.size(), false);
        for (int rc = unzGoToFirstFile(zip.handle); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip.handle)) {
            if (rc != UNZ_OK) return false;
            unz_file_info64 info;
            char name[1024];
            if (unzGetCurrentFileInfo64(zip.handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
                info.size_filename >= sizeof name || unzOpenCurrentFile(zip.handle) != UNZ_OK)
                return false;
            const uint64_t start = unzGetCurrentFileZStreamPos64(zip.handle);
            unzCloseCurrentFile(zip.handle);
            auto it = byStart.find(start);
            if (it == byStart.end() || matched[it->second]) return false;
            const Record& r = records[it->second];
            if (r.name != std::string(name, info.size_filename) || r.compressed != info.compressed_size ||
                r.size != info.uncompressed_size || r.crc != info.crc ||
                r.method != static_cast<int>(info.compression_method))
                return false;
            matched[it->second] = true;
        }
        for (const Record& r : records) {
            if (r.outcome != 0)
                (r.outcome > 0 ? result->written : result->rejected).push_back(joinParts(splitPath(r.name)));
        }
        return true;
    }
};

ZipStreamUnpacker::ZipStreamUnpacker(const std::string& destDir, const ZipUnpackOptions& options, unsigned part,
                                     unsigned parts)
    : _impl(std::make_unique<Impl>()) {
    _impl->dest = destDir;
    _impl->options = options;
    _impl->partCount = std::max(1u, parts);
    _impl->part = part % _impl->partCount;
}

ZipStreamUnpacker::~ZipStreamUnpacker() { _impl->giveUp(); }

void ZipStreamUnpacker::feed(const unsigned char* bytes, size_t length) { _impl->feed(bytes, length); }

uint64_t ZipStreamUnpacker::skippable() const {
    return _impl->phase == Impl::Phase::Data && !_impl->writing && !_impl->gaveUp ? _impl->left : 0;
}

void ZipStreamUnpacker::skip(uint64_t length) {
    Impl& d = *_impl;
    if (length == 0 || length > skippable()) return;
    d.offset += length;
    d.left -= length;
    if (d.left == 0) d.endEntry();
}

bool ZipStreamUnpacker::gaveUp() const { return _impl->gaveUp; }

bool ZipStreamUnpacker::finish(const std::string& archivePath, ZipUnpackResult* result) {
    return _impl->finish(archivePath, result);
}

}  // namespace cocos2d
