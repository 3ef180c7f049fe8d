// The cocos2d-x adapter's classes of the db module: armature display, factory, slot and texture
// atlas data. Each registration returns 1.
#pragma once

struct lua_State;

int lua_register_dragonbones_CCArmatureDisplay(lua_State* L);
int lua_register_dragonbones_CCFactory(lua_State* L);
int lua_register_dragonbones_CCSlot(lua_State* L);
int lua_register_dragonbones_CCTextureAtlasData(lua_State* L);
