// Lua <-> engine value conversions. Checks run in every build; numbers follow the x86 conversions
// of the platform the scripts were written for, without undefined casts.
#include "LuaBasicConversions.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// Turns a negative, stack-relative index into an absolute one so it stays valid after later
// pushes. Positive indexes and pseudo-indices (the registry and upvalues) pass unchanged. With a
// top of 5, -2 becomes 4.
int absIndex(lua_State* L, int lo) { return (lo < 0 && lo > LUA_REGISTRYINDEX) ? lua_gettop(L) + lo + 1 : lo; }

// cvttsd2si semantics: out of range (and NaN) gives INT_MIN.
int doubleToInt32(double v) {
    // The open bounds admit every v whose truncation fits in int: -2147483648.9 truncates to
    // INT_MIN and 2147483647.9 to INT_MAX. NaN fails both comparisons and lands on INT_MIN.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int>(v);
    return INT_MIN;
}

// The 64-bit conversion truncated to 32 bits, as the x86 compilers emit for (unsigned)double.
unsigned int doubleToUint32(double v) {
    // Truncates through int64, which is defined for |v| < 2^63, then keeps the low 32 bits. So
    // -1.0 gives 0xFFFFFFFF and 4294967301.0 gives 5. Out-of-range values and NaN give 0, the low
    // half of INT64_MIN.
    if (v > -9223372036854775808.0 && v < 9223372036854775808.0) {
        return static_cast<unsigned int>(static_cast<uint64_t>(static_cast<int64_t>(v)));
    }
    return 0;
}

bool isNumberArg(lua_State* L, int lo) {
    tolua_Error err;
    // Comparing std::abs(lo) with the top rejects an index past the last argument before tolua
    // looks at it.
    return lua_gettop(L) >= std::abs(lo) && tolua_isnumber(L, lo, 0, &err);
}

bool isTableArg(lua_State* L, int lo) {
    tolua_Error err;
    return lua_gettop(L) >= std::abs(lo) && tolua_istable(L, lo, 0, &err);
}

// t[key] as a number (through metamethods); nil and non-numbers give 0.
double numberField(lua_State* L, int lo, const char* key) {
    // lua_gettable honours __index, so fields a metatable supplies are read too. lo must be
    // absolute, because pushing the key shifts relative indexes; that is why callers run absIndex
    // first. A numeric string such as "3" reads as 3.
    lua_pushstring(L, key);
    lua_gettable(L, lo);
    const double v = lua_isnil(L, -1) ? 0.0 : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// Writes into the table at the top of the stack; rawset bypasses metamethods, which the fresh
// tables built below do not have.
void setNumberField(lua_State* L, const char* key, double v) {
    lua_pushstring(L, key);
    lua_pushnumber(L, v);
    lua_rawset(L, -3);
}

// Goes through the int conversion and keeps the low 8 bits: 255 stays 255, 256 wraps to 0, -1
// becomes 255, and 300.7 becomes 44.
uint8_t toByte(double v) { return static_cast<uint8_t>(static_cast<unsigned int>(doubleToInt32(v))); }

}  // namespace

void* luaval_to_native(lua_State* L, int lo) {
    // The absolute index matters because the key push below would otherwise shift a negative lo.
    lo = absIndex(L, lo);
    // Full userdata holds a pointer to the native object. A table carries that pointer in its
    // ".c_instance" field, which is read through metamethods. Any other value, or a field that is
    // not userdata, gives nullptr.
    if (lua_type(L, lo) == LUA_TUSERDATA) {
        void** u = static_cast<void**>(lua_touserdata(L, lo));
        return u ? *u : nullptr;
    }
    if (lua_istable(L, lo)) {
        lua_pushstring(L, ".c_instance");
        lua_gettable(L, lo);
        void* p = nullptr;
        if (lua_type(L, -1) == LUA_TUSERDATA) p = *static_cast<void**>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return p;
    }
    return nullptr;
}

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def) {
    // An absent argument passes when def is set, and nil always passes, so callers can receive a
    // null object from an accepted argument.
    if (def && lua_gettop(L) < std::abs(lo)) return true;
    if (lua_isnil(L, lo)) return true;
    tolua_Error err;
    return tolua_isusertype(L, lo, type, 0, &err) != 0;
}

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char*) {
    // On failure *outValue is left untouched, so a caller's default survives a non-number
    // argument.
    if (L == nullptr || outValue == nullptr || !isNumberArg(L, lo)) return false;
    *outValue = doubleToInt32(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !isNumberArg(L, lo)) return false;
    *outValue = doubleToUint32(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !isNumberArg(L, lo)) return false;
    *outValue = lua_tonumber(L, lo);
    return true;
}

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char*) {
    tolua_Error err;
    if (L == nullptr || outValue == nullptr || lua_gettop(L) < std::abs(lo) || !tolua_isboolean(L, lo, 0, &err)) {
        return false;
    }
    *outValue = lua_toboolean(L, lo) != 0;
    return true;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char*) {
    tolua_Error err;
    if (L == nullptr || outValue == nullptr || lua_gettop(L) < std::abs(lo) || !tolua_isstring(L, lo, 0, &err)) {
        return false;
    }
    // Assigning with the length keeps embedded zero bytes. A number argument passes tolua_isstring
    // and is converted to its string form by lua_tolstring.
    size_t size = 0;
    const char* raw = lua_tolstring(L, lo, &size);
    if (raw != nullptr) {
        outValue->assign(raw, size);
    } else {
        outValue->clear();
    }
    return true;
}

bool luaval_to_vec2(lua_State* L, int lo, cocos2d::Vec2* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !isTableArg(L, lo)) return false;
    lo = absIndex(L, lo);
    // Missing fields read as 0, so {x = 5} converts to (5, 0).
    outValue->x = static_cast<float>(numberField(L, lo, "x"));
    outValue->y = static_cast<float>(numberField(L, lo, "y"));
    return true;
}

bool luaval_to_size(lua_State* L, int lo, cocos2d::Size* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !isTableArg(L, lo)) return false;
    lo = absIndex(L, lo);
    outValue->width = static_cast<float>(numberField(L, lo, "width"));
    outValue->height = static_cast<float>(numberField(L, lo, "height"));
    return true;
}

bool luaval_to_rect(lua_State* L, int lo, cocos2d::Rect* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !isTableArg(L, lo)) return false;
    lo = absIndex(L, lo);
    outValue->origin.x = static_cast<float>(numberField(L, lo, "x"));
    outValue->origin.y = static_cast<float>(numberField(L, lo, "y"));
    outValue->size.width = static_cast<float>(numberField(L, lo, "width"));
    outValue->size.height = static_cast<float>(numberField(L, lo, "height"));
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, cocos2d::Color4B* outValue, const char*) {
    if (L == nullptr || outValue == nullptr || !isTableArg(L, lo)) return false;
    lo = absIndex(L, lo);
    outValue->r = toByte(numberField(L, lo, "r"));
    outValue->g = toByte(numberField(L, lo, "g"));
    outValue->b = toByte(numberField(L, lo, "b"));
    outValue->a = toByte(numberField(L, lo, "a"));
    return true;
}

bool luaval_to_color3b(lua_State* L, int lo, cocos2d::Color3B* outValue, const char*) {
    cocos2d::Color4B color;
    // Reads a four-component table and drops a; a table without a is still accepted, because that
    // field just reads as 0.
    if (outValue == nullptr || !luaval_to_color4b(L, lo, &color)) return false;
    *outValue = cocos2d::Color3B(color.r, color.g, color.b);
    return true;
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char*) {
    if (L == nullptr || ret == nullptr || !isTableArg(L, lo)) return false;
    lo = absIndex(L, lo);
    // Only elements 1..n of the sequence are read. Non-number entries are skipped, not rejected,
    // so {1, "a", 3} gives {1, 3}. The values are appended to ret, which is not cleared first.
    const size_t len = lua_objlen(L, lo);
    for (size_t i = 1; i <= len; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i));
        if (lua_isnumber(L, -1)) ret->push_back(doubleToInt32(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

void vec2_to_luaval(lua_State* L, const cocos2d::Vec2& vec2) {
    // Presizes the hash part for the two fields and leaves the new table on the stack as the
    // pushed result.
    lua_createtable(L, 0, 2);
    setNumberField(L, "x", vec2.x);
    setNumberField(L, "y", vec2.y);
}

void size_to_luaval(lua_State* L, const cocos2d::Size& size) {
    lua_createtable(L, 0, 2);
    setNumberField(L, "width", size.width);
    setNumberField(L, "height", size.height);
}

void rect_to_luaval(lua_State* L, const cocos2d::Rect& rect) {
    lua_createtable(L, 0, 4);
    setNumberField(L, "x", rect.origin.x);
    setNumberField(L, "y", rect.origin.y);
    setNumberField(L, "width", rect.size.width);
    setNumberField(L, "height", rect.size.height);
}

void color4b_to_luaval(lua_State* L, const cocos2d::Color4B& color) {
    lua_createtable(L, 0, 4);
    setNumberField(L, "r", color.r);
    setNumberField(L, "g", color.g);
    setNumberField(L, "b", color.b);
    setNumberField(L, "a", color.a);
}

void color3b_to_luaval(lua_State* L, const cocos2d::Color3B& color) {
    lua_createtable(L, 0, 3);
    setNumberField(L, "r", color.r);
    setNumberField(L, "g", color.g);
    setNumberField(L, "b", color.b);
}

void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue) {
    // The array part is sized to the vector. Each string is pushed through c_str, so the pushed
    // value ends at the string's first zero byte.
    lua_createtable(L, static_cast<int>(inValue.size()), 0);
    int index = 1;
    for (const std::string& s : inValue) {
        lua_pushstring(L, s.c_str());
        lua_rawseti(L, -2, index++);
    }
}
