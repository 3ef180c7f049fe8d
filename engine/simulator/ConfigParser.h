// Reader of config.json for the simulator library, holding the client's start-up defaults:
// the view size and name, orientation, entry file, ports and the screen-size presets.
#pragma once

#include <rapidjson/document.h>
#include <string>
#include <vector>

#include "base/Types.h"

struct SimulatorScreenSize {
    SimulatorScreenSize(const std::string& title_, int width_, int height_)
        : title(title_), width(width_), height(height_) {}
    std::string title;
    int width = 0;
    int height = 0;
};

class ConfigParser {
public:
    // Created on first use, when it reads "config.json" as the engine's file access finds it.
    static ConfigParser* getInstance();
    // Drops the instance; the next getInstance starts from the defaults again.
    static void purge();

    // Applies the members of a config.json over the current values. An empty path is
    // "config.json" as the file access resolves it; an empty or missing file changes nothing,
    // and text that does not parse is logged and changes nothing either.
    void readConfig(const std::string& filepath = "");

    int getScreenSizeCount() const { return static_cast<int>(_screenSizeArray.size()); }
    const SimulatorScreenSize& getScreenSize(int index) const {
        return _screenSizeArray.at(static_cast<size_t>(index));
    }

    cocos2d::Size getInitViewSize() const { return _initViewSize; }
    void setInitViewSize(const cocos2d::Size& size) { _initViewSize = size; }
    const std::string& getInitViewName() const { return _viewName; }
    const std::string& getEntryFile() const { return _entryfile; }
    bool isLandscape() const { return _isLandscape; }
    bool isWindowTop() const { return _isWindowTop; }
    int getConsolePort() const { return _consolePort; }
    int getUploadPort() const { return _uploadPort; }
    int getDebugPort() const { return _debugPort; }
    const std::string& getBindAddress() const { return _bindAddress; }
    void setBindAddress(const std::string& address) { _bindAddress = address; }
    // The document of the last read that parsed.
    const rapidjson::Document& getConfigJsonRoot() const { return _docRootjson; }

    // The window title when no config.json names one.
    static const char* defaultViewName();

private:
    ConfigParser();
    void applyInitConfig(const rapidjson::Value& config);
    void appendScreenSizes(const rapidjson::Value& list);

    std::vector<SimulatorScreenSize> _screenSizeArray;
    cocos2d::Size _initViewSize;
    std::string _viewName;
    std::string _entryfile;
    bool _isLandscape = true;
    bool _isWindowTop = false;
    int _consolePort = 6010;
    int _uploadPort = 6020;
    int _debugPort = 1024;
    std::string _bindAddress;
    rapidjson::Document _docRootjson;

    static ConfigParser* s_sharedConfigParserInstance;
};
