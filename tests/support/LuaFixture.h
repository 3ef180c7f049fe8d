// Shared GoogleTest fixture: a headless engine and a fresh Lua engine with every module
// registered, plus helpers to read its globals (running Lua: LuaRunner).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LuaEngine.h"
#include "LuaRun.h"
#include "LuaStack.h"

class LuaFixture : public ::testing::Test, public LuaRunner {
protected:
    void SetUp() override;
    // Checks the stack is balanced, drains the autorelease pool and removes the Lua engine.
    void TearDown() override;

    // A global read back from Lua: numbers, strings (tostring) and booleans.
    double globalNumber(const char* name);
    std::string globalString(const char* name);
    bool globalBool(const char* name);
    // Number of Lua functions currently kept as handlers.
    int liveHandlers();
    // Releases everything autoreleased so far (what the end of a frame does).
    static void drainPool();
    // Log lines seen since the test began.
    const std::vector<std::string>& logLines() const { return _logLines; }
    bool logContains(const std::string& text) const;

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;

private:
    std::vector<std::string> _logLines;
};

// Fails the test when a scope leaves the Lua stack deeper or shallower than it found it.
class LuaStackBalance {
public:
    explicit LuaStackBalance(lua_State* L);
    ~LuaStackBalance();
    LuaStackBalance(const LuaStackBalance&) = delete;
    LuaStackBalance& operator=(const LuaStackBalance&) = delete;

private:
    lua_State* _L;
    int _top;
};
