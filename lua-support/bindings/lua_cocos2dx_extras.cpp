// cc.Node:transformPoint, cc.Image:getPixelColor and cc.utils:createSpriteFromBase64.
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "LuaBinding.h"
#include "base/Log.h"
#include "base/Utils.h"
#include "lua_cocos2dx_extras.h"
#include "platform/Image.h"

using namespace cocos2d;

namespace {

int lua_cocos2dx_Node_transformPoint(lua_State* L) {
    // transformPoint(point) converts the point in slot 2 to a Vec2 and returns the transformed
    // Vec2.
    auto c = luab_member<Node>(L, "cc.Node", "transformPoint", __func__);
    Vec2 point;
    if (c.argc == 1 && c.arg(2, &point)) return c.ret(c.self->transformPoint(point));
    return c.fail(1);
}

int lua_cocos2dx_Image_getPixelColor(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "getPixelColor", __func__);
    int x = 0;
    int y = 0;
    // Both coordinates must convert to ints; the pixel's colour is returned.
    if (c.argc == 2 && c.arg(2, &x) && c.arg(3, &y)) return c.ret(c.self->getPixelColor(x, y));
    return c.fail(2);
}

// Called with a colon: the text sits in slot 2; anything but a string or number reads as "".
int tolua_cocos2d_utils_createSpriteFromBase64(lua_State* L) {
    const std::string text = tolua_tocppstring(L, 2, "");
    // The whole text is logged before it is decoded.
    log("lua.base64String:%s", text.c_str());
    // The result is pushed as a cc.Sprite whether or not decoding produced a sprite.
    Sprite* sprite = utils::createSpriteFromBase64(text.c_str());
    luab_push_object(L, sprite, "cc.Sprite");
    return 1;
}

}  // namespace

int lua_register_cocos2dx_Extras(lua_State* L) {
    // These calls append to the already registered cc.Node and cc.Image tables rather than
    // registering new classes. cc.utils is registered as a module table.
    luab_add_functions(L, "cc.Node", {{"transformPoint", lua_cocos2dx_Node_transformPoint}});
    luab_add_functions(L, "cc.Image", {{"getPixelColor", lua_cocos2dx_Image_getPixelColor}});
    luab_register_module(L, "cc.utils", {{"createSpriteFromBase64", tolua_cocos2d_utils_createSpriteFromBase64}});
    return 1;
}
