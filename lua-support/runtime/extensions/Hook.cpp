// The "hook" module: hook functions that time the outermost activation of each named function and
// hand (name, start, end) to the script's options.save, optionally logging every event.
//
// LuaJIT runs no debug hook inside compiled traces, so opening the module wraps debug.sethook:
// while a hook made here is set, the compiler is flushed and off.
#include "extensions/Hook.h"

#include <chrono>
#include <cstring>

#include "lua.hpp"

namespace {

// Upvalues of a hook function, in this order.
enum HookValue { kOptions = 1, kNameCache, kCallStacks, kConfig };

// Upvalues of the debug.sethook wrapper.
enum SethookValue { kPublishedSethook = 1, kPublishedGethook, kInterpreterHold };

// Whether this state runs interpreted because a hook of this module is set, and whether the
// compiler was on before.
struct InterpreterHold {
    bool held;
    bool restore;
};

const char kSethookWrappedKey[] = "client.hook.sethook_wrapped";

int hook_callback(lua_State* L);

// Seconds since the process started (clock() on the original platform; a wall clock here, since
// clock() counts processor time on this one).
const auto kProcessStart = std::chrono::steady_clock::now();

double now_seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count(); }

bool jit_is_on(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, LUA_JITLIBNAME);
    bool on = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "status");
        if (lua_isfunction(L, -1)) {
            lua_call(L, 0, 1);
            on = lua_toboolean(L, -1) != 0;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return on;
}

// True when the hook now set is one of this module's and watches calls or returns.
bool own_hook_is_set(lua_State* L) {
    if (!(lua_gethookmask(L) & (LUA_MASKCALL | LUA_MASKRET))) return false;
    lua_pushvalue(L, lua_upvalueindex(kPublishedGethook));
    lua_call(L, 0, 1);
    const bool own = lua_tocfunction(L, -1) == hook_callback;
    lua_pop(L, 1);
    return own;
}

// debug.sethook, then: compiled traces would run the watched code without events, so the
// compiler is flushed and switched off while a hook of this module is set, and switched back on
// (when it was on) once another hook or none replaces it.
int sethook_keeping_hooks_interpreted(lua_State* L) {
    const int nargs = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(kPublishedSethook));
    lua_insert(L, 1);
    lua_call(L, nargs, 0);
    auto* hold = static_cast<InterpreterHold*>(lua_touserdata(L, lua_upvalueindex(kInterpreterHold)));
    const bool own = own_hook_is_set(L);
    if (own && !hold->held) {
        hold->restore = jit_is_on(L);
        if (hold->restore) {
            luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
            luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        }
        hold->held = true;
    } else if (!own && hold->held) {
        if (hold->restore) luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
        hold->held = false;
    }
    return 0;
}

// Puts the wrapper in place of debug.sethook, once per state.
void wrap_sethook(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kSethookWrappedKey);
    const bool wrapped = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (wrapped) return;
    lua_getglobal(L, LUA_DBLIBNAME);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "sethook");
        lua_getfield(L, -2, "gethook");
        if (lua_isfunction(L, -1) && lua_isfunction(L, -2)) {
            auto* hold = static_cast<InterpreterHold*>(lua_newuserdata(L, sizeof(InterpreterHold)));
            *hold = InterpreterHold{false, false};
            lua_pushcclosure(L, sethook_keeping_hooks_interpreted, 3);
            lua_setfield(L, -2, "sethook");
            lua_pushboolean(L, 1);
            lua_setfield(L, LUA_REGISTRYINDEX, kSethookWrappedKey);
        } else {
            lua_pop(L, 2);
        }
    }
    lua_pop(L, 1);
}

// Pushes the display name of the function at level 1 (the one calling or returning); false when
// there is no such level.
bool push_function_name(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, 1, &ar)) return false;
    lua_getinfo(L, "nSf", &ar);
    lua_pushvalue(L, -1);
    lua_rawget(L, lua_upvalueindex(kNameCache));
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    const char* name = ar.name ? ar.name : "(null)";
    if (std::strcmp(ar.what, "C") == 0) {
        lua_pushfstring(L, "<Builtin> %s", name);
    } else if (ar.namewhat && *ar.namewhat) {
        lua_pushfstring(L, "<%s:%d> %s", ar.source, ar.linedefined, name);
    } else {
        lua_pushfstring(L, "<%s:%d> ::UNKNOWN::", ar.source, ar.linedefined);
    }
    // The first way a function is reached names it for the hook's whole life.
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(kNameCache));
    lua_remove(L, -2);
    return true;
}

void hook_on_call(lua_State* L, int name) {
    lua_pushvalue(L, name);
    lua_rawget(L, lua_upvalueindex(kCallStacks));
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, lua_upvalueindex(kCallStacks));
    }
    lua_pushnumber(L, now_seconds());
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

void hook_on_return(lua_State* L, int name) {
    lua_pushvalue(L, name);
    lua_rawget(L, lua_upvalueindex(kCallStacks));
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int depth = static_cast<int>(lua_objlen(L, -1));
    if (depth == 1) {
        lua_rawgeti(L, -1, 1);
        // Popped before save runs, so that an error raised by save leaves the stack in step.
        lua_pushnil(L);
        lua_rawseti(L, -3, 1);
        const double end = now_seconds();
        lua_getfield(L, lua_upvalueindex(kOptions), "save");
        lua_pushvalue(L, name);
        lua_pushvalue(L, -3);
        lua_pushnumber(L, end);
        lua_call(L, 3, 0);
        lua_pop(L, 2);
        return;
    }
    if (depth > 1) {
        lua_pushnil(L);
        lua_rawseti(L, -2, depth);
    }
    lua_pop(L, 1);
}

int hook_callback(lua_State* L) {
    const char* event = lua_tostring(L, 1);
    lua_settop(L, 1);  // the event name stays referenced while it is used
    if (!push_function_name(L)) return 0;
    const int name = lua_gettop(L);
    lua_getfield(L, lua_upvalueindex(kConfig), "verbose");
    if (lua_toboolean(L, -1)) {
        lua_getfield(L, lua_upvalueindex(kOptions), "log");
        lua_pushfstring(L, "%s: %s", lua_tostring(L, name), event ? event : "(null)");
        lua_call(L, 1, 0);
    }
    lua_pop(L, 1);
    const char kind = event ? event[0] : '\0';
    if (kind == 'c') {
        hook_on_call(L, name);
    } else if (kind == 'r') {
        hook_on_return(L, name);
    }
    return 0;
}

int hook_new(lua_State* L) {
    lua_settop(L, 1);
    lua_newtable(L);               // name cache
    lua_newtable(L);               // call stacks
    lua_getfield(L, 1, "config");  // indexes options as Lua does
    lua_pushcclosure(L, hook_callback, 4);
    return 1;
}

}  // namespace

int luaopen_hook(lua_State* L) {
    wrap_sethook(L);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, hook_new);
    lua_setfield(L, -2, "new");
    return 1;
}
