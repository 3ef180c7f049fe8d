// The launch's module registration: the modules beyond the engine core, in launch order.
#include "lua_module_register.h"

#include "extensions/lua_extensions.h"
#include "lua_cocos2dx_assets.h"
#include "lua_cocos2dx_frames.h"
#include "lua_cocos2dx_image.h"
#include "lua_cocos2dx_label.h"
#include "lua_cocos2dx_studio.h"
#include "lua_cocos2dx_tmx.h"
#include "lua_cocos2dx_ui.h"
#include "lua_cocos2dx_ui_layout.h"
#include "lua.hpp"

int lua_module_register(lua_State* L) {
    // The core "cc" classes and ScriptHandlerMgr are registered when the stack starts.
    register_all_cocos2dx_image(L);
    register_all_cocos2dx_frames(L);
    register_all_cocos2dx_tmx(L);
    register_all_cocos2dx_csloader(L);
    register_all_cocos2dx_ui(L);
    register_all_cocos2dx_ui_layout(L);
    register_all_cocos2dx_assets(L);
    register_all_cocos2dx_label(L);  // keep last among the "cc" classes: it ends with cc.LabelLetter

    // ---- extension modules go here (luaopen_lua_extensions) ----
    // The network module's part: the preload table and luasocket's Lua modules.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) luaopen_lua_extensions(L);
    lua_pop(L, 1);

    (void)L;
    return 1;
}
