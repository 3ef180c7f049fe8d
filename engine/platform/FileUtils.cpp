// File access over POSIX: search-path resolution with a full-path cache, whole-file reads and
// writes, and the directory helpers.
#include "platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Log.h"

namespace cocos2d {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool FileUtils::s_popupNotify = true;

namespace {

std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// Full path of the running executable, "" when the system does not say.
std::string executablePath() {
    // readlink does not null-terminate and reports the byte count, so the buffer is cut to that
    // count; one byte is held back from the read, so at most 4095 bytes of the path come back.
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", &buf[0], buf.size() - 1);
    if (n <= 0) {
        return std::string();
    }
    buf.resize(static_cast<size_t>(n));
    return buf;
}

// Creates one folder owned by and visible to the user only; fine when it is already a folder.
bool makePrivateDirectory(const std::string& path) {
    // Mode 0700 is further narrowed by the process umask; an existing entry counts as success only
    // when stat shows it is a directory, so a plain file with that name gives false.
    if (mkdir(path.c_str(), 0700) == 0) {
        return true;
    }
    struct stat st {};
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads a whole regular file; false when it cannot be opened or read completely.
template <class Sink>
bool readWholeFile(const std::string& path, Sink&& sink) {
    // Sink receives the file size and returns a buffer of at least that many bytes, or nullptr to
    // abort; a zero-length file skips fread, so an empty file reads as success.
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) {
        return false;
    }
    struct stat st {};
    // fstat on the open handle rather than stat on the name makes the size and the regular-file
    // check describe the file actually being read; directories and devices give false.
    bool ok = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        size_t size = static_cast<size_t>(st.st_size);
        unsigned char* dest = sink(size);
        ok = dest != nullptr && (size == 0 || fread(dest, 1, size, fp) == size);
    }
    fclose(fp);
    return ok;
}

bool writeWholeFile(const std::string& path, const void* bytes, size_t size) {
    if (path.empty()) {
        return false;
    }
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) {
        return false;
    }
    bool ok = size == 0 || fwrite(bytes, 1, size, fp) == size;
    // fclose is checked as well because buffered bytes are flushed there, and a failed flush must
    // also make the write report false.
    ok = (fclose(fp) == 0) && ok;
    return ok;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        // Created lazily on first use; init runs right after construction, so the root and the
        // default search path exist before any look-up.
        s_sharedFileUtils = new FileUtils();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

// Unpacking threads must not outlive the instance that started them: the director's end and
// restart destroy it, and their reports are dropped then anyway.
FileUtils::~FileUtils() { stopZipWorkers(); }

bool FileUtils::init() {
    std::string exe = executablePath();
    size_t slash = exe.find_last_of('/');
    // For an executable at /opt/game/client the root becomes /opt/game/; with no '/' in the path
    // the root is "", and relative look-ups then resolve against the working directory.
    _defaultResRootPath = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    _searchPathArray.push_back(_defaultResRootPath);
    // The single "" resolution means each search path is tried as is, with no sub-folder.
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    std::string root = withTrailingSlash(path);
    // Comparison is made after the slash is added, so "/opt/game" and "/opt/game/" count as the
    // same root and do not rebuild the search paths.
    if (root == _defaultResRootPath) {
        return;
    }
    _defaultResRootPath = root;
    // Rebuilding from the original entries re-resolves relative ones against the new root and also
    // empties the full-path cache.
    setSearchPaths(_originalSearchPaths);
}

std::string FileUtils::getWritablePath() const {
    if (!_writablePath.empty()) {
        return _writablePath;
    }
    std::string configDir;
    // Only absolute values are accepted; with HOME=/home/u and no XDG_CONFIG_HOME, an executable
    // at /opt/game/client gives /home/u/.config/client/.
    if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        configDir = xdg;
    } else if (const char* home = getenv("HOME"); home && home[0] == '/') {
        configDir = std::string(home) + "/.config";
    } else {
        return _defaultResRootPath;
    }
    std::string exe = executablePath();
    // When no path is known, find_last_of gives npos, npos + 1 wraps to 0, the name is empty and
    // "client" is used instead.
    std::string name = exe.substr(exe.find_last_of('/') + 1);
    if (name.empty()) {
        name = "client";
    }
    std::string dir = withTrailingSlash(configDir) + name;
    // The config folder may not exist yet on a fresh account; neither folder is shared.
    makePrivateDirectory(configDir);
    makePrivateDirectory(dir);
    return dir + "/";
}

std::string FileUtils::resolveSearchPath(const std::string& path) const {
    std::string full = isAbsolutePath(path) ? path : _defaultResRootPath + path;
    // An empty entry resolves to the root itself, which already ends in '/' or is ""; "res" under
    // /opt/game/ becomes /opt/game/res/.
    return path.empty() ? full : withTrailingSlash(full);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _originalSearchPaths = searchPaths;
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasRoot = false;
    for (const auto& path : searchPaths) {
        // The raw entry is compared with the root, so passing "" resolves to the root but does not
        // count as it, and the root then appears twice.
        hasRoot = hasRoot || path == _defaultResRootPath;
        _searchPathArray.push_back(resolveSearchPath(path));
    }
    if (!hasRoot) {
        _searchPathArray.push_back(_defaultResRootPath);
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string full = resolveSearchPath(path);
    if (front) {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), path);
        _searchPathArray.insert(_searchPathArray.begin(), full);
    } else {
        _originalSearchPaths.push_back(path);
        _searchPathArray.push_back(full);
    }
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& orders) {
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (const auto& order : orders) {
        hasEmpty = hasEmpty || order.empty();
        // withTrailingSlash leaves "" unchanged, which lets the hasEmpty check below recognise it;
        // "hd" becomes "hd/".
        _searchResolutionsOrderArray.push_back(withTrailingSlash(order));
    }
    // The search path itself is always the last place tried.
    if (!hasEmpty) {
        _searchResolutionsOrderArray.push_back("");
    }
}

// Unlike setSearchResolutionsOrder, this keeps the cache, so names already resolved keep their old
// paths until purgeCachedEntries.
void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string dir = withTrailingSlash(order);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), dir);
    } else {
        _searchResolutionsOrderArray.push_back(dir);
    }
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    size_t slash = filename.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
    // For "ui/btn.png", resolution "hd/" and search path /opt/game/ this tests
    // /opt/game/ui/hd/btn.png; with resolution "" it tests /opt/game/ui/btn.png.
    std::string path = withTrailingSlash(searchPath + dir + resolutionDirectory) + base;
    return isFileExistInternal(path) ? path : std::string();
}

std::string FileUtils::searchFullPath(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename) ? filename : std::string();
    }
    // Search paths form the outer loop, so every resolution in the first search path is tried
    // before the second search path.
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            std::string full = getPathForFilename(filename, resolution, searchPath);
            if (!full.empty()) {
                return full;
            }
        }
    }
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return std::string();
    }
    if (isAbsolutePath(filename)) {
        return filename;
    }
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        return cached->second;
    }
    std::string full;
    if (_fileLinkEnabled) {
        auto link = _fileLinks.find(filename);
        // An empty stored name is ignored, and a stored name that is not found falls through to
        // the plain search below.
        if (link != _fileLinks.end() && !link->second.empty()) full = searchFullPath(link->second);
    }
    if (full.empty()) full = searchFullPath(filename);
    if (!full.empty()) {
        // The cache is keyed by the logical name, so a link result is reused without consulting
        // the link table again; misses are not cached and are searched again on every call.
        _fullPathCache.emplace(filename, full);
        return full;
    }
    if (s_popupNotify) {
        log("cocos2d: fullPathForFilename: No file found at %s. Possible missing file.", filename.c_str());
    }
    return std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const {
    // With no '/' in relativeFile, rfind gives npos, the +1 wraps to 0 and filename comes back
    // alone.
    return relativeFile.substr(0, relativeFile.rfind('/') + 1) + filename;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    // Relative names go through fullPathForFilename, so a hit is cached and a miss may be logged.
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (dirPath.empty()) {
        return false;
    }
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end()) {
        return isDirectoryExistInternal(cached->second);
    }
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            std::string full =
                resolution.empty() ? searchPath + dirPath : withTrailingSlash(searchPath + dirPath) + resolution;
            if (isDirectoryExistInternal(full)) {
                // Directory hits share the cache with file hits, so fullPathForFilename("maps")
                // will later return this path too.
                _fullPathCache.emplace(dirPath, full);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    size_t dot = filePath.find_last_of('.');
    // A dot before the last '/' belongs to a folder name: "a.b/c" gives "", "Pic.PNG" gives
    // ".png".
    if (dot == std::string::npos || filePath.find('/', dot) != std::string::npos) {
        return std::string();
    }
    std::string ext = filePath.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

bool FileUtils::isFileExistInternal(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    // Directories count as found, as the stock engine's look-up does.
    struct stat st {};
    // Relative paths are checked against the resource root, which is how getPathForFilename
    // results built from an empty search path are tested.
    std::string full = isAbsolutePath(path) ? path : _defaultResRootPath + path;
    return stat(full.c_str(), &st) == 0;
}

bool FileUtils::isDirectoryExistInternal(const std::string& path) const {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data data;
    std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return data;
    }
    unsigned char* bytes = nullptr;
    size_t size = 0;
    bool ok = readWholeFile(path, [&](size_t n) {
        size = n;
        // At least one byte is allocated so that a zero-size request still yields a non-null
        // buffer and readWholeFile does not count it as a failure.
        bytes = static_cast<unsigned char*>(malloc(n > 0 ? n : 1));
        return bytes;
    });
    // An empty file returns empty Data just like a missing one, and the buffer is freed because it
    // was never handed to data.
    if (!ok || size == 0) {
        free(bytes);
        return data;
    }
    data.fastSet(bytes, static_cast<ssize_t>(size));
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    std::string text;
    std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return text;
    }
    bool ok = readWholeFile(path, [&](size_t n) {
        // The string is sized first so that readWholeFile writes straight into its storage; on
        // failure it is cleared so that a half-read file never comes back.
        text.resize(n);
        return reinterpret_cast<unsigned char*>(&text[0]);
    });
    if (!ok) {
        text.clear();
    }
    return text;
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    return writeWholeFile(fullPath, dataStr.data(), dataStr.size());
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    return writeWholeFile(fullPath, data.getBytes(), static_cast<size_t>(data.getSize()));
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) {
    if (oldfullpath.empty() || newfullpath.empty()) {
        return false;
    }
    // rename replaces an existing target on POSIX and fails across file systems; errno is logged
    // to tell these cases apart.
    if (rename(oldfullpath.c_str(), newfullpath.c_str()) != 0) {
        log("Fail to rename file %s to %s !Error code is %d", oldfullpath.c_str(), newfullpath.c_str(), errno);
        return false;
    }
    return true;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    return renameFile(path + oldname, path + name);
}

// unlink removes files and links only; a directory gives false.
bool FileUtils::removeFile(const std::string& filepath) { return !filepath.empty() && unlink(filepath.c_str()) == 0; }

bool FileUtils::createDirectory(const std::string& dirPath) {
    if (dirPath.empty()) {
        return false;
    }
    std::error_code ec;
    // Errors from create_directories are ignored; the result is whether the folder exists
    // afterwards, so an existing folder gives true.
    std::filesystem::create_directories(dirPath, ec);
    return isDirectoryExistInternal(dirPath);
}

bool FileUtils::removeDirectory(const std::string& dirPath) {
    if (!isDirectoryExistInternal(dirPath)) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(dirPath, ec);
    return !ec;
}

long FileUtils::getFileSize(const std::string& filepath) {
    std::string path = filepath;
    if (!isAbsolutePath(filepath)) {
        path = fullPathForFilename(filepath);
        if (path.empty()) {
            // A relative name that is not found gives 0, the same as an empty file; only a failing
            // stat gives -1.
            return 0;
        }
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return -1;
    }
    return static_cast<long>(st.st_size);
}

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() { return s_popupNotify; }

// This also drops directory entries cached by isDirectoryExist.
void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

}  // namespace cocos2d
