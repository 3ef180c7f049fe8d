// Lua bindings of ManagerDownload, EventManagerDownloadTask and EventListenerDownloadTask: scripts
// start downloads, make listeners from Lua functions and read each event's code and byte counts.
#include "mytolua_bindings/lua_ManagerDownload.h"

#include "LuaBinding.h"
#include "ManagerDownload.h"

namespace {

// These Lua type names are checked for self and for object arguments. The manager name also types
// the manager argument of the event constructor, init and create.
constexpr const char* kManager = "ManagerDownload";
constexpr const char* kEvent = "EventManagerDownloadTask";
constexpr const char* kListener = "EventListenerDownloadTask";

// Events and listeners are pushed under these names when their own type were not registered.
constexpr const char* kEventFallback = "cxx.EventManagerDownloadTask";
constexpr const char* kListenerFallback = "cxx.EventListenerDownloadTask";

// The native side of a Lua listener: each event goes to the handler as its one argument.
std::function<void(EventManagerDownloadTask*)> handlerCallback(int handler) {
    // The returned function holds only the handler number, copied by value, so it stays usable
    // however long the listener or its clones keep it.
    return [handler](EventManagerDownloadTask* event) {
        LuaEngine* engine = LuaEngine::peekInstance();
        // If no Lua engine is running, or the handler is 0, the event is dropped and nothing is
        // pushed, so the Lua stack is left untouched.
        if (engine == nullptr || handler == 0) return;
        LuaStack* stack = engine->getLuaStack();
        // The event is pushed under its registered type, or under the fallback name when that type
        // has none. It becomes the handler's single argument.
        luab_push_object(stack->getLuaState(), event, kEventFallback);
        stack->executeFunctionByHandler(handler, 1);
    };
}

}  // namespace

// ---- EventManagerDownloadTask

int lua_ManagerDownload_EventManagerDownloadTask_constructor(lua_State* L) {
    // Slot 1 holds the class table, so argc counts the five arguments in slots 2 to 6. A wrong
    // count raises the member form of the count text.
    auto c = luab_static(L, kEvent, "EventManagerDownloadTask", __func__, LuabCountText::Member);
    if (c.argc == 5) {
        EventManagerDownloadTask* event = nullptr;
        {
            // These locals live in an inner block so that the string is destroyed before c.fail
            // can raise a Lua error.
            std::string name;
            ManagerDownload* manager = nullptr;
            int code = 0, received = 0, expected = 0;
            // Conversion stops at the first argument that fails. The event then stays null and the
            // call ends in c.fail, which raises the invalid-arguments text.
            if (c.arg(2, &name) && c.arg(3, &manager, kManager) && c.arg(4, &code) && c.arg(5, &received) &&
                c.arg(6, &expected)) {
                luab_catch(L, [&] {
                    event = new EventManagerDownloadTask(name, manager, code, received, expected);
                    // autorelease balances the reference taken by new, so the autorelease pool
                    // releases the event unless something retains it first.
                    event->autorelease();
                });
            }
        }
        if (event != nullptr) return c.ret(event, kEventFallback);
    }
    return c.fail(5);
}

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each descriptor pairs a Lua type with the binding-name prefix that LUAB_FORWARD uses to name the
// bindings it generates.
const LuabClass<EventManagerDownloadTask> kEventManagerDownloadTaskClass{
    kEvent, "lua_ManagerDownload_EventManagerDownloadTask"};
const LuabClass<ManagerDownload> kManagerDownloadClass{kManager, "lua_ManagerDownload_ManagerDownload"};
}  // namespace

int lua_register_EventManagerDownloadTask(lua_State* L) {
    luab_register_class<EventManagerDownloadTask>(
        L, kEvent, "cc.EventCustom",
        {{"new", lua_ManagerDownload_EventManagerDownloadTask_constructor},
         LUAB_FORWARD(kEventManagerDownloadTaskClass, getter, getTotalBytesReceived),
         LUAB_FORWARD(kEventManagerDownloadTaskClass, getter, getEventCode),
         LUAB_FORWARD(kEventManagerDownloadTaskClass, getter, getPercent),
         LUAB_FORWARD(kEventManagerDownloadTaskClass, getter, getTotalBytesExpected)});
    return 1;
}

// ---- EventListenerDownloadTask
// No Lua value can be the native callback these two take, so the listeners they give hear the
// manager's events and call nothing; scripts make working listeners with createListener.

int lua_ManagerDownload_EventListenerDownloadTask_init(lua_State* L) {
    auto c = luab_member<EventListenerDownloadTask>(L, kListener, "init", __func__);
    ManagerDownload* manager = nullptr;
    // The second argument stands for the native callback. It is counted but never read, and init
    // always receives a null callback.
    if (c.argc == 2 && c.arg(2, &manager, kManager)) {
        // A registered listener keeps its name: the dispatcher files it under that name.
        const bool ok = !c.self->isRegistered() && c.self->init(manager, nullptr);
        // Pushes false when the listener is already registered or when init itself fails.
        return c.ret(ok);
    }
    return c.fail(2);
}

int lua_ManagerDownload_EventListenerDownloadTask_create(lua_State* L) {
    auto c = luab_static(L, kListener, "create", __func__);
    ManagerDownload* manager = nullptr;
    if (c.argc == 2 && c.arg(2, &manager, kManager)) {
        EventListenerDownloadTask* listener = nullptr;
        // Passes the same null callback as init. The listener is pushed under its registered type
        // or under the fallback name.
        luab_catch(L, [&] { listener = EventListenerDownloadTask::create(manager, nullptr); });
        return c.ret(listener, kListenerFallback);
    }
    return c.fail(2);
}

int lua_register_EventListenerDownloadTask(lua_State* L) {
    luab_register_class<EventListenerDownloadTask>(L, kListener, "cc.EventListenerCustom",
                                                   {{"init", lua_ManagerDownload_EventListenerDownloadTask_init},
                                                    {"create", lua_ManagerDownload_EventListenerDownloadTask_create}});
    return 1;
}

// ---- ManagerDownload

int lua_ManagerDownload_ManagerDownload_getCurrentTaskEventCode(lua_State* L) {
    return luab_getter(L, kManager, "getCurrentTaskEventCode", __func__, &ManagerDownload::getCurrentTaskEventCode);
}

int lua_ManagerDownload_ManagerDownload_addTask(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "addTask", __func__);
    if (c.argc == 2) {
        int result = 0;
        // The flag is kept outside the block so that both strings are destroyed before either the
        // push or c.fail runs.
        bool converted = false;
        {
            std::string url, storagePath;
            converted = c.arg(2, &url) && c.arg(3, &storagePath);
            // addTask runs only after both strings have converted. Its int result is then pushed
            // as the single return value.
            if (converted) luab_catch(L, [&] { result = c.self->addTask(url, storagePath); });
        }
        if (converted) return c.ret(result);
    }
    return c.fail(2);
}

int lua_ManagerDownload_ManagerDownload_createListener(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "createListener", __func__);
    if (c.argc == 1) {
        // Kept for the listener's whole life (and beyond): a listener may be cloned.
        const int handler = c.handler(2);
        EventListenerDownloadTask* listener = nullptr;
        // Each event the listener hears reaches the Lua function through handlerCallback, with the
        // event as the function's one argument.
        luab_catch(L, [&] { listener = c.self->createListener(handlerCallback(handler)); });
        return c.ret(listener, kListenerFallback);
    }
    return c.fail(1);
}

int lua_ManagerDownload_ManagerDownload_onCallback(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "onCallback", __func__);
    int n = 0;
    if (c.argc == 2 && c.arg(2, &n)) {
        // The Lua function in slot 3 receives the int that onCallback passes to its callback.
        const int handler = c.handler(3);
        c.self->onCallback(n, [handler](int value) { luab_call_handler_once(handler, value); });
        // Scripts have always received nil here: the engine's handler call used to empty the
        // stack before the binding set its top to 1.
        lua_pushnil(L);
        return 1;
    }
    return c.fail(2);
}

int lua_ManagerDownload_ManagerDownload_onError(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "onError", __func__);
    if (c.argc == 4) {
        bool converted = false;
        {
            cocos2d::network::DownloadTask* task = nullptr;
            int code = 0, internal = 0;
            std::string text;
            converted = c.arg(2, &task, "cc.DownloadTask") && c.arg(3, &code) && c.arg(4, &internal) && c.arg(5, &text);
            // A nil task argument becomes a default-constructed DownloadTask, so onError always
            // receives an object to read.
            if (converted) c.self->onError(task ? *task : cocos2d::network::DownloadTask(), code, internal, text);
        }
        if (converted) return c.returnSelf();
    }
    return c.fail(4);
}

int lua_ManagerDownload_ManagerDownload_onProgress(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "onProgress", __func__);
    if (c.argc == 4) {
        bool converted = false;
        {
            double expected = 0, received = 0;
            std::string url, identifier;
            converted = c.arg(2, &expected) && c.arg(3, &received) && c.arg(4, &url) && c.arg(5, &identifier);
            // The byte counts arrive as Lua numbers and stay doubles. After the call, self is
            // returned so calls can be chained.
            if (converted) c.self->onProgress(expected, received, url, identifier);
        }
        if (converted) return c.returnSelf();
    }
    return c.fail(4);
}

int lua_ManagerDownload_ManagerDownload_add(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "add", __func__);
    int n = 0;
    // The result of add for the one integer argument is pushed directly. A wrong count or a
    // non-integer argument ends in c.fail(1).
    if (c.argc == 1 && c.arg(2, &n)) return c.ret(c.self->add(n));
    return c.fail(1);
}

int lua_ManagerDownload_ManagerDownload_onSuccess(lua_State* L) {
    auto c = luab_member<ManagerDownload>(L, kManager, "onSuccess", __func__);
    if (c.argc == 3) {
        bool converted = false;
        {
            std::string url, storagePath, identifier;
            converted = c.arg(2, &url) && c.arg(3, &storagePath) && c.arg(4, &identifier);
            if (converted) c.self->onSuccess(url, storagePath, identifier);
        }
        if (converted) return c.returnSelf();
    }
    return c.fail(3);
}

int lua_register_ManagerDownload(lua_State* L) {
    // Registers the manager with an empty base name. The hand-written bindings sit alongside the
    // getters generated through LUAB_FORWARD, including the static getInstance.
    luab_register_class<ManagerDownload>(
        L, kManager, "",
        {{"getCurrentTaskEventCode", lua_ManagerDownload_ManagerDownload_getCurrentTaskEventCode},
         {"addTask", lua_ManagerDownload_ManagerDownload_addTask},
         {"createListener", lua_ManagerDownload_ManagerDownload_createListener},
         {"onCallback", lua_ManagerDownload_ManagerDownload_onCallback},
         {"onError", lua_ManagerDownload_ManagerDownload_onError},
         {"onProgress", lua_ManagerDownload_ManagerDownload_onProgress},
         LUAB_FORWARD(kManagerDownloadClass, getter, getCurrentTaskTotalBytesReceived),
         LUAB_FORWARD(kManagerDownloadClass, getter, getCurrentTaskTotalBytesExpected),
         {"add", lua_ManagerDownload_ManagerDownload_add},
         LUAB_FORWARD(kManagerDownloadClass, getter, getCurrentTaskPercent),
         {"onSuccess", lua_ManagerDownload_ManagerDownload_onSuccess},
         LUAB_FORWARD(kManagerDownloadClass, getter, getInstancePtr),
         LUAB_FORWARD(kManagerDownloadClass, static_getter, getInstance)});
    return 1;
}

int register_all_ManagerDownload(lua_State* L) {
    // Registers the three classes in the global module in this order: event, listener, manager.
    return luab_register_in_global_module(L, {lua_register_EventManagerDownloadTask,
                                              lua_register_EventListenerDownloadTask, lua_register_ManagerDownload});
}
