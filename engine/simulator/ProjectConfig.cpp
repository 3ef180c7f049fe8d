// Project configuration: normalisation of its folders, the command-line options and the dump.
#include "simulator/ProjectConfig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/Log.h"
#include "platform/GLView.h"

namespace {

std::string withSlashes(std::string path) {
    // Only backslashes change: "C:\proj\main.lua" gives "C:/proj/main.lua".
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string normalizeFolder(const std::string& folder) {
    std::string path = withSlashes(folder);
    // "C:\proj" gives "C:/proj/". An empty folder stays empty rather than becoming "/".
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::vector<std::string> splitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The condition start <= size lets the piece after the last separator be taken, and empty
    // pieces are dropped: "a;;b;" gives {"a", "b"}, and "" gives an empty list.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Leading decimal digits as atoi reads them, but held within int where atoi's result would be
// undefined.
int parseInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll reads "99999999999" as a long long, which the clamp turns into INT_MAX. Text with no
    // leading number gives 0.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// "AxB" split at the first separator; false when there is none or nothing stands before it.
bool splitPair(const std::string& text, char separator, int* first, int* second) {
    size_t at = text.find(separator);
    // "x600" is rejected. "800x" passes with a second value of 0 (parseInt("") is 0), which
    // -resolution then refuses through height > 0, while -position takes "10," as 10,0.
    if (at == std::string::npos || at == 0) return false;
    *first = parseInt(text.substr(0, at));
    *second = parseInt(text.substr(at + 1));
    return true;
}

struct Option {
    const char* name;
    // When this is true, the argument after the option is consumed as its value.
    bool takesValue;
    void (*apply)(ProjectConfig& config, const std::string& value);
};

const Option kOptions[] = {
    {"-workdir", true,
     [](ProjectConfig& c, const std::string& v) {
         c.setProjectDir(v);
         // Whatever the order, an explicit -writable-path wins. If it comes later it overwrites
         // this value, and if it came earlier this check keeps it.
         if (c.getWritablePath().empty()) c.setWritablePath(v);
     }},
    {"-writable-path", true, [](ProjectConfig& c, const std::string& v) { c.setWritablePath(v); }},
    {"-entry", true, [](ProjectConfig& c, const std::string& v) { c.setScriptFile(v); }},
    // The client's frames: "-landscape" is the tall one and "-portrait" the wide one.
    {"-landscape", false, [](ProjectConfig& c, const std::string&) { c.setFrameSize(cocos2d::Size(750, 1500)); }},
    {"-portrait", false, [](ProjectConfig& c, const std::string&) { c.setFrameSize(cocos2d::Size(1500, 750)); }},
    {"-resolution", true,
     [](ProjectConfig& c, const std::string& v) {
         int width = 0;
         int height = 0;
         if (splitPair(v, 'x', &width, &height) && width > 0 && height > 0)
             c.setFrameSize(cocos2d::Size(static_cast<float>(width), static_cast<float>(height)));
     }},
    {"-scale", true,
     [](ProjectConfig& c, const std::string& v) { c.setFrameScale(static_cast<float>(std::atof(v.c_str()))); }},
    {"-write-debug-log", true,
     [](ProjectConfig& c, const std::string& v) {
         c.setDebugLogFilePath(v);
         // The name is stored as given and resolved against the project folder only when it is
         // read, so a -workdir given later still applies to a relative name.
         c.setWriteDebugLogToFile(true);
     }},
    {"-console", true, [](ProjectConfig& c, const std::string& v) { c.setShowConsole(v == "enable"); }},
    {"-position", true,
     [](ProjectConfig& c, const std::string& v) {
         int x = 0;
         int y = 0;
         if (splitPair(v, ',', &x, &y)) c.setWindowOffset(cocos2d::Vec2(static_cast<float>(x), static_cast<float>(y)));
     }},
    {"-debugger", true,
     [](ProjectConfig& c, const std::string& v) {
         // Any other value leaves the debugger type unchanged.
         if (v == "codeide")
             c.setDebuggerType(kCCLuaDebuggerCodeIDE);
         else if (v == "studio")
             c.setDebuggerType(kCCLuaDebuggerStudio);
     }},
    {"-app-menu", false, [](ProjectConfig& c, const std::string&) { c.setAppMenu(true); }},
    {"-resize-window", false, [](ProjectConfig& c, const std::string&) { c.setResizeWindow(true); }},
    {"-retina-display", false, [](ProjectConfig& c, const std::string&) { c.setRetinaDisplay(true); }},
    {"-port", false, [](ProjectConfig&, const std::string&) { cocos2d::log("TODO:"); }},
    {"-listen", true, [](ProjectConfig& c, const std::string& v) { c.setBindAddress(v); }},
    {"-search-path", true, [](ProjectConfig& c, const std::string& v) { c.setSearchPath(splitList(v, ';')); }},
    {"-first-search-path", true,
     [](ProjectConfig& c, const std::string& v) { c.setFirstSearchPath(splitList(v, ';')); }},
    {"-language-data-path", true, [](ProjectConfig& c, const std::string& v) { c.setLanguageDataPath(v); }},
};

const char* debuggerLine(int type) {
    switch (type) {
        case kCCLuaDebuggerLDT:
            return "    debugger: Eclipse LDT";
        case kCCLuaDebuggerCodeIDE:
            return "    debugger: Cocos Code IDE";
        case kCCLuaDebuggerStudio:
            return "    debugger: Cocos Studio";
        default:
            // kCCLuaDebuggerNone and any unknown value are both printed as "none".
            return "    debugger: none";
    }
}

}  // namespace

ProjectConfig::ProjectConfig() = default;

void ProjectConfig::setProjectDir(const std::string& projectDir) { _projectDir = normalizeFolder(projectDir); }

void ProjectConfig::setScriptFile(const std::string& scriptFile) { _scriptFile = withSlashes(scriptFile); }

void ProjectConfig::setWritablePath(const std::string& writablePath) { _writablePath = normalizeFolder(writablePath); }

void ProjectConfig::setFrameSize(const cocos2d::Size& frameSize) {
    // A side of 0, a negative side or a NaN side fails this test (every comparison with NaN is
    // false), so Size(0, 600) keeps the previous frame.
    if (!(frameSize.width > 0 && frameSize.height > 0)) return;
    cocos2d::Size size = frameSize;
    float scale = 1.0f;
    if (cocos2d::GLView::clampFrame(&size, &scale, cocos2d::GLView::kMaxHeadlessWindowSide))
        cocos2d::log("ProjectConfig: frame size %g x %g is out of range; using %g x %g", frameSize.width,
                     frameSize.height, size.width, size.height);
    _frameSize = size;
}

// The sides are swapped without any check. A square frame counts as neither landscape nor
// portrait.
void ProjectConfig::changeFrameOrientation() { std::swap(_frameSize.width, _frameSize.height); }

void ProjectConfig::changeFrameOrientationToPortait() {
    // For 750 x 1500 this does nothing, and for 1500 x 750 it gives 750 x 1500.
    if (isLandscapeFrame()) changeFrameOrientation();
}

void ProjectConfig::changeFrameOrientationToLandscape() {
    // A square frame such as 800 x 800 is not landscape, so it is swapped, which changes nothing.
    if (!isLandscapeFrame()) changeFrameOrientation();
}

void ProjectConfig::setFrameScale(float frameScale) {
    // An infinite scale would make an infinite window; it is refused like a scale of 0.
    if (!std::isfinite(frameScale) || frameScale <= 0) return;
    const auto most = static_cast<float>(cocos2d::GLView::kMaxHeadlessWindowSide);
    // With a limit of L, a scale is held within [1/L, L]. The log below fires only when the clamp
    // changed the value.
    _frameScale = std::clamp(frameScale, 1.0f / most, most);
    if (_frameScale != frameScale)
        cocos2d::log("ProjectConfig: frame scale %g is out of range; using %g", frameScale, _frameScale);
}

void ProjectConfig::setWindowOffset(const cocos2d::Vec2& offset) {
    const auto most = static_cast<float>(cocos2d::GLView::kMaxHeadlessPosition);
    // A NaN coordinate becomes 0, and an infinite one is clamped to plus or minus the limit.
    _windowOffset = cocos2d::Vec2(std::isnan(offset.x) ? 0.0f : std::clamp(offset.x, -most, most),
                                  std::isnan(offset.y) ? 0.0f : std::clamp(offset.y, -most, most));
    // A NaN input never equals its result, so it is always logged.
    if (!(_windowOffset.x == offset.x && _windowOffset.y == offset.y))
        cocos2d::log("ProjectConfig: window position %g,%g is out of range; using %g,%g", offset.x, offset.y,
                     _windowOffset.x, _windowOffset.y);
}

std::string ProjectConfig::getDebugLogFilePath() const {
    // "/tmp/run.log" is used as given. With the project folder "C:/proj/", "debug.log" gives
    // "C:/proj/debug.log", and with no project folder just "debug.log".
    if (!_debugLogFile.empty() && _debugLogFile[0] == '/') return _debugLogFile;
    return _projectDir + _debugLogFile;
}

void ProjectConfig::setLanguageDataPath(const std::string& path) {
    static const std::string kJson = ".json";
    _languageDataPath = path;
    // The test is case-sensitive, so "strings.JSON" and an empty path both select the binary
    // reader.
    bool json = path.size() >= kJson.size() && path.compare(path.size() - kJson.size(), kJson.size(), kJson) == 0;
    _languageDataReader = json ? LanguageDataReader::Json : LanguageDataReader::Binary;
}

void ProjectConfig::parseCommandLine(const std::vector<std::string>& args) {
    // args[0] and any unknown argument match no option and are skipped. A value is taken from the
    // next argument even when it looks like an option, so "-entry -console" sets the script file
    // to "-console".
    for (size_t i = 0; i < args.size(); ++i) {
        const Option* option =
            std::find_if(std::begin(kOptions), std::end(kOptions), [&](const Option& o) { return args[i] == o.name; });
        if (option == std::end(kOptions)) continue;
        if (!option->takesValue) {
            option->apply(*this, std::string());
            continue;
        }
        // A value-taking option given last, with no value after it, is ignored, and parsing stops
        // there.
        if (i + 1 >= args.size()) return;
        option->apply(*this, args[++i]);
    }
}

void ProjectConfig::dump() const {
    using cocos2d::log;
    log("313Project Config:");
    log("    project dir: %s", _projectDir.c_str());
    // An unset writable path is shown as "-".
    log("    writable path: %s", _writablePath.empty() ? "-" : _writablePath.c_str());
    log("    script file: %s", _scriptFile.c_str());
    log("    frame size: %0.0f x %0.0f", _frameSize.width, _frameSize.height);
    log("    frame scale: %0.2f", _frameScale);
    log("    show console: %s", _showConsole ? "YES" : "NO");
    std::string logPath = getDebugLogFilePath();
    if (_writeDebugLogToFile)
        log("    write debug log: %s (%s)", logPath.c_str(), logPath.c_str());
    else
        log("    write debug log: %s (%s)", "NO", "");
    log("    listen: %s", _bindAddress.c_str());
    // debuggerLine supplies its own indentation, so its line is printed as it stands.
    log("%s", debuggerLine(_debuggerType));
    log("    add searching path:");
    for (const auto& path : _searchPath) log("        %s", path.c_str());
    log("\n\n");
}
