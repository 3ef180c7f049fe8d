// Lua API of the engine's image classes: cc.Image, cc.Texture2D, cc.TextureCache, cc.Sprite.
#pragma once

struct lua_State;

// Registers the four classes (after cc.Ref and cc.Node) and Director:getTextureCache; returns 1.
int register_all_cocos2dx_image(lua_State* L);
