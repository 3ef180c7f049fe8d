// Registers the engine's Lua API: the core "cc" classes first, then every other module.
#pragma once

struct lua_State;

int lua_module_register(lua_State* L);
