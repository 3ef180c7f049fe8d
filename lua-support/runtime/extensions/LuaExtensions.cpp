// The preload table of the client's compiled-in libraries and its installer.
#include "extensions/LuaExtensions.h"

#include "extensions/Hook.h"
#include "extensions/CjsonNil.h"
#include "extensions/LuasocketScripts.h"
#include "extensions/PublishedOpeners.h"
#include "lua.hpp"

namespace {

// The list must end with the null entry, because the loop in luaopen_lua_extensions stops at the
// first entry whose func is null. The "cjson" name loads luaopen_cjson_lua_nil, not the plain
// luaopen_cjson declared with the other openers.
const luaL_Reg kPreloadedModules[] = {
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"cjson", luaopen_cjson_lua_nil},
    {"lfs", luaopen_lfs},
    {"hook", luaopen_hook},
    {nullptr, nullptr},
};

}  // namespace

void luaopen_lua_extensions(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* entry = kPreloadedModules; entry->func; ++entry) {
        lua_pushcfunction(L, entry->func);
        // Index -2 is the preload table, which sits just under the function pushed for this entry;
        // setfield pops the function, so the stack holds package and preload again before the next
        // entry.
        lua_setfield(L, -2, entry->name);
    }
    lua_pop(L, 2);
    // This runs after both pops, because luaopen_luasocket_scripts looks up package.preload again
    // by itself.
    luaopen_luasocket_scripts(L);
}
