// Lua API of the ui widgets ("ccui.*": Widget, Layout, ScrollView, ListView with its virtual list,
// ImageView, Text, TextBMFont, Button, CheckBox, LoadingBar, LinearLayoutParameter, Scale9Sprite)
// and cc.LayerColor / cc.LayerGradient, with the stock ccui constants.
#pragma once

struct lua_State;

namespace cocos2d {
class Ref;
}

// The ui bindings' shared forwarder: calls the handler with (sender, eventType) and leaves the
// Lua stack as it found it.
void handleUIEvent(int handler, cocos2d::Ref* sender, int eventType);

// Registers the classes (after cc.Node and cc.Sprite); returns 1.
int register_all_cocos2dx_ui(lua_State* L);
