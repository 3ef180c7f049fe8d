// Lua class "CheckCSLoaderState" (global module): isCreatingProjectNode.
#pragma once

struct lua_State;

// Registers the class and its one static function; returns 1.
int lua_register_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState(lua_State* L);
// Opens the binding system and the global module, then registers "CheckCSLoaderState"; returns 1.
int register_all_CheckCSLoaderState(lua_State* L);
