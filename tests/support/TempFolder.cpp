// The tests' private folders: made with mkdtemp, removed as a tree.
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace testkit {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix, const std::string& parent) {
    std::error_code ec;
    const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : fs::path(parent);
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (mkdtemp(&pattern[0]) == nullptr) {
        ADD_FAILURE() << "cannot make a folder like " << pattern << ": " << std::strerror(errno);
        return;
    }
    _path = pattern;
}

TempFolder::~TempFolder() {
    if (_path.empty()) return;
    // A test may leave folders read-only; their entries cannot be removed until they are writable.
    // Each folder is opened up before the walk goes into it.
    std::error_code ec, ignored;
    fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(_path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->symlink_status(ignored).type() == fs::file_type::directory)
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(_path, ignored);
}

}  // namespace testkit
