// Registers the Lua modules beyond the core that the stack registers itself.
#pragma once

struct lua_State;

int lua_module_register(lua_State* L);
