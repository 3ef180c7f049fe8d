// The engine's script engine: a singleton over the one LuaStack. Its execute* calls leave the
// Lua stack empty.
#pragma once

#include "LuaStack.h"
#include "base/ScriptSupport.h"

class LuaEngine : public cocos2d::ScriptEngineProtocol {
public:
    // Creates the engine (and its stack) on first use.
    static LuaEngine* getInstance();
    // The engine if one exists, without creating it.
    static LuaEngine* peekInstance();
    // Deletes the engine unless the ScriptEngineManager owns it (then remove it there).
    static void destroyInstance();
    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }

    cocos2d::ccScriptType getScriptType() override { return cocos2d::kScriptTypeLua; }
    void removeScriptObjectByObject(cocos2d::Ref* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    // Node events go to the node's NODE handler as "enter", "exit", "enterTransitionFinish",
    // "exitTransitionStart" or "cleanup".
    int sendEvent(cocos2d::ScriptEvent* evt) override;

    void addSearchPath(const char* path);
    void addLuaLoader(lua_CFunction func);

private:
    LuaEngine() = default;
    bool init();

    LuaStack* _stack = nullptr;
};
