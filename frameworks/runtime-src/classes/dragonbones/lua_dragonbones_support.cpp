// The pieces of the db binding conventions that are not templates (lua_dragonbones_support.h).
#include "dragonbones/lua_dragonbones_support.h"

namespace dbbind {

const ToluafixClass* classOf(const std::type_info& type) {
    const char* name = luab_static_type_name(type);
    return name != nullptr ? toluafix_class(name) : nullptr;
}

// member<void> gives no typed self. The first argument is converted only when convertFirstString
// asks, and bad is then set so finish refuses even a matching count.
int alwaysInvalid(lua_State* L, const DbClass& k, const char* binding, int expected, bool convertFirstString) {
    auto c = member<void>(L, k, binding);
    if (c.argc == expected) {
        if (convertFirstString) {
            std::string raw;
            c.convert(1, &raw);
        }
        c.bad = true;
    }
    return c.finish(expected);
}

int unregisteredResult(lua_State* L, const DbClass& k, const char* binding) {
    auto c = member<void>(L, k, binding);
    if (c.argc == 0) {
        lua_pushnil(L);
        return 1;
    }
    return c.finish(0);
}

// The registry's tolua_gc table is keyed by native pointer. Removing the entry stops Lua's
// collection from running a collector on an object now owned elsewhere.
void releaseOwnership(lua_State* L, void* native) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    // If the table is missing, nothing is removed, and the pop below clears whatever rawget pushed
    // either way.
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, native);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// iface is only tested for null. The object pushed is whole.
void pushInterface(lua_State* L, const void* iface, cocos2d::Ref* whole) {
    if (iface == nullptr || whole == nullptr) {
        lua_pushnil(L);
        return;
    }
    luab_push_object(L, whole);
}

// The ".collector" field is written raw into the type's metatable, and the metatable is popped
// afterwards.
void setCollector(lua_State* L, const char* luaType, lua_CFunction collector) {
    luaL_getmetatable(L, luaType);
    lua_pushstring(L, ".collector");
    lua_pushcfunction(L, collector);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace dbbind
