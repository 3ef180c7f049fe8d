// Animation and animation state classes of the db module. Each registration returns 1.
#pragma once

struct lua_State;

int lua_register_dragonbones_AnimationState(lua_State* L);
int lua_register_dragonbones_Animation(lua_State* L);
