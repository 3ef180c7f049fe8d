// Lua API of cc.SpriteFrame, cc.SpriteFrameCache, cc.AnimationFrame, cc.Animation,
// cc.AnimationCache and the frame methods of cc.Sprite, in the stock shapes (the caches keep the
// stock Lua names addSpriteFrames, getSpriteFrame and addAnimations beside the engine's own).
#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "LuaBinding.h"
#include "lua_cocos2dx_sprite_frames.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

// An array table of engine objects of Lua type `type` (entries 1..#t); false for anything else
// or an entry of another type.
template <class T>
bool luaval_to_ccvector(lua_State* L, int lo, const char* type, Vector<T*>* out) {
    // A negative index is turned into an absolute one first, because each lua_rawgeti below pushes
    // a value and would shift a relative index. For example, lo -1 with three values on the stack
    // becomes 3.
    if (lo < 0) lo = lua_gettop(L) + lo + 1;
    if (!lua_istable(L, lo)) return false;
    // The length is the table's border as lua_objlen reports it. For {f1, f2} it is 2, and entries
    // past a nil hole are not visited.
    const size_t n = lua_objlen(L, lo);
    for (size_t i = 1; i <= n; ++i) {
        // Each entry is pushed, converted at the top of the stack, and popped before ok is
        // checked, so the stack is balanced on both the success and the failure path.
        lua_rawgeti(L, lo, static_cast<int>(i));
        T* object = nullptr;
        // A nil entry is rejected as well, so the vector never receives a null object.
        const bool ok = luaval_to_object<T>(L, lua_gettop(L), type, &object) && object != nullptr;
        lua_pop(L, 1);
        // On failure, entries already pushed stay in out. The callers here then abandon the
        // vector.
        if (!ok) return false;
        out->pushBack(object);
    }
    return true;
}

// A table of values read as text (numbers and booleans print); false for a non-table.
bool luaval_to_string_map(lua_State* L, int lo, AnimationFrame::UserInfo* out) {
    // lo must be an absolute index, because the pushed key and each lua_next pair would shift a
    // relative one. The caller passes 4.
    if (!lua_istable(L, lo)) return false;
    lua_pushnil(L);
    // lua_next replaces the key on top with the next key and value, and when it returns 0 it has
    // already popped the last key.
    while (lua_next(L, lo) != 0) {
        // Only string keys are read. Entries with other key types are skipped and never reach the
        // map.
        if (lua_type(L, -2) == LUA_TSTRING) {
            std::string value;
            // Booleans are tested first because lua_isstring is false for them. Numbers pass
            // lua_isstring and are stored as text. A value of any other type leaves value empty,
            // and it is still stored under its key. So {name="hero", hp=10, boss=true} yields
            // "hero", "10" and "true".
            if (lua_isboolean(L, -1))
                value = lua_toboolean(L, -1) ? "true" : "false";
            else if (lua_isstring(L, -1))
                value = std::string(lua_tostring(L, -1), lua_objlen(L, -1));
            (*out)[lua_tostring(L, -2)] = value;
        }
        // Only the value is popped, so the key stays on the stack for the next lua_next call.
        lua_pop(L, 1);
    }
    return true;
}

// The new table is left on top of the stack for the caller to return. Keys and values are pushed
// with their lengths, so embedded zero bytes survive.
void string_map_to_luaval(lua_State* L, const AnimationFrame::UserInfo& map) {
    lua_newtable(L);
    for (const auto& kv : map) {
        lua_pushlstring(L, kv.first.data(), kv.first.size());
        lua_pushlstring(L, kv.second.data(), kv.second.size());
        // The table sits at -3 below the pushed key and value, and lua_rawset pops both.
        lua_rawset(L, -3);
    }
}

// ---- cc.SpriteFrame ----

// create(filename, rect) or create(filename, rect, rotated, offset, originalSize).
int lua_cocos2dx_SpriteFrame_create(lua_State* L) {
    // Only the two-argument and five-argument shapes are accepted. Counts of three or four, or a
    // shape whose arguments fail to convert, fall through to the count error.
    auto c = luab_static(L, "cc.SpriteFrame", "create", __func__, LuabCountText::Plain);
    std::string filename;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    // In the two-argument shape rotated, offset and original are never read, so their initial
    // values do not matter.
    if (c.argc == 2 && c.arg(2, &filename) && c.arg(3, &rect)) return c.ret(SpriteFrame::create(filename, rect));
    if (c.argc == 5 && c.arg(2, &filename) && c.arg(3, &rect) && c.arg(4, &rotated) && c.arg(5, &offset) &&
        c.arg(6, &original))
        return c.ret(SpriteFrame::create(filename, rect, rotated, offset, original));
    return c.wrongCount(5);
}

// This has the same two shapes as create, with a cc.Texture2D object in place of the file name.
int lua_cocos2dx_SpriteFrame_createWithTexture(lua_State* L) {
    auto c = luab_static(L, "cc.SpriteFrame", "createWithTexture", __func__, LuabCountText::Plain);
    Texture2D* texture = nullptr;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    if (c.argc == 2 && c.argObject(2, &texture, "cc.Texture2D") && c.arg(3, &rect))
        return c.ret(SpriteFrame::createWithTexture(texture, rect));
    if (c.argc == 5 && c.argObject(2, &texture, "cc.Texture2D") && c.arg(3, &rect) && c.arg(4, &rotated) &&
        c.arg(5, &offset) && c.arg(6, &original))
        return c.ret(SpriteFrame::createWithTexture(texture, rect, rotated, offset, original));
    return c.wrongCount(5);
}

// ---- cc.SpriteFrameCache ----

int lua_cocos2dx_SpriteFrameCache_getInstance(lua_State* L) {
    // The shared static-getter helper checks the call and returns the engine's cache instance.
    return luab_static_getter(L, "cc.SpriteFrameCache", "getInstance", __func__, &SpriteFrameCache::getInstance);
}

int lua_cocos2dx_SpriteFrameCache_destroyInstance(lua_State* L) {
    auto c = luab_static(L, "cc.SpriteFrameCache", "destroyInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    // No values are returned after the cache is destroyed.
    SpriteFrameCache::destroyInstance();
    return 0;
}

// addSpriteFrames(plist), addSpriteFrames(plist, textureFile) or addSpriteFrames(plist, texture).
int lua_cocos2dx_SpriteFrameCache_addSpriteFrames(lua_State* L) {
    // The plist path alone loads the frames with their own texture reference. In the two-argument
    // form the second value is split by lua_isuserdata: userdata must be a cc.Texture2D, and
    // anything else is read as a texture file name, as in addSpriteFrames("ui.plist", "ui.png").
    auto c = luab_member<SpriteFrameCache>(L, "cc.SpriteFrameCache", "addSpriteFrames", __func__);
    std::string plist;
    if (c.argc == 1 && c.arg(2, &plist)) {
        c.self->addSpriteFramesWithFile(plist);
        return c.returnSelf();
    }
    if (c.argc == 2 && c.arg(2, &plist)) {
        Texture2D* texture = nullptr;
        std::string textureFile;
        // The userdata test comes first, so a texture object is never tried as a string, and the
        // negated test below keeps a wrong-typed object from being treated as a file name.
        if (lua_isuserdata(L, 3) && c.argObject(3, &texture, "cc.Texture2D")) {
            c.self->addSpriteFramesWithFile(plist, texture);
            return c.returnSelf();
        }
        if (!lua_isuserdata(L, 3) && c.arg(3, &textureFile)) {
            c.self->addSpriteFramesWithFile(plist, textureFile);
            return c.returnSelf();
        }
    }
    return c.fail(2);
}

int lua_cocos2dx_SpriteFrameCache_addSpriteFramesWithFileContent(lua_State* L) {
    auto c = luab_member<SpriteFrameCache>(L, "cc.SpriteFrameCache", "addSpriteFramesWithFileContent", __func__);
    std::string content;
    Texture2D* texture = nullptr;
    // Both the plist text and the texture object are required.
    if (c.argc == 2 && c.arg(2, &content) && c.argObject(3, &texture, "cc.Texture2D")) {
        c.self->addSpriteFramesWithFileContent(content, texture);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_SpriteFrameCache_addSpriteFrame(lua_State* L) {
    auto c = luab_member<SpriteFrameCache>(L, "cc.SpriteFrameCache", "addSpriteFrame", __func__);
    SpriteFrame* frame = nullptr;
    std::string name;
    // The frame is filed in the cache under the given name.
    if (c.argc == 2 && c.argObject(2, &frame, "cc.SpriteFrame") && c.arg(3, &name)) {
        c.self->addSpriteFrame(frame, name);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_SpriteFrameCache_isSpriteFramesWithFileLoaded(lua_State* L) {
    auto c = luab_member<SpriteFrameCache>(L, "cc.SpriteFrameCache", "isSpriteFramesWithFileLoaded", __func__);
    std::string plist;
    // The result is the engine's boolean for whether this plist's frames were already added.
    if (c.argc == 1 && c.arg(2, &plist)) return c.ret(c.self->isSpriteFramesWithFileLoaded(plist));
    return c.fail(1);
}

int lua_cocos2dx_SpriteFrameCache_getSpriteFrame(lua_State* L) {
    auto c = luab_member<SpriteFrameCache>(L, "cc.SpriteFrameCache", "getSpriteFrame", __func__);
    std::string name;
    // The stock Lua name getSpriteFrame calls the engine's getSpriteFrameByName, and both names
    // are registered for this binding.
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getSpriteFrameByName(name));
    return c.fail(1);
}

// The name-taking removals share one shape.
int removeByName(lua_State* L, const char* method, const char* binding,
                 void (SpriteFrameCache::*remove)(const std::string&)) {
    // Each removal passes the name through the given member pointer and returns self, so calls can
    // be chained.
    auto c = luab_member<SpriteFrameCache>(L, "cc.SpriteFrameCache", method, binding);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) {
        (c.self->*remove)(name);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_SpriteFrameCache_removeSpriteFrameByName(lua_State* L) {
    // Removes the single frame filed under the given name.
    return removeByName(L, "removeSpriteFrameByName", __func__, &SpriteFrameCache::removeSpriteFrameByName);
}
int lua_cocos2dx_SpriteFrameCache_removeSpriteFramesFromFile(lua_State* L) {
    // Removes the frames that were loaded from the given plist file.
    return removeByName(L, "removeSpriteFramesFromFile", __func__, &SpriteFrameCache::removeSpriteFramesFromFile);
}
int lua_cocos2dx_SpriteFrameCache_removeSpriteFramesFromFileContent(lua_State* L) {
    // Takes plist text rather than a path, matching addSpriteFramesWithFileContent.
    return removeByName(L, "removeSpriteFramesFromFileContent", __func__,
                        &SpriteFrameCache::removeSpriteFramesFromFileContent);
}
// ---- cc.AnimationFrame ----

// create(spriteFrame, delayUnits[, userInfo]).
int lua_cocos2dx_AnimationFrame_create(lua_State* L) {
    auto c = luab_static(L, "cc.AnimationFrame", "create", __func__);
    SpriteFrame* frame = nullptr;
    float units = 0;
    AnimationFrame::UserInfo info;
    // The frame and delay units are required. A third argument is optional, and an explicit nil
    // there counts as absent.
    if ((c.argc == 2 || c.argc == 3) && c.argObject(2, &frame, "cc.SpriteFrame") && c.arg(3, &units)) {
        // A third argument that is neither nil nor a table is an invalid-argument error, reported
        // separately from a wrong count. When it is absent, info stays an empty map.
        if (c.argc == 3 && !lua_isnil(L, 4) && !luaval_to_string_map(L, 4, &info))
            return luab_invalid_arguments(L, __func__);
        return c.ret(AnimationFrame::create(frame, units, info));
    }
    return c.fail(3);
}
int lua_cocos2dx_AnimationFrame_getUserInfo(lua_State* L) {
    auto c = luab_member<AnimationFrame>(L, "cc.AnimationFrame", "getUserInfo", __func__);
    if (c.argc != 0) return c.fail(0);
    // A fresh table is built on each call, so editing it in Lua leaves the frame's user info
    // unchanged.
    string_map_to_luaval(L, c.self->getUserInfo());
    return 1;
}
// ---- cc.Animation ----

// create() or create({AnimationFrame...}, delayPerUnit[, loops]).
int lua_cocos2dx_Animation_create(lua_State* L) {
    auto c = luab_static(L, "cc.Animation", "create", __func__, LuabCountText::Plain);
    // With no arguments the result is an empty animation.
    if (c.argc == 0) return c.ret(Animation::create());
    Vector<AnimationFrame*> frames;
    float perUnit = 0;
    unsigned int loops = 1;
    if (c.argc >= 2 && c.argc <= 3) {
        // A frames table that is not a table, or that holds a non-AnimationFrame entry, is an
        // invalid-argument error rather than a count error.
        if (!luaval_to_ccvector(L, 2, "cc.AnimationFrame", &frames)) return luab_invalid_arguments(L, __func__);
        // loops keeps its default of 1 when only two arguments are given, so create({f1, f2}, 0.1)
        // plays once with 0.1 per delay unit.
        if (c.arg(3, &perUnit) && (c.argc < 3 || c.arg(4, &loops)))
            return c.ret(Animation::create(frames, perUnit, loops));
        return luab_invalid_arguments(L, __func__);
    }
    // A single argument, or more than three, lands here.
    return c.wrongCount(3);
}

// createWithSpriteFrames({SpriteFrame...}[, delay[, loops]]).
int lua_cocos2dx_Animation_createWithSpriteFrames(lua_State* L) {
    auto c = luab_static(L, "cc.Animation", "createWithSpriteFrames", __func__, LuabCountText::Plain);
    Vector<SpriteFrame*> frames;
    float delay = 0;
    unsigned int loops = 1;
    if (c.argc >= 1 && c.argc <= 3) {
        // The frames table is required. delay defaults to 0 and loops to 1, so
        // createWithSpriteFrames({f1, f2}) passes delay 0 and loops 1.
        if (!luaval_to_ccvector(L, 2, "cc.SpriteFrame", &frames)) return luab_invalid_arguments(L, __func__);
        // Each optional value is read only when the count reaches it, and a present value that
        // fails to convert is an invalid-argument error.
        if ((c.argc < 2 || c.arg(3, &delay)) && (c.argc < 3 || c.arg(4, &loops)))
            return c.ret(Animation::createWithSpriteFrames(frames, delay, loops));
        return luab_invalid_arguments(L, __func__);
    }
    return c.wrongCount(3);
}

int lua_cocos2dx_Animation_addSpriteFrameWithFile(lua_State* L) {
    auto c = luab_member<Animation>(L, "cc.Animation", "addSpriteFrameWithFile", __func__);
    std::string file;
    if (c.argc == 1 && c.arg(2, &file)) {
        // The image file is added to the animation as a new frame.
        c.self->addSpriteFrameWithFile(file);
        return c.returnSelf();
    }
    return c.fail(1);
}
int lua_cocos2dx_Animation_addSpriteFrameWithTexture(lua_State* L) {
    auto c = luab_member<Animation>(L, "cc.Animation", "addSpriteFrameWithTexture", __func__);
    Texture2D* texture = nullptr;
    Rect rect;
    // The texture must be a cc.Texture2D object, and rect selects the region of it used as the
    // frame.
    if (c.argc == 2 && c.argObject(2, &texture, "cc.Texture2D") && c.arg(3, &rect)) {
        c.self->addSpriteFrameWithTexture(texture, rect);
        return c.returnSelf();
    }
    return c.fail(2);
}
int lua_cocos2dx_Animation_setFrames(lua_State* L) {
    auto c = luab_member<Animation>(L, "cc.Animation", "setFrames", __func__);
    Vector<AnimationFrame*> frames;
    if (c.argc == 1) {
        // The whole table is validated before setFrames runs, so a bad entry leaves the
        // animation's frames as they were.
        if (!luaval_to_ccvector(L, 2, "cc.AnimationFrame", &frames)) return luab_invalid_arguments(L, __func__);
        c.self->setFrames(frames);
        return c.returnSelf();
    }
    return c.fail(1);
}
// ---- cc.AnimationCache ----

int lua_cocos2dx_AnimationCache_getInstance(lua_State* L) {
    // The same shared static-getter helper as the sprite frame cache, returning the animation
    // cache instance.
    return luab_static_getter(L, "cc.AnimationCache", "getInstance", __func__, &AnimationCache::getInstance);
}
int lua_cocos2dx_AnimationCache_destroyInstance(lua_State* L) {
    auto c = luab_static(L, "cc.AnimationCache", "destroyInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    // Like the sprite frame cache's destroyInstance, this returns no values.
    AnimationCache::destroyInstance();
    return 0;
}
int lua_cocos2dx_AnimationCache_addAnimation(lua_State* L) {
    auto c = luab_member<AnimationCache>(L, "cc.AnimationCache", "addAnimation", __func__);
    Animation* animation = nullptr;
    std::string name;
    // The animation is filed in the cache under the given name.
    if (c.argc == 2 && c.argObject(2, &animation, "cc.Animation") && c.arg(3, &name)) {
        c.self->addAnimation(animation, name);
        return c.returnSelf();
    }
    return c.fail(2);
}
int lua_cocos2dx_AnimationCache_getAnimation(lua_State* L) {
    auto c = luab_member<AnimationCache>(L, "cc.AnimationCache", "getAnimation", __func__);
    std::string name;
    // The animation is looked up by name and returned through c.ret.
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getAnimation(name));
    return c.fail(1);
}
int lua_cocos2dx_AnimationCache_addAnimations(lua_State* L) {
    // The stock name addAnimations forwards to addAnimationsWithFile through the one-argument
    // setter helper, and both names are registered for it.
    return luab_setter(L, "cc.AnimationCache", "addAnimations", __func__, &AnimationCache::addAnimationsWithFile);
}
// ---- cc.Sprite frame methods ----

int lua_cocos2dx_Sprite_createWithSpriteFrameName(lua_State* L) {
    auto c = luab_static(L, "cc.Sprite", "createWithSpriteFrameName", __func__);
    std::string name;
    // The frame is looked up by name when the sprite is created.
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(Sprite::createWithSpriteFrameName(name));
    return c.fail(1);
}
int lua_cocos2dx_Sprite_createWithSpriteFrame(lua_State* L) {
    auto c = luab_static(L, "cc.Sprite", "createWithSpriteFrame", __func__);
    SpriteFrame* frame = nullptr;
    // The argument must be a cc.SpriteFrame object.
    if (c.argc == 1 && c.argObject(2, &frame, "cc.SpriteFrame")) return c.ret(Sprite::createWithSpriteFrame(frame));
    return c.fail(1);
}
// setSpriteFrame(frame) or setSpriteFrame(name).
int lua_cocos2dx_Sprite_setSpriteFrame(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "setSpriteFrame", __func__);
    if (c.argc == 1) {
        SpriteFrame* frame = nullptr;
        std::string name;
        // The argument is split as in addSpriteFrames. A userdata must be a cc.SpriteFrame, and
        // anything else is read as a frame name, so setSpriteFrame("hero_1.png") calls the name
        // overload.
        if (lua_isuserdata(L, 2) && c.argObject(2, &frame, "cc.SpriteFrame")) {
            c.self->setSpriteFrame(frame);
            return c.returnSelf();
        }
        if (!lua_isuserdata(L, 2) && c.arg(2, &name)) {
            c.self->setSpriteFrame(name);
            return c.returnSelf();
        }
    }
    return c.fail(1);
}
int lua_cocos2dx_Sprite_getSpriteFrame(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "getSpriteFrame", __func__);
    // Returns the sprite's current frame and accepts no arguments.
    if (c.argc == 0) return c.ret(c.self->getSpriteFrame());
    return c.fail(0);
}
int lua_cocos2dx_Sprite_isFrameDisplayed(lua_State* L) {
    auto c = luab_member<Sprite>(L, "cc.Sprite", "isFrameDisplayed", __func__);
    SpriteFrame* frame = nullptr;
    // This reads the frame through c.arg with a type name rather than argObject.
    if (c.argc == 1 && c.arg(2, &frame, "cc.SpriteFrame")) return c.ret(c.self->isFrameDisplayed(frame));
    return c.fail(1);
}
}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each LuabClass pairs the Lua type name with the C binding name its forwarding entries are built
// from.
const LuabClass<SpriteFrame> kSpriteFrameClass{"cc.SpriteFrame", "lua_cocos2dx_SpriteFrame"};
const LuabClass<SpriteFrameCache> kSpriteFrameCacheClass{"cc.SpriteFrameCache", "lua_cocos2dx_SpriteFrameCache"};
const LuabClass<AnimationFrame> kAnimationFrameClass{"cc.AnimationFrame", "lua_cocos2dx_AnimationFrame"};
const LuabClass<Animation> kAnimationClass{"cc.Animation", "lua_cocos2dx_Animation"};
const LuabClass<AnimationCache> kAnimationCacheClass{"cc.AnimationCache", "lua_cocos2dx_AnimationCache"};
const LuabClass<Sprite> kSpriteClass{"cc.Sprite", "lua_cocos2dx_Sprite"};
}  // namespace

// Five classes are registered here, each with cc.Ref as its parent type. The frame methods are
// then added onto cc.Sprite without registering that class.
int lua_register_cocos2dx_SpriteFrames(lua_State* L) {
    luab_register_class<SpriteFrame>(L, "cc.SpriteFrame", "cc.Ref",
                                     {{"create", lua_cocos2dx_SpriteFrame_create},
                                      {"createWithTexture", lua_cocos2dx_SpriteFrame_createWithTexture},
                                      LUAB_FORWARD(kSpriteFrameClass, getter, getRect),
                                      LUAB_FORWARD(kSpriteFrameClass, setter, setRect),
                                      LUAB_FORWARD(kSpriteFrameClass, getter, getRectInPixels),
                                      LUAB_FORWARD(kSpriteFrameClass, getter, isRotated),
                                      LUAB_FORWARD(kSpriteFrameClass, setter, setRotated),
                                      LUAB_FORWARD(kSpriteFrameClass, getter, getOffset),
                                      LUAB_FORWARD(kSpriteFrameClass, setter, setOffset),
                                      LUAB_FORWARD(kSpriteFrameClass, getter, getOriginalSize),
                                      LUAB_FORWARD(kSpriteFrameClass, setter, setOriginalSize),
                                      LUAB_FORWARD(kSpriteFrameClass, getter, getTexture),
                                      LUAB_FORWARD_OBJECT(kSpriteFrameClass, setTexture, "cc.Texture2D"),
                                      LUAB_FORWARD(kSpriteFrameClass, getter, clone)});
    // Alias pairs bind the stock Lua name and the engine's name to the same C function, so
    // addSpriteFrames and addSpriteFramesWithFile behave identically.
    luab_register_class<SpriteFrameCache>(
        L, "cc.SpriteFrameCache", "cc.Ref",
        {{"addSpriteFrames", lua_cocos2dx_SpriteFrameCache_addSpriteFrames},
         {"addSpriteFramesWithFile", lua_cocos2dx_SpriteFrameCache_addSpriteFrames},
         {"addSpriteFramesWithFileContent", lua_cocos2dx_SpriteFrameCache_addSpriteFramesWithFileContent},
         {"addSpriteFrame", lua_cocos2dx_SpriteFrameCache_addSpriteFrame},
         {"isSpriteFramesWithFileLoaded", lua_cocos2dx_SpriteFrameCache_isSpriteFramesWithFileLoaded},
         {"getSpriteFrame", lua_cocos2dx_SpriteFrameCache_getSpriteFrame},
         {"getSpriteFrameByName", lua_cocos2dx_SpriteFrameCache_getSpriteFrame},
         {"removeSpriteFrameByName", lua_cocos2dx_SpriteFrameCache_removeSpriteFrameByName},
         {"removeSpriteFramesFromFile", lua_cocos2dx_SpriteFrameCache_removeSpriteFramesFromFile},
         {"removeSpriteFramesFromFileContent", lua_cocos2dx_SpriteFrameCache_removeSpriteFramesFromFileContent},
         LUAB_FORWARD_OBJECT(kSpriteFrameCacheClass, removeSpriteFramesFromTexture, "cc.Texture2D"),
         LUAB_FORWARD(kSpriteFrameCacheClass, action, removeUnusedSpriteFrames),
         LUAB_FORWARD(kSpriteFrameCacheClass, action, removeSpriteFrames),
         {"destroyInstance", lua_cocos2dx_SpriteFrameCache_destroyInstance},
         {"getInstance", lua_cocos2dx_SpriteFrameCache_getInstance},
         LUAB_FORWARD(kSpriteFrameCacheClass, action, removeAllSpriteFrames)});
    luab_register_class<AnimationFrame>(L, "cc.AnimationFrame", "cc.Ref",
                                        {{"create", lua_cocos2dx_AnimationFrame_create},
                                         LUAB_FORWARD(kAnimationFrameClass, getter, getSpriteFrame),
                                         LUAB_FORWARD_OBJECT(kAnimationFrameClass, setSpriteFrame, "cc.SpriteFrame"),
                                         LUAB_FORWARD(kAnimationFrameClass, getter, getDelayUnits),
                                         LUAB_FORWARD(kAnimationFrameClass, setter, setDelayUnits),
                                         {"getUserInfo", lua_cocos2dx_AnimationFrame_getUserInfo},
                                         LUAB_FORWARD(kAnimationFrameClass, getter, clone)});
    luab_register_class<Animation>(L, "cc.Animation", "cc.Ref",
                                   {{"create", lua_cocos2dx_Animation_create},
                                    {"createWithSpriteFrames", lua_cocos2dx_Animation_createWithSpriteFrames},
                                    LUAB_FORWARD_OBJECT(kAnimationClass, addSpriteFrame, "cc.SpriteFrame"),
                                    {"addSpriteFrameWithFile", lua_cocos2dx_Animation_addSpriteFrameWithFile},
                                    {"addSpriteFrameWithTexture", lua_cocos2dx_Animation_addSpriteFrameWithTexture},
                                    LUAB_FORWARD(kAnimationClass, getter, getFrames),
                                    {"setFrames", lua_cocos2dx_Animation_setFrames},
                                    LUAB_FORWARD(kAnimationClass, getter, getTotalDelayUnits),
                                    LUAB_FORWARD(kAnimationClass, getter, getDelayPerUnit),
                                    LUAB_FORWARD(kAnimationClass, setter, setDelayPerUnit),
                                    LUAB_FORWARD(kAnimationClass, getter, getDuration),
                                    LUAB_FORWARD(kAnimationClass, getter, getLoops),
                                    LUAB_FORWARD(kAnimationClass, setter, setLoops),
                                    LUAB_FORWARD(kAnimationClass, getter, getRestoreOriginalFrame),
                                    LUAB_FORWARD(kAnimationClass, setter, setRestoreOriginalFrame),
                                    LUAB_FORWARD(kAnimationClass, getter, clone)});
    // addAnimations and addAnimationsWithFile are likewise two names for one binding.
    luab_register_class<AnimationCache>(L, "cc.AnimationCache", "cc.Ref",
                                        {{"addAnimation", lua_cocos2dx_AnimationCache_addAnimation},
                                         {"getAnimation", lua_cocos2dx_AnimationCache_getAnimation},
                                         LUAB_FORWARD(kAnimationCacheClass, setter, removeAnimation),
                                         {"addAnimations", lua_cocos2dx_AnimationCache_addAnimations},
                                         {"addAnimationsWithFile", lua_cocos2dx_AnimationCache_addAnimations},
                                         {"destroyInstance", lua_cocos2dx_AnimationCache_destroyInstance},
                                         {"getInstance", lua_cocos2dx_AnimationCache_getInstance},
                                         LUAB_FORWARD(kAnimationCacheClass, action, removeAllAnimation)});
    // luab_add_functions appends these entries to the methods of cc.Sprite instead of registering
    // a new class.
    luab_add_functions(L, "cc.Sprite",
                       {{"createWithSpriteFrameName", lua_cocos2dx_Sprite_createWithSpriteFrameName},
                        {"createWithSpriteFrame", lua_cocos2dx_Sprite_createWithSpriteFrame},
                        {"setSpriteFrame", lua_cocos2dx_Sprite_setSpriteFrame},
                        {"getSpriteFrame", lua_cocos2dx_Sprite_getSpriteFrame},
                        {"isFrameDisplayed", lua_cocos2dx_Sprite_isFrameDisplayed},
                        LUAB_FORWARD(kSpriteClass, getter, getOffsetPosition)});
    return 1;
}
