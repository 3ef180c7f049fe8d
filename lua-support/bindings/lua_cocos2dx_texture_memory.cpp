// cc.TextureCache additions for scripts that keep texture memory under a limit.
#include "LuaBinding.h"
#include "lua_cocos2dx_texture_memory.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;

namespace {

int lua_cocos2dx_TextureCache_getCachedTextureMapMem(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "getCachedTextureMapMem", __func__);
    if (c.argc != 0) return c.fail(0);
    const std::unordered_map<std::string, TexInfo*> map = c.self->getCachedTextureMap();
    lua_newtable(L);
    for (const auto& entry : map) {
        lua_pushstring(L, entry.first.c_str());
        lua_pushinteger(L, entry.second->memory);
        lua_rawset(L, -3);
    }
    return 1;
}

// Megabytes to bytes. Up to 2047 MB this is the 32-bit shift scripts were written against; larger
// values are taken as the megabytes they say rather than a wrapped 32-bit product.
int64_t megabytesToBytes(int megabytes) {
    if (megabytes >= 0 && megabytes < 2048) return static_cast<int32_t>(static_cast<uint32_t>(megabytes) << 20);
    return static_cast<int64_t>(megabytes) * (int64_t{1} << 20);
}

// The result is the megabytes argument left on top of the stack.
int lua_cocos2dx_TextureCache_setMaxMem(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "setMaxMem", __func__);
    int megabytes = 0;
    if (c.argc == 1 && c.arg(2, &megabytes)) {
        c.self->setMaxMem(megabytesToBytes(megabytes));
        return 1;
    }
    return c.fail(1);
}

// Arguments are ignored; the result is whatever is on top of the stack (self without arguments).
int lua_cocos2dx_TextureCache_initTexFormat(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "initTexFormat", __func__);
    c.self->initTexFormat();
    return 1;
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
const LuabClass<TextureCache> kTextureCacheClass{"cc.TextureCache", "lua_cocos2dx_TextureCache"};
}  // namespace

int lua_register_cocos2dx_TextureMemory(lua_State* L) {
    luab_add_functions(L, "cc.TextureCache",
                       {{"getCachedTextureMapMem", lua_cocos2dx_TextureCache_getCachedTextureMapMem},
                        LUAB_FORWARD(kTextureCacheClass, action, checkReleaseTex),
                        {"setMaxMem", lua_cocos2dx_TextureCache_setMaxMem},
                        {"initTexFormat", lua_cocos2dx_TextureCache_initTexFormat}});
    return 1;
}
