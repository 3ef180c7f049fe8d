// The start of every headless benchmark program: no window, no log noise, Google Benchmark's own
// arguments read; false when an argument was not understood (the program should then end with 1).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/Log.h"

inline bool startHeadlessBench(int& argc, char** argv) {
    setenv("CLIENT_HEADLESS", "1", 1);
    cocos2d::setLogToConsole(false);
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}
