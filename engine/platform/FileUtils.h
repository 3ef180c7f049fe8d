// File access for the engine and the scripts: the resource root, search paths, the full-path
// cache, reading and writing whole files, and the few directory operations the client needs.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Data.h"

namespace cocos2d {

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    // The root that relative search paths hang from; a trailing '/' is added. Changing it
    // rebuilds the search paths from the entries given so far and empties the cache.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }

    // The set path, else ($XDG_CONFIG_HOME or $HOME/.config)/<executable name>/, created 0700.
    virtual std::string getWritablePath() const;
    void setWritablePath(const std::string& writablePath) { _writablePath = writablePath; }

    // Relative entries are taken from the resource root and every entry ends in '/'.
    // setSearchPaths appends the root unless one entry equals it, and empties the cache;
    // addSearchPath keeps the cache and allows duplicates.
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return _searchPathArray; }
    const std::vector<std::string>& getOriginalSearchPaths() const { return _originalSearchPaths; }

    // Sub-folders tried inside every search path, in order ("" is the search path itself).
    void setSearchResolutionsOrder(const std::vector<std::string>& orders);
    void addSearchResolutionsOrder(const std::string& order, bool front = false);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return _searchResolutionsOrderArray; }

    // Absolute names come back unchanged; others are looked up as
    // searchPath + dir(name) + resolution + base(name), search paths first. Hits are cached,
    // misses return "" (and are logged when popup notify is on).
    virtual std::string fullPathForFilename(const std::string& filename) const;
    // The directory of relativeFile (up to its last '/') joined with filename.
    std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    // Lower-case extension with its dot ("" when there is none).
    std::string getFileExtension(const std::string& filePath) const;

    // The whole file, bytes as stored; a missing or unreadable file gives empty Data / "".
    virtual Data getDataFromFile(const std::string& filename);
    virtual std::string getStringFromFile(const std::string& filename);

    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);

    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // Renames path + oldname to path + name; path is used as given (no '/' is added).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual bool removeFile(const std::string& filepath);
    // Creates every missing folder on the way; true when the folder exists afterwards.
    virtual bool createDirectory(const std::string& dirPath);
    // Removes the folder and everything in it (links are removed, not followed).
    virtual bool removeDirectory(const std::string& dirPath);
    // Size in bytes; 0 for a relative name that is not found, -1 when the file cannot be read.
    virtual long getFileSize(const std::string& filepath);

    // Whether failed look-ups are reported (on by default).
    static void setPopupNotify(bool notify);
    static bool isPopupNotify();

    // File links: a table of logical name -> stored name that fullPathForFilename consults before
    // the search paths while links are enabled (off until switched on). Stored names are looked up
    // through the search paths like any other; a stored file that is missing falls back to the
    // logical name. Either change empties the path cache.
    void setFileLinkEnable(bool enable);
    bool isFileLinkEnabled() const { return _fileLinkEnabled; }
    // Replaces the table with the JSON object {"logical": "stored", ...} read from path. A file
    // that is missing, not JSON, not an object or holds a non-string value changes nothing and
    // logs one line.
    void loadFileLink(std::string path);
    const std::unordered_map<std::string, std::string>& getFileLinks() const { return _fileLinks; }

    // Unpacks the zip archive at path into the folder the archive is in, on a worker thread.
    // Returns at once whether the work started (false for an empty path or a missing file); when
    // it started, done(ok) is called exactly once on the main thread from the scheduler. Nothing is ever written
    // outside that folder (see ZipUnpack.h). All or nothing: the folder changes only when every entry unpacked and
    // checked (unpackZipArchiveAllOrNothing). Work still running when this instance is destroyed (the director's end or
    // restart) or the process exits is cancelled and waited for.
    bool decompressZip(const std::string& path, std::function<void(bool)> done);

    void purgeCachedEntries();
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

protected:
    FileUtils();
    virtual bool init();

    // searchPath + dir(filename) + resolutionDirectory + base(filename), or "" when that is absent.
    std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                   const std::string& searchPath) const;
    virtual bool isFileExistInternal(const std::string& path) const;
    virtual bool isDirectoryExistInternal(const std::string& path) const;

    std::string _defaultResRootPath;
    std::string _writablePath;
    std::vector<std::string> _originalSearchPaths;
    std::vector<std::string> _searchPathArray;
    std::vector<std::string> _searchResolutionsOrderArray;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::unordered_map<std::string, std::string> _fileLinks;
    bool _fileLinkEnabled = false;

    static FileUtils* s_sharedFileUtils;
    static bool s_popupNotify;

private:
    // Cancels the unpacking threads decompressZip started and waits for them.
    static void stopZipWorkers();
    // The search-path look-up of one name, without cache or link.
    std::string searchFullPath(const std::string& filename) const;
    // The root with relative entries resolved and a trailing '/'.
    std::string resolveSearchPath(const std::string& path) const;
};

}  // namespace cocos2d
