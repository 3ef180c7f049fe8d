// The Lua state, script execution and the calls from native code into Lua.
#include "LuaStack.h"

#include "LuaLoader.h"
#include "LuaBasicConversions.h"
#include "LuaScriptHandlerMgr.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"
#include "ToluaFix.h"

namespace {

// Registry key of the owning LuaStack (its address is the key).
char s_stackKey;

// Extensions tried by executeScriptFile, in this order: the compiled chunk first, then the source.
const char kByteCodeExt[] = ".luac";
const char kSourceExt[] = ".lua";

// Message handler for a script file run that nothing else reports: the error text and where it
// was raised.
int errorWithTraceback(lua_State* L) {
    // A non-string error object, such as a table, has no text, so a fixed message stands in. The
    // traceback still shows where the error was raised.
    const char* message = lua_tostring(L, 1);
    luaL_traceback(L, L, message != nullptr ? message : "(error object is not a string)", 1);
    return 1;
}

// print and release_print: "[LUA-print] " and the tostring() of each value, tab-joined.
int luaPrint(lua_State* L) {
    // n is the argument count. tostring is fetched once, stored just above the arguments at n+1,
    // and copied for each call.
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    const int tostringIndex = n + 1;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        lua_pushvalue(L, tostringIndex);
        lua_pushvalue(L, i);
        // An error raised inside a __tostring metamethod propagates out of print to its caller.
        lua_call(L, 1, 1);
        // luaL_error raises and does not come back; the return only satisfies the signature.
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    // Example: print(1, nil, true) logs "[LUA-print] 1\tnil\ttrue".
    cocos2d::log("[LUA-print] %s", lua_tostring(L, -1));
    return 0;
}

}  // namespace

LuaStack* LuaStack::create() {
    auto* stack = new LuaStack();
    // A stack whose state could not be created is deleted and null is returned, never a half-built
    // stack.
    if (!stack->init()) {
        delete stack;
        return nullptr;
    }
    return stack;
}

LuaStack* LuaStack::fromState(lua_State* L) {
    // The key is the address of a static, unique in the process, so the entry cannot clash with
    // other registry keys. A state with no entry gives null from lua_touserdata.
    lua_pushlightuserdata(L, &s_stackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

LuaStack::~LuaStack() {
    // lua_close frees every Lua value and reference, so handler ids from this state mean nothing
    // afterwards.
    if (_state != nullptr) lua_close(_state);
}

bool LuaStack::init() {
    _state = luaL_newstate();
    if (_state == nullptr) return false;
    luaL_openlibs(_state);
    tolua_open(_state);
    toluafix_open(_state);

    // Stores this stack in the registry so fromState can find it from code that only has the
    // lua_State, such as the module loader.
    lua_pushlightuserdata(_state, &s_stackKey);
    lua_pushlightuserdata(_state, this);
    lua_rawset(_state, LUA_REGISTRYINDEX);

    const luaL_Reg globals[] = {{"print", luaPrint}, {"release_print", luaPrint}, {nullptr, nullptr}};
    // luaL_register leaves the _G table on the stack, hence the pop.
    luaL_register(_state, "_G", globals);
    lua_pop(_state, 1);

    // The engine's classes are registered by lua_module_register; the stack brings only its own.
    g_luaType.clear();
    tolua_script_handler_mgr_open(_state);
    // Added after luaL_openlibs, so package.loaders already exists.
    addLuaLoader(cocos2dx_lua_loader);
    // Setup ends with an empty stack, so later calls start from height 0.
    lua_settop(_state, 0);
    return true;
}

void LuaStack::addSearchPath(const char* path) {
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    // Example: package.path "./?.lua" with path "res/src" gives "./?.lua;res/src/?.lua". The
    // loader also derives ".luac" and bare-name candidates from each template.
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path);
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

void LuaStack::addLuaLoader(lua_CFunction func) {
    if (func == nullptr) return;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");  // package loaders
    const int count = static_cast<int>(lua_objlen(_state, -1));
    // Entries 2..n move up one slot, copying from the top so none is overwritten before it is
    // read. The new loader then fills slot 2, and slot 1 stays first. Example: {preload, lua, c,
    // croot} becomes {preload, func, lua, c, croot}.
    for (int i = count + 1; i > 2; --i) {
        lua_rawgeti(_state, -1, i - 1);
        lua_rawseti(_state, -2, i);
    }
    lua_pushcfunction(_state, func);
    lua_rawseti(_state, -2, 2);
    // Pops loaders and package, leaving the stack as it was.
    lua_pop(_state, 2);
}

void LuaStack::removeScriptObjectByObject(cocos2d::Ref* object) {
    // Makes the object's Lua userdata stale through its _luaID, then releases all its handlers.
    // object must not be null.
    toluafix_remove_ccobject_by_refid(_state, object->_luaID);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaStack::removeScriptHandler(int handler) { toluafix_remove_function_by_refid(_state, handler); }

int LuaStack::reallocateScriptHandler(int handler) {
    // A failed push leaves nothing on the stack, so -1 is returned with the stack unchanged.
    if (!pushFunctionByHandler(handler)) return -1;
    const int newHandler = toluafix_ref_function(_state, lua_gettop(_state), 0);
    // Pops the function copy that was just referenced again, leaving the stack height as before.
    lua_pop(_state, 1);
    return newHandler;
}

int LuaStack::executeString(const char* codes) {
    // A syntax error leaves a message instead of a function. executeFunction then finds no
    // function, logs and pops it, and returns 0.
    luaL_loadstring(_state, codes);
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename) {
    // A null name gives 0 without touching the stack.
    if (filename == nullptr) return 0;
    std::string base(filename);
    // ".luac" goes wherever it stands in the name; ".lua" only at the end.
    size_t pos = base.rfind(kByteCodeExt);
    if (pos != std::string::npos) {
        // erase drops everything from the match on. Examples: "game.luac" becomes "game",
        // "a.luac.bak" becomes "a", and "app/main.lua" becomes "app/main".
        base.erase(pos);
    } else {
        const size_t extLen = sizeof(kSourceExt) - 1;
        if (base.size() >= extLen && base.compare(base.size() - extLen, extLen, kSourceExt) == 0) {
            base.erase(base.size() - extLen);
        }
    }

    auto* utils = cocos2d::FileUtils::getInstance();
    std::string chosen = base + kByteCodeExt;
    if (!utils->isFileExist(chosen)) {
        chosen = base + kSourceExt;
        // The bare name is used even if it does not exist. A missing file then reads as null data
        // and gives 0.
        if (!utils->isFileExist(chosen)) chosen = base;
    }
    const std::string fullPath = utils->fullPathForFilename(chosen);
    const cocos2d::Data data = utils->getDataFromFile(fullPath);
    if (data.isNull()) return 0;
    if (luaLoadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                      fullPath.c_str()) != 0) {
        // No script handler ever sees a file that does not load: without this line it is lost.
        cocos2d::log("[LUA ERROR] %s", lua_tostring(_state, -1));
        lua_pop(_state, 1);
        return 0;
    }
    return callFunction(0, true);
}

int LuaStack::executeGlobalFunction(const char* functionName) {
    lua_getglobal(_state, functionName);
    // A missing global or a non-function value is logged and popped. It gives 0, the same result
    // as a function that returns nothing.
    if (!lua_isfunction(_state, -1)) {
        cocos2d::log("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::clean() { lua_settop(_state, 0); }
void LuaStack::pushInt(int intValue) { lua_pushinteger(_state, intValue); }
void LuaStack::pushFloat(float floatValue) { lua_pushnumber(_state, floatValue); }
// long goes through lua_Number, so values beyond its exact range lose precision.
void LuaStack::pushLong(long longValue) { lua_pushnumber(_state, static_cast<lua_Number>(longValue)); }
void LuaStack::pushBoolean(bool boolValue) { lua_pushboolean(_state, boolValue ? 1 : 0); }
void LuaStack::pushString(const char* stringValue) { lua_pushstring(_state, stringValue); }
// The explicit length lets strings with embedded zero bytes be pushed.
void LuaStack::pushString(const char* stringValue, int length) { lua_pushlstring(_state, stringValue, length); }
void LuaStack::pushNil() { lua_pushnil(_state); }

void LuaStack::pushObject(cocos2d::Ref* objectValue, const char* typeName) {
    if (objectValue == nullptr) {
        lua_pushnil(_state);
        return;
    }
    // The object's _ID and the address of its _luaID go to toluafix, which is given a place to
    // record the Lua-side id.
    toluafix_pushusertype_ccobject(_state, static_cast<int>(objectValue->_ID), &objectValue->_luaID, objectValue,
                                   typeName);
}

bool LuaStack::pushFunctionByHandler(int handler) {
    // Something is pushed for any id, so a value that is not a function is popped before false is
    // returned.
    toluafix_get_function_by_refid(_state, handler);
    if (lua_isfunction(_state, -1)) return true;
    // Handler 0 means no handler and is not logged.
    if (handler != 0) cocos2d::log("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
    lua_pop(_state, 1);
    return false;
}

int LuaStack::executeFunction(int numArgs) { return callFunction(numArgs, false); }

int LuaStack::callFunction(int numArgs, bool logUnhandledError) {
    // Example: with 2 arguments the function sits at -3.
    const int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(_state, functionIndex)) {
        cocos2d::log("value at stack [%d] is not function", functionIndex);
        // A value that is not a function is popped together with its arguments, so the stack
        // returns to its height before they were pushed.
        lua_pop(_state, numArgs + 1);
        return 0;
    }

    int traceback = 0;
    bool ownHandler = false;
    lua_getglobal(_state, "__G__TRACKBACK__");
    if (lua_isfunction(_state, -1)) {
        // Moves the handler beneath the function. With 2 arguments, [f, a, b, h] becomes [h, f, a,
        // b], so the handler sits at -4, which is functionIndex-1. The index stays valid because
        // lua_pcall runs at the same stack height.
        lua_insert(_state, functionIndex - 1);
        traceback = functionIndex - 1;
    } else if (logUnhandledError) {
        lua_pop(_state, 1);
        lua_pushcfunction(_state, errorWithTraceback);
        lua_insert(_state, functionIndex - 1);
        traceback = functionIndex - 1;
        ownHandler = true;
    } else {
        lua_pop(_state, 1);
    }

    // Exactly one result is requested, so on success one value sits above any inserted handler.
    if (lua_pcall(_state, numArgs, 1, traceback) != 0) {
        // The scripts' handler has reported the error; without one it is logged when asked, and
        // otherwise dropped.
        if (ownHandler) cocos2d::log("[LUA ERROR] %s", lua_tostring(_state, -1));
        // Pops the error value and, when one was inserted, the handler beneath it.
        lua_pop(_state, traceback == 0 ? 1 : 2);
        return 0;
    }

    int ret = 0;
    // lua_isnumber also accepts numeric strings, so a result of "42" gives 42.
    if (lua_isnumber(_state, -1)) {
        ret = static_cast<int>(lua_tointeger(_state, -1));
    } else if (lua_isboolean(_state, -1)) {
        ret = lua_toboolean(_state, -1) ? 1 : 0;
    }
    // Pops the result and, if present, the handler.
    lua_pop(_state, traceback == 0 ? 1 : 2);
    return ret;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    // base is the stack height below the arguments, clamped at 0 when numArgs is larger than the
    // stack.
    int base = lua_gettop(_state) - numArgs;
    if (base < 0) base = 0;
    int ret = 0;
    if (pushFunctionByHandler(handler)) {
        // The function was pushed above the arguments; inserting it moves it beneath them.
        // Example: [x, dt, f] becomes [x, f, dt].
        if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
        ret = executeFunction(numArgs);
    }
    // Restores the caller's stack (the engine emptied the whole frame, losing a binding's
    // own values such as the self it was about to return).
    lua_settop(_state, base);
    return ret;
}

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen) {
    // Each call resets everything first, so a call with a null or empty key or sign turns
    // decryption off.
    _xxteaKey.clear();
    _xxteaSign.clear();
    _xxteaEnabled = false;
    if (key != nullptr && keyLen > 0 && sign != nullptr && signLen > 0) {
        _xxteaKey.assign(key, static_cast<size_t>(keyLen));
        _xxteaSign.assign(sign, static_cast<size_t>(signLen));
        _xxteaEnabled = true;
    }
}
