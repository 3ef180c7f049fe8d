// The shared Lua fixture with the net data classes registered, and the two moves the
// game-server tests make in it: byte strings in as globals, byte strings out of a chunk.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "LuaFixture.h"
#include "mytolua_bindings/lua_Q61NetData.h"

class GamenetLua : public LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        register_all_Q61NetData(L);
        lua_settop(L, 0);
    }

    void setBytes(const char* name, const std::string& bytes)
    {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }

    // Runs chunk (which returns one string) and gives that string whole, zero bytes kept.
    std::string bytesOf(const std::string& chunk)
    {
        LuaStackBalance balance(L);
        std::string out;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << chunk << "\nraised: " << lua_tostring(L, -1);
        } else if (lua_type(L, -1) != LUA_TSTRING) {
            ADD_FAILURE() << chunk << "\ngave a " << luaL_typename(L, -1);
        } else {
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            out.assign(s, len);
        }
        lua_pop(L, 1);
        return out;
    }
};
