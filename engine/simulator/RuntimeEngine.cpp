// Runtime hand-over of the project configuration and its effect on the search paths.
#include "simulator/RuntimeEngine.h"

#include <algorithm>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/win32/Win32.h"

namespace {

// The executable's folder with '/' separators and no trailing '/'.
std::string executableFolder() {
    // The buffer holds 4096 wide characters; a longer path comes back cut short, and a return of 0
    // means the call failed, which yields an empty folder.
    std::vector<wchar_t> path(4096, L'\0');
    if (GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())) == 0) return std::string();
    std::string folder = win32::wideToMultiByte(path.data());
    // Separators become '/' before the rfind below, so the last component is found in either
    // spelling: "C:\game\sim.exe" gives "C:/game".
    std::replace(folder.begin(), folder.end(), '\\', '/');
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace

RuntimeEngine* RuntimeEngine::getInstance() {
    static RuntimeEngine instance;
    return &instance;
}

void RuntimeEngine::setProjectConfig(const ProjectConfig& config) {
    _project = config;

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    std::vector<std::string> before = files->getSearchPaths();
    std::vector<std::string> paths;
    // FileUtils tries search paths in order and takes the first match, so files under this
    // writable folder shadow the project's.
    paths.push_back(files->getWritablePath() + "debugruntime/");
    const auto& first = _project.getFirstSearchPath();
    paths.insert(paths.end(), first.begin(), first.end());
    paths.push_back(_project.getProjectDir().empty() ? executableFolder() : _project.getProjectDir());
    // The earlier paths are kept but searched last; each call puts its own entries in front of
    // whatever the previous call left.
    paths.insert(paths.end(), before.begin(), before.end());
    files->setSearchPaths(paths);
}
