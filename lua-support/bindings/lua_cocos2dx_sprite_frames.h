// Lua API of sprite frames, animations and their caches; the registration returns 1. It appends
// to cc.Sprite, registered before it.
#pragma once

struct lua_State;

int lua_register_cocos2dx_SpriteFrames(lua_State* L);
