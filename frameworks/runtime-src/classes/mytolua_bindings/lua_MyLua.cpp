// MyLua:GaussianBlur(handler [, factor]): a colon call, so the handler is in slot 2 and the
// factor in slot 3. It never raises; bad arguments end the call quietly.
#include "mytolua_bindings/lua_MyLua.h"

#include "GaussianBlur.h"
#include "LuaBinding.h"
#include "platform/Image.h"

using namespace cocos2d;

namespace {

void releaseHandler(int handler) {
    if (LuaEngine* engine = LuaEngine::peekInstance()) engine->removeScriptHandler(handler);
}

int lua_MyLua_GaussianBlur(lua_State* L) {
    const int handler = toluafix_ref_function(L, 2, 0);
    if (handler == 0) return 0;
    int factor = 4;
    if (lua_gettop(L) - 1 == 2 && !luaval_to_int32(L, 3, &factor, "MyLua:GaussianBlur")) {
        releaseHandler(handler);
        return 0;
    }
    const bool armed = captureBlurScreen(
        [handler](bool success, Image* image) { luab_call_handler_once(handler, success, success ? image : nullptr); },
        factor);
    // A request dropped while another is pending is never answered: let its function go.
    if (!armed) releaseHandler(handler);
    return 0;
}

}  // namespace

int register_all_MyLua(lua_State* L) {
    luab_register_module(L, "MyLua", {{"GaussianBlur", lua_MyLua_GaussianBlur}});
    return 1;
}
