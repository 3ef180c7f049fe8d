// Openers of the Lua C modules taken from Debian's static libraries (luasocket, lua-cjson, lfs).
// Declared here so that /usr/include/lua5.1, which carries a Lua 5.1 lua.h, stays off the path.
#pragma once

struct lua_State;

extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_lfs(lua_State* L);
}
