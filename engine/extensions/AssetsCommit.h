// The file work of committing an update: the new version's files move from the temporary folder
// into storage, and what the new version no longer has leaves it.
//
// The rule that holds after a kill at any point: storage is the whole old version or, once the
// journal (<storage>project.manifest.new, the new manifest) is on disk, a start finishes the
// commit. So everything after the journal is repeatable: the list of paths to drop is written
// into the temporary folder before the journal, since the moves change what a second look at the
// folders would find.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cocos2d {
namespace extension {

class Manifest;

namespace assets_commit {

// Runs release on a short-lived thread of its own, or here when no thread can start: freeing the
// blocks of files many megabytes large takes the file system milliseconds that no result should
// wait for.
void freeInBackground(std::function<void()> release);
// Takes the temporary folder away at once (renamed to its name + ".gone") and frees it in the
// background: freeing a folder that held a large package takes the file system milliseconds.
void removeTempFolder(const std::string& tempFolder);
// At start: frees what a removal cut short by the exit or a kill left aside.
void sweepRemovedTempFolder(const std::string& tempFolder);
// Files of the temporary folder that are the manager's own and never go into storage.
bool isOwnTempFile(const std::string& relative);
// Every file below folder, as paths relative to it.
std::vector<std::string> listFiles(const std::string& folder);
// The update's files in the temporary folder: all of it but the manager's own.
std::vector<std::string> incomingFiles(const std::string& tempFolder);
// The paths a manifest lists (none for null).
std::vector<std::string> assetPaths(const Manifest* manifest);
// Paths the old version lists that the new version does not list and no incoming file takes:
// paths, not asset ids, so an asset renamed between versions keeps its file.
std::vector<std::string> pathsToDrop(const std::vector<std::string>& oldPaths, const std::vector<std::string>& newPaths,
                                     const std::vector<std::string>& incoming);

// One path a line, written beside its final name and renamed over it.
bool writeLines(const std::string& path, const std::vector<std::string>& lines);
bool readLines(const std::string& path, std::vector<std::string>* lines);

// Removes the dropped files (and the folders they leave empty), then moves every incoming file
// into storage. A file where the new version has a folder, or a folder where it has a file, is
// what the new version replaces and goes first. Repeatable after a kill.
bool applyCommit(const std::string& storage, const std::string& tempFolder, const std::vector<std::string>& drops,
                 const std::vector<std::string>& incoming, std::string* error);

// Where one storage keeps its files.
struct CommitFiles {
    std::string storage;         // with its trailing '/'
    std::string tempFolder;      // the update's files
    std::string journal;         // the new manifest until the commit ends
    std::string dropList;        // in the temporary folder
    std::string cachedManifest;  // what the journal becomes
};

// Commits one update whose files all wait in the temporary folder: the drop list, then the
// journal (journalText, the new manifest), the removals and moves, the journal renamed into the
// cached manifest, the temporary folder removed. oldPaths: the files storage holds now.
bool commitUpdate(const CommitFiles& files, const std::vector<std::string>& oldPaths,
                  const std::vector<std::string>& newPaths, const std::string& journalText, std::string* error);
// At start: finishes a commit whose journal is on disk (a journal that does not parse is
// dropped, with storage still whole at the old version).
void finishInterruptedCommit(const CommitFiles& files);

// One update's commit on a worker thread, so no frame carries its file work. The main thread
// fills the inputs and starts it; once `finished` is set it reads the outputs (or joins).
class CommitJob {
public:
    // A file the new version needs in the temporary folder, as its manifest lists it.
    struct Check {
        std::string key;
        std::string path;
        double size = 0;  // 0: any
    };
    CommitFiles files;
    std::vector<std::string> oldPaths;
    std::vector<std::string> newPaths;
    std::vector<Check> checks;
    // The journal: the new manifest's text with these download states.
    std::string text;
    std::unordered_map<std::string, int> states;
    // Called on the worker once `finished` is set; the job stays alive meanwhile.
    std::function<void()> onFinished;

    std::atomic<bool> finished{false};
    bool ok = false;
    std::string failedKey;  // a checked file that is missing or of another size: nothing was written
    std::string error;
    std::thread thread;

    void run();
};

// Writes the resumable manifest on a thread of its own: the main thread hands over the document
// and the download states and goes on. Only the latest hand-over is written.
class ManifestSaver {
public:
    ~ManifestSaver();
    void save(const std::string& path, const std::string& text, std::unordered_map<std::string, int> states);
    // Returns once everything handed over is on disk (or failed to be written).
    void flush();

private:
    void loop();

    std::mutex _lock;
    std::condition_variable _wake;
    std::condition_variable _idle;
    bool _pending = false;  // under _lock, with the three below
    std::string _path;
    std::string _text;
    std::unordered_map<std::string, int> _states;
    bool _writing = false;  // under _lock
    bool _stop = false;     // under _lock
    std::thread _thread;
};

}  // namespace assets_commit
}  // namespace extension
}  // namespace cocos2d
