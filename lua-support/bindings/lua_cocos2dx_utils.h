// The "utils" table of the "cc" module; the registration returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_utils(lua_State* L);
