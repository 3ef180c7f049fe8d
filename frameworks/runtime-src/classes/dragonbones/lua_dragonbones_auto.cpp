// The db module entry and the binding conventions its class files share.
#include "dragonbones/lua_dragonbones_auto.h"

#include <climits>
#include <unordered_map>

#include "dragonbones/lua_dragonbones_support.h"

namespace dbbind {

const char* luaTypeOf(const std::type_info& type) {
    // Registrations only ever add names: a found name stays valid, and a miss stays a miss until
    // the type map grows.
    struct Known {
        std::string name;
        bool found;
        std::size_t missedAt;  // the map's size when the type was not in it
    };
    static std::unordered_map<const std::type_info*, Known> known;
    auto it = known.find(&type);
    if (it != known.end()) {
        if (it->second.found) return it->second.name.c_str();
        if (it->second.missedAt == g_luaType.size()) return nullptr;
    }
    const char* name = luab_static_type_name(type);
    Known& entry = known[&type];
    entry.name = name != nullptr ? name : "";
    entry.found = name != nullptr;
    entry.missedAt = g_luaType.size();
    return name != nullptr ? entry.name.c_str() : nullptr;
}

namespace {

// The registry entry of one class, keyed by the address of the type_info that decides it (no
// string hashing on a push): {tolua's table of existing values for the class, its metatable}.
void* entryKey(const std::type_info& type) { return const_cast<std::type_info*>(&type); }
constexpr int kValues = 1;
constexpr int kMetatable = 2;

}  // namespace

bool pushExisting(lua_State* L, void* native, const std::type_info& type) {
    const int base = lua_gettop(L);
    lua_pushlightuserdata(L, entryKey(type));
    lua_rawget(L, LUA_REGISTRYINDEX);                 // entry
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_settop(L, base);
        return false;
    }
    lua_rawgeti(L, base + 1, kValues);
    lua_pushlightuserdata(L, native);
    lua_rawget(L, -2);                                // entry values value
    // The value must still carry the class itself: tolua may have given it another class since
    // (its address reused by an object of another type).
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        lua_rawgeti(L, base + 1, kMetatable);         // entry values value mt(value) mt
        if (lua_rawequal(L, -1, -2)) {
            lua_pushvalue(L, base + 3);
            lua_replace(L, base + 1);
            lua_settop(L, base + 1);
            return true;
        }
    }
    lua_settop(L, base);
    return false;
}

void rememberType(lua_State* L, const std::type_info& type, const char* luaType) {
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, entryKey(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool known = lua_istable(L, -1);
    lua_settop(L, top);
    if (known) return;
    luaL_getmetatable(L, luaType);                    // mt
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    // tolua keeps a class's values in its metatable's "tolua_ubox", or the shared one.
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, -2);                                // mt values
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, entryKey(type));
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, -3);
        lua_rawseti(L, -2, kValues);
        lua_pushvalue(L, -4);
        lua_rawseti(L, -2, kMetatable);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
}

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

void releaseOwnership(lua_State* L, void* native) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, native);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void pushInterface(lua_State* L, const void* iface, cocos2d::Ref* whole) {
    if (iface == nullptr || whole == nullptr) {
        lua_pushnil(L);
        return;
    }
    luab_push_object(L, whole);
}

void setCollector(lua_State* L, const char* luaType, lua_CFunction collector) {
    luaL_getmetatable(L, luaType);
    lua_pushstring(L, ".collector");
    lua_pushcfunction(L, collector);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}  // namespace dbbind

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
