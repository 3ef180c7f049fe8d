// The interface language as the environment's locale names it.
#include "simulator/DeviceEx.h"

#include <cctype>
#include <cstdlib>

namespace player {

DeviceEx* DeviceEx::getInstance() {
    static DeviceEx instance;
    return &instance;
}

std::string DeviceEx::getCurrentUILangName() const {
    const char* locale = std::getenv("LANG");
    std::string lang;
    for (const char* c = locale; c != nullptr && std::isalpha(static_cast<unsigned char>(*c)); ++c)
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    // "C" and "POSIX" name no language; they are the untranslated, English texts.
    if (lang.empty() || lang == "c" || lang == "posix") return "en";
    return lang;
}

}  // namespace player
