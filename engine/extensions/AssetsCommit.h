// The file work of committing an update: the new version's files move from the temporary folder
// into storage, and what the new version no longer has leaves it.
//
// The rule that holds after a kill at any point: storage is the whole old version or, once the
// journal (<storage>project.manifest.new, the new manifest) is on disk, a start finishes the
// commit. So everything after the journal is repeatable: the list of paths to drop is written
// into the temporary folder before the journal, since the moves change what a second look at the
// folders would find.
#pragma once

#include <string>
#include <vector>

namespace cocos2d {
namespace extension {

class Manifest;

namespace assets_commit {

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
std::vector<std::string> pathsToDrop(const std::vector<std::string>& oldPaths,
                                     const std::vector<std::string>& newPaths,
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

}  // namespace assets_commit
}  // namespace extension
}  // namespace cocos2d
