// The launch's module registration: the engine's core classes, then the other modules in launch
// order.
#include "lua_module_register.h"

#include "extensions/LuaExtensions.h"
#include "lua_cocos2dx_assets.h"
#include "lua_cocos2dx_core.h"
#include "lua_cocos2dx_extras.h"
#include "lua_cocos2dx_file_links.h"
#include "lua_cocos2dx_image.h"
#include "lua_cocos2dx_label.h"
#include "lua_cocos2dx_sprite_frames.h"
#include "lua_cocos2dx_studio.h"
#include "lua_cocos2dx_texture_memory.h"
#include "lua_cocos2dx_tmx.h"
#include "lua_cocos2dx_ui.h"
#include "lua_cocos2dx_ui_layout.h"
#include "lua.hpp"

int lua_module_register(lua_State* L) {
    // ScriptHandlerMgr is registered when the stack starts; the engine's classes start here.
    register_all_cocos2dx_core(L);
    register_all_cocos2dx_image(L);
    // Each of these appends to classes registered before it, or registers its own.
    lua_register_cocos2dx_SpriteFrames(L);
    lua_register_cocos2dx_TextureMemory(L);
    lua_register_cocos2dx_FileLinks(L);
    lua_register_cocos2dx_Extras(L);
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
