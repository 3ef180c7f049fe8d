// The "decode_lua_nil" option around the published lua-cjson: each instance wraps a published
// instance (its own configuration) and, with the option on, turns the null sentinel in a decoded
// value into nil, which leaves object members out and array indexes empty.
#include "extensions/CjsonNil.h"

#include <cstring>

#include "extensions/PublishedOpeners.h"
#include "lua.hpp"

namespace {

// The option's value for one instance; the upvalue of that instance's decode and decode_lua_nil.
struct LuaNilOption {
    int decode_lua_nil;
};

LuaNilOption* option_of(lua_State* L, int upvalue) {
    return static_cast<LuaNilOption*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

bool is_null_sentinel(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == nullptr;
}

// Clears every sentinel in a decoded table, nested tables included. Written in Lua: the walk is
// almost all table iteration, which compiled code does in a fraction of the instructions that
// lua_next, lua_type and lua_rawset cost through the C API. A decoded array
// has elements 1..n and no other key; a decoded object has string keys only, so its length is
// 0. The depth is bounded by the decoder's own limit.
const char kClearSource[] = R"(
local null = ...
local type, next = type, next
local function clear(t)
  local n = #t
  if n > 0 then
    for i = 1, n do
      local v = t[i]
      if v == null then t[i] = nil elseif type(v) == 'table' then clear(v) end
    end
    return
  end
  for k, v in next, t do
    -- clearing a visited field keeps the traversal valid
    if v == null then t[k] = nil elseif type(v) == 'table' then clear(v) end
  end
end
return clear
)";

// Pushes a clearing function bound to the sentinel at the top of the stack.
void push_clear_function(lua_State* L) {
    if (luaL_loadbuffer(L, kClearSource, sizeof kClearSource - 1, "=[cjson decode_lua_nil]") != 0) lua_error(L);
    lua_insert(L, -2);
    lua_call(L, 1, 1);
}

// Upvalue 1: the published decode of this instance; upvalue 2: the instance's LuaNilOption;
// upvalue 3: its clearing function.
int json_decode(lua_State* L) {
    luaL_argcheck(L, lua_gettop(L) == 1, 1, "expected 1 argument");
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (!option_of(L, 2)->decode_lua_nil) return 1;
    if (is_null_sentinel(L, -1)) {
        lua_pushnil(L);
    } else if (lua_type(L, -1) == LUA_TTABLE && memmem(text, length, "null", 4) != nullptr) {
        // A text without the word cannot hold a null.
        lua_pushvalue(L, lua_upvalueindex(3));
        lua_pushvalue(L, -2);
        lua_call(L, 1, 0);
    }
    return 1;
}

// Same handling as the published "decode_invalid_numbers". Upvalue 1: the LuaNilOption.
int json_cfg_decode_lua_nil(lua_State* L) {
    static const char* const kSettings[] = {"off", "on", nullptr};
    LuaNilOption* option = option_of(L, 1);
    luaL_argcheck(L, lua_gettop(L) <= 1, 2, "found too many arguments");
    if (lua_isboolean(L, 1)) {
        option->decode_lua_nil = lua_toboolean(L, 1);
    } else if (!lua_isnoneornil(L, 1)) {
        option->decode_lua_nil = luaL_checkoption(L, 1, nullptr, kSettings);
    }
    lua_pushboolean(L, option->decode_lua_nil);
    return 1;
}

// The published functions, in the module's order, with this file's decode and decode_lua_nil
// placed among them and "new" last.
const char* const kFunctionOrder[] = {
    "encode",
    "decode",
    "encode_sparse_array",
    "encode_max_depth",
    "decode_max_depth",
    "encode_number_precision",
    "encode_keep_buffer",
    "encode_invalid_numbers",
    "decode_invalid_numbers",
    "decode_lua_nil",
    "new",
};

}  // namespace

int lua_cjson_new(lua_State* L) {
    lua_pushcfunction(L, luaopen_cjson);
    lua_call(L, 0, 1);
    const int published = lua_gettop(L);
    auto* option = static_cast<LuaNilOption*>(lua_newuserdata(L, sizeof(LuaNilOption)));
    option->decode_lua_nil = 1;
    const int option_index = lua_gettop(L);

    lua_createtable(L, 0, 14);
    for (const char* name : kFunctionOrder) {
        if (std::strcmp(name, "decode") == 0) {
            lua_getfield(L, published, "decode");
            lua_pushvalue(L, option_index);
            lua_getfield(L, published, "null");
            push_clear_function(L);
            lua_pushcclosure(L, json_decode, 3);
        } else if (std::strcmp(name, "decode_lua_nil") == 0) {
            lua_pushvalue(L, option_index);
            lua_pushcclosure(L, json_cfg_decode_lua_nil, 1);
        } else if (std::strcmp(name, "new") == 0) {
            lua_pushcfunction(L, lua_cjson_new);
        } else {
            lua_getfield(L, published, name);
        }
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, published, "null");
    lua_setfield(L, -2, "null");
    lua_pushliteral(L, "cjson");
    lua_setfield(L, -2, "_NAME");
    lua_pushliteral(L, "2.1devel");
    lua_setfield(L, -2, "_VERSION");
    lua_replace(L, published);
    lua_settop(L, published);
    return 1;
}

int luaopen_cjson_lua_nil(lua_State* L) { return lua_cjson_new(L); }
