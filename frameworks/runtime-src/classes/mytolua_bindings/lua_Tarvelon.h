// Lua class "Tarvelon" (global module): the scripts' side of the platform class.
#pragma once

struct lua_State;

// Registers the class and its 14 functions; returns 1.
int lua_register_Tarvelon(lua_State* L);
// Opens the binding system and the global module, then registers "Tarvelon"; returns 1.
int register_all_Tarvelon(lua_State* L);
