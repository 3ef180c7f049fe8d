// Fuzzes string.unpack with random format strings, subjects and start positions.
// Input: first byte = format length, second byte = start position, then format, then subject.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "extensions/Lpack.h"
#include "lua.hpp"

namespace {

lua_State* shared_state() {
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        luaopen_pack(state);
        std::atexit([] { lua_close(shared_state()); });  // lets the leak check see a clean exit
        return state;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    lua_State* L = shared_state();
    const size_t format_length = data[0] < size - 2 ? data[0] : size - 2;
    const int start = static_cast<int>(data[1]) - 8;  // includes positions before the string
    const char* format = reinterpret_cast<const char*>(data + 2);
    const char* subject = format + format_length;
    const size_t subject_length = size - 2 - format_length;
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "unpack");
    lua_pushlstring(L, subject, subject_length);
    lua_pushlstring(L, format, format_length);
    lua_pushinteger(L, start);
    lua_pcall(L, 3, LUA_MULTRET, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
