// The project configuration of the simulator library: where the project is, the frame, the debug
// log file and the other options of the command line, with the client's frame sizes.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"

constexpr int kCCLuaDebuggerNone = 0;
constexpr int kCCLuaDebuggerLDT = 1;
constexpr int kCCLuaDebuggerCodeIDE = 2;
constexpr int kCCLuaDebuggerStudio = 3;

class ProjectConfig {
public:
    static constexpr int DEFAULT_WIDTH = 960;
    static constexpr int DEFAULT_HEIGHT = 640;

    // Which localisation reader the "-language-data-path" file selects.
    enum class LanguageDataReader { None, Json, Binary };

    ProjectConfig();

    // Folders are normalised when set: '/' separators and a trailing '/' unless empty.
    const std::string& getProjectDir() const { return _projectDir; }
    void setProjectDir(const std::string& projectDir);
    const std::string& getScriptFile() const { return _scriptFile; }
    void setScriptFile(const std::string& scriptFile);
    const std::string& getWritablePath() const { return _writablePath; }
    void setWritablePath(const std::string& writablePath);

    cocos2d::Size getFrameSize() const { return _frameSize; }
    // Ignores a size with a side that is not above 0; one larger than any window can be is
    // shrunk (keeping its shape) to the headless window limit, with a log line.
    void setFrameSize(const cocos2d::Size& frameSize);
    bool isLandscapeFrame() const { return _frameSize.width > _frameSize.height; }
    bool isPortraitFrame() const { return _frameSize.width < _frameSize.height; }
    void changeFrameOrientation();
    // Swaps the sides when the frame is wider than high.
    void changeFrameOrientationToPortait();
    // Swaps the sides unless the frame is already wider than high.
    void changeFrameOrientationToLandscape();

    float getFrameScale() const { return _frameScale; }
    // Ignores scales that are not finite and above 0; holds the rest within the headless window
    // limit and its inverse, with a log line when it changes one.
    void setFrameScale(float frameScale);

    bool isShowConsole() const { return _showConsole; }
    void setShowConsole(bool showConsole) { _showConsole = showConsole; }

    bool isWriteDebugLogToFile() const { return _writeDebugLogToFile; }
    void setWriteDebugLogToFile(bool writeDebugLog) { _writeDebugLogToFile = writeDebugLog; }
    // The log file's name; an absolute one stands alone, any other is taken from the project folder.
    void setDebugLogFilePath(const std::string& logFile) { _debugLogFile = logFile; }
    std::string getDebugLogFilePath() const;

    cocos2d::Vec2 getWindowOffset() const { return _windowOffset; }
    // Holds each coordinate within the headless position limit, with a log line when it changes one.
    void setWindowOffset(const cocos2d::Vec2& offset);

    int getDebuggerType() const { return _debuggerType; }
    void setDebuggerType(int debuggerType) { _debuggerType = debuggerType; }

    bool isAppMenu() const { return _isAppMenu; }
    void setAppMenu(bool enabled) { _isAppMenu = enabled; }
    bool isResizeWindow() const { return _isResizeWindow; }
    void setResizeWindow(bool resize) { _isResizeWindow = resize; }
    bool isRetinaDisplay() const { return _isRetinaDisplay; }
    void setRetinaDisplay(bool retina) { _isRetinaDisplay = retina; }

    int getConsolePort() const { return _consolePort; }
    void setConsolePort(int port) { _consolePort = port; }
    int getFileUploadPort() const { return _fileUploadPort; }
    void setFileUploadPort(int port) { _fileUploadPort = port; }
    const std::string& getBindAddress() const { return _bindAddress; }
    void setBindAddress(const std::string& address) { _bindAddress = address; }

    const std::vector<std::string>& getSearchPath() const { return _searchPath; }
    void setSearchPath(const std::vector<std::string>& searchPath) { _searchPath = searchPath; }
    const std::vector<std::string>& getFirstSearchPath() const { return _firstSearchPath; }
    void setFirstSearchPath(const std::vector<std::string>& searchPath) { _firstSearchPath = searchPath; }

    const std::string& getLanguageDataPath() const { return _languageDataPath; }
    LanguageDataReader getLanguageDataReader() const { return _languageDataReader; }
    // A name ending in ".json" selects the JSON reader, any other the binary one.
    void setLanguageDataPath(const std::string& path);

    // Applies the options found in args (the program path included), in order; an option whose
    // value is missing ends the parsing.
    void parseCommandLine(const std::vector<std::string>& args);

    // Logs the configuration, one line per setting.
    void dump() const;

private:
    std::string _projectDir;
    std::string _scriptFile;
    std::string _writablePath;
    cocos2d::Size _frameSize{static_cast<float>(DEFAULT_WIDTH), static_cast<float>(DEFAULT_HEIGHT)};
    float _frameScale = 1.0f;
    bool _showConsole = true;
    bool _writeDebugLogToFile = false;
    std::string _debugLogFile = "debug.log";
    cocos2d::Vec2 _windowOffset;
    int _debuggerType = kCCLuaDebuggerNone;
    bool _isAppMenu = true;
    bool _isResizeWindow = false;
    bool _isRetinaDisplay = false;
    int _consolePort = 6010;
    int _fileUploadPort = 6020;
    std::string _bindAddress;
    std::vector<std::string> _searchPath;
    std::vector<std::string> _firstSearchPath;
    std::string _languageDataPath;
    LanguageDataReader _languageDataReader = LanguageDataReader::None;
};
