// Lua API of the event classes and cc.EventDispatcher. Script listeners keep their function as
// a handler attached to the listener, released when the listener dies.
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "lua_cocos2dx_event.h"

using namespace cocos2d;

namespace {

// The callback of a script listener: the event goes to the handler under its registered type.
std::function<void(EventCustom*)> scriptCustomCallback(int handler) {
    return [handler](EventCustom* event) { luab_call_handler(handler, event); };
}

// ---- cc.Event ----

int lua_cocos2dx_Event_getType(lua_State* L) {
    auto c = luab_member<Event>(L, "cc.Event", "getType", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getType()));
    return c.fail(0);
}

int lua_cocos2dx_Event_stopPropagation(lua_State* L) {
    return luab_action(L, "cc.Event", "stopPropagation", __func__, &Event::stopPropagation);
}

int lua_cocos2dx_Event_isStopped(lua_State* L) {
    return luab_getter(L, "cc.Event", "isStopped", __func__, &Event::isStopped);
}

int lua_cocos2dx_Event_getCurrentTarget(lua_State* L) {
    return luab_getter(L, "cc.Event", "getCurrentTarget", __func__, &Event::getCurrentTarget);
}

// ---- cc.EventCustom ----

int lua_cocos2dx_EventCustom_constructor(lua_State* L) {
    auto c = luab_static(L, "cc.EventCustom", "EventCustom", __func__, LuabCountText::Member);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) {
        auto* event = new EventCustom(name);
        event->autorelease();
        return c.ret(event, "cc.EventCustom");
    }
    return c.fail(1);
}

int lua_cocos2dx_EventCustom_getEventName(lua_State* L) {
    return luab_getter(L, "cc.EventCustom", "getEventName", __func__, &EventCustom::getEventName);
}

// ---- cc.EventListener ----

int lua_cocos2dx_EventListener_setEnabled(lua_State* L) {
    return luab_setter(L, "cc.EventListener", "setEnabled", __func__, &EventListener::setEnabled);
}

int lua_cocos2dx_EventListener_isEnabled(lua_State* L) {
    return luab_getter(L, "cc.EventListener", "isEnabled", __func__, &EventListener::isEnabled);
}

int lua_cocos2dx_EventListener_checkAvailable(lua_State* L) {
    return luab_getter(L, "cc.EventListener", "checkAvailable", __func__, &EventListener::checkAvailable);
}

// ---- cc.EventListenerCustom ----

int lua_cocos2dx_EventListenerCustom_create(lua_State* L) {
    auto c = luab_static(L, "cc.EventListenerCustom", "create", __func__);
    std::string name;
    if (c.argc == 2 && c.arg(2, &name)) {
        const int handler = c.handler(3);
        return luab_push_script_listener(L, EventListenerCustom::create(name, scriptCustomCallback(handler)), handler);
    }
    return c.fail(2);
}

// ---- cc.EventDispatcher ----

int lua_cocos2dx_EventDispatcher_addEventListenerWithFixedPriority(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "addEventListenerWithFixedPriority", __func__);
    EventListener* listener = nullptr;
    int priority = 0;
    if (c.argc == 2 && c.argObject(2, &listener, "cc.EventListener") && c.arg(3, &priority)) {
        c.self->addEventListenerWithFixedPriority(listener, priority);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_EventDispatcher_addEventListenerWithSceneGraphPriority(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "addEventListenerWithSceneGraphPriority",
                                          __func__);
    EventListener* listener = nullptr;
    Node* node = nullptr;
    if (c.argc == 2 && c.argObject(2, &listener, "cc.EventListener") && c.argObject(3, &node, "cc.Node")) {
        c.self->addEventListenerWithSceneGraphPriority(listener, node);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_EventDispatcher_addCustomEventListener(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "addCustomEventListener", __func__);
    std::string name;
    if (c.argc == 2 && c.arg(2, &name)) {
        const int handler = c.handler(3);
        return luab_push_script_listener(L, c.self->addCustomEventListener(name, scriptCustomCallback(handler)), handler);
    }
    return c.fail(2);
}

int lua_cocos2dx_EventDispatcher_removeEventListener(lua_State* L) {
    return luab_object_setter(L, "cc.EventDispatcher", "removeEventListener", __func__, "cc.EventListener", &EventDispatcher::removeEventListener);
}

int lua_cocos2dx_EventDispatcher_removeCustomEventListeners(lua_State* L) {
    return luab_setter(L, "cc.EventDispatcher", "removeCustomEventListeners", __func__, &EventDispatcher::removeCustomEventListeners);
}

int lua_cocos2dx_EventDispatcher_dispatchEvent(lua_State* L) {
    return luab_object_setter(L, "cc.EventDispatcher", "dispatchEvent", __func__, "cc.Event", &EventDispatcher::dispatchEvent);
}

int lua_cocos2dx_EventDispatcher_dispatchCustomEvent(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "dispatchCustomEvent", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) {
        c.self->dispatchCustomEvent(name);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_EventDispatcher_setEnabled(lua_State* L) {
    return luab_setter(L, "cc.EventDispatcher", "setEnabled", __func__, &EventDispatcher::setEnabled);
}

int lua_cocos2dx_EventDispatcher_isEnabled(lua_State* L) {
    return luab_getter(L, "cc.EventDispatcher", "isEnabled", __func__, &EventDispatcher::isEnabled);
}

}  // namespace

int luab_push_script_listener(lua_State* L, EventListenerCustom* listener, int handler, const char* luaType) {
    if (listener == nullptr) {
        toluafix_remove_function_by_refid(L, handler);
        lua_pushnil(L);
        return 1;
    }
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler,
                                                      ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM);
    luab_push_object(L, listener, luaType);
    return 1;
}

int lua_register_cocos2dx_Event(lua_State* L) {
    luab_register_class<Event>(L, "cc.Event", "cc.Ref",
                               {{"getType", lua_cocos2dx_Event_getType},
                                {"stopPropagation", lua_cocos2dx_Event_stopPropagation},
                                {"isStopped", lua_cocos2dx_Event_isStopped},
                                {"getCurrentTarget", lua_cocos2dx_Event_getCurrentTarget}});
    return 1;
}

int lua_register_cocos2dx_EventCustom(lua_State* L) {
    luab_register_class<EventCustom>(L, "cc.EventCustom", "cc.Event",
                                     {{"new", lua_cocos2dx_EventCustom_constructor},
                                      {"getEventName", lua_cocos2dx_EventCustom_getEventName}});
    return 1;
}

int lua_register_cocos2dx_EventListener(lua_State* L) {
    luab_register_class<EventListener>(L, "cc.EventListener", "cc.Ref",
                                       {{"setEnabled", lua_cocos2dx_EventListener_setEnabled},
                                        {"isEnabled", lua_cocos2dx_EventListener_isEnabled},
                                        {"checkAvailable", lua_cocos2dx_EventListener_checkAvailable}});
    return 1;
}

int lua_register_cocos2dx_EventListenerCustom(lua_State* L) {
    luab_register_class<EventListenerCustom>(L, "cc.EventListenerCustom", "cc.EventListener",
                                             {{"create", lua_cocos2dx_EventListenerCustom_create}});
    return 1;
}

int lua_register_cocos2dx_EventDispatcher(lua_State* L) {
    luab_register_class<EventDispatcher>(
        L, "cc.EventDispatcher", "cc.Ref",
        {{"addEventListenerWithFixedPriority", lua_cocos2dx_EventDispatcher_addEventListenerWithFixedPriority},
         {"addEventListenerWithSceneGraphPriority", lua_cocos2dx_EventDispatcher_addEventListenerWithSceneGraphPriority},
         {"addCustomEventListener", lua_cocos2dx_EventDispatcher_addCustomEventListener},
         {"removeEventListener", lua_cocos2dx_EventDispatcher_removeEventListener},
         {"removeCustomEventListeners", lua_cocos2dx_EventDispatcher_removeCustomEventListeners},
         {"dispatchEvent", lua_cocos2dx_EventDispatcher_dispatchEvent},
         {"dispatchCustomEvent", lua_cocos2dx_EventDispatcher_dispatchCustomEvent},
         {"setEnabled", lua_cocos2dx_EventDispatcher_setEnabled},
         {"isEnabled", lua_cocos2dx_EventDispatcher_isEnabled}});
    return 1;
}
