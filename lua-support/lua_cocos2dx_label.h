// Lua API of cc.Label and of the letter sprites labels hand out (cc.LabelLetter).
#pragma once

struct lua_State;

// cc.LabelLetter: one method, setVisible, over the base cc.Sprite. Register it after every other
// "cc" class so letters pushed as sprites arrive under their own type.
int lua_register_cocos2dx_LabelLetter(lua_State* L);
// cc.Label (after cc.Node and cc.Sprite), then cc.LabelLetter; returns 1.
int register_all_cocos2dx_label(lua_State* L);
