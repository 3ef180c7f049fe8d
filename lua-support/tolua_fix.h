// Object identity and function handlers on top of tolua++: one userdata per engine object,
// made stale when the object dies, and Lua functions kept as integer handlers.
#pragma once

#include "tolua++.h"

// Creates the registry tables the functions below use; call once per state after tolua_open.
void toluafix_open(lua_State* L);

// Pushes the engine object `ptr` (which must point at its cocos2d::Ref part) under its most
// derived registered type, falling back to `type`. The first push records `uid` in `*p_refid`.
// A null ptr or p_refid pushes nil and returns -1; an unregistered type pushes nil and returns -2.
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type);

// Forgets the object recorded under `refid`: its userdata loses its payload and Lua fields, so
// later method calls raise a Lua error. Returns 0, or -2 when the refid is unknown.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

// Keeps the function at `lo` and returns its handler (from 1, never reused); 0 for a non-function.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the function kept under `refid` (nil when there is none).
void toluafix_get_function_by_refid(lua_State* L, int refid);
// Lets go of the function kept under `refid`.
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// tolua-style check: the value at `lo` exists and is a function.
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// tolua-style check: the value at `lo` is a table (or absent when def is set).
int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Gives the class metatable at `mt` an __index that LuaJIT compiles (peer, raw fields up the
// chain, then tolua's lookup) and keeps the peer mirror in step with tolua's __newindex.
void toluafix_install_fast_index(lua_State* L, int mt);

// Logs the stack's values, one per line, under `label` (debugging aid).
void toluafix_stack_dump(lua_State* L, const char* label);
