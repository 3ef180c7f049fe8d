// Running test chunks and showing their results.
#include "LuaRun.h"

#include <gtest/gtest.h>

#include "lua.hpp"

namespace {

// Strips the position Lua puts before errors from the "=test" chunk, and only when the message
// starts with "test:". It cuts up to and including the first ": ", so "test:3: boom" becomes
// "boom". Any other message comes back unchanged.
std::string withoutPosition(std::string message) {
    if (message.compare(0, 5, "test:") == 0) {
        const size_t end = message.find(": ");
        if (end != std::string::npos) message.erase(0, end + 2);
    }
    return message;
}

// tostring, or %q for strings, of the value at idx.
std::string show(lua_State* L, int idx) {
    // Strings go through string.format with "%q" (two arguments), and every other value goes
    // through tostring (one argument). Each call pushes its own values and pops its result, so the
    // stack ends as it began. Because values are pushed before idx is read, idx must be an
    // absolute index; a negative index would point at the pushed function instead.
    const bool text = lua_type(L, idx) == LUA_TSTRING;
    if (text) {
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "format");
        // Drops the string table under format, so that only the function and its arguments are
        // left for lua_call.
        lua_remove(L, -2);
        lua_pushliteral(L, "%q");
    } else {
        lua_getglobal(L, "tostring");
    }
    lua_pushvalue(L, idx);
    lua_call(L, text ? 2 : 1, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    // A null result gives an empty string. Building from the length keeps any zero bytes the shown
    // text holds.
    std::string out(s != nullptr ? s : "", len);
    lua_pop(L, 1);
    return out;
}

}  // namespace

int luaRunResults(lua_State* L, const std::string& code, std::string* error) {
    // Every result above this top counts as one of the chunk's results. On an error the stack is
    // cut back to it.
    const int top = lua_gettop(L);
    // The "=test" name makes Lua write positions as "test:<line>: ", which withoutPosition
    // removes. A syntax error fails here and takes the same error path as a runtime raise.
    int rc = luaL_loadbuffer(L, code.data(), code.size(), "=test");
    if (rc == 0) rc = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (rc != 0) {
        // An error value that is not a string or number gives a fixed text, so callers always get
        // a message.
        if (error != nullptr) *error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, top);
        return -1;
    }
    return lua_gettop(L) - top;
}

bool luaRun(lua_State* L, const std::string& code, std::string* error) {
    const int results = luaRunResults(L, code, error);
    if (results < 0) return false;
    lua_pop(L, results);
    return true;
}

std::string luaRunError(lua_State* L, const std::string& code) {
    std::string error;
    // Gives "" when the chunk ran. A chunk that raised with an empty message also gives "".
    if (luaRun(L, code, &error)) return std::string();
    return withoutPosition(error);
}

std::string luaEval(lua_State* L, const std::string& code) {
    std::string error;
    const int results = luaRunResults(L, code, &error);
    if (results < 0) return "error: " + withoutPosition(error);
    // The absolute index of the first result: with a top of 5 and 3 results it is 3, and the loop
    // shows 3, 4 and 5.
    const int first = lua_gettop(L) - results + 1;
    std::string out;
    for (int i = first; i < first + results; ++i) {
        if (i > first) out += ",";
        out += show(L, i);
    }
    lua_pop(L, results);
    return out;
}

std::string luaBytes(lua_State* L, const std::string& code) {
    std::string error;
    const int results = luaRunResults(L, code, &error);
    if (results < 0) {
        ADD_FAILURE() << code << "\nraised: " << error;
        return std::string();
    }
    std::string out;
    // Exactly one result, and it must be a string; a number that Lua could turn into text still
    // fails.
    if (results != 1 || lua_type(L, -1) != LUA_TSTRING) {
        ADD_FAILURE() << code << "\ngave " << results << " results, the last a "
                      << (results > 0 ? luaL_typename(L, -1) : "nothing");
    } else {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        // assign with the length keeps zero bytes that a C string would cut off.
        out.assign(s, len);
    }
    lua_pop(L, results);
    return out;
}
