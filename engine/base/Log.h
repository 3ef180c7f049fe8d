// Engine log: printf-style lines to stdout, flushed at once, and mirrored to an optional sink
// (tests and the debug log file observe lines through it).
#pragma once

#include <functional>
#include <string>

namespace cocos2d {

using LogSink = std::function<void(const std::string& line)>;

// Writes one line (a newline is added) to stdout and the sink.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Replaces the sink; an empty function removes it. Returns the previous sink.
LogSink setLogSink(LogSink sink);
// Turns the stdout copy off or on (the sink still receives every line).
void setLogToConsole(bool enabled);

}  // namespace cocos2d

#define CCLOG(...) cocos2d::log(__VA_ARGS__)
#define CCLOGINFO(...) cocos2d::log(__VA_ARGS__)
#define CCLOGWARN(...) cocos2d::log(__VA_ARGS__)
#define CCLOGERROR(...) cocos2d::log(__VA_ARGS__)
