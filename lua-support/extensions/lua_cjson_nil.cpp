// The "decode_lua_nil" option around the published lua-cjson: each instance wraps a published
// instance (its own configuration) and, with the option on, turns the null sentinel in a decoded
// value into nil, which leaves object members out and array indexes empty.
#include "extensions/lua_cjson_nil.h"

#include <cstring>

#include "extensions/published_openers.h"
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

// Clears every sentinel in the table at the top, nested tables included. A decoded value is a
// tree no deeper than the decoder allowed, so the recursion is bounded by the same setting.
void clear_null_sentinels(lua_State* L) {
  luaL_checkstack(L, 4, "JSON nested too deep");
  // A decoded array has elements 1..n and no other key; a decoded object has string keys only,
  // so its length is 0. Indexing an array is much cheaper than lua_next.
  const int length = static_cast<int>(lua_objlen(L, -1));
  for (int i = 1; i <= length; ++i) {
    lua_rawgeti(L, -1, i);
    const int type = lua_type(L, -1);
    if (type == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == nullptr) {
      lua_pushnil(L);
      lua_rawseti(L, -3, i);
    } else if (type == LUA_TTABLE) {
      clear_null_sentinels(L);
    }
    lua_pop(L, 1);
  }
  if (length > 0) return;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    // One type test per member: most members are neither tables nor the sentinel.
    const int type = lua_type(L, -1);
    if (type == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == nullptr) {
      lua_pop(L, 1);
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, -4);  // clearing a visited field keeps lua_next valid
    } else {
      if (type == LUA_TTABLE) clear_null_sentinels(L);
      lua_pop(L, 1);
    }
  }
}

// Upvalue 1: the published decode of this instance; upvalue 2: the instance's LuaNilOption.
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
    clear_null_sentinels(L);  // a text without the word cannot hold a null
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
    "encode", "decode", "encode_sparse_array", "encode_max_depth", "decode_max_depth",
    "encode_number_precision", "encode_keep_buffer", "encode_invalid_numbers",
    "decode_invalid_numbers", "decode_lua_nil", "new",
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
      lua_pushcclosure(L, json_decode, 2);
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

int luaopen_cjson_lua_nil(lua_State* L) {
  return lua_cjson_new(L);
}
