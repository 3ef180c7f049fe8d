// A bare Lua state with the standard libraries and the preload entries as the launch installs
// them; chunks run through LuaRunner.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "extensions/Lpack.h"
#include "extensions/LuaExtensions.h"
#include "LuaRun.h"
#include "lua.hpp"

class PreloadState : public ::testing::Test, public LuaRunner {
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
        ASSERT_TRUE(run("package.path = '' package.cpath = ''"));
    }

    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0) << "unbalanced Lua stack";
        lua_close(L);
    }
};
