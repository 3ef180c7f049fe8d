// Fuzzes the config.json reader with random file contents, then hands the result on as the host
// does (frame size, orientation, dump): nothing may crash, and a read never leaves a view taller
// than wide.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Log.h"
#include "simulator/ConfigParser.h"
#include "simulator/ProjectConfig.h"

namespace {

const std::string& inputPath() {
    static const std::string path = "/tmp/fuzz-config-" + std::to_string(getpid()) + ".json";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        cocos2d::setLogToConsole(false);
        std::atexit([] { std::remove(inputPath().c_str()); });
        return true;
    }();
    (void)quiet;

    FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ConfigParser::purge();
    ConfigParser* parser = ConfigParser::getInstance();
    parser->readConfig(inputPath());
    cocos2d::Size view = parser->getInitViewSize();
    if (view.width < view.height) std::abort();

    ProjectConfig config;
    config.setFrameSize(view);
    if (parser->isLandscape())
        config.changeFrameOrientationToLandscape();
    else
        config.changeFrameOrientationToPortait();
    config.setScriptFile(parser->getEntryFile());
    config.setConsolePort(parser->getConsolePort());
    config.setFileUploadPort(parser->getUploadPort());
    for (int i = 0; i < parser->getScreenSizeCount(); ++i) (void)parser->getScreenSize(i).title.size();
    config.dump();
    return 0;
}
