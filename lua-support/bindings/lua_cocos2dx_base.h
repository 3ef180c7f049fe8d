// Lua API of cc.Ref, cc.Director and cc.Scheduler; each registration returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_Ref(lua_State* L);
int lua_register_cocos2dx_Director(lua_State* L);
int lua_register_cocos2dx_Scheduler(lua_State* L);
