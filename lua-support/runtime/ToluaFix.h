// Object identity and function handlers on top of tolua++: one userdata per engine object,
// made stale when the object dies, Lua functions kept as integer handlers, and the type-name maps
// that give a pushed object its most derived registered Lua type.
#pragma once

#include <string>
#include <typeinfo>
#include <unordered_map>

#include "tolua++.h"

// A registered Lua class, the same object in every state: interned by name and never freed, so
// a userdata can record its class as a pointer and a member call checks it without the metatable.
struct ToluafixClass {
    std::string name;                     // "cc.Node"
    const ToluafixClass* base = nullptr;  // as registered (luab_register_class_raw)
};
// The class named luaType, made on first use.
const ToluafixClass* toluafix_class(const char* luaType);
// Records luaType's base class (null or "" for none).
void toluafix_set_base(const char* luaType, const char* baseType);

// The userdata of every object the bindings push (engine objects and db runtime objects). tolua
// reads the pointer at its start; `cls` is the class it was given, which the object really is
// (kept when tolua or a script re-types the value); `exactType` says that class is the object's
// own most derived one, so later pushes need no type work.
struct ToluafixBox {
    void* ptr;
    const ToluafixClass* cls;
    bool exactType;
};
// The box at idx, or null for any other value (a tolua userdata of its own, a foreign userdata).
inline ToluafixBox* toluafix_box(lua_State* L, int idx) {
    void* u = lua_touserdata(L, idx);
    return u != nullptr && lua_objlen(L, idx) == sizeof(ToluafixBox) ? static_cast<ToluafixBox*>(u) : nullptr;
}

// Creates the registry tables the functions below use; call once per state after tolua_open.
void toluafix_open(lua_State* L);

// Pushes the engine object `ptr` (which must point at its cocos2d::Ref part) under its most
// derived registered type, falling back to `type`. The first push records `uid` in `*p_refid`.
// A null ptr or p_refid pushes nil and returns -1; an unregistered type pushes nil and returns -2.
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type);

// Pushes the value of a native object that is not reference counted (db runtime objects) as a box
// of class luaType, the same value while Lua holds it; `exact` when luaType is its most derived
// class. Nil for an unregistered luaType.
void toluafix_push_plain(lua_State* L, void* ptr, const char* luaType, bool exact);
// Pushes the value toluafix_push_plain made for ptr when it still has class cls; false, with
// nothing pushed, otherwise.
bool toluafix_push_existing_plain(lua_State* L, void* ptr, const ToluafixClass* cls);

// Forgets the value toluafix_push_plain made for ptr (its object is about to be deleted): the
// value loses its payload, so later method calls raise a Lua error, and an object later made at
// the same address gets a value of its own.
void toluafix_forget_plain(lua_State* L, void* ptr);

// Forgets the object recorded under `refid`: its userdata loses its payload and Lua fields, so
// later method calls raise a Lua error. Returns 0, or -2 when the refid is unknown.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

// Keeps the function at `lo` and returns its handler (from 1, never reused); 0 for a non-function.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the function kept under `refid` (nil when there is none).
void toluafix_get_function_by_refid(lua_State* L, int refid);
// Lets go of the function kept under `refid`.
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// tolua-style check: the value at `lo` exists and is a function.
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// tolua-style check: the value at `lo` is a table (or absent when def is set).
int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Gives the class metatable at `mt` an __index that LuaJIT compiles (peer, raw fields up the
// chain, then tolua's lookup) and keeps the peer mirror in step with tolua's __newindex.
void toluafix_install_fast_index(lua_State* L, int mt);

// Logs the stack's values, one per line, under `label` (debugging aid).
void toluafix_stack_dump(lua_State* L, const char* label);

// typeid(T).name() -> "cc.T"; filled by every class registration, cleared when a stack starts.
extern std::unordered_map<std::string, std::string> g_luaType;
// Short class name ("Node") -> Lua type name ("cc.Node").
extern std::unordered_map<std::string, std::string> g_typeCast;

// The registered Lua type of *p's exact dynamic type, else defaultTypeName (no base-class walk).
template <class T>
const char* getLuaTypeName(T* p, const char* defaultTypeName) {
    if (p != nullptr) {
        auto it = g_luaType.find(typeid(*p).name());
        if (it != g_luaType.end()) return it->second.c_str();
    }
    return defaultTypeName;
}
