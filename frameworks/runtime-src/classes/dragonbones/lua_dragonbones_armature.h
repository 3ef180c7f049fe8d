// Slot, animatable, armature and world clock classes of the db module. Each registration returns 1.
#pragma once

struct lua_State;

int lua_register_dragonbones_Slot(lua_State* L);
int lua_register_dragonbones_IAnimatable(lua_State* L);
int lua_register_dragonbones_Armature(lua_State* L);
int lua_register_dragonbones_WorldClock(lua_State* L);
