// The one way the tests run Lua and read back what it gave: every fixture (the engine fixture,
// the db and net fixtures on top of it, the bare preload state) runs its chunks through these, so
// a chunk name, an error text and a shown result mean the same in every test program.
#pragma once

#include <string>

struct lua_State;

// Runs code as a chunk named "test" (so Lua's positions read "test:<line>: ") and leaves its
// results on the stack: answers their count, or -1 with the error message as Lua gave it in
// *error (when given) and the stack as found.
int luaRunResults(lua_State* L, const std::string& code, std::string* error = nullptr);
// Runs code, dropping its results; false (message in *error) when it raised.
bool luaRun(lua_State* L, const std::string& code, std::string* error = nullptr);
// The message of code that is expected to raise, without the "test:<line>: " position Lua puts
// before it ("" if it ran).
std::string luaRunError(lua_State* L, const std::string& code);
// Runs code and shows its results joined by "," (strings as %q shows them, other values by
// tostring); "error: <message without position>" when it raised.
std::string luaEval(lua_State* L, const std::string& code);
// Runs code that answers one string and gives that string whole (zero bytes kept); a raise or
// any other result fails the test and gives "".
std::string luaBytes(lua_State* L, const std::string& code);

// The same four as members, for fixtures that own a state in L.
class LuaRunner {
protected:
    bool run(const std::string& code, std::string* error = nullptr) { return luaRun(L, code, error); }
    std::string runError(const std::string& code) { return luaRunError(L, code); }
    std::string eval(const std::string& code) { return luaEval(L, code); }
    std::string bytesOf(const std::string& code) { return luaBytes(L, code); }

    lua_State* L = nullptr;
};
