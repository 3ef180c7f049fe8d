// Lua API of cc.Node and cc.Scene; each registration returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_Node(lua_State* L);
int lua_register_cocos2dx_Scene(lua_State* L);
