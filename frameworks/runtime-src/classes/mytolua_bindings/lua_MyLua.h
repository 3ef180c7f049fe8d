// Lua module "MyLua": GaussianBlur, the blurred screenshot.
#pragma once

struct lua_State;

// Creates (or takes) the global table "MyLua" and puts "GaussianBlur" in it; returns 1.
int register_all_MyLua(lua_State* L);
