// The simulator library's screen-size presets: the sizes the host's View menu offers.
#pragma once

#include <vector>

#include "base/Types.h"
#include "simulator/ConfigParser.h"

class SimulatorConfig {
public:
    static SimulatorConfig* getInstance();

    int getScreenSizeCount() const { return static_cast<int>(_screenSizeArray.size()); }
    // Presets are kept in portrait (width below height); their titles name the landscape size.
    const SimulatorScreenSize& getScreenSize(int index) const {
        return _screenSizeArray.at(static_cast<size_t>(index));
    }
    // The index of the preset of that size in either orientation, -1 when none matches.
    int checkScreenSize(const cocos2d::Size& size) const;

private:
    SimulatorConfig();

    std::vector<SimulatorScreenSize> _screenSizeArray;
};
