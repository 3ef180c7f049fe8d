// The binding helpers that are not templates: error texts, self extraction, registration.
#include "LuaBinding.h"

#include <cassert>
#include <cstdarg>
#include <cstring>

namespace {

// Inheritance depth the fast self check walks before asking tolua.
constexpr int kMaxFastDepth = 12;

const char* countFormat(LuabCountText style) {
    switch (style) {
        case LuabCountText::Static:
            return "%s has wrong number of arguments: %d, was expecting %d\n ";
        case LuabCountText::Plain:
            return "%s has wrong number of arguments: %d, was expecting %d";
        case LuabCountText::HandWritten:
            return "%s has wrong number of arguments: %d, was expecting %d\n";
        case LuabCountText::Member:
            break;
    }
    return "%s has wrong number of arguments: %d, was expecting %d \n";
}

// Pushes the table at a dotted path from the globals ("cc", "cc.utils"), creating missing parts.
void pushModuleTable(lua_State* L, const char* path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const char* start = path;
    while (*start != '\0') {
        const char* dot = std::strchr(start, '.');
        const size_t len = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
        lua_pushlstring(L, start, len);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, start, len);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        if (dot == nullptr) break;
        start = dot + 1;
    }
}

// Sets each function into the table at the top as a closure over the class metatable at mtIndex
// and the class itself (nil for modules), which make the self check of member calls a pointer
// comparison (luab_self) or a walk up the metatables (luab_check_self).
void setFunctions(lua_State* L, int mtIndex, const ToluafixClass* cls, std::initializer_list<LuabReg> funcs) {
    for (const LuabReg& reg : funcs) {
        lua_pushstring(L, reg.name);
        lua_pushvalue(L, mtIndex);
        if (cls != nullptr) {
            lua_pushlightuserdata(L, const_cast<ToluafixClass*>(cls));
        } else {
            lua_pushnil(L);
        }
        lua_pushcclosure(L, reg.func, 2);
        lua_rawset(L, -3);
    }
}

}  // namespace

int luab_wrong_count(lua_State* L, const char* luaType, const char* method, int argc, int expected,
                     LuabCountText style) {
    char name[256];
    if (method == nullptr)
        std::snprintf(name, sizeof name, "%s", luaType);
    else if (style == LuabCountText::HandWritten)
        std::snprintf(name, sizeof name, "'%s' function of %s", method, luaType);
    else
        std::snprintf(name, sizeof name, "%s:%s", luaType, method);
    return luaL_error(L, countFormat(style), name, argc, expected);
}

int luab_invalid_arguments(lua_State* L, const char* binding) {
    return luaL_error(L, "invalid arguments in function '%s'", binding);
}

int luab_invalid_self(lua_State* L, const char* binding) {
    return luaL_error(L, "invalid 'cobj' in function '%s'", binding);
}

int luab_error(lua_State* L, const char* fmt, ...) {
    char message[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    return luaL_error(L, "%s", message);
}

void* luab_check_self(lua_State* L, const char* luaType, const char* binding) {
    // Fast path: a userdata whose metatable is the class's own (upvalue 1 of every registered
    // function) or derives from it -- tolua chains class metatables to their bases -- checked
    // with a handful of API calls and no strings, since this runs on every member call.
    void** u = static_cast<void**>(lua_touserdata(L, 1));
    if (u != nullptr && lua_getmetatable(L, 1)) {
        int pushed = 1;
        bool isa = false;
        for (;;) {
            if (lua_rawequal(L, -1, lua_upvalueindex(1))) {
                isa = true;
                break;
            }
            if (pushed >= kMaxFastDepth || !lua_getmetatable(L, -1)) break;
            ++pushed;
        }
        lua_pop(L, pushed);
        if (isa) {
            if (*u == nullptr) luab_invalid_self(L, binding);
            return *u;
        }
    }
    tolua_Error err;
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        char message[256];
        std::snprintf(message, sizeof message, "#ferror in function '%s'.", binding);
        tolua_error(L, message, &err);
        return nullptr;
    }
    void* self = luaval_to_native(L, 1);
    if (self == nullptr) luab_invalid_self(L, binding);
    return self;
}

const char* luab_static_type_name(const std::type_info& type) {
    auto it = g_luaType.find(type.name());
    return it == g_luaType.end() ? nullptr : it->second.c_str();
}

void luab_register_type_names(const char* typeidName, const char* luaType) {
    g_luaType[typeidName] = luaType;
    const char* dot = std::strrchr(luaType, '.');
    g_typeCast[dot ? dot + 1 : luaType] = luaType;
}

void luab_register_class_raw(lua_State* L, const char* luaType, const char* baseType,
                             std::initializer_list<LuabReg> funcs) {
    const int top = lua_gettop(L);
    const char* dot = std::strrchr(luaType, '.');
    const char* className = dot ? dot + 1 : luaType;
    if (dot != nullptr) {
        const std::string module(luaType, static_cast<size_t>(dot - luaType));
        pushModuleTable(L, module.c_str());
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    const char* base = baseType ? baseType : "";
    tolua_usertype(L, luaType);
    if (*base != '\0') tolua_usertype(L, base);
    tolua_cclass(L, className, luaType, base, nullptr);  // module[className] = class table
    luaL_getmetatable(L, luaType);                       // module mt
    const int mt = lua_gettop(L);
    toluafix_install_fast_index(L, mt);
    lua_pushstring(L, className);
    lua_rawget(L, -3);  // module mt classTable
    setFunctions(L, mt, toluafix_class(luaType), funcs);
    toluafix_set_base(luaType, base);
    lua_settop(L, top);
}

void luab_add_functions(lua_State* L, const char* luaType, std::initializer_list<LuabReg> funcs) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, luaType);
    if (lua_istable(L, -1)) setFunctions(L, top + 1, toluafix_class(luaType), funcs);
    lua_settop(L, top);
}

void luab_register_module(lua_State* L, const char* moduleName, std::initializer_list<LuabReg> funcs) {
    const int top = lua_gettop(L);
    pushModuleTable(L, moduleName);
    lua_pushnil(L);
    lua_insert(L, -2);  // nil module
    setFunctions(L, top + 1, nullptr, funcs);
    lua_settop(L, top);
}

int luab_register_in_global_module(lua_State* L, std::initializer_list<int (*)(lua_State*)> registrations) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    for (auto registerClass : registrations) registerClass(L);
    tolua_endmodule(L);
    return 1;
}

LuabStackCheck::~LuabStackCheck() {
    assert(lua_gettop(_L) == _top && "Lua stack left unbalanced");
    (void)_top;
}
