// The "hook" module: a call timer for scripts, built on the Lua debug hook.
#pragma once

struct lua_State;

// Returns a new table whose only field "new" makes hook functions for debug.sethook. The first
// call in a state also wraps debug.sethook, so that while one of these hooks is set the state runs
// interpreted (LuaJIT reports no call or return from compiled code).
int luaopen_hook(lua_State* L);
