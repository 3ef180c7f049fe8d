// Lua binding of HandlerPlatform: one colon call taking a path. The binding keeps the name
// (misspelling included) that its conversion error has always carried.
#include "mytolua_bindings/lua_HandlerPlatform.h"

#include "HandlerPlatform.h"
#include "LuaBinding.h"

namespace {

constexpr const char* kHandlerPlatform = "HandlerPlatform";

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
const LuabClass<HandlerPlatform> kHandlerPlatformClass{kHandlerPlatform, "lua_lua_HanderPlatform_auto_HandlerPlatform"};
}  // namespace

int lua_register_HandlerPlatform(lua_State* L) {
    luab_register_class<HandlerPlatform>(L, kHandlerPlatform, "",
                                         {LUAB_FORWARD(kHandlerPlatformClass, static_setter, InstallNewVersion)});
    return 1;
}

int register_all_HandlerPlatform(lua_State* L) {
    return luab_register_in_global_module(L, {lua_register_HandlerPlatform});
}
