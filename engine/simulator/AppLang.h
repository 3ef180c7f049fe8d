// The simulator library's localisation table: the host's menu texts in the user's language.
#pragma once

#include <string>

class AppLang {
public:
    // The text for key in lang ("en", "zh", ...). The English text is the key itself, so an
    // unknown language or key gives the key back.
    static std::string getString(const std::string& lang, const std::string& key);
};
