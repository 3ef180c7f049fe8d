// cc.TextureCache additions for texture memory control; the registration appends to
// cc.TextureCache and returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_TextureMemory(lua_State* L);
