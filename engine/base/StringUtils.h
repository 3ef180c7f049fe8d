// String helpers of the stock engine: printf-style formatting and number-to-text.
#pragma once

#include <cstdarg>
#include <sstream>
#include <string>
#include <vector>

namespace cocos2d {
namespace StringUtils {

std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The same over a va_list (for other variadic functions such as log).
std::string vformat(const char* format, va_list args);

template <typename T>
std::string toString(T arg) {
    std::ostringstream ss;
    ss << arg;
    return ss.str();
}

// Splits on a single-character delimiter, keeping empty fields.
std::vector<std::string> split(const std::string& text, char delimiter);

}  // namespace StringUtils
}  // namespace cocos2d
