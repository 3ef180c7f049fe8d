// One userdata per engine object (kept alive by a root table until the object dies) and the
// handler registry for Lua functions. Built on Debian's tolua++ 1.0.93 class tables.
#include "ToluaFix.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "base/Log.h"
#include "base/Ref.h"

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

namespace {

struct ClassEntry {
    ToluafixClass cls;
    bool baseKnown = false;
    bool baseConflict = false;  // registered with different bases: the chain stops here
};

std::unordered_map<std::string, std::unique_ptr<ClassEntry>>& classes() {
    static std::unordered_map<std::string, std::unique_ptr<ClassEntry>> all;
    return all;
}

ClassEntry& classEntry(const char* luaType) {
    auto& slot = classes()[luaType];
    if (!slot) {
        slot = std::make_unique<ClassEntry>();
        slot->cls.name = luaType;
    }
    return *slot;
}

// Handlers are process-wide and never reused, so a stale handler can never call a newer function.
int s_functionRefId = 0;

const char kPtrMapping[] = "toluafix_refid_ptr_mapping";
const char kTypeMapping[] = "toluafix_refid_type_mapping";
const char kFunctionMapping[] = "toluafix_refid_function_mapping";
// Registry keys (their addresses) of the hot tables: no string interning on each push.
// Root: strong ptr -> userdata, since tolua's own ubox is weak and a Lua-side field set on an
// object must survive as long as the object does. Peers: weak-keyed userdata -> peer table, a
// mirror of the userdata environments that tolua uses as peers, readable from compiled Lua.
char s_rootKey;
char s_plainKey;  // weak: ptr -> box of objects that are not reference counted
char s_peersKey;
char s_peersSeenKey;  // { any = true } once some object has had a peer: lookups skip peers till then
char s_indexFactoryKey;

// Builds a class's __index: the peer first, then the raw fields up the metatable chain, then
// tolua's own (slow) lookup for variables, misses and chains deeper than kUnrolledLevels. Being
// Lua without loops, LuaJIT compiles it into the calling trace: a method lookup costs no C call.
constexpr int kUnrolledLevels = 8;

std::string indexFactorySource() {
    std::string src =
        "local peers, seen = ...\n"
        "local rawget, getmetatable = rawget, getmetatable\n"
        "return function(mt, slow)\n"
        "  return function(self, k)\n"
        "    if seen.any then\n"
        "      local p = peers[self]\n"
        "      if p ~= nil then local v = p[k] if v ~= nil then return v end end\n"
        "    end\n"
        "    local m, v = mt, nil\n";
    for (int level = 0; level < kUnrolledLevels; ++level) {
        if (level > 0) src += "    m = getmetatable(m) if m == nil then return slow(self, k) end\n";
        src += "    v = rawget(m, k) if v ~= nil then return v end\n";
    }
    src += "    return slow(self, k)\n  end\nend\n";
    return src;
}

void pushKeyed(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// peers[ud] = the userdata's environment unless that is the registry (tolua's "no peer").
void syncPeer(lua_State* L, int ud) {
    pushKeyed(L, &s_peersKey);
    lua_pushvalue(L, ud);
    lua_getfenv(L, ud);
    if (!lua_istable(L, -1) || lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    } else {
        pushKeyed(L, &s_peersSeenKey);
        lua_pushliteral(L, "any");
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Wraps tolua's __newindex and tolua.setpeer (upvalue 1) so the peer mirror follows them.
// A field stored into a class table (`function cc.Node:extra() end`) is set directly: tolua
// 1.0.93 hands it to the "old" __newindex up the chain, which is itself again, and recurses
// until the stack overflows. Class-table setters of tolua variables still go through tolua.
int newindexWithPeerSync(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_pushliteral(L, ".set");
        lua_rawget(L, 1);
        bool hasSetter = false;
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            hasSetter = lua_isfunction(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!hasSetter) {
            lua_settop(L, 3);
            lua_rawset(L, 1);
            return 0;
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    if (lua_type(L, 1) == LUA_TUSERDATA) syncPeer(L, 1);
    return 0;
}

int setpeerWithPeerSync(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    if (lua_type(L, 1) == LUA_TUSERDATA) syncPeer(L, 1);
    return 0;
}

void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// registry[key] = a table whose keys or values (mode "k" or "v") are weak.
void createWeakTable(lua_State* L, char* key, const char* mode) {
    lua_pushlightuserdata(L, key);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void createRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Drops ubox[ptr] of the metatable at the top, nulling the payload of the userdata found there.
// Pops the metatable.
void clearUbox(lua_State* L, void* ptr) {
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);  // mt ubox
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);  // mt ubox ud
        if (lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1)) {
            *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
            lua_pushvalue(L, LUA_REGISTRYINDEX);
            lua_setfenv(L, -2);
            syncPeer(L, lua_gettop(L));
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
}

// Gives the userdata at `idx` the metatable of `type` unless it already is that type or a subtype.
void upgradeType(lua_State* L, int idx, const char* type) {
    tolua_Error err;
    if (tolua_isusertype(L, idx, type, 0, &err)) return;
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_setmetatable(L, idx);
        if (ToluafixBox* box = toluafix_box(L, idx)) box->cls = toluafix_class(type);
    } else {
        lua_pop(L, 1);
    }
}

}  // namespace

const ToluafixClass* toluafix_class(const char* luaType) { return &classEntry(luaType).cls; }

void toluafix_set_base(const char* luaType, const char* baseType) {
    ClassEntry& entry = classEntry(luaType);
    const ToluafixClass* base = baseType != nullptr && *baseType != '\0' ? toluafix_class(baseType) : nullptr;
    if (entry.baseConflict) return;
    if (entry.baseKnown && entry.cls.base != base) {
        entry.baseConflict = true;
        entry.cls.base = nullptr;
        return;
    }
    entry.baseKnown = true;
    entry.cls.base = base;
}

void toluafix_open(lua_State* L) {
    createRegistryTable(L, kPtrMapping);
    createRegistryTable(L, kTypeMapping);
    createRegistryTable(L, kFunctionMapping);

    lua_pushlightuserdata(L, &s_rootKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    createWeakTable(L, &s_plainKey, "v");
    createWeakTable(L, &s_peersKey, "k");
    lua_pushlightuserdata(L, &s_peersSeenKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &s_indexFactoryKey);
    const std::string factory = indexFactorySource();
    luaL_loadbuffer(L, factory.data(), factory.size(), "=[toluafix index]");
    pushKeyed(L, &s_peersKey);
    pushKeyed(L, &s_peersSeenKey);
    lua_call(L, 2, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "setpeer");
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, setpeerWithPeerSync, 1);
            lua_setfield(L, -2, "setpeer");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void toluafix_install_fast_index(lua_State* L, int mt) {
    if (mt < 0) mt = lua_gettop(L) + mt + 1;
    lua_getfield(L, mt, "__index");
    if (!lua_iscfunction(L, -1)) {  // already ours (or not a tolua class)
        lua_pop(L, 1);
        return;
    }
    const int slow = lua_gettop(L);
    pushKeyed(L, &s_indexFactoryKey);
    lua_pushvalue(L, mt);
    lua_pushvalue(L, slow);
    lua_call(L, 2, 1);
    lua_setfield(L, mt, "__index");
    lua_pop(L, 1);

    lua_getfield(L, mt, "__newindex");
    if (lua_iscfunction(L, -1)) {
        lua_pushcclosure(L, newindexWithPeerSync, 1);
        lua_setfield(L, mt, "__newindex");
    } else {
        lua_pop(L, 1);
    }
}

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    auto* ref = static_cast<cocos2d::Ref*>(ptr);

    // Fast path: the object already has its userdata.
    pushKeyed(L, &s_rootKey);  // root
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // root ud?
    if (lua_isuserdata(L, -1)) {
        lua_remove(L, -2);  // ud
        // Pushed under its exact dynamic type already: nothing can be more derived.
        if (static_cast<const ToluafixBox*>(lua_touserdata(L, -1))->exactType) return 0;
        lua_getmetatable(L, -1);
        lua_rawget(L, LUA_REGISTRYINDEX);  // ud currentTypeName
        const char* current = lua_tostring(L, -1);
        bool keep = current != nullptr && std::strcmp(current, type) == 0;
        const char* luaType = keep ? type : getLuaTypeName(ref, type);
        keep = keep || (current != nullptr && std::strcmp(current, luaType) == 0);
        lua_pop(L, 1);
        if (!keep) upgradeType(L, lua_gettop(L), luaType);
        return 0;
    }
    lua_pop(L, 1);  // root

    const char* luaType = getLuaTypeName(ref, type);
    luaL_getmetatable(L, luaType);  // root mt
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        lua_pushnil(L);
        return -2;
    }
    if (*p_refid == 0) *p_refid = uid;
    const int refid = *p_refid;

    pushRegistryTable(L, kPtrMapping);
    lua_pushinteger(L, refid);
    lua_pushlightuserdata(L, ptr);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    pushRegistryTable(L, kTypeMapping);
    lua_pushinteger(L, refid);
    lua_pushstring(L, luaType);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    auto* box = static_cast<ToluafixBox*>(lua_newuserdata(L, sizeof(ToluafixBox)));  // root mt ud
    box->ptr = ptr;
    box->cls = toluafix_class(luaType);
    box->exactType = luaType != type || g_luaType.count(typeid(*ref).name()) != 0;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, LUA_REGISTRYINDEX);  // no peer yet: tolua's convention
    lua_setfenv(L, -2);

    // tolua's own pushes of the same pointer find this userdata too.
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -3);  // root mt ud ubox
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);  // root mt ud
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -5);   // root[ptr] = ud
    lua_replace(L, -3);  // ud mt
    lua_pop(L, 1);
    return 0;
}

void toluafix_push_plain(lua_State* L, void* ptr, const char* luaType, bool exact) {
    luaL_getmetatable(L, luaType);  // mt
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    const int mt = lua_gettop(L);
    // tolua keeps a class's values in its metatable's "tolua_ubox" (shared down a hierarchy), or
    // the common one; a value made there (an object Lua made with "new") stays the object's value.
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    const int ubox = lua_gettop(L);  // mt ubox
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, ubox);  // mt ubox ud?
    const bool made = lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1);
    if (made) {
        lua_settop(L, mt - 1);
        tolua_pushusertype(L, ptr, luaType);  // re-typed as tolua does
        ToluafixBox* box = toluafix_box(L, -1);
        if (box == nullptr) return;
        box->cls = toluafix_class(luaType);
        box->exactType = exact;
    } else {
        lua_pop(L, 1);
        auto* box = static_cast<ToluafixBox*>(lua_newuserdata(L, sizeof(ToluafixBox)));  // mt ubox ud
        box->ptr = ptr;
        box->cls = toluafix_class(luaType);
        box->exactType = exact;
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, LUA_REGISTRYINDEX);  // no peer yet: tolua's convention
        lua_setfenv(L, -2);
        lua_pushlightuserdata(L, ptr);
        lua_pushvalue(L, -2);
        lua_rawset(L, ubox);
        lua_replace(L, mt);  // ud ubox
        lua_settop(L, mt);
    }
    pushKeyed(L, &s_plainKey);  // ud plain
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool toluafix_push_existing_plain(lua_State* L, void* ptr, const ToluafixClass* cls) {
    pushKeyed(L, &s_plainKey);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // plain ud?
    // Only toluafix_push_plain stores here, and only boxes.
    if (const auto* box = static_cast<const ToluafixBox*>(lua_touserdata(L, -1));
        box != nullptr && box->ptr == ptr && box->cls == cls) {
        lua_replace(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

void toluafix_forget_plain(lua_State* L, void* ptr) {
    const int top = lua_gettop(L);
    pushKeyed(L, &s_plainKey);
    const int plain = lua_gettop(L);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, plain);  // plain ud?
    ToluafixBox* box = toluafix_box(L, -1);
    if (box != nullptr && box->ptr == ptr) {
        box->ptr = nullptr;
        // tolua keeps the value under the pointer in its class's "tolua_ubox" (or the common one).
        if (lua_getmetatable(L, -1)) {  // plain ud mt
            lua_pushliteral(L, "tolua_ubox");
            lua_rawget(L, -2);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_pushliteral(L, "tolua_ubox");
                lua_rawget(L, LUA_REGISTRYINDEX);
            }
            if (lua_istable(L, -1)) {
                lua_pushlightuserdata(L, ptr);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, plain);
    }
    lua_settop(L, top);
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    const int top = lua_gettop(L);
    pushRegistryTable(L, kPtrMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, kTypeMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);  // tmap type
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4);
    lua_remove(L, -2);  // type

    pushKeyed(L, &s_rootKey);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // type root ud
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -4);
    if (lua_isuserdata(L, -1)) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);  // drops the fields scripts stored on it
        syncPeer(L, lua_gettop(L));
        lua_getmetatable(L, -1);
        clearUbox(L, ptr);
    }
    lua_pop(L, 2);  // type
    // The type it was first pushed as may own a different ubox.
    if (lua_isstring(L, -1)) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        clearUbox(L, ptr);
    }
    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int /*def*/) {
    if (lua_gettop(L) < std::abs(lo) || !lua_isfunction(L, lo)) return 0;
    if (lo < 0) lo = lua_gettop(L) + lo + 1;
    ++s_functionRefId;
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, s_functionRefId);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_functionRefId;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    if (lua_gettop(L) >= std::abs(lo) && lua_isfunction(L, lo)) return 1;
    (void)def;
    err->index = lo;
    err->array = 0;
    err->type = type ? type : "[not function]";
    return 0;
}

int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    (void)type;
    return tolua_istable(L, lo, def, err);
}

void toluafix_stack_dump(lua_State* L, const char* label) {
    const int top = lua_gettop(L);
    cocos2d::log("Lua stack dump [%s], top = %d", label ? label : "", top);
    for (int i = 1; i <= top; ++i) {
        const int t = lua_type(L, i);
        switch (t) {
            case LUA_TSTRING:
                cocos2d::log("  [%02d] string %s", i, lua_tostring(L, i));
                break;
            case LUA_TBOOLEAN:
                cocos2d::log("  [%02d] boolean %s", i, lua_toboolean(L, i) ? "true" : "false");
                break;
            case LUA_TNUMBER:
                cocos2d::log("  [%02d] number %g", i, lua_tonumber(L, i));
                break;
            default:
                cocos2d::log("  [%02d] %s", i, lua_typename(L, t));
                break;
        }
    }
}
