// Lua API of node components and relative layout in the stock shapes: cc.Component, the
// component methods of cc.Node, ccui.LayoutComponent with its edge constants, and ccui.Helper.
#pragma once

struct lua_State;

// Registers the classes (after cc.Node); returns 1.
int register_all_cocos2dx_ui_layout(lua_State* L);
