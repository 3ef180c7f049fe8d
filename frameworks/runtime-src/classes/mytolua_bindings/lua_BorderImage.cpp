// Lua binding of BorderImage. C++ locals that own memory live in helpers that return before any
// Lua error is raised.
#include "mytolua_bindings/lua_BorderImage.h"

#include "LuaBinding.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

const char kPieceSetName[] = "lua_get_pieceSet";

// Reads field key of the table at the top as an int32, leaving the stack as found.
bool readIntField(lua_State* L, const char* key, int* out) {
    lua_getfield(L, -1, key);
    const bool ok = luaval_to_int32(L, -1, out, kPieceSetName);
    lua_pop(L, 1);
    return ok;
}

// The element at the top of the stack as one entry.
bool readPieceEntry(lua_State* L, PieceSetEntry* entry) {
    lua_getfield(L, -1, "path");
    bool ok = luaval_to_std_string(L, -1, &entry->path, kPieceSetName);
    lua_pop(L, 1);
    lua_getfield(L, -1, "pos");
    int x = 0;
    int y = 0;
    ok = readIntField(L, "x", &x) && ok;
    ok = readIntField(L, "y", &y) && ok;
    lua_pop(L, 1);
    entry->pos = Vec2(static_cast<float>(x), static_cast<float>(y));
    ok = readIntField(L, "id", &entry->id) && ok;
    return ok;
}

bool addPieces(lua_State* L, BorderImage* self) {
    PieceSet set;
    if (!lua_get_pieceSet(L, 2, &set, "lua_BorderImage_addPieceImage")) return false;
    self->addPieceImage(set);
    return true;
}

bool requestTexture(lua_State* L, BorderImage* self) {
    std::vector<int> ids;
    if (!luaval_to_std_vector_int(L, 2, &ids, "BorderImage:getTexture")) return false;
    const int handler = toluafix_ref_function(L, 3, 0);
    self->getTexture(ids, [handler](Texture2D* texture, float x, float y) {
        // Without a Lua function nobody would ever release the texture.
        if (handler == 0) {
            CC_SAFE_RELEASE(texture);
            return;
        }
        luab_call_handler_once(handler, texture, x, y);
    });
    return true;
}

// A C++ failure inside the native calls is a failure to get memory.
const char kOutOfMemory[] = "BorderImage: out of memory";

int lua_BorderImage_constructor(lua_State* L) {
    // The text names the class alone.
    auto c = luab_static(L, "BorderImage", nullptr, __func__, LuabCountText::Member);
    if (c.argc != 0) return c.wrongCount(0);
    object_to_luaval<BorderImage>(L, "BorderImage", new BorderImage());
    return 1;
}

int lua_BorderImage_addPieceImage(lua_State* L) {
    auto c = luab_member<BorderImage>(L, "BorderImage", "addPieceImage", __func__);
    if (c.argc != 1) return c.wrongCount(1);
    if (!luab_catch(
            L, [&] { return addPieces(L, c.self); }, kOutOfMemory))
        return luab_invalid_arguments(L, c.binding);
    return c.returnSelf();
}

int lua_BorderImage_getTexture(lua_State* L) {
    auto c = luab_member<BorderImage>(L, "BorderImage", "getTexture", __func__);
    if (c.argc != 2) return c.wrongCount(2);
    if (!luab_catch(
            L, [&] { return requestTexture(L, c.self); }, kOutOfMemory))
        return luab_invalid_arguments(L, c.binding);
    return c.returnSelf();
}

}  // namespace

bool lua_get_pieceSet(lua_State* L, int index, PieceSet* out, const char* name) {
    (void)name;  // the conversions report under "lua_get_pieceSet"
    if (L == nullptr || out == nullptr || lua_gettop(L) < index || !lua_istable(L, index)) return false;
    const int top = lua_gettop(L);
    const int table = index > 0 ? index : top + index + 1;
    const int count = static_cast<int>(lua_objlen(L, table));
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        lua_pushinteger(L, i);
        lua_gettable(L, table);
        PieceSetEntry entry;
        ok = readPieceEntry(L, &entry) && ok;
        out->push_back(std::move(entry));
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return ok;
}

int lua_register_BorderImage(lua_State* L) {
    luab_register_class<BorderImage>(L, "BorderImage", "cc.Ref",
                                     {{"new", lua_BorderImage_constructor},
                                      {"addPieceImage", lua_BorderImage_addPieceImage},
                                      {"getTexture", lua_BorderImage_getTexture}});
    return 1;
}
