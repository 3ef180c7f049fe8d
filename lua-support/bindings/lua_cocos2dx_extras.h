// cc.Node:transformPoint, cc.Image:getPixelColor and cc.utils:createSpriteFromBase64; the
// registration appends to those and returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_Extras(lua_State* L);
