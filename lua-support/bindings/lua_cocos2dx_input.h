// Lua API of touches, mouse and keyboard events, their listeners and the cc.Handler kinds.
#pragma once

struct lua_State;

int register_all_cocos2dx_input(lua_State* L);
