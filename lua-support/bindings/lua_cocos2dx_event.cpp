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
    // The listener hands over the EventCustom pointer, and luab_call_handler calls the Lua
    // function with it each time the listener fires. Only the integer reference is captured.
    return [handler](EventCustom* event) { luab_call_handler(handler, event); };
}

// ---- cc.Event ----

int lua_cocos2dx_Event_getType(lua_State* L) {
    auto c = luab_member<Event>(L, "cc.Event", "getType", __func__);
    // The event-type enum reaches scripts as its integer value.
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getType()));
    return c.fail(0);
}

// ---- cc.EventCustom ----

int lua_cocos2dx_EventCustom_constructor(lua_State* L) {
    // new(name) takes a single string argument in slot 2.
    auto c = luab_static(L, "cc.EventCustom", "EventCustom", __func__, LuabCountText::Member);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) {
        auto* event = new EventCustom(name);
        // new starts the count at 1 and autorelease gives that count to the pool. Unless something
        // retains the event, it lives only until the pool is drained.
        event->autorelease();
        return c.ret(event, "cc.EventCustom");
    }
    return c.fail(1);
}

// ---- cc.EventListener ----

int lua_cocos2dx_EventListener_setEnabled(lua_State* L) {
    // Generic setter path: self is checked as cc.EventListener and the single value is passed to
    // setEnabled.
    return luab_setter(L, "cc.EventListener", "setEnabled", __func__, &EventListener::setEnabled);
}

// ---- cc.EventListenerCustom ----

int lua_cocos2dx_EventListenerCustom_create(lua_State* L) {
    auto c = luab_static(L, "cc.EventListenerCustom", "create", __func__);
    std::string name;
    // The name is checked before c.handler creates a reference, so a bad name leaves no reference
    // behind.
    if (c.argc == 2 && c.arg(2, &name)) {
        const int handler = c.handler(3);
        // No luaType is given, so the listener is pushed with the header's default type,
        // cc.EventListenerCustom.
        return luab_push_script_listener(L, EventListenerCustom::create(name, scriptCustomCallback(handler)), handler);
    }
    return c.fail(2);
}

// ---- cc.EventDispatcher ----

int lua_cocos2dx_EventDispatcher_addEventListenerWithFixedPriority(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "addEventListenerWithFixedPriority", __func__);
    EventListener* listener = nullptr;
    int priority = 0;
    // The listener in slot 2 must be a cc.EventListener userdata, and the priority is read as an
    // int from slot 3.
    if (c.argc == 2 && c.argObject(2, &listener, "cc.EventListener") && c.arg(3, &priority)) {
        c.self->addEventListenerWithFixedPriority(listener, priority);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_EventDispatcher_addEventListenerWithSceneGraphPriority(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "addEventListenerWithSceneGraphPriority", __func__);
    EventListener* listener = nullptr;
    Node* node = nullptr;
    // The listener is in slot 2 and the node it follows is in slot 3. Both must be userdata of the
    // named types.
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
        // The dispatcher both creates and adds this listener. The pushed object is what a script
        // later passes to removeEventListener.
        return luab_push_script_listener(L, c.self->addCustomEventListener(name, scriptCustomCallback(handler)),
                                         handler);
    }
    return c.fail(2);
}

int lua_cocos2dx_EventDispatcher_dispatchCustomEvent(lua_State* L) {
    auto c = luab_member<EventDispatcher>(L, "cc.EventDispatcher", "dispatchCustomEvent", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) {
        // Only the name is sent; this binding attaches no user data to the event.
        c.self->dispatchCustomEvent(name);
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

// Shared with the assets bindings, which pass their own luaType.
int luab_push_script_listener(lua_State* L, EventListenerCustom* listener, int handler, const char* luaType) {
    if (listener == nullptr) {
        // With no listener, nothing would ever release the reference, so it is released here
        // before nil is pushed.
        toluafix_remove_function_by_refid(L, handler);
        lua_pushnil(L);
        return 1;
    }
    // The handler is recorded against the listener under the custom-event handler type, which is
    // what ties its life to the listener's.
    ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler, ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM);
    luab_push_object(L, listener, luaType);
    return 1;
}

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Type names and binding prefixes for the LUAB_FORWARD entries below.
const LuabClass<Event> kEventClass{"cc.Event", "lua_cocos2dx_Event"};
const LuabClass<EventCustom> kEventCustomClass{"cc.EventCustom", "lua_cocos2dx_EventCustom"};
const LuabClass<EventListener> kEventListenerClass{"cc.EventListener", "lua_cocos2dx_EventListener"};
const LuabClass<EventDispatcher> kEventDispatcherClass{"cc.EventDispatcher", "lua_cocos2dx_EventDispatcher"};
}  // namespace

int lua_register_cocos2dx_Event(lua_State* L) {
    // cc.Event takes cc.Ref as its base. getType is hand-written because it casts its enum to int.
    luab_register_class<Event>(L, "cc.Event", "cc.Ref",
                               {{"getType", lua_cocos2dx_Event_getType},
                                LUAB_FORWARD(kEventClass, action, stopPropagation),
                                LUAB_FORWARD(kEventClass, getter, isStopped),
                                LUAB_FORWARD(kEventClass, getter, getCurrentTarget)});
    return 1;
}

int lua_register_cocos2dx_EventCustom(lua_State* L) {
    // cc.EventCustom's base is cc.Event, so scripts can call stopPropagation and isStopped on
    // custom events too.
    luab_register_class<EventCustom>(
        L, "cc.EventCustom", "cc.Event",
        {{"new", lua_cocos2dx_EventCustom_constructor}, LUAB_FORWARD(kEventCustomClass, getter, getEventName)});
    return 1;
}

int lua_register_cocos2dx_EventListener(lua_State* L) {
    // cc.EventListener is the base for both the custom listener and the assets listener.
    luab_register_class<EventListener>(L, "cc.EventListener", "cc.Ref",
                                       {{"setEnabled", lua_cocos2dx_EventListener_setEnabled},
                                        LUAB_FORWARD(kEventListenerClass, getter, isEnabled),
                                        LUAB_FORWARD(kEventListenerClass, getter, checkAvailable)});
    return 1;
}

int lua_register_cocos2dx_EventListenerCustom(lua_State* L) {
    // The only entry is create. A custom listener made from Lua always carries a script handler.
    luab_register_class<EventListenerCustom>(L, "cc.EventListenerCustom", "cc.EventListener",
                                             {{"create", lua_cocos2dx_EventListenerCustom_create}});
    return 1;
}

int lua_register_cocos2dx_EventDispatcher(lua_State* L) {
    // removeEventListener and dispatchEvent go through LUAB_FORWARD_OBJECT, which checks their
    // argument as cc.EventListener or cc.Event before the call.
    luab_register_class<EventDispatcher>(
        L, "cc.EventDispatcher", "cc.Ref",
        {{"addEventListenerWithFixedPriority", lua_cocos2dx_EventDispatcher_addEventListenerWithFixedPriority},
         {"addEventListenerWithSceneGraphPriority",
          lua_cocos2dx_EventDispatcher_addEventListenerWithSceneGraphPriority},
         {"addCustomEventListener", lua_cocos2dx_EventDispatcher_addCustomEventListener},
         LUAB_FORWARD_OBJECT(kEventDispatcherClass, removeEventListener, "cc.EventListener"),
         LUAB_FORWARD(kEventDispatcherClass, setter, removeCustomEventListeners),
         LUAB_FORWARD_OBJECT(kEventDispatcherClass, dispatchEvent, "cc.Event"),
         {"dispatchCustomEvent", lua_cocos2dx_EventDispatcher_dispatchCustomEvent},
         LUAB_FORWARD(kEventDispatcherClass, setter, setEnabled),
         LUAB_FORWARD(kEventDispatcherClass, getter, isEnabled)});
    return 1;
}
