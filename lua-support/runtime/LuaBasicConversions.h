// Conversions between Lua values and engine values. Pushes give an object its most derived
// registered Lua type through the type-name maps of the tolua glue (ToluaFix.h).
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "ToluaFix.h"

// The native pointer held by the userdata at lo (or by a table's ".c_instance"); null otherwise.
void* luaval_to_native(lua_State* L, int lo);

// Turns a stored payload back into T*: engine objects are stored as their Ref part.
template <class T>
T* luaval_native_cast(void* p) {
    if constexpr (std::is_base_of<cocos2d::Ref, T>::value) {
        return static_cast<T*>(static_cast<cocos2d::Ref*>(p));
    } else {
        return static_cast<T*>(p);
    }
}

// nil, or a userdata (or .c_instance table) of `type` or a subtype; absent values pass when def.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

// Numbers and numeric strings; nil and anything else fail. Out-of-range values give INT_MIN
// (the x86 conversion), 0x80000000 among them.
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
// Numbers and numeric strings, wrapped modulo 2^32 as the x86 conversion does.
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
// nil or a boolean only; nil gives false.
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
// nil (""), a string (embedded zeros kept) or a number (converted in place on the stack).
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");
// Tables with x/y, width/height, x/y/width/height and r/g/b/a; missing fields give 0.
bool luaval_to_vec2(lua_State* L, int lo, cocos2d::Vec2* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, cocos2d::Size* outValue, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, cocos2d::Rect* outValue, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, cocos2d::Color4B* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, cocos2d::Color3B* outValue, const char* funcName = "");
// Entries 1..#t of a table; entries that are not numbers are skipped.
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char* funcName = "");

// nil gives a null pointer; a userdata of `type` or a subtype gives its object (null when the
// object has died); anything else fails.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* funcName = "") {
    (void)funcName;
    if (L == nullptr || ret == nullptr || lua_gettop(L) < lo) return false;
    if (!luaval_is_usertype(L, lo, type, 0)) return false;
    *ret = luaval_native_cast<T>(luaval_to_native(L, lo));
    return true;
}

void vec2_to_luaval(lua_State* L, const cocos2d::Vec2& vec2);
void size_to_luaval(lua_State* L, const cocos2d::Size& size);
void rect_to_luaval(lua_State* L, const cocos2d::Rect& rect);
void color4b_to_luaval(lua_State* L, const cocos2d::Color4B& color);
void color3b_to_luaval(lua_State* L, const cocos2d::Color3B& color);
// An array of the strings, each cut at its first NUL.
void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue);

// Pushes p under its most derived registered type (nil for null or an unregistered type).
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* p) {
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of<cocos2d::Ref, T>::value) {
        cocos2d::Ref* ref = p;
        toluafix_pushusertype_ccobject(L, static_cast<int>(ref->_ID), &ref->_luaID, ref, type);
    } else {
        const char* own = getLuaTypeName(p, nullptr);
        const char* luaType = own != nullptr ? own : type;
        void* native = const_cast<void*>(static_cast<const void*>(p));
        if (luaType == nullptr) {
            lua_pushnil(L);
        } else if (!toluafix_push_existing_plain(L, native, toluafix_class(luaType))) {
            toluafix_push_plain(L, native, luaType, own != nullptr);
        }
    }
}

// An array of the registered objects of v, skipping nulls and unregistered types.
template <class T>
void ccvector_to_luaval(lua_State* L, const cocos2d::Vector<T>& v) {
    lua_newtable(L);
    int index = 1;
    for (T obj : v) {
        if (obj == nullptr) continue;
        auto it = g_luaType.find(typeid(*obj).name());
        if (it == g_luaType.end()) continue;
        cocos2d::Ref* ref = obj;
        toluafix_pushusertype_ccobject(L, static_cast<int>(ref->_ID), &ref->_luaID, ref, it->second.c_str());
        lua_rawseti(L, -2, index++);
    }
}
