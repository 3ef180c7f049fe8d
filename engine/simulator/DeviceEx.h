// The simulator library's device facts that the host's menus need: the user's interface language.
#pragma once

#include <string>

namespace player {

class DeviceEx {
public:
    static DeviceEx* getInstance();

    // The language part of LANG in lower case ("en_US.UTF-8" gives "en"); "en" when LANG is
    // unset, empty, "C" or "POSIX".
    std::string getCurrentUILangName() const;

private:
    DeviceEx() = default;
};

}  // namespace player
