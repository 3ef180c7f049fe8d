// The shared Lua fixture with the net data classes registered, and the two moves the
// game-server tests make in it: byte strings in as globals, byte strings out of a chunk (bytesOf).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "LuaFixture.h"
#include "mytolua_bindings/lua_Q61NetData.h"

class GamenetLua : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        register_all_Q61NetData(L);
        lua_settop(L, 0);
    }

    void setBytes(const char* name, const std::string& bytes) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }
};
