// Lua API of cc.Ref, cc.Director and cc.Scheduler.
#include "LuaBinding.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "2d/Scene.h"
#include "lua_cocos2dx_base.h"

using namespace cocos2d;

namespace {

// ---- cc.Ref ----

int lua_cocos2dx_Ref_retain(lua_State* L) { return luab_action(L, "cc.Ref", "retain", __func__, &Ref::retain); }

// ---- cc.Director ----

int lua_cocos2dx_Director_getInstance(lua_State* L) {
    // getInstance takes no self, and the static getter pushes what Director::getInstance returns.
    return luab_static_getter(L, "cc.Director", "getInstance", __func__, &Director::getInstance);
}

int lua_cocos2dx_Director_endToLua(lua_State* L) {
    // Lua name for Director::end. `end` is a reserved word in Lua, so `director:end()` could not
    // be written in a script.
    return luab_action(L, "cc.Director", "endToLua", __func__, &Director::end);
}

// ---- cc.Scheduler ----

int lua_cocos2dx_Scheduler_scheduleScriptFunc(lua_State* L) {
    // scheduleScriptFunc(func, interval, paused): the function is in slot 2, the interval in slot
    // 3 and the paused flag in slot 4.
    auto c = luab_member<Scheduler>(L, "cc.Scheduler", "scheduleScriptFunc", __func__);
    double interval = 0;
    bool paused = false;
    if (c.argc == 3 && c.arg(3, &interval) && c.arg(4, &paused)) {
        // The handler reference is made only after interval and paused have converted, so a bad
        // call creates no reference.
        const int handler = c.handler(2);
        // The reference is cast to unsigned for the scheduler, and the interval is narrowed from
        // Lua's double to float. The scheduler's entry id is returned to Lua.
        return c.ret(
            c.self->scheduleScriptFunc(static_cast<unsigned int>(handler), static_cast<float>(interval), paused));
    }
    return c.fail(3);
}

// Takes the entry id returned by scheduleScriptFunc, not the function itself.
int lua_cocos2dx_Scheduler_unscheduleScriptEntry(lua_State* L) {
    auto c = luab_member<Scheduler>(L, "cc.Scheduler", "unscheduleScriptEntry", __func__);
    unsigned int id = 0;
    if (c.argc == 1 && c.arg(2, &id)) {
        c.self->unscheduleScriptEntry(id);
        // Self is returned for chaining.
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Type name and binding-name prefix used by LUAB_FORWARD for the entries below.
const LuabClass<Ref> kRefClass{"cc.Ref", "lua_cocos2dx_Ref"};
const LuabClass<Director> kDirectorClass{"cc.Director", "lua_cocos2dx_Director"};
}  // namespace

int lua_register_cocos2dx_Ref(lua_State* L) {
    // cc.Ref has no base (nullptr). It is the root that most other classes name as their base.
    luab_register_class<Ref>(L, "cc.Ref", nullptr,
                             {{"retain", lua_cocos2dx_Ref_retain},
                              LUAB_FORWARD(kRefClass, action, release),
                              LUAB_FORWARD(kRefClass, getter, autorelease),
                              LUAB_FORWARD(kRefClass, getter, getReferenceCount)});
    return 1;
}

int lua_register_cocos2dx_Director(lua_State* L) {
    // cc.Director is registered with no base class, so it does not take cc.Ref's methods.
    luab_register_class<Director>(L, "cc.Director", nullptr,
                                  {{"getInstance", lua_cocos2dx_Director_getInstance},
                                   LUAB_FORWARD(kDirectorClass, getter, getEventDispatcher),
                                   LUAB_FORWARD(kDirectorClass, getter, getScheduler),
                                   LUAB_FORWARD_OBJECT(kDirectorClass, runWithScene, "cc.Scene"),
                                   LUAB_FORWARD(kDirectorClass, getter, getRunningScene),
                                   LUAB_FORWARD(kDirectorClass, getter, getWinSize),
                                   LUAB_FORWARD(kDirectorClass, getter, getVisibleSize),
                                   {"endToLua", lua_cocos2dx_Director_endToLua}});
    return 1;
}

int lua_register_cocos2dx_Scheduler(lua_State* L) {
    // Only the two script-function entries are bound. The Scheduler's other methods are not
    // reachable from Lua through this class.
    luab_register_class<Scheduler>(L, "cc.Scheduler", "cc.Ref",
                                   {{"scheduleScriptFunc", lua_cocos2dx_Scheduler_scheduleScriptFunc},
                                    {"unscheduleScriptEntry", lua_cocos2dx_Scheduler_unscheduleScriptEntry}});
    return 1;
}
