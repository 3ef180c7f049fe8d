// Lua API of the tile maps (ccexp.TMXTiledMap, ccexp.TMXLayer, cc.TMXObjectGroup).
#pragma once

struct lua_State;

// After cc.Node is registered; returns 1.
int register_all_cocos2dx_tmx(lua_State* L);
