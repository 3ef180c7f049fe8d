// Lua API of the node loader: "cc.CSLoader" with the changed loader's creators.
#pragma once

struct lua_State;

int lua_register_cocos2dx_csloader_CSLoader(lua_State* L);
// Registers "cc.CSLoader" in the "cc" module; returns 1.
int register_all_cocos2dx_csloader(lua_State* L);
