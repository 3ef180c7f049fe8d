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
    // A Lua new takes no arguments. Any count other than zero fails with expected count 0.
    auto c = luab_static(L, luaType, method, binding, LuabCountText::Member);
    if (c.argc != 0) return c.fail(0);
    // new starts the reference count at 1 and autorelease hands it to the pool. Unless a script or
    // parent retains the object, it is freed when the pool drains.
    T* object = new T();
    object->autorelease();
    return c.ret(object, luaType);
}

// ---- cc.Image ----

int lua_cocos2dx_Image_constructor(lua_State* L) {
    // Image new gives an empty image, to be filled by initWithImageFile.
    return constructAutoreleased<Image>(L, "cc.Image", "Image", __func__);
}

int lua_cocos2dx_Image_initWithImageFile(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "initWithImageFile", __func__);
    std::string path;
    // The engine's success flag is returned to the script.
    if (c.argc == 1 && c.arg(2, &path)) return c.ret(c.self->initWithImageFile(path));
    return c.fail(1);
}

int lua_cocos2dx_Image_getFileType(lua_State* L) {
    auto c = luab_member<Image>(L, "cc.Image", "getFileType", __func__);
    // The file type and the render format both reach Lua as the integers of their enums.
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
    // For saveToFile(path), argc is 1 and toRGB keeps its default of true. For saveToFile(path,
    // false), slot 3 is read. A second argument that is not a bool fails the call.
    if ((c.argc == 1 || c.argc == 2) && c.arg(2, &path) && (c.argc == 1 || c.arg(3, &toRGB)))
        return c.ret(c.self->saveToFile(path, toRGB));
    // The expected count given is 1, even though 2 is also accepted.
    return c.fail(1);
}

int lua_cocos2dx_Image_setPNGPremultipliedAlphaEnabled(lua_State* L) {
    // A static call: the flag is in slot 2 and nothing is returned (c.none()).
    auto c = luab_static(L, "cc.Image", "setPNGPremultipliedAlphaEnabled", __func__);
    bool enabled = false;
    if (c.argc == 1 && c.arg(2, &enabled)) {
        Image::setPNGPremultipliedAlphaEnabled(enabled);
        return c.none();
    }
    return c.fail(1);
}

// ---- cc.Texture2D ----

int lua_cocos2dx_Texture2D_constructor(lua_State* L) {
    // Texture2D new gives an empty texture, filled later by initWithImage.
    return constructAutoreleased<Texture2D>(L, "cc.Texture2D", "Texture2D", __func__);
}

// initWithImage(image [, pixelFormat]).
int lua_cocos2dx_Texture2D_initWithImage(lua_State* L) {
    auto c = luab_member<Texture2D>(L, "cc.Texture2D", "initWithImage", __func__);
    Image* image = nullptr;
    int format = 0;
    // The image is read from slot 2 as a cc.Image, and the format is read only when a second
    // argument is given.
    if ((c.argc == 1 || c.argc == 2) && c.arg(2, &image, "cc.Image") && (c.argc == 1 || c.arg(3, &format))) {
        // With one argument the engine's own default pixel format applies. With two, the integer
        // is cast to PixelFormat; for example, initWithImage(img, 2) passes PixelFormat value 2.
        if (c.argc == 1) return c.ret(c.self->initWithImage(image));
        return c.ret(c.self->initWithImage(image, static_cast<Texture2D::PixelFormat>(format)));
    }
    return c.fail(1);
}

int lua_cocos2dx_Texture2D_getPixelFormat(lua_State* L) {
    auto c = luab_member<Texture2D>(L, "cc.Texture2D", "getPixelFormat", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getPixelFormat()));
    return c.fail(0);
}

int lua_cocos2dx_Texture2D_getBitsPerPixelForFormat(lua_State* L) {
    auto c = luab_member<Texture2D>(L, "cc.Texture2D", "getBitsPerPixelForFormat", __func__);
    int format = 0;
    // Two forms: with no argument, the bits per pixel of this texture's own format; with a format
    // number, the static version for that format.
    if (c.argc == 0) return c.ret(c.self->getBitsPerPixelForFormat());
    if (c.argc == 1 && c.arg(2, &format))
        return c.ret(Texture2D::getBitsPerPixelForFormat(static_cast<Texture2D::PixelFormat>(format)));
    return c.fail(0);
}

int lua_cocos2dx_Texture2D_setDefaultAlphaPixelFormat(lua_State* L) {
    auto c = luab_static(L, "cc.Texture2D", "setDefaultAlphaPixelFormat", __func__);
    int format = 0;
    if (c.argc == 1 && c.arg(2, &format)) {
        // A static call: the integer is cast to PixelFormat and nothing is returned.
        Texture2D::setDefaultAlphaPixelFormat(static_cast<Texture2D::PixelFormat>(format));
        return c.none();
    }
    return c.fail(1);
}

int lua_cocos2dx_Texture2D_getDefaultAlphaPixelFormat(lua_State* L) {
    auto c = luab_static(L, "cc.Texture2D", "getDefaultAlphaPixelFormat", __func__);
    // Returned as the enum's integer, the same kind of value setDefaultAlphaPixelFormat takes.
    if (c.argc == 0) return c.ret(static_cast<int>(Texture2D::getDefaultAlphaPixelFormat()));
    return c.fail(0);
}

// ---- cc.TextureCache ----

// addImage(path) or addImage(image, key).
int lua_cocos2dx_TextureCache_addImage(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "addImage", __func__);
    std::string text;
    Image* image = nullptr;
    // One string slot serves both forms. With one argument it is the file path; with two it is the
    // key for the given image.
    if (c.argc == 1 && c.arg(2, &text)) return c.ret(c.self->addImage(text), "cc.Texture2D");
    // addImage(image, key) must have a cc.Image in slot 2 and a string key in slot 3. Other shapes
    // fail with count 1.
    if (c.argc == 2 && c.arg(2, &image, "cc.Image") && c.arg(3, &text))
        return c.ret(c.self->addImage(image, text), "cc.Texture2D");
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_getTextureForKey(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "getTextureForKey", __func__);
    std::string key;
    // The texture is pushed as cc.Texture2D, whether or not the key was found.
    if (c.argc == 1 && c.arg(2, &key)) return c.ret(c.self->getTextureForKey(key), "cc.Texture2D");
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_removeTextureForKey(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "removeTextureForKey", __func__);
    std::string key;
    // The key in slot 2 must convert to a string. Self is returned for chaining.
    if (c.argc == 1 && c.arg(2, &key)) {
        c.self->removeTextureForKey(key);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_TextureCache_getTextureFilePath(lua_State* L) {
    auto c = luab_member<TextureCache>(L, "cc.TextureCache", "getTextureFilePath", __func__);
    Texture2D* texture = nullptr;
    // The texture must be a cc.Texture2D userdata; the path it was loaded from is returned.
    if (c.argc == 1 && c.argObject(2, &texture, "cc.Texture2D")) return c.ret(c.self->getTextureFilePath(texture));
    return c.fail(1);
}

// ---- cc.Sprite ----

// create(), create(filename) or create(filename, rect).
int lua_cocos2dx_Sprite_create(lua_State* L) {
    // LuabCountText::Plain gives this static create its own wording of the count message.
    auto c = luab_static(L, "cc.Sprite", "create", __func__, LuabCountText::Plain);
    std::string file;
    Rect rect;
    if (c.argc == 0) return c.ret(Sprite::create(), "cc.Sprite");
    if (c.argc == 1 && c.arg(2, &file)) return c.ret(Sprite::create(file), "cc.Sprite");
    // The file and rect are converted in order, so create(file, rect) fails if either is the wrong
    // type.
    if (c.argc == 2 && c.arg(2, &file) && c.arg(3, &rect)) return c.ret(Sprite::create(file, rect), "cc.Sprite");
    // All three forms fall through to a single wrong-count report, with 0 given as the count.
    return c.wrongCount(0);
}

// createWithTexture(texture [, rect [, rotated]]).
int lua_cocos2dx_Sprite_createWithTexture(lua_State* L) {
    auto c = luab_static(L, "cc.Sprite", "createWithTexture", __func__, LuabCountText::Plain);
    Texture2D* texture = nullptr;
    Rect rect;
    bool rotated = false;
    // The rect is read only when argc is at least 2, and rotated only when it is 3. For
    // createWithTexture(tex, rect), rotated keeps false and the three-argument engine call gets
    // false.
    if (c.argc >= 1 && c.argc <= 3 && c.argObject(2, &texture, "cc.Texture2D") && (c.argc < 2 || c.arg(3, &rect)) &&
        (c.argc < 3 || c.arg(4, &rotated))) {
        // With just the texture, the engine's one-argument overload picks the rect.
        if (c.argc == 1) return c.ret(Sprite::createWithTexture(texture), "cc.Sprite");
        return c.ret(Sprite::createWithTexture(texture, rect, rotated), "cc.Sprite");
    }
    // A bad texture, rect or flag reports a wrong count with 1 given as the count.
    return c.wrongCount(1);
}

// setTexture(texture) or setTexture(filename).
int lua_cocos2dx_Sprite_setTexture(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "setTexture", __func__);
    Texture2D* texture = nullptr;
    std::string file;
    // The string test must come first. lua_isstring is true for numbers as well, so strings and
    // numbers go to the filename branch, and only other values are tried as cc.Texture2D.
    if (c.argc == 1 && lua_isstring(L, 2) == 0 && c.arg(2, &texture, "cc.Texture2D")) {
        c.self->setTexture(texture);
        return c.returnSelf();
    }
    // Reached for a string or number. For example, setTexture("hero.png") skips the branch above
    // and loads the texture by file name.
    if (c.argc == 1 && c.arg(2, &file)) {
        c.self->setTexture(file);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Sprite_setTextureRect(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "setTextureRect", __func__);
    Rect rect;
    // The rect in slot 2 must convert. Self is returned for chaining.
    if (c.argc == 1 && c.arg(2, &rect)) {
        c.self->setTextureRect(rect);
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Type names and binding prefixes for this file's LUAB_FORWARD entries. kDirectorClass is only
// used to add one forwarded getter to cc.Director.
const LuabClass<Image> kImageClass{"cc.Image", "lua_cocos2dx_Image"};
const LuabClass<Texture2D> kTexture2DClass{"cc.Texture2D", "lua_cocos2dx_Texture2D"};
const LuabClass<TextureCache> kTextureCacheClass{"cc.TextureCache", "lua_cocos2dx_TextureCache"};
const LuabClass<Director> kDirectorClass{"cc.Director", "lua_cocos2dx_Director"};
const LuabClass<Sprite> kSpriteClass{"cc.Sprite", "lua_cocos2dx_Sprite"};
}  // namespace

int register_all_cocos2dx_image(lua_State* L) {
    // Image, Texture2D and TextureCache all take cc.Ref as their base.
    luab_register_class<Image>(
        L, "cc.Image", "cc.Ref",
        {{"new", lua_cocos2dx_Image_constructor},
         {"initWithImageFile", lua_cocos2dx_Image_initWithImageFile},
         LUAB_FORWARD(kImageClass, getter, getWidth),
         LUAB_FORWARD(kImageClass, getter, getHeight),
         LUAB_FORWARD(kImageClass, getter, getDataLen),
         LUAB_FORWARD(kImageClass, getter, hasPremultipliedAlpha),
         LUAB_FORWARD(kImageClass, getter, hasAlpha),
         LUAB_FORWARD(kImageClass, getter, isCompressed),
         LUAB_FORWARD(kImageClass, getter, getBitPerPixel),
         LUAB_FORWARD(kImageClass, getter, getNumberOfMipmaps),
         LUAB_FORWARD(kImageClass, getter, getFilePath),
         {"getFileType", lua_cocos2dx_Image_getFileType},
         {"getRenderFormat", lua_cocos2dx_Image_getRenderFormat},
         {"saveToFile", lua_cocos2dx_Image_saveToFile},
         LUAB_FORWARD(kImageClass, static_setter, setPVRImagesHavePremultipliedAlpha),
         {"setPNGPremultipliedAlphaEnabled", lua_cocos2dx_Image_setPNGPremultipliedAlphaEnabled}});
    // new yields an autoreleased empty texture. The forwarded getters read what initWithImage
    // filled in.
    luab_register_class<Texture2D>(L, "cc.Texture2D", "cc.Ref",
                                   {{"new", lua_cocos2dx_Texture2D_constructor},
                                    {"initWithImage", lua_cocos2dx_Texture2D_initWithImage},
                                    LUAB_FORWARD(kTexture2DClass, getter, getPixelsWide),
                                    LUAB_FORWARD(kTexture2DClass, getter, getPixelsHigh),
                                    LUAB_FORWARD(kTexture2DClass, getter, getContentSize),
                                    LUAB_FORWARD(kTexture2DClass, getter, getContentSizeInPixels),
                                    {"getPixelFormat", lua_cocos2dx_Texture2D_getPixelFormat},
                                    LUAB_FORWARD(kTexture2DClass, getter, getName),
                                    LUAB_FORWARD(kTexture2DClass, getter, getMaxS),
                                    LUAB_FORWARD(kTexture2DClass, getter, getMaxT),
                                    LUAB_FORWARD(kTexture2DClass, getter, hasPremultipliedAlpha),
                                    LUAB_FORWARD(kTexture2DClass, getter, hasMipmaps),
                                    {"getBitsPerPixelForFormat", lua_cocos2dx_Texture2D_getBitsPerPixelForFormat},
                                    LUAB_FORWARD(kTexture2DClass, getter, getStringForFormat),
                                    LUAB_FORWARD(kTexture2DClass, action, setAntiAliasTexParameters),
                                    LUAB_FORWARD(kTexture2DClass, action, setAliasTexParameters),
                                    LUAB_FORWARD(kTexture2DClass, getter, getPath),
                                    {"setDefaultAlphaPixelFormat", lua_cocos2dx_Texture2D_setDefaultAlphaPixelFormat},
                                    {"getDefaultAlphaPixelFormat", lua_cocos2dx_Texture2D_getDefaultAlphaPixelFormat}});
    // removeTexture checks its argument as cc.Texture2D through LUAB_FORWARD_OBJECT. The ETC1
    // suffix pair is static.
    luab_register_class<TextureCache>(L, "cc.TextureCache", "cc.Ref",
                                      {{"addImage", lua_cocos2dx_TextureCache_addImage},
                                       {"getTextureForKey", lua_cocos2dx_TextureCache_getTextureForKey},
                                       LUAB_FORWARD_OBJECT(kTextureCacheClass, removeTexture, "cc.Texture2D"),
                                       {"removeTextureForKey", lua_cocos2dx_TextureCache_removeTextureForKey},
                                       LUAB_FORWARD(kTextureCacheClass, action, removeUnusedTextures),
                                       LUAB_FORWARD(kTextureCacheClass, action, removeAllTextures),
                                       LUAB_FORWARD(kTextureCacheClass, getter, getCachedTextureInfo),
                                       {"getTextureFilePath", lua_cocos2dx_TextureCache_getTextureFilePath},
                                       LUAB_FORWARD(kTextureCacheClass, static_setter, setETC1AlphaFileSuffix),
                                       LUAB_FORWARD(kTextureCacheClass, static_getter, getETC1AlphaFileSuffix)});
    // cc.Sprite's base is cc.Node, so every node method is reachable on sprites.
    luab_register_class<Sprite>(L, "cc.Sprite", "cc.Node",
                                {{"create", lua_cocos2dx_Sprite_create},
                                 {"createWithTexture", lua_cocos2dx_Sprite_createWithTexture},
                                 {"setTexture", lua_cocos2dx_Sprite_setTexture},
                                 LUAB_FORWARD(kSpriteClass, getter, getTexture),
                                 {"setTextureRect", lua_cocos2dx_Sprite_setTextureRect},
                                 LUAB_FORWARD(kSpriteClass, getter, getTextureRect),
                                 LUAB_FORWARD(kSpriteClass, setter, setFlippedX),
                                 LUAB_FORWARD(kSpriteClass, setter, setFlippedY),
                                 LUAB_FORWARD(kSpriteClass, getter, isFlippedX),
                                 LUAB_FORWARD(kSpriteClass, getter, isFlippedY)});
    // Appends getTextureCache to the cc.Director table registered by the core bindings, instead of
    // registering the class again.
    luab_add_functions(L, "cc.Director", {LUAB_FORWARD(kDirectorClass, getter, getTextureCache)});
    // Returns 1 unconditionally.
    return 1;
}
