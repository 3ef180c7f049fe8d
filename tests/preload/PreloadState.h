// A bare Lua state with the standard libraries and the preload entries as the launch installs
// them, plus helpers that run a chunk and read its results as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "extensions/lpack.h"
#include "extensions/lua_extensions.h"
#include "lua.hpp"

class PreloadState : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_lua_extensions(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pack);
    lua_setfield(L, -2, "pack");
    lua_pop(L, 2);
    // Nothing may come from disk.
    ASSERT_EQ(run("package.path = '' package.cpath = ''"), "");
  }

  void TearDown() override {
    EXPECT_EQ(lua_gettop(L), 0) << "unbalanced Lua stack";
    lua_close(L);
  }

  // Runs `code` (chunk name "@test.lua"); "" on success, else the error message.
  std::string run(const std::string& code) {
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), "@test.lua") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object)";
      lua_pop(L, 1);
    }
    return error;
  }

  // Runs `code` and joins its results with "," (tostring of each, strings shown as %q);
  // an error comes back as "error: <message>".
  std::string eval(const std::string& code) {
    const int base = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), "@test.lua") != 0 ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string error = std::string("error: ") + lua_tostring(L, -1);
      lua_settop(L, base);
      return error;
    }
    std::string out;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      if (i > base + 1) out += ",";
      if (lua_type(L, i) == LUA_TSTRING) {
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "format");
        lua_pushliteral(L, "%q");
        lua_pushvalue(L, i);
        lua_call(L, 2, 1);
        out += lua_tostring(L, -1);
        lua_pop(L, 2);
      } else {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        out += lua_tostring(L, -1);
        lua_pop(L, 1);
      }
    }
    lua_settop(L, base);
    return out;
  }

  lua_State* L = nullptr;
};
