// Factory and skeleton data classes of the db module. Each registration returns 1.
#pragma once

struct lua_State;

int lua_register_dragonbones_BaseFactory(lua_State* L);
int lua_register_dragonbones_DragonBonesData(lua_State* L);
