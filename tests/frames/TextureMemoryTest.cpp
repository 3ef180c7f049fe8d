// Texture memory figures, the memory limit and checkReleaseTex, and their Lua methods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "LuaFixture.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;

namespace {

TextureCache* cache() { return Director::getInstance()->getTextureCache(); }

// Builds a w by h image at 4 bytes per pixel with every byte 0x80 and adds it to the cache under
// key. For example, 16 by 16 gives 16*16*4 = 1024 bytes. The texture that comes back is the one
// the cache holds.
Texture2D* addTexture(const std::string& key, int w, int h) {
    // The size_t cast makes w*h*4 be computed in size_t rather than int.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0x80);
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
    Texture2D* t = cache()->addImage(image, key);
    // Drops the reference that new took. Later checks reach the texture only through the cache.
    image->release();
    return t;
}

// What a frame's draw does to a texture: a sprite queues it.
void draw(Texture2D* texture) {
    // Queuing the sprite's draw is what marks the texture as drawn, which gives the
    // least-recently-drawn order that checkReleaseTex uses.
    Sprite* s = Sprite::createWithTexture(texture);
    Renderer* renderer = Director::getInstance()->getRenderer();
    s->draw(renderer, Mat4::IDENTITY, 0);
    // Clearing the renderer and the autorelease pool drops the queued command and the sprite, so
    // afterwards the sprite does not hold the texture.
    renderer->clear();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class TextureMemory : public ::testing::Test {
protected:
    // Each test starts with an empty cache, so counts and memory figures start from zero.
    void SetUp() override { cache()->removeAllTextures(); }
    void TearDown() override {
        cache()->removeAllTextures();
        // The limit and the default pixel format are process-wide. initTexFormat switches the
        // default format to RGBA4444 (see the Lua test), so both are put back here or they would
        // carry into later tests.
        cache()->setMaxMem(INT64_MAX);
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::DEFAULT);
    }
};

TEST_F(TextureMemory, FigureIsTheBytesHeldInTheTexturesFormat) {
    addTexture("rgba", 64, 32);
    // From here on, new textures are made in RGBA4444 at 2 bytes per pixel. The texture already in
    // the cache keeps 4 bytes per pixel.
    cache()->initTexFormat();
    addTexture("rgba4444", 64, 32);
    auto map = cache()->getCachedTextureMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map["rgba"]->memory, 64 * 32 * 4);
    EXPECT_EQ(map["rgba4444"]->memory, 64 * 32 * 2);
    EXPECT_EQ(map["rgba4444"]->texture->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    // 64*32*4 + 64*32*2 = 8192 + 4096 = 12288, which is 64*32*6.
    EXPECT_EQ(cache()->getCachedTextureMemory(), 64 * 32 * 6);
}

TEST_F(TextureMemory, CheckReleasesUnusedLeastRecentlyDrawnFirstAndKeepsWhatIsHeld) {
    // Four textures of 1024 bytes each. holder keeps "held" in use. The draw order is held, older,
    // newer, and "never" is never drawn.
    const int each = 16 * 16 * 4;
    Texture2D* held = addTexture("held", 16, 16);
    Texture2D* older = addTexture("older", 16, 16);
    addTexture("never", 16, 16);
    Texture2D* newer = addTexture("newer", 16, 16);
    Sprite* holder = Sprite::createWithTexture(held);
    holder->retain();
    draw(held);
    draw(older);
    draw(newer);

    // A limit of exactly the total, 4*1024 = 4096, releases nothing.
    cache()->setMaxMem(4 * each);
    cache()->checkReleaseTex();
    EXPECT_EQ(cache()->getTextureCount(), 4u) << "under the limit nothing goes";

    // A limit of 2048 means 2048 bytes must go. "never", which was never drawn, goes first, then
    // "older", the least recently drawn one that is not in use.
    cache()->setMaxMem(2 * each);
    cache()->checkReleaseTex();
    EXPECT_NE(cache()->getTextureForKey("held"), nullptr);
    EXPECT_NE(cache()->getTextureForKey("newer"), nullptr);
    EXPECT_EQ(cache()->getTextureForKey("never"), nullptr);
    EXPECT_EQ(cache()->getTextureForKey("older"), nullptr);

    // A limit of 0 also releases "newer". "held" stays because holder still uses it.
    cache()->setMaxMem(0);
    cache()->checkReleaseTex();
    EXPECT_EQ(cache()->getTextureCount(), 1u) << "a texture in use is never released";
    EXPECT_EQ(cache()->getTextureForKey("held"), held);
    EXPECT_EQ(holder->getTexture(), held);
    // Balances the retain above.
    holder->release();
}

class TextureMemoryLua : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        cache()->removeAllTextures();
        // Binds the same Director cache to a Lua global named cache.
        ASSERT_TRUE(run("cache = cc.Director:getInstance():getTextureCache()"));
    }
    void TearDown() override {
        cache()->removeAllTextures();
        cache()->setMaxMem(INT64_MAX);
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::DEFAULT);
        LuaFixture::TearDown();
    }
};

TEST_F(TextureMemoryLua, MemoryTableHoldsOneFigurePerKey) {
    // The script counts entries with pairs, because the # operator gives no count for string keys.
    ASSERT_TRUE(run("t = cache:getCachedTextureMapMem(); n = 0; for k in pairs(t) do n = n + 1 end"));
    EXPECT_EQ(globalNumber("n"), 0) << "an empty cache gives an empty table";
    addTexture("a.png", 8, 4);
    // An 8-byte key with a zero byte inside it. The Lua table gets the key "b".
    addTexture(std::string("b\0hidden", 8), 2, 2);
    ASSERT_TRUE(
        run("t = cache:getCachedTextureMapMem(); n = 0; for k in pairs(t) do n = n + 1 end; a = t['a.png']; b = t.b"));
    EXPECT_EQ(globalNumber("n"), 2);
    EXPECT_EQ(globalNumber("a"), 8 * 4 * 4);
    // 2*2*4 = 16 bytes.
    EXPECT_EQ(globalNumber("b"), 2 * 2 * 4) << "keys are cut at their first zero byte";
}

TEST_F(TextureMemoryLua, SetMaxMemTakesMegabytes) {
    struct Case {
        const char* arg;
        int64_t bytes;
        const char* result;
    } cases[] = {{"100", 104857600, "100"},     {"2047", 2146435072, "2047"}, {"0", 0, "0"},
                 {"100.9", 104857600, "100.9"}, {"'3'", 3 << 20, "3"},        {"4096", int64_t{4096} << 20, "4096"}};
    // Lua passes the limit in megabytes and the engine stores bytes, shifted left by 20. 100
    // becomes 104857600. 100.9 is cut to 100. The string '3' is converted to 3 MB. 4096 MB needs
    // int64_t. The argument itself is returned.
    for (const Case& c : cases) {
        ASSERT_TRUE(run(std::string("r = cache:setMaxMem(") + c.arg + ")")) << c.arg;
        EXPECT_EQ(cache()->getMaxMem(), c.bytes) << c.arg;
        EXPECT_EQ(globalString("r"), c.result) << "the argument comes back: " << c.arg;
    }
    EXPECT_EQ(runError("cache:setMaxMem({})"), "invalid arguments in function 'lua_cocos2dx_TextureCache_setMaxMem'");
    // The limit is still the 4096 MB set by the last case.
    EXPECT_EQ(cache()->getMaxMem(), int64_t{4096} << 20) << "a failed call leaves the limit";
    EXPECT_EQ(runError("cache:setMaxMem()"),
              "cc.TextureCache:setMaxMem has wrong number of arguments: 0, was expecting 1 \n");
}

TEST_F(TextureMemoryLua, WrongCountsAndResults) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"cache:getCachedTextureMapMem(1)",
         "cc.TextureCache:getCachedTextureMapMem has wrong number of arguments: 1, was expecting 0 \n"},
        {"cache:checkReleaseTex(1)",
         "cc.TextureCache:checkReleaseTex has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.AnimationCache:getInstance():removeAllAnimation(1)",
         "cc.AnimationCache:removeAllAnimation has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.SpriteFrameCache:getInstance():removeAllSpriteFrames(1, 2)",
         "cc.SpriteFrameCache:removeAllSpriteFrames has wrong number of arguments: 2, was expecting 0 \n"},
    };
    // A call with more arguments than the method takes raises an error instead of ignoring the
    // extras.
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;

    ASSERT_TRUE(run(
        "r1 = cache:checkReleaseTex() == cache; r2 = cache:initTexFormat(1, 2); r3 = cache:initTexFormat() == cache"));
    EXPECT_TRUE(globalBool("r1"));
    EXPECT_EQ(globalNumber("r2"), 2) << "the value on top of the stack comes back";
    EXPECT_TRUE(globalBool("r3"));
    // The Lua initTexFormat changed the engine's default pixel format; TearDown restores it.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA4444);
}

}  // namespace
