#include "lua_CheckCSLoaderState.h"

#include "CheckCSLoaderState.h"
#include "LuaBinding.h"

namespace {

const char kType[] = "CheckCSLoaderState";

int lua_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState_isCreatingProjectNode(lua_State* L) {
    return luab_static_getter(L, kType, "isCreatingProjectNode", __func__, &CheckCSLoaderState::isCreatingProjectNode);
}

}  // namespace

int lua_register_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState(lua_State* L) {
    luab_register_class<CheckCSLoaderState>(
        L, kType, "", {{"isCreatingProjectNode", lua_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState_isCreatingProjectNode}});
    return 1;
}

int register_all_CheckCSLoaderState(lua_State* L) {
    return luab_register_in_global_module(L, {lua_register_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState});
}
