// Fuzzes the scripts' cjson.decode, with decode_lua_nil on, with random JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "extensions/CjsonNil.h"
#include "lua.hpp"

namespace {

// Keeps the module's decode in the registry so each input costs one call.
lua_State* shared_state() {
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        lua_cjson_new(state);
        lua_getfield(state, -1, "decode");
        lua_setfield(state, LUA_REGISTRYINDEX, "fuzz.decode");
        lua_pop(state, 1);
        std::atexit([] { lua_close(shared_state()); });  // lets the leak check see a clean exit
        return state;
    }();
    return L;
}

// True when the table at the top holds the null sentinel at any depth.
bool holds_null(lua_State* L) {
    bool found = false;
    lua_pushnil(L);
    while (!found && lua_next(L, -2)) {
        found = (lua_type(L, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == nullptr) ||
                (lua_type(L, -1) == LUA_TTABLE && holds_null(L));
        lua_pop(L, 1);
    }
    if (found) lua_pop(L, 1);  // the key left by the early stop
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = shared_state();
    lua_getfield(L, LUA_REGISTRYINDEX, "fuzz.decode");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 1, 0) == 0) {
        // No null sentinel may survive anywhere in the result.
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == nullptr) __builtin_trap();
        if (lua_istable(L, -1) && holds_null(L)) __builtin_trap();
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
