// The Lua module "db": the DragonBones runtime and its cocos2d-x adapter for scripts.
#pragma once

struct lua_State;

// The module entry: declares the "db" table and registers its classes (bases first).
int register_db_module(lua_State* L);

int lua_register_dragonbones_Slot(lua_State* L);
int lua_register_dragonbones_CCArmatureDisplay(lua_State* L);
int lua_register_dragonbones_IAnimatable(lua_State* L);
int lua_register_dragonbones_AnimationState(lua_State* L);
int lua_register_dragonbones_BaseFactory(lua_State* L);
int lua_register_dragonbones_Animation(lua_State* L);
int lua_register_dragonbones_DragonBonesData(lua_State* L);
int lua_register_dragonbones_CCFactory(lua_State* L);
int lua_register_dragonbones_CCSlot(lua_State* L);
int lua_register_dragonbones_Armature(lua_State* L);
int lua_register_dragonbones_WorldClock(lua_State* L);
int lua_register_dragonbones_CCTextureAtlasData(lua_State* L);
