// cc.FileUtils additions: file links and background zip unpacking.
#include "LuaBinding.h"
#include "lua_cocos2dx_file_links.h"
#include "platform/FileUtils.h"

using namespace cocos2d;

namespace {

// Only self plus one value is acted on; other counts quietly do nothing and give nothing. A value
// that does not convert raises the wrong-count text with its fixed numbers.
template <class V>
int singleValueCall(lua_State* L, const char* method, const char* binding, void (*apply)(FileUtils*, const V&)) {
    auto c = luab_member<FileUtils>(L, "cc.FileUtils", method, binding);
    if (c.argc != 1) return 0;
    V value{};
    if (!c.arg(2, &value)) return luab_wrong_count(L, "cc.FileUtils", method, 1, 1);
    apply(c.self, value);
    return c.returnSelf();
}

int lua_cocos2dx_FileUtils_setFileLinkEnable(lua_State* L) {
    return singleValueCall<bool>(L, "setFileLinkEnable", __func__,
                                 [](FileUtils* fu, const bool& enable) { fu->setFileLinkEnable(enable); });
}

int lua_cocos2dx_FileUtils_loadFileLink(lua_State* L) {
    return singleValueCall<std::string>(L, "loadFileLink", __func__,
                                        [](FileUtils* fu, const std::string& path) { fu->loadFileLink(path); });
}

// decompressZip(path, handler): the engine's boolean at once; handler(ok) later on the main thread.
int lua_cocos2dx_FileUtils_decompressZip(lua_State* L) {
    auto c = luab_member<FileUtils>(L, "cc.FileUtils", "decompressZip", __func__);
    std::string path;
    if (c.argc == 2 && c.arg(2, &path)) {
        const int handler = c.handler(3);
        // The engine reports once, so the reference goes with that one call.
        const bool started = c.self->decompressZip(path, [handler](bool ok) {
            if (handler != 0) luab_call_handler_once(handler, ok);
        });
        if (!started && handler != 0) LuaEngine::getInstance()->removeScriptHandler(handler);
        return c.ret(started);
    }
    return c.fail(2);
}

}  // namespace

int lua_register_cocos2dx_FileLinks(lua_State* L) {
    luab_add_functions(L, "cc.FileUtils",
                       {{"setFileLinkEnable", lua_cocos2dx_FileUtils_setFileLinkEnable},
                        {"loadFileLink", lua_cocos2dx_FileUtils_loadFileLink},
                        {"decompressZip", lua_cocos2dx_FileUtils_decompressZip}});
    return 1;
}
