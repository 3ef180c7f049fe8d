// The db module entry: declares the "db" table and runs the class files' registrations.
#include "dragonbones/lua_dragonbones_auto.h"

#include <climits>

#include "dragonbones/lua_dragonbones_animation.h"
#include "dragonbones/lua_dragonbones_armature.h"
#include "dragonbones/lua_dragonbones_cocos.h"
#include "dragonbones/lua_dragonbones_factory.h"
#include "ToluaFix.h"
#include "core/BaseObject.h"

int register_db_module(lua_State* L) {
    // A Lua value may outlive its runtime object's stay out of the pool; pools that never free
    // keep such a value pointing at memory that the bindings can still ask (isInPool).
    dragonBones::BaseObject::setMaxCount(0, UINT_MAX);

    tolua_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // the current table of the declaration below
    tolua_module(L, "db", 0);
    tolua_beginmodule(L, "db");
    lua_register_dragonbones_Slot(L);
    lua_register_dragonbones_CCArmatureDisplay(L);
    lua_register_dragonbones_IAnimatable(L);
    lua_register_dragonbones_AnimationState(L);
    lua_register_dragonbones_BaseFactory(L);
    lua_register_dragonbones_Animation(L);
    lua_register_dragonbones_DragonBonesData(L);
    lua_register_dragonbones_CCFactory(L);
    lua_register_dragonbones_CCSlot(L);
    lua_register_dragonbones_Armature(L);
    lua_register_dragonbones_WorldClock(L);
    lua_register_dragonbones_CCTextureAtlasData(L);
    tolua_endmodule(L);
    lua_pop(L, 1);
    return 1;
}
