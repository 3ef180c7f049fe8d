// Small fixtures shared by the platform tests: a temporary folder tree and a log capture.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/Log.h"

namespace platformtest {

// A fresh folder under the system temp dir, removed with everything in it at the end.
class TempDir {
public:
    // The folder, with a trailing '/'.
    std::string root() const { return _folder.path() + "/"; }
    std::string path(const std::string& relative) const { return root() + relative; }

    // Writes bytes to root/relative, creating the folders on the way.
    void write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

private:
    testkit::TempFolder _folder{"platform-test-"};
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects the engine's log lines while alive.
class LogCapture {
public:
    LogCapture() {
        _previous = cocos2d::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { cocos2d::setLogSink(_previous); }
    bool contains(const std::string& text) const {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;

private:
    cocos2d::LogSink _previous;
};

}  // namespace platformtest
