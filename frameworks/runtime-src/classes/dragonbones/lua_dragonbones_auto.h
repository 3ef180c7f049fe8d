// The Lua module "db": the DragonBones runtime and its cocos2d-x adapter for scripts.
#pragma once

struct lua_State;

// The module entry: declares the "db" table and registers its classes (bases first).
int register_db_module(lua_State* L);
