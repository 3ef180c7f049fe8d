// The engine's core Lua API ("cc" module): one registration function per class, in the order
// bases before subclasses, and the entry that registers them all.
#pragma once

struct lua_State;
namespace cocos2d {
class EventListenerCustom;
}

// Ties a script listener's handler to the listener's life and pushes the listener as luaType; nil
// (and the handler released) for a listener that was not made.
int luab_push_script_listener(lua_State* L, cocos2d::EventListenerCustom* listener, int handler,
                              const char* luaType = "cc.EventListenerCustom");

int lua_register_cocos2dx_Ref(lua_State* L);
int lua_register_cocos2dx_Director(lua_State* L);
int lua_register_cocos2dx_Scheduler(lua_State* L);
int lua_register_cocos2dx_Event(lua_State* L);
int lua_register_cocos2dx_EventCustom(lua_State* L);
int lua_register_cocos2dx_EventListener(lua_State* L);
int lua_register_cocos2dx_EventListenerCustom(lua_State* L);
int lua_register_cocos2dx_EventDispatcher(lua_State* L);
int lua_register_cocos2dx_Node(lua_State* L);
int lua_register_cocos2dx_Scene(lua_State* L);
int lua_register_cocos2dx_FileUtils(lua_State* L);
// The "utils" table of "cc" (lua_cocos2dx_utils.cpp).
int lua_register_cocos2dx_utils(lua_State* L);

// Touches, mouse and keyboard events, their listeners and the cc.Handler kinds (lua_cocos2dx_input.cpp).
int register_all_cocos2dx_input(lua_State* L);

// Every class above plus the value constructors cc.p, cc.size, cc.rect and cc.c4b.
int register_all_cocos2dx_core(lua_State* L);
