// The `require` loader that finds modules through the engine's search paths.
#pragma once

struct lua_State;

// package.loaders entry: tries "p.luac", "p.lua" and "p" for every package.path template p.
int cocos2dx_lua_loader(lua_State* L);
