// Lua bindings of the game-server net data classes, in the global module.
#pragma once

struct lua_State;

int lua_register_Q61NetDataSend(lua_State* L);
int lua_register_Q61NetDataReceive(lua_State* L);
// Registers "Q61NetDataSend" and "Q61NetDataReceive" (both deriving from "cc.Ref").
int register_all_Q61NetData(lua_State* L);
