// Lua API of the event classes and cc.EventDispatcher; each registration returns 1.
#pragma once

struct lua_State;
namespace cocos2d {
class EventListenerCustom;
}

// Ties a script listener's handler to the listener's life and pushes the listener as luaType; nil
// (and the handler released) for a listener that was not made.
int luab_push_script_listener(lua_State* L, cocos2d::EventListenerCustom* listener, int handler,
                              const char* luaType = "cc.EventListenerCustom");

int lua_register_cocos2dx_Event(lua_State* L);
int lua_register_cocos2dx_EventCustom(lua_State* L);
int lua_register_cocos2dx_EventListener(lua_State* L);
int lua_register_cocos2dx_EventListenerCustom(lua_State* L);
int lua_register_cocos2dx_EventDispatcher(lua_State* L);
