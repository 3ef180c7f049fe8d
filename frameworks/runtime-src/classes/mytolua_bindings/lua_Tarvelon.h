// Lua class "Tarvelon" (global module): the scripts' side of the platform class.
#pragma once

#include <string>

struct lua_State;

// Registers the class and its 14 functions; returns 1.
int lua_register_Tarvelon(lua_State* L);
// Opens the binding system and the global module, then registers "Tarvelon"; returns 1.
int register_all_Tarvelon(lua_State* L);

// A function of an all-static class called with a colon and one string argument, whose result is
// the first value (the class table). HandlerPlatform's one function has this shape too.
int lua_static_text_call(lua_State* L, const char* luaType, const char* method, const char* binding,
                          void (*call)(std::string));
