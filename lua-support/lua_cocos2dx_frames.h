// Lua API of sprite frames and animations, texture memory control, file links and zip, and the
// small engine additions (point transform, pixel read, Base64 sprites).
#pragma once

struct lua_State;

// Each appends to classes registered before it (cc.Node, cc.Sprite, cc.Image, cc.TextureCache,
// cc.FileUtils) or registers its own; returns 1.
int lua_register_cocos2dx_SpriteFrames(lua_State* L);
int lua_register_cocos2dx_TextureMemory(lua_State* L);
int lua_register_cocos2dx_FileLinks(lua_State* L);
int lua_register_cocos2dx_Extras(lua_State* L);

// Every registration above, in order; called after the image classes.
int register_all_cocos2dx_frames(lua_State* L);
