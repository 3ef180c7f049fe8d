// The scripts' "cjson" module: Debian's lua-cjson with the added option "decode_lua_nil".
#pragma once

struct lua_State;

// Opener for package.preload["cjson"]: a new module instance (see lua_cjson_new).
int luaopen_cjson_lua_nil(lua_State* L);

// Builds a module instance with its own configuration: the published functions, "decode" going
// through the decode_lua_nil option (on), "decode_lua_nil", "new", then "null", "_NAME" and
// "_VERSION". Returns 1.
int lua_cjson_new(lua_State* L);
