// The engine's log line writer.
#include "base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/StringUtils.h"

namespace cocos2d {

namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}
bool s_logToConsole = true;
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = StringUtils::vformat(format, args);
    va_end(args);

    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        sink = sinkSlot();
        if (s_logToConsole) {
            // One write per line so that lines from several threads never interleave.
            std::string out = line;
            out.push_back('\n');
            std::fwrite(out.data(), 1, out.size(), stdout);
            std::fflush(stdout);
        }
    }
    // Called outside the lock: a sink may log itself.
    if (sink) sink(line);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(logMutex());
    LogSink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

void setLogToConsole(bool enabled) {
    std::lock_guard<std::mutex> lock(logMutex());
    s_logToConsole = enabled;
}

}  // namespace cocos2d
