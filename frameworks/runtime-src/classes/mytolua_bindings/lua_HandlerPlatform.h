// Lua class "HandlerPlatform" (global module): the installer entry point for scripts.
#pragma once

struct lua_State;

// Registers the class and its one function; returns 1.
int lua_register_HandlerPlatform(lua_State* L);
// Opens the binding system and the global module, then registers "HandlerPlatform"; returns 1.
int register_all_HandlerPlatform(lua_State* L);
