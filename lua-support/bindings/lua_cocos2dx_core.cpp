// Registers the core "cc" classes and the small Lua prelude of value constructors.
#include "lua_cocos2dx_core.h"

#include "LuaBinding.h"
#include "lua_cocos2dx_base.h"
#include "lua_cocos2dx_event.h"
#include "lua_cocos2dx_input.h"
#include "lua_cocos2dx_node.h"
#include "lua_cocos2dx_platform.h"
#include "lua_cocos2dx_utils.h"

namespace {

// Plain-table constructors the scripts expect under cc (the engine value tables).
const char kPrelude[] = R"lua(
cc = cc or {}
function cc.p(x, y)
    if y == nil and type(x) == "table" then return { x = x.x, y = x.y } end
    return { x = x, y = y }
end
function cc.size(width, height) return { width = width, height = height } end
function cc.rect(x, y, width, height) return { x = x, y = y, width = width, height = height } end
function cc.c4b(r, g, b, a) return { r = r, g = g, b = b, a = a } end
)lua";

}  // namespace

int register_all_cocos2dx_core(lua_State* L) {
    // Order matters: each class is registered after the class it names as its base. For example,
    // Event (base cc.Ref) comes before EventCustom (base cc.Event), and EventListener comes before
    // EventListenerCustom.
    lua_register_cocos2dx_Ref(L);
    lua_register_cocos2dx_Director(L);
    lua_register_cocos2dx_Scheduler(L);
    lua_register_cocos2dx_Event(L);
    lua_register_cocos2dx_EventCustom(L);
    lua_register_cocos2dx_EventListener(L);
    lua_register_cocos2dx_EventListenerCustom(L);
    lua_register_cocos2dx_EventDispatcher(L);
    lua_register_cocos2dx_Node(L);
    lua_register_cocos2dx_Scene(L);
    lua_register_cocos2dx_FileUtils(L);
    lua_register_cocos2dx_utils(L);
    register_all_cocos2dx_input(L);

    // The prelude runs last. Subtracting 1 from sizeof drops the string's closing zero byte. The
    // leading '=' in the chunk name makes Lua show it as-is in error messages.
    if (luaL_loadbuffer(L, kPrelude, sizeof(kPrelude) - 1, "=[cc prelude]") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // After a failed load or run, Lua leaves one error message on the stack. It is popped so
        // the caller's stack is unchanged, and 0 signals the failure.
        lua_pop(L, 1);
        return 0;
    }
    return 1;
}
