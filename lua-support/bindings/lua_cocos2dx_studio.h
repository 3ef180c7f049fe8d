// Lua API of the node loader ("cc.CSLoader", the changed creators) and the panel preloader ("cc.CSPreload").
#pragma once

struct lua_State;

int lua_register_cocos2dx_csloader_CSLoader(lua_State* L);
int lua_register_cocos2dx_csloader_CSPreload(lua_State* L);
// Registers "cc.CSLoader" then "cc.CSPreload" in the "cc" module; returns 1.
int register_all_cocos2dx_csloader(lua_State* L);
