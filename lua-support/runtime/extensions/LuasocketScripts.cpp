// Loaders that compile an embedded luasocket module when a script first requires it.
#include "extensions/LuasocketScripts.h"

#include "lua.hpp"

namespace {

// Upvalue 1: the EmbeddedLuaModule to run. `require` passes the module name, which the chunk
// receives as `...`; its results are require's.
int load_embedded_module(lua_State* L) {
    const auto* module = static_cast<const EmbeddedLuaModule*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int nargs = lua_gettop(L);
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(module->source), module->size, module->name) != 0) {
        return lua_error(L);
    }
    lua_insert(L, 1);
    lua_call(L, nargs, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

int luaopen_luasocket_scripts(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (size_t i = 0; i < kLuasocketModuleCount; ++i) {
        lua_pushlightuserdata(L, const_cast<EmbeddedLuaModule*>(&kLuasocketModules[i]));
        lua_pushcclosure(L, load_embedded_module, 1);
        lua_setfield(L, -2, kLuasocketModules[i].name);
    }
    lua_pop(L, 2);
    return 0;
}
