// The common phone and tablet sizes offered as presets.
#include "simulator/SimulatorConfig.h"

SimulatorConfig* SimulatorConfig::getInstance() {
    static SimulatorConfig instance;
    return &instance;
}

SimulatorConfig::SimulatorConfig()
    : _screenSizeArray{
          {"iPhone 3Gs (480x320)", 320, 480}, {"iPhone 4 (960x640)", 640, 960},    {"iPhone 5 (1136x640)", 640, 1136},
          {"iPad (1024x768)", 768, 1024},     {"Android (800x480)", 480, 800},     {"Android (854x480)", 480, 854},
          {"Android (1280x720)", 720, 1280},  {"Android (1920x1080)", 1080, 1920},
      } {}

int SimulatorConfig::checkScreenSize(const cocos2d::Size& size) const {
    // The sizes are truncated to int before comparing, so 959.9 is compared as 959.
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    for (int i = 0; i < getScreenSizeCount(); ++i) {
        const SimulatorScreenSize& preset = getScreenSize(i);
        // Either orientation matches, and the first preset in array order wins: 960x640 and
        // 640x960 both give index 1.
        if ((preset.width == width && preset.height == height) || (preset.width == height && preset.height == width))
            return i;
    }
    return -1;
}
