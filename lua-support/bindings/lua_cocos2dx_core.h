// The engine's core Lua API ("cc" module): its classes, bases before subclasses, the "utils"
// table, and the value constructors cc.p, cc.size, cc.rect and cc.c4b. Returns 1 (0 when the
// constructors fail to load).
#pragma once

struct lua_State;

int register_all_cocos2dx_core(lua_State* L);
