/*
 * Registers the Lua class "CheckCSLoaderState" in the global module with a single static function,
 * isCreatingProjectNode, whose binding is generated by LUAB_FORWARD from a descriptor that pairs
 * the Lua type with a binding-name prefix.
 */
#include "lua_CheckCSLoaderState.h"

#include "CheckCSLoaderState.h"
#include "LuaBinding.h"

namespace {

const char kType[] = "CheckCSLoaderState";

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Pairs the Lua type with the prefix that the forwarded binding's name is built from.
const LuabClass<CheckCSLoaderState> kCheckCSLoaderStateClass{
    kType, "lua_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState"};
}  // namespace

int lua_register_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState(lua_State* L) {
    luab_register_class<CheckCSLoaderState>(
        L, kType, "", {LUAB_FORWARD(kCheckCSLoaderStateClass, static_getter, isCreatingProjectNode)});
    return 1;
}

int register_all_CheckCSLoaderState(lua_State* L) {
    return luab_register_in_global_module(L, {lua_register_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState});
}
