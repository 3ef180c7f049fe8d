// The engine's application delegate: the client's launch (Lua engine, module registration,
// decryption switch, search paths, start script) and its background and foreground events.
#pragma once

#include "platform/Application.h"

struct lua_State;

class AppDelegate : public cocos2d::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    // The launch; false only when the start script returns a non-zero result.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // Runs "main.lua" and returns the script engine's result unchanged.
    virtual int runGame();
};

// An empty hook for further package registrations; returns 0.
int register_packages();
// Puts every entry of the preload table into package.preload.
void register_preload_modules(lua_State* L);
// Registers the client's own Lua modules in their fixed order; returns 0.
int register_game_modules(lua_State* L);
