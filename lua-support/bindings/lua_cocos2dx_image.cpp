// Lua API of cc.Image, cc.Texture2D, cc.TextureCache and cc.Sprite, and Director:getTextureCache,
// in the stock shapes.
#include "lua_cocos2dx_image.h"

#include "2d/Sprite.h"
#include "LuaBinding.h"
#include "base/Director.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;

namespace {

// A Ref-derived object made by a Lua "new": autoreleased, as the stock constructors do.
template <class T>
int constructAutoreleased(lua_State* L, const char* luaType, const char* method, const char* binding) {
    auto c = luab_static(L, luaType, method, binding, LuabCountText::Member);
    if (c.argc != 0) return c.fail(0);
    T* object = new T();
    object->autorelease();
    return c.ret(object, luaType);
}

// ---- cc.Image ----

int lua_cocos2dx_Image_constructor(lua_State* L) {
    return constructAutoreleased<Image>(L, "cc.Image", "Image", __func__);
}

int lua_cocos2dx_Image_initWithImageFile(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "initWithImageFile", __func__);
    std::string path;
    if (c.argc == 1 && c.arg(2, &path)) return c.ret(c.self->initWithImageFile(path));
    return c.fail(1);
}

int lua_cocos2dx_Image_getWidth(lua_State* L) {
    return luab_getter(L, "cc.Image", "getWidth", __func__, &Image::getWidth);
}

int lua_cocos2dx_Image_getHeight(lua_State* L) {
    return luab_getter(L, "cc.Image", "getHeight", __func__, &Image::getHeight);
}

int lua_cocos2dx_Image_getDataLen(lua_State* L) {
    return luab_getter(L, "cc.Image", "getDataLen", __func__, &Image::getDataLen);
}

int lua_cocos2dx_Image_hasPremultipliedAlpha(lua_State* L) {
    return luab_getter(L, "cc.Image", "hasPremultipliedAlpha", __func__, &Image::hasPremultipliedAlpha);
}

int lua_cocos2dx_Image_hasAlpha(lua_State* L) {
    return luab_getter(L, "cc.Image", "hasAlpha", __func__, &Image::hasAlpha);
}

int lua_cocos2dx_Image_isCompressed(lua_State* L) {
    return luab_getter(L, "cc.Image", "isCompressed", __func__, &Image::isCompressed);
}

int lua_cocos2dx_Image_getBitPerPixel(lua_State* L) {
    return luab_getter(L, "cc.Image", "getBitPerPixel", __func__, &Image::getBitPerPixel);
}

int lua_cocos2dx_Image_getNumberOfMipmaps(lua_State* L) {
    return luab_getter(L, "cc.Image", "getNumberOfMipmaps", __func__, &Image::getNumberOfMipmaps);
}

int lua_cocos2dx_Image_getFilePath(lua_State* L) {
    return luab_getter(L, "cc.Image", "getFilePath", __func__, &Image::getFilePath);
}

int lua_cocos2dx_Image_getFileType(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "getFileType", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getFileType()));
    return c.fail(0);
}

int lua_cocos2dx_Image_getRenderFormat(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "getRenderFormat", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getRenderFormat()));
    return c.fail(0);
}

// saveToFile(path [, isToRGB]).
int lua_cocos2dx_Image_saveToFile(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "saveToFile", __func__);
    std::string path;
    bool toRGB = true;
    if ((c.argc == 1 || c.argc == 2) && c.arg(2, &path) && (c.argc == 1 || c.arg(3, &toRGB)))
        return c.ret(c.self->saveToFile(path, toRGB));
    return c.fail(1);
}

int lua_cocos2dx_Image_setPNGPremultipliedAlphaEnabled(lua_State* L) {
    auto c = luab_static(L, "cc.Image", "setPNGPremultipliedAlphaEnabled", __func__);
    bool enabled = false;
    if (c.argc == 1 && c.arg(2, &enabled)) {
        Image::setPNGPremultipliedAlphaEnabled(enabled);
        return c.none();
    }
    return c.fail(1);
}

int lua_cocos2dx_Image_setPVRImagesHavePremultipliedAlpha(lua_State* L) {
    return luab_static_setter(L, "cc.Image", "setPVRImagesHavePremultipliedAlpha", __func__,
                              &Image::setPVRImagesHavePremultipliedAlpha);
}

// ---- cc.Texture2D ----

int lua_cocos2dx_Texture2D_constructor(lua_State* L) {
    return constructAutoreleased<Texture2D>(L, "cc.Texture2D", "Texture2D", __func__);
}

// initWithImage(image [, pixelFormat]).
int lua_cocos2dx_Texture2D_initWithImage(lua_State* L) {
    auto c = luab_member<Texture2D>(L, "cc.Texture2D", "initWithImage", __func__);
    Image* image = nullptr;
    int format = 0;
    if ((c.argc == 1 || c.argc == 2) && c.arg(2, &image, "cc.Image") && (c.argc == 1 || c.arg(3, &format))) {
        if (c.argc == 1) return c.ret(c.self->initWithImage(image));
        return c.ret(c.self->initWithImage(image, static_cast<Texture2D::PixelFormat>(format)));
    }
    return c.fail(1);
}

int lua_cocos2dx_Texture2D_getPixelsWide(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getPixelsWide", __func__, &Texture2D::getPixelsWide);
}

int lua_cocos2dx_Texture2D_getPixelsHigh(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getPixelsHigh", __func__, &Texture2D::getPixelsHigh);
}

int lua_cocos2dx_Texture2D_getContentSize(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getContentSize", __func__, &Texture2D::getContentSize);
}

int lua_cocos2dx_Texture2D_getContentSizeInPixels(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getContentSizeInPixels", __func__, &Texture2D::getContentSizeInPixels);
}

int lua_cocos2dx_Texture2D_getPixelFormat(lua_State* L) {
    auto c = luab_member<Texture2D>(L, "cc.Texture2D", "getPixelFormat", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getPixelFormat()));
    return c.fail(0);
}

int lua_cocos2dx_Texture2D_getName(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getName", __func__, &Texture2D::getName);
}

int lua_cocos2dx_Texture2D_getMaxS(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getMaxS", __func__, &Texture2D::getMaxS);
}

int lua_cocos2dx_Texture2D_getMaxT(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getMaxT", __func__, &Texture2D::getMaxT);
}

int lua_cocos2dx_Texture2D_hasPremultipliedAlpha(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "hasPremultipliedAlpha", __func__, &Texture2D::hasPremultipliedAlpha);
}

int lua_cocos2dx_Texture2D_hasMipmaps(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "hasMipmaps", __func__, &Texture2D::hasMipmaps);
}

int lua_cocos2dx_Texture2D_getBitsPerPixelForFormat(lua_State* L) {
    auto c = luab_member<Texture2D>(L, "cc.Texture2D", "getBitsPerPixelForFormat", __func__);
    int format = 0;
    if (c.argc == 0) return c.ret(c.self->getBitsPerPixelForFormat());
    if (c.argc == 1 && c.arg(2, &format))
        return c.ret(Texture2D::getBitsPerPixelForFormat(static_cast<Texture2D::PixelFormat>(format)));
    return c.fail(0);
}

int lua_cocos2dx_Texture2D_getStringForFormat(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getStringForFormat", __func__, &Texture2D::getStringForFormat);
}

int lua_cocos2dx_Texture2D_setAntiAliasTexParameters(lua_State* L) {
    return luab_action(L, "cc.Texture2D", "setAntiAliasTexParameters", __func__, &Texture2D::setAntiAliasTexParameters);
}

int lua_cocos2dx_Texture2D_setAliasTexParameters(lua_State* L) {
    return luab_action(L, "cc.Texture2D", "setAliasTexParameters", __func__, &Texture2D::setAliasTexParameters);
}

int lua_cocos2dx_Texture2D_getPath(lua_State* L) {
    return luab_getter(L, "cc.Texture2D", "getPath", __func__, &Texture2D::getPath);
}

int lua_cocos2dx_Texture2D_setDefaultAlphaPixelFormat(lua_State* L) {
    auto c = luab_static(L, "cc.Texture2D", "setDefaultAlphaPixelFormat", __func__);
    int format = 0;
    if (c.argc == 1 && c.arg(2, &format)) {
        Texture2D::setDefaultAlphaPixelFormat(static_cast<Texture2D::PixelFormat>(format));
        return c.none();
    }
    return c.fail(1);
}

int lua_cocos2dx_Texture2D_getDefaultAlphaPixelFormat(lua_State* L) {
    auto c = luab_static(L, "cc.Texture2D", "getDefaultAlphaPixelFormat", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(Texture2D::getDefaultAlphaPixelFormat()));
    return c.fail(0);
}

// ---- cc.TextureCache ----

// addImage(path) or addImage(image, key).
int lua_cocos2dx_TextureCache_addImage(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "addImage", __func__);
    std::string text;
    Image* image = nullptr;
    if (c.argc == 1 && c.arg(2, &text)) return c.ret(c.self->addImage(text), "cc.Texture2D");
    if (c.argc == 2 && c.arg(2, &image, "cc.Image") && c.arg(3, &text))
        return c.ret(c.self->addImage(image, text), "cc.Texture2D");
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_getTextureForKey(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "getTextureForKey", __func__);
    std::string key;
    if (c.argc == 1 && c.arg(2, &key)) return c.ret(c.self->getTextureForKey(key), "cc.Texture2D");
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_removeTexture(lua_State* L) {
    return luab_object_setter(L, "cc.TextureCache", "removeTexture", __func__, "cc.Texture2D",
                              &TextureCache::removeTexture);
}

int lua_cocos2dx_TextureCache_removeTextureForKey(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "removeTextureForKey", __func__);
    std::string key;
    if (c.argc == 1 && c.arg(2, &key)) {
        c.self->removeTextureForKey(key);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_removeUnusedTextures(lua_State* L) {
    return luab_action(L, "cc.TextureCache", "removeUnusedTextures", __func__, &TextureCache::removeUnusedTextures);
}

int lua_cocos2dx_TextureCache_removeAllTextures(lua_State* L) {
    return luab_action(L, "cc.TextureCache", "removeAllTextures", __func__, &TextureCache::removeAllTextures);
}

int lua_cocos2dx_TextureCache_getCachedTextureInfo(lua_State* L) {
    return luab_getter(L, "cc.TextureCache", "getCachedTextureInfo", __func__, &TextureCache::getCachedTextureInfo);
}

int lua_cocos2dx_TextureCache_getTextureFilePath(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "getTextureFilePath", __func__);
    Texture2D* texture = nullptr;
    if (c.argc == 1 && c.argObject(2, &texture, "cc.Texture2D")) return c.ret(c.self->getTextureFilePath(texture));
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_setETC1AlphaFileSuffix(lua_State* L) {
    return luab_static_setter(L, "cc.TextureCache", "setETC1AlphaFileSuffix", __func__,
                              &TextureCache::setETC1AlphaFileSuffix);
}

int lua_cocos2dx_TextureCache_getETC1AlphaFileSuffix(lua_State* L) {
    return luab_static_getter(L, "cc.TextureCache", "getETC1AlphaFileSuffix", __func__,
                              &TextureCache::getETC1AlphaFileSuffix);
}

int lua_cocos2dx_Director_getTextureCache(lua_State* L) {
    return luab_getter(L, "cc.Director", "getTextureCache", __func__, &Director::getTextureCache);
}

// ---- cc.Sprite ----

// create(), create(filename) or create(filename, rect).
int lua_cocos2dx_Sprite_create(lua_State* L) {
    auto c = luab_static(L, "cc.Sprite", "create", __func__, LuabCountText::Plain);
    std::string file;
    Rect rect;
    if (c.argc == 0) return c.ret(Sprite::create(), "cc.Sprite");
    if (c.argc == 1 && c.arg(2, &file)) return c.ret(Sprite::create(file), "cc.Sprite");
    if (c.argc == 2 && c.arg(2, &file) && c.arg(3, &rect)) return c.ret(Sprite::create(file, rect), "cc.Sprite");
    return c.wrongCount(0);
}

// createWithTexture(texture [, rect [, rotated]]).
int lua_cocos2dx_Sprite_createWithTexture(lua_State* L) {
    auto c = luab_static(L, "cc.Sprite", "createWithTexture", __func__, LuabCountText::Plain);
    Texture2D* texture = nullptr;
    Rect rect;
    bool rotated = false;
    if (c.argc >= 1 && c.argc <= 3 && c.argObject(2, &texture, "cc.Texture2D") && (c.argc < 2 || c.arg(3, &rect)) &&
        (c.argc < 3 || c.arg(4, &rotated))) {
        if (c.argc == 1) return c.ret(Sprite::createWithTexture(texture), "cc.Sprite");
        return c.ret(Sprite::createWithTexture(texture, rect, rotated), "cc.Sprite");
    }
    return c.wrongCount(1);
}

// setTexture(texture) or setTexture(filename).
int lua_cocos2dx_Sprite_setTexture(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "setTexture", __func__);
    Texture2D* texture = nullptr;
    std::string file;
    if (c.argc == 1 && lua_isstring(L, 2) == 0 && c.arg(2, &texture, "cc.Texture2D")) {
        c.self->setTexture(texture);
        return c.returnSelf();
    }
    if (c.argc == 1 && c.arg(2, &file)) {
        c.self->setTexture(file);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Sprite_getTexture(lua_State* L) {
    return luab_getter(L, "cc.Sprite", "getTexture", __func__, &Sprite::getTexture);
}

int lua_cocos2dx_Sprite_setTextureRect(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "setTextureRect", __func__);
    Rect rect;
    if (c.argc == 1 && c.arg(2, &rect)) {
        c.self->setTextureRect(rect);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Sprite_getTextureRect(lua_State* L) {
    return luab_getter(L, "cc.Sprite", "getTextureRect", __func__, &Sprite::getTextureRect);
}

int lua_cocos2dx_Sprite_setFlippedX(lua_State* L) {
    return luab_setter(L, "cc.Sprite", "setFlippedX", __func__, &Sprite::setFlippedX);
}

int lua_cocos2dx_Sprite_setFlippedY(lua_State* L) {
    return luab_setter(L, "cc.Sprite", "setFlippedY", __func__, &Sprite::setFlippedY);
}

int lua_cocos2dx_Sprite_isFlippedX(lua_State* L) {
    return luab_getter(L, "cc.Sprite", "isFlippedX", __func__, &Sprite::isFlippedX);
}

int lua_cocos2dx_Sprite_isFlippedY(lua_State* L) {
    return luab_getter(L, "cc.Sprite", "isFlippedY", __func__, &Sprite::isFlippedY);
}

}  // namespace

int register_all_cocos2dx_image(lua_State* L) {
    luab_register_class<Image>(L, "cc.Image", "cc.Ref",
                               {{"new", lua_cocos2dx_Image_constructor},
                                {"initWithImageFile", lua_cocos2dx_Image_initWithImageFile},
                                {"getWidth", lua_cocos2dx_Image_getWidth},
                                {"getHeight", lua_cocos2dx_Image_getHeight},
                                {"getDataLen", lua_cocos2dx_Image_getDataLen},
                                {"hasPremultipliedAlpha", lua_cocos2dx_Image_hasPremultipliedAlpha},
                                {"hasAlpha", lua_cocos2dx_Image_hasAlpha},
                                {"isCompressed", lua_cocos2dx_Image_isCompressed},
                                {"getBitPerPixel", lua_cocos2dx_Image_getBitPerPixel},
                                {"getNumberOfMipmaps", lua_cocos2dx_Image_getNumberOfMipmaps},
                                {"getFilePath", lua_cocos2dx_Image_getFilePath},
                                {"getFileType", lua_cocos2dx_Image_getFileType},
                                {"getRenderFormat", lua_cocos2dx_Image_getRenderFormat},
                                {"saveToFile", lua_cocos2dx_Image_saveToFile},
                                {"setPVRImagesHavePremultipliedAlpha", lua_cocos2dx_Image_setPVRImagesHavePremultipliedAlpha},
                                {"setPNGPremultipliedAlphaEnabled", lua_cocos2dx_Image_setPNGPremultipliedAlphaEnabled}});
    luab_register_class<Texture2D>(L, "cc.Texture2D", "cc.Ref",
                                   {{"new", lua_cocos2dx_Texture2D_constructor},
                                    {"initWithImage", lua_cocos2dx_Texture2D_initWithImage},
                                    {"getPixelsWide", lua_cocos2dx_Texture2D_getPixelsWide},
                                    {"getPixelsHigh", lua_cocos2dx_Texture2D_getPixelsHigh},
                                    {"getContentSize", lua_cocos2dx_Texture2D_getContentSize},
                                    {"getContentSizeInPixels", lua_cocos2dx_Texture2D_getContentSizeInPixels},
                                    {"getPixelFormat", lua_cocos2dx_Texture2D_getPixelFormat},
                                    {"getName", lua_cocos2dx_Texture2D_getName},
                                    {"getMaxS", lua_cocos2dx_Texture2D_getMaxS},
                                    {"getMaxT", lua_cocos2dx_Texture2D_getMaxT},
                                    {"hasPremultipliedAlpha", lua_cocos2dx_Texture2D_hasPremultipliedAlpha},
                                    {"hasMipmaps", lua_cocos2dx_Texture2D_hasMipmaps},
                                    {"getBitsPerPixelForFormat", lua_cocos2dx_Texture2D_getBitsPerPixelForFormat},
                                    {"getStringForFormat", lua_cocos2dx_Texture2D_getStringForFormat},
                                    {"setAntiAliasTexParameters", lua_cocos2dx_Texture2D_setAntiAliasTexParameters},
                                    {"setAliasTexParameters", lua_cocos2dx_Texture2D_setAliasTexParameters},
                                    {"getPath", lua_cocos2dx_Texture2D_getPath},
                                    {"setDefaultAlphaPixelFormat", lua_cocos2dx_Texture2D_setDefaultAlphaPixelFormat},
                                    {"getDefaultAlphaPixelFormat", lua_cocos2dx_Texture2D_getDefaultAlphaPixelFormat}});
    luab_register_class<TextureCache>(L, "cc.TextureCache", "cc.Ref",
                                      {{"addImage", lua_cocos2dx_TextureCache_addImage},
                                       {"getTextureForKey", lua_cocos2dx_TextureCache_getTextureForKey},
                                       {"removeTexture", lua_cocos2dx_TextureCache_removeTexture},
                                       {"removeTextureForKey", lua_cocos2dx_TextureCache_removeTextureForKey},
                                       {"removeUnusedTextures", lua_cocos2dx_TextureCache_removeUnusedTextures},
                                       {"removeAllTextures", lua_cocos2dx_TextureCache_removeAllTextures},
                                       {"getCachedTextureInfo", lua_cocos2dx_TextureCache_getCachedTextureInfo},
                                       {"getTextureFilePath", lua_cocos2dx_TextureCache_getTextureFilePath},
                                       {"setETC1AlphaFileSuffix", lua_cocos2dx_TextureCache_setETC1AlphaFileSuffix},
                                       {"getETC1AlphaFileSuffix", lua_cocos2dx_TextureCache_getETC1AlphaFileSuffix}});
    luab_register_class<Sprite>(L, "cc.Sprite", "cc.Node",
                                {{"create", lua_cocos2dx_Sprite_create},
                                 {"createWithTexture", lua_cocos2dx_Sprite_createWithTexture},
                                 {"setTexture", lua_cocos2dx_Sprite_setTexture},
                                 {"getTexture", lua_cocos2dx_Sprite_getTexture},
                                 {"setTextureRect", lua_cocos2dx_Sprite_setTextureRect},
                                 {"getTextureRect", lua_cocos2dx_Sprite_getTextureRect},
                                 {"setFlippedX", lua_cocos2dx_Sprite_setFlippedX},
                                 {"setFlippedY", lua_cocos2dx_Sprite_setFlippedY},
                                 {"isFlippedX", lua_cocos2dx_Sprite_isFlippedX},
                                 {"isFlippedY", lua_cocos2dx_Sprite_isFlippedY}});
    luab_add_functions(L, "cc.Director", {{"getTextureCache", lua_cocos2dx_Director_getTextureCache}});
    return 1;
}
