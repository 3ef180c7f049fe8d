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

int lua_cocos2dx_Ref_retain(lua_State* L) {
    return luab_action(L, "cc.Ref", "retain", __func__, &Ref::retain);
}

int lua_cocos2dx_Ref_release(lua_State* L) {
    return luab_action(L, "cc.Ref", "release", __func__, &Ref::release);
}

int lua_cocos2dx_Ref_autorelease(lua_State* L) {
    return luab_getter(L, "cc.Ref", "autorelease", __func__, &Ref::autorelease);
}

int lua_cocos2dx_Ref_getReferenceCount(lua_State* L) {
    return luab_getter(L, "cc.Ref", "getReferenceCount", __func__, &Ref::getReferenceCount);
}

// ---- cc.Director ----

int lua_cocos2dx_Director_getInstance(lua_State* L) {
    return luab_static_getter(L, "cc.Director", "getInstance", __func__, &Director::getInstance);
}

int lua_cocos2dx_Director_getEventDispatcher(lua_State* L) {
    return luab_getter(L, "cc.Director", "getEventDispatcher", __func__, &Director::getEventDispatcher);
}

int lua_cocos2dx_Director_getScheduler(lua_State* L) {
    return luab_getter(L, "cc.Director", "getScheduler", __func__, &Director::getScheduler);
}

int lua_cocos2dx_Director_runWithScene(lua_State* L) {
    return luab_object_setter(L, "cc.Director", "runWithScene", __func__, "cc.Scene", &Director::runWithScene);
}

int lua_cocos2dx_Director_getRunningScene(lua_State* L) {
    return luab_getter(L, "cc.Director", "getRunningScene", __func__, &Director::getRunningScene);
}

int lua_cocos2dx_Director_getWinSize(lua_State* L) {
    return luab_getter(L, "cc.Director", "getWinSize", __func__, &Director::getWinSize);
}

int lua_cocos2dx_Director_getVisibleSize(lua_State* L) {
    return luab_getter(L, "cc.Director", "getVisibleSize", __func__, &Director::getVisibleSize);
}

int lua_cocos2dx_Director_endToLua(lua_State* L) {
    return luab_action(L, "cc.Director", "endToLua", __func__, &Director::end);
}

// ---- cc.Scheduler ----

int lua_cocos2dx_Scheduler_scheduleScriptFunc(lua_State* L) {
    auto c = luab_member<Scheduler>(L, "cc.Scheduler", "scheduleScriptFunc", __func__);
    double interval = 0;
    bool paused = false;
    if (c.argc == 3 && c.arg(3, &interval) && c.arg(4, &paused)) {
        const int handler = c.handler(2);
        return c.ret(c.self->scheduleScriptFunc(static_cast<unsigned int>(handler), static_cast<float>(interval),
                                                paused));
    }
    return c.fail(3);
}

int lua_cocos2dx_Scheduler_unscheduleScriptEntry(lua_State* L) {
    auto c = luab_member<Scheduler>(L, "cc.Scheduler", "unscheduleScriptEntry", __func__);
    unsigned int id = 0;
    if (c.argc == 1 && c.arg(2, &id)) {
        c.self->unscheduleScriptEntry(id);
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

int lua_register_cocos2dx_Ref(lua_State* L) {
    luab_register_class<Ref>(L, "cc.Ref", nullptr,
                             {{"retain", lua_cocos2dx_Ref_retain},
                              {"release", lua_cocos2dx_Ref_release},
                              {"autorelease", lua_cocos2dx_Ref_autorelease},
                              {"getReferenceCount", lua_cocos2dx_Ref_getReferenceCount}});
    return 1;
}

int lua_register_cocos2dx_Director(lua_State* L) {
    luab_register_class<Director>(L, "cc.Director", nullptr,
                                  {{"getInstance", lua_cocos2dx_Director_getInstance},
                                   {"getEventDispatcher", lua_cocos2dx_Director_getEventDispatcher},
                                   {"getScheduler", lua_cocos2dx_Director_getScheduler},
                                   {"runWithScene", lua_cocos2dx_Director_runWithScene},
                                   {"getRunningScene", lua_cocos2dx_Director_getRunningScene},
                                   {"getWinSize", lua_cocos2dx_Director_getWinSize},
                                   {"getVisibleSize", lua_cocos2dx_Director_getVisibleSize},
                                   {"endToLua", lua_cocos2dx_Director_endToLua}});
    return 1;
}

int lua_register_cocos2dx_Scheduler(lua_State* L) {
    luab_register_class<Scheduler>(L, "cc.Scheduler", "cc.Ref",
                                   {{"scheduleScriptFunc", lua_cocos2dx_Scheduler_scheduleScriptFunc},
                                    {"unscheduleScriptEntry", lua_cocos2dx_Scheduler_unscheduleScriptEntry}});
    return 1;
}
