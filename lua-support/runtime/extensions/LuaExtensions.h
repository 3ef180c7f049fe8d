// The client's compiled-in Lua libraries, reached by scripts through `require`.
#pragma once

struct lua_State;

// Fills package.preload with "socket.core", "mime.core", "cjson", "lfs", "hook" and luasocket's
// ten Lua modules. Sets no global.
void luaopen_lua_extensions(lua_State* L);
