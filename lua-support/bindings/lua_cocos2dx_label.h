// Lua API of cc.Label and of the letter sprites labels hand out (cc.LabelLetter).
#pragma once

#include "LuaBinding.h"

// The text effects of cc.Label and of the widgets that draw one (ccui.Text), in the stock argument
// shapes; only the outline's default size differs between the classes.
template <class T>
int luab_enable_outline(lua_State* L, const char* luaType, const char* binding, int defaultSize) {
    auto c = luab_member<T>(L, luaType, "enableOutline", binding);
    cocos2d::Color4B color;
    int size = defaultSize;
    if (c.argc >= 1 && c.argc <= 2 && c.arg(2, &color) && (c.argc < 2 || c.arg(3, &size))) {
        c.self->enableOutline(color, size);
        return c.returnSelf();
    }
    return c.fail(1);
}

template <class T>
int luab_enable_shadow(lua_State* L, const char* luaType, const char* binding) {
    auto c = luab_member<T>(L, luaType, "enableShadow", binding);
    cocos2d::Color4B color = cocos2d::Color4B::BLACK;
    cocos2d::Size offset(2, -2);
    int blur = 0;
    if (c.argc <= 3 && (c.argc < 1 || c.arg(2, &color)) && (c.argc < 2 || c.arg(3, &offset)) &&
        (c.argc < 3 || c.arg(4, &blur))) {
        c.self->enableShadow(color, offset, blur);
        return c.returnSelf();
    }
    return c.fail(0);
}

// cc.LabelLetter: one method, setVisible, over the base cc.Sprite. Register it after every other
// "cc" class so letters pushed as sprites arrive under their own type.
int lua_register_cocos2dx_LabelLetter(lua_State* L);
// cc.Label (after cc.Node and cc.Sprite), then cc.LabelLetter; returns 1.
int register_all_cocos2dx_label(lua_State* L);
