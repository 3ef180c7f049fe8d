// printf-style formatting into std::string of any length.
#include "base/StringUtils.h"

#include <cstdarg>
#include <cstdio>

namespace cocos2d {
namespace StringUtils {

// Tries a 512-byte stack buffer first and, only when vsnprintf reports a longer result, formats
// again into a string of exactly that length; a null format or an encoding error gives "".
std::string vformat(const char* format, va_list args) {
    if (!format) return std::string();
    char stackBuf[512];
    va_list copy;
    // Each pass takes a fresh va_copy, since vsnprintf consumes the list.
    va_copy(copy, args);
    int needed = std::vsnprintf(stackBuf, sizeof(stackBuf), format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    // needed excludes the terminator, so 511 characters fit and 512 take the heap path.
    if (static_cast<size_t>(needed) < sizeof(stackBuf)) return std::string(stackBuf, static_cast<size_t>(needed));
    std::string out(static_cast<size_t>(needed), '\0');
    va_copy(copy, args);
    std::vsnprintf(&out[0], out.size() + 1, format, copy);
    va_end(copy);
    return out;
}

std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(delimiter, start);
        // "a,,b" gives "a", "", "b"; "a," gives "a", ""; "" gives one empty field.
        parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return parts;
}

}  // namespace StringUtils
}  // namespace cocos2d
