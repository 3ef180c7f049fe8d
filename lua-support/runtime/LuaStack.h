// The one Lua state of the process: standard libraries, tolua++, the engine's Lua API, script
// loading through FileUtils, and calls into Lua with the handler result rules.
#pragma once

#include <string>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
}

namespace cocos2d {
class Ref;
}

class LuaStack {
public:
    // A ready stack (libraries, tolua, print, the core Lua API, the search-path loader).
    static LuaStack* create();
    // The stack that owns L, or null (for loaders and callbacks that only have the state).
    static LuaStack* fromState(lua_State* L);
    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    lua_State* getLuaState() const { return _state; }

    // Appends ";path/?.lua" to package.path.
    void addSearchPath(const char* path);
    // Inserts a module loader at package.loaders[2], after the preload searcher.
    void addLuaLoader(lua_CFunction func);

    // Makes the object's userdata stale and releases its script handlers.
    void removeScriptObjectByObject(cocos2d::Ref* object);
    void removeScriptHandler(int handler);
    // A new handler for the same function (the old one stays valid until removed).
    int reallocateScriptHandler(int handler);

    int executeString(const char* codes);
    // Runs "name.luac" if it exists, else "name.lua", else the bare name, found through FileUtils.
    // Result rules of executeFunction. A file that does not load, and an error that no
    // __G__TRACKBACK__ takes, are logged as one "[LUA ERROR] " line (with the traceback for a
    // runtime error) and give 0.
    int executeScriptFile(const char* filename);
    int executeGlobalFunction(const char* functionName);

    // Empties the stack.
    void clean();
    void pushInt(int intValue);
    void pushFloat(float floatValue);
    void pushLong(long longValue);
    void pushBoolean(bool boolValue);
    void pushString(const char* stringValue);
    void pushString(const char* stringValue, int length);
    void pushNil();
    // Pushes an engine object under its most derived registered type (nil for null).
    void pushObject(cocos2d::Ref* objectValue, const char* typeName);

    // Pushes the function kept under the handler; false (with nothing pushed) when there is none.
    bool pushFunctionByHandler(int handler);
    // Calls the function under its numArgs arguments. Result: a number or numeric string gives
    // its integer value, a boolean 1/0, anything else 0; an error goes to __G__TRACKBACK__ when
    // scripts define it and gives 0. The function and its arguments are popped.
    int executeFunction(int numArgs);
    // executeFunction on the handler's function with the numArgs values on top; 0 when the
    // handler names no function. The stack ends as it was before the arguments were pushed.
    int executeFunctionByHandler(int handler, int numArgs);

    // Keeps copies of key and sign; decryption is on only when both are non-empty.
    void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
    bool isXXTEAEnabled() const { return _xxteaEnabled; }
    const std::string& getXXTEAKey() const { return _xxteaKey; }
    const std::string& getXXTEASign() const { return _xxteaSign; }

    // Loads one chunk (decrypting it when it carries the sign), skipping a UTF-8 byte-order mark.
    // Pushes the function, or the error message; returns the luaL_loadbuffer code.
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    // Lua-callable: fills package.preload from the zip archive named by argument 1.
    static int luaLoadChunksFromZIP(lua_State* L);
    // Fills package.preload from a zip archive of chunks; 1 on success, 0 on failure.
    int loadChunksFromZIP(const char* zipFilePath);

protected:
    LuaStack() = default;
    bool init();
    // executeFunction; with logUnhandledError, an error that no __G__TRACKBACK__ takes is logged
    // with its traceback instead of dropped.
    int callFunction(int numArgs, bool logUnhandledError);

    lua_State* _state = nullptr;
    bool _xxteaEnabled = false;
    std::string _xxteaKey;
    std::string _xxteaSign;
};
