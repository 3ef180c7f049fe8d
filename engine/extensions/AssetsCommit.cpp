#include "extensions/AssetsCommit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unordered_set>

#include "base/Log.h"
#include "extensions/Manifest.h"

namespace fs = std::filesystem;

namespace cocos2d {
namespace extension {
namespace assets_commit {

namespace {

// Removes each folder left empty below the storage root, from path's parent upwards.
void pruneEmptyParents(const std::string& storage, const fs::path& path) {
    std::error_code ec;
    for (fs::path dir = path.parent_path(); dir.native().size() >= storage.size(); dir = dir.parent_path()) {
        if (!fs::remove(dir, ec) || ec) break;  // not empty (or gone): the folders above stay too
    }
}

// Removes the files that stand where the folders of `relative` go: the old version had a file
// there and the new version has a folder.
void clearFilesOnTheWay(const std::string& storage, const std::string& relative) {
    std::error_code ec;
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        const fs::path step = storage + relative.substr(0, slash);
        const auto status = fs::symlink_status(step, ec);
        if (!ec && fs::exists(status) && !fs::is_directory(status)) fs::remove(step, ec);
    }
}

bool moveIntoPlace(const std::string& from, const std::string& storage, const std::string& relative) {
    const fs::path target = storage + relative;
    // Most folders exist already: they are made only when the move finds one missing, which saves
    // a look at the disk for every file.
    if (std::rename(from.c_str(), target.c_str()) == 0) return true;
    std::error_code ec;
    if (errno == ENOENT || errno == ENOTDIR) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            // A file of the old version stands where the new version has a folder.
            clearFilesOnTheWay(storage, relative);
            ec.clear();
            fs::create_directories(target.parent_path(), ec);
            if (ec) return false;
        }
        if (std::rename(from.c_str(), target.c_str()) == 0) return true;
    }
    if (errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) return false;
    // A folder stands where the new version has a file: the new version replaces it whole.
    fs::remove_all(target, ec);
    return std::rename(from.c_str(), target.c_str()) == 0;
}

std::string withoutSlash(std::string folder) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

void removeInBackground(const std::string& folder) {
    freeInBackground([folder] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });
}

}  // namespace

void freeInBackground(std::function<void()> release) {
    try {
        std::thread(release).detach();  // a copy: the original stays for the fallback below
    } catch (const std::system_error&) {
        release();
    }
}

void removeTempFolder(const std::string& tempFolder) {
    const std::string folder = withoutSlash(tempFolder);
    const std::string aside = folder + ".gone";
    // Taken aside by one rename; where that fails (a folder of that name is still being freed),
    // removed here and now.
    if (std::rename(folder.c_str(), aside.c_str()) == 0) {
        removeInBackground(aside);
    } else {
        std::error_code ec;
        fs::remove_all(tempFolder, ec);
    }
}

void sweepRemovedTempFolder(const std::string& tempFolder) {
    const std::string aside = withoutSlash(tempFolder) + ".gone";
    std::error_code ec;
    if (fs::exists(aside, ec)) removeInBackground(aside);
}

bool isOwnTempFile(const std::string& rel) {
    return rel == "project.manifest.temp" || rel == "project.manifest.remote" || rel == "version.manifest" ||
           rel.rfind('@', 0) == 0 || (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".tmp") == 0);
}

std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> out;
    // Every entry's path is the folder's, a '/', then its own below it: the relative path is the
    // rest of the string, with no look at the disk to resolve it.
    const size_t prefix = folder.size() + (!folder.empty() && folder.back() != '/' ? 1 : 0);
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) out.push_back(it->path().native().substr(prefix));
    }
    return out;
}

std::vector<std::string> incomingFiles(const std::string& tempFolder) {
    std::vector<std::string> out = listFiles(tempFolder);
    out.erase(std::remove_if(out.begin(), out.end(), isOwnTempFile), out.end());
    return out;
}

std::vector<std::string> assetPaths(const Manifest* manifest) {
    std::vector<std::string> out;
    if (manifest == nullptr) return out;
    out.reserve(manifest->getAssets().size());
    for (const auto& [key, asset] : manifest->getAssets()) out.push_back(asset.path);
    return out;
}

std::vector<std::string> pathsToDrop(const std::vector<std::string>& oldPaths, const std::vector<std::string>& newPaths,
                                     const std::vector<std::string>& incoming) {
    std::vector<std::string> out;
    std::unordered_set<std::string> kept(incoming.begin(), incoming.end());
    kept.insert(newPaths.begin(), newPaths.end());
    for (const std::string& path : oldPaths)
        if (kept.count(path) == 0) out.push_back(path);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines) out << line << '\n';
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

bool readLines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    lines->clear();
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines->push_back(line);
    return true;
}

bool applyCommit(const std::string& storage, const std::string& tempFolder, const std::vector<std::string>& drops,
                 const std::vector<std::string>& incoming, std::string* error) {
    std::error_code ec;
    for (const std::string& rel : drops) {
        const fs::path path = storage + rel;
        const auto status = fs::symlink_status(path, ec);
        // A folder there now holds files of the new version (a file that became a folder).
        if (ec || !fs::exists(status) || fs::is_directory(status)) continue;
        if (fs::remove(path, ec)) pruneEmptyParents(storage, path);
    }
    for (const std::string& rel : incoming) {
        if (!moveIntoPlace(tempFolder + rel, storage, rel)) {
            *error = "cannot move " + rel + " into storage";
            return false;
        }
    }
    return true;
}

bool commitUpdate(const CommitFiles& files, const std::vector<std::string>& oldPaths,
                  const std::vector<std::string>& newPaths, const std::string& journalText, std::string* error) {
    const std::vector<std::string> incoming = incomingFiles(files.tempFolder);
    const std::vector<std::string> drops = pathsToDrop(oldPaths, newPaths, incoming);
    // The journal is staged in the temporary folder: a kill while it is written leaves nothing
    // in storage.
    if (!writeLines(files.dropList, drops) ||
        !Manifest::writeFileReplacing(files.journal, journalText, files.tempFolder + "@journal.tmp")) {
        *error = "cannot write " + files.journal;
        return false;
    }
    // From here a kill is finished at the next start.
    if (!applyCommit(files.storage, files.tempFolder, drops, incoming, error)) return false;
    if (std::rename(files.journal.c_str(), files.cachedManifest.c_str()) != 0) {
        *error = "cannot write " + files.cachedManifest;
        return false;
    }
    removeTempFolder(files.tempFolder);
    return true;
}

void finishInterruptedCommit(const CommitFiles& files) {
    std::error_code ec;
    if (!fs::exists(files.journal, ec)) return;
    Manifest next;
    next.parseFile(files.journal);
    if (!next.isLoaded()) {
        fs::remove(files.journal, ec);
        return;
    }
    const std::vector<std::string> incoming = incomingFiles(files.tempFolder);
    std::vector<std::string> drops;
    if (!readLines(files.dropList, &drops)) {
        // A journal without its list: nothing has moved since the list would come first.
        Manifest old;
        if (fs::exists(files.cachedManifest, ec)) old.parseFile(files.cachedManifest);
        drops = pathsToDrop(assetPaths(&old), assetPaths(&next), incoming);
    }
    std::string error;
    if (!applyCommit(files.storage, files.tempFolder, drops, incoming, &error)) {
        log("AssetsManagerEx: cannot finish the interrupted update: %s", error.c_str());
        return;
    }
    if (std::rename(files.journal.c_str(), files.cachedManifest.c_str()) == 0) fs::remove_all(files.tempFolder, ec);
}

void CommitJob::run() {
    // Everything the new version needs must be in place before anything moves.
    for (const Check& c : checks) {
        std::error_code ec;
        const auto size = fs::file_size(c.path, ec);
        if (ec || (c.size > 0 && static_cast<double>(size) != c.size)) {
            failedKey = c.key;
            error = ec ? "Asset file is missing after downloaded"
                       : "Asset file verification failed after downloaded: size " + std::to_string(size) +
                             " instead of " + std::to_string(static_cast<uint64_t>(c.size));
            break;
        }
    }
    if (failedKey.empty()) ok = commitUpdate(files, oldPaths, newPaths, Manifest::textWithStates(text, states), &error);
    finished.store(true, std::memory_order_release);
    if (onFinished) onFinished();
}

ManifestSaver::~ManifestSaver() {
    {
        std::lock_guard<std::mutex> hold(_lock);
        _stop = true;
        _wake.notify_all();
    }
    if (_thread.joinable()) _thread.join();
}

void ManifestSaver::save(const std::string& path, const std::string& text,
                         std::unordered_map<std::string, int> states) {
    std::lock_guard<std::mutex> hold(_lock);
    _path = path;
    _text = text;
    _states = std::move(states);
    _pending = true;
    if (!_thread.joinable()) {
        try {
            _thread = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            // No thread to spare: written here and now.
            _pending = false;
            Manifest::writeFileReplacing(_path, Manifest::textWithStates(_text, _states));
            return;
        }
    }
    _wake.notify_all();
}

void ManifestSaver::flush() {
    std::unique_lock<std::mutex> hold(_lock);
    _idle.wait(hold, [this] { return !_pending && !_writing; });
}

void ManifestSaver::loop() {
    std::unique_lock<std::mutex> hold(_lock);
    for (;;) {
        _wake.wait(hold, [this] { return _pending || _stop; });
        if (!_pending) break;  // stopping with nothing left to write
        const std::string path = std::move(_path);
        const std::string text = std::move(_text);
        const auto states = std::move(_states);
        _pending = false;
        _writing = true;
        hold.unlock();
        Manifest::writeFileReplacing(path, Manifest::textWithStates(text, states));
        hold.lock();
        _writing = false;
        _idle.notify_all();
    }
}

}  // namespace assets_commit
}  // namespace extension
}  // namespace cocos2d
