// Lua API of cc.FileUtils; the registration returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_FileUtils(lua_State* L);
