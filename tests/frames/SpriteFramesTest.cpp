// Sprite sheets of the four plist formats, frame look-ups and removals, sprites showing frames,
// animations from files, and the Lua classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "FramesTestKit.h"
#include "LuaFixture.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/Plist.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;
using frames_test::TempDir;

namespace {

// The frames argument is pasted in raw as the children of the frames dict, so it must be a run of
// key/dict pairs; the metadata argument likewise fills the metadata dict.
std::string plist(const std::string& frames, const std::string& metadata) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

// What one cached frame must report after a sheet is loaded: its rectangle in the texture,
// rotation flag, offset and untrimmed size.
struct Expected {
    const char* name;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size original;
};

// The ASSERT returns from this helper only, so the calling test keeps running after a missing
// frame. Every message starts with the format and frame name so a failure inside a loop of cases
// points at its case. Offsets and sizes are compared exactly, so the test values are numbers such
// as 1.5 and -5.5 that floats hold without rounding.
void expectFrame(const Expected& e, const char* format) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(e.name);
    ASSERT_NE(f, nullptr) << format << " " << e.name;
    EXPECT_TRUE(f->getRect().equals(e.rect))
        << format << " " << e.name << " rect " << f->getRect().origin.x << "," << f->getRect().origin.y << " "
        << f->getRect().size.width << "x" << f->getRect().size.height;
    EXPECT_EQ(f->isRotated(), e.rotated) << format << " " << e.name;
    EXPECT_EQ(f->getOffset().x, e.offset.x) << format << " " << e.name;
    EXPECT_EQ(f->getOffset().y, e.offset.y) << format << " " << e.name;
    EXPECT_EQ(f->getOriginalSize().width, e.original.width) << format << " " << e.name;
    EXPECT_EQ(f->getOriginalSize().height, e.original.height) << format << " " << e.name;
}

// Both caches are process-wide singletons, so they are emptied before and after each test to keep
// frames from leaking between tests.
class SpriteFrames : public ::testing::Test {
protected:
    void SetUp() override {
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        AnimationCache::getInstance()->removeAllAnimation();
        // A plain 64 x 64 texture source; the plist tests only need a texture to hang frames on,
        // not its pixels.
        sheetPng = frames_test::writePng(dir, "sheet.png", 64, 64);
    }
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        AnimationCache::getInstance()->removeAllAnimation();
        // Draining the current autorelease pool releases the objects the test's create calls made
        // before the texture cache is emptied.
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }
    TempDir dir;
    std::string sheetPng;
};

// Format 0 takes the absolute original size (originalWidth -14 gives 14), and a frame without
// offset or original size falls back to no offset and its own size. Format 1 ignores the rotated
// key. Format 3 takes the rectangle's origin from textureRect but its size from spriteSize:
// {{7,8},{10,20}} with spriteSize {20,10} gives Rect(7,8,20,10). Spaces inside brace strings, as
// in frame b of format 1, are accepted.
TEST_F(SpriteFrames, EachPlistFormatGivesTheFramesItDescribes) {
    struct Case {
        const char* format;
        std::string frames;
        Expected a, b;
    } cases[] = {
        {"0",
         "<key>a</key><dict><key>x</key><real>1</real><key>y</key><real>2</real><key>width</key><real>10</real>"
         "<key>height</key><real>12</real><key>offsetX</key><real>1.5</real><key>offsetY</key><real>-2</real>"
         "<key>originalWidth</key><real>-14</real><key>originalHeight</key><real>16</real></dict>"
         "<key>b</key><dict><key>x</key><integer>20</integer><key>y</key><integer>0</integer><key>width</key>"
         "<integer>8</integer><key>height</key><integer>8</integer></dict>",
         {"a", Rect(1, 2, 10, 12), false, Vec2(1.5f, -2), Size(14, 16)},
         {"b", Rect(20, 0, 8, 8), false, Vec2(), Size(8, 8)}},
        {"1",
         "<key>a</key><dict><key>frame</key><string>{{3,4},{20,10}}</string><key>offset</key><string>{2,-1}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{24,14}</string></dict>"
         "<key>b</key><dict><key>frame</key><string>{{30, 30}, {5, 6}}</string><key>offset</key><string>{0,0}</string>"
         "<key>sourceSize</key><string>{5,6}</string></dict>",
         {"a", Rect(3, 4, 20, 10), false, Vec2(2, -1), Size(24, 14)},  // format 1 has no rotation
         {"b", Rect(30, 30, 5, 6), false, Vec2(), Size(5, 6)}},
        {"2",
         "<key>a</key><dict><key>frame</key><string>{{3,4},{20,10}}</string><key>offset</key><string>{2,-1}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{24,14}</string></dict>"
         "<key>b</key><dict><key>frame</key><string>{{30,30},{5,6}}</string><key>offset</key><string>{0,0}</string>"
         "<key>rotated</key><false/><key>sourceSize</key><string>{5,6}</string></dict>",
         {"a", Rect(3, 4, 20, 10), true, Vec2(2, -1), Size(24, 14)},
         {"b", Rect(30, 30, 5, 6), false, Vec2(), Size(5, 6)}},
        {"3",
         "<key>a</key><dict><key>aliases</key><array><string>a-alias</string></array><key>spriteOffset</key>"
         "<string>{0,-5.5}</string><key>spriteSize</key><string>{20,10}</string><key>spriteSourceSize</key>"
         "<string>{20,21}</string><key>textureRect</key><string>{{7,8},{10,20}}</string><key>textureRotated</key>"
         "<true/></dict>"
         "<key>b</key><dict><key>aliases</key><array/><key>spriteOffset</key><string>{0,0}</string><key>spriteSize</"
         "key>"
         "<string>{5,6}</string><key>spriteSourceSize</key><string>{5,6}</string><key>textureRect</key>"
         "<string>{{30,30},{5,6}}</string><key>textureRotated</key><false/></dict>",
         {"a", Rect(7, 8, 20, 10), true, Vec2(0, -5.5f), Size(20, 21)},
         {"b", Rect(30, 30, 5, 6), false, Vec2(), Size(5, 6)}},
    };
    // One texture serves every case and is passed in directly, so the sheets need no
    // textureFileName in their metadata.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(sheetPng);
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        // Cleared per case so the count of 2 covers only this case's frames.
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        const std::string path =
            dir.write(std::string("f") + c.format + ".plist",
                      plist(c.frames, std::string("<key>format</key><integer>") + c.format + "</integer>"));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path, texture);
        EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameCount(), 2u) << c.format;
        expectFrame(c.a, c.format);
        expectFrame(c.b, c.format);
        // Frames of a sheet loaded with an explicit texture point at that texture.
        EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("a")->getTexture(), texture);
    }
    // After the loop the cache still holds the last case's frames, those of format 3, which is the
    // only format here with aliases.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("a-alias"),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("a"))
        << "a format 3 alias names the same frame";
}

// The fixture sheet lists nine frames. button_actived.png is rotated yet its rectangle keeps the
// upright 21 x 13 size; crystal.png is trimmed, a 28 x 28 rectangle inside a 30 x 30 original.
TEST_F(SpriteFrames, RealSheetFindsItsTextureAndRotatedFrames) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    const std::string sheet = std::string(CLIENT_FIXTURES_DIR) + "/spritesheet/ui.plist";
    cache->addSpriteFramesWithFile(sheet);
    EXPECT_EQ(cache->getSpriteFrameCount(), 9u);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(sheet));
    expectFrame({"button_actived.png", Rect(113, 55, 21, 13), true, Vec2(), Size(21, 13)}, "ui.plist");
    expectFrame({"crystal.png", Rect(89, 2, 28, 28), false, Vec2(), Size(30, 30)}, "ui.plist");
    // No texture is passed, so the texture comes from the metadata's file name, looked up beside
    // the plist.
    Texture2D* texture = cache->getSpriteFrameByName("coin.png")->getTexture();
    ASSERT_NE(texture, nullptr) << "metadata textureFileName is found beside the plist";
    EXPECT_EQ(texture->getPixelsWide(), 128);
    EXPECT_EQ(texture->getPixelsHigh(), 256);

    // A rotated frame is drawn upright: its content is the frame's size, its quad samples the
    // texture turned back a quarter.
    Sprite* sprite = Sprite::createWithSpriteFrameName("button_actived.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 21);
    EXPECT_EQ(sprite->getContentSize().height, 13);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    // An unknown frame name gives no sprite rather than an empty one.
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
}

// With no metadata the texture name is the plist's own with .png in place of .plist, here
// bare.png, written 16 x 16 so it can be told from the sheet texture.
TEST_F(SpriteFrames, SheetWithoutMetadataUsesItsOwnNameAsTexture) {
    frames_test::writePng(dir, "bare.png", 16, 16);
    const std::string path = dir.write("bare.plist",
                                       "<plist><dict><key>frames</key><dict><key>x</key><dict><key>width</key>"
                                       "<real>4</real><key>height</key><real>4</real></dict></dict></dict></plist>");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName("x");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->getTexture(), nullptr);
    EXPECT_EQ(f->getTexture()->getPixelsWide(), 16);
    EXPECT_EQ(f->getOriginalSize().width, 4) << "a missing original size is the frame's own (format 0 by default)";
}

// Removing a single frame also clears the sheet's loaded mark, which is what lets the next add
// reload all nine frames instead of skipping the file.
TEST_F(SpriteFrames, RemovalsAndReloading) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    const std::string sheet = std::string(CLIENT_FIXTURES_DIR) + "/spritesheet/ui.plist";
    cache->addSpriteFramesWithFile(sheet);
    cache->removeSpriteFrameByName("coin.png");
    EXPECT_EQ(cache->getSpriteFrameByName("coin.png"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(sheet));
    cache->addSpriteFramesWithFile(sheet);
    EXPECT_NE(cache->getSpriteFrameByName("coin.png"), nullptr) << "a sheet that lost a frame can be added again";

    // The extra retain keeps crystal.png referenced outside the cache, so after the pool drain
    // removeUnusedSpriteFrames drops the other eight frames and keeps this one, the same object.
    SpriteFrame* held = cache->getSpriteFrameByName("crystal.png");
    held->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the end of the frame that made them
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameCount(), 1u);
    EXPECT_EQ(cache->getSpriteFrameByName("crystal.png"), held);
    // Balances the retain above so the frame can be freed by the next removals.
    held->release();

    // removeSpriteFramesFromFile drops the frames the file lists; removeAllSpriteFrames also
    // forgets which files were loaded.
    cache->addSpriteFramesWithFile(sheet);
    cache->removeSpriteFramesFromFile(sheet);
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    cache->addSpriteFramesWithFile(sheet);
    cache->removeAllSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(sheet));
}

// The content size is the untrimmed 20 x 12, and the offset position is the frame offset plus half
// the trimmed margin: x = 3 + (20 - 10) / 2 = 8, y = -1 + (12 - 6) / 2 = 2. Flipping in x negates
// only the frame offset: -3 + 5 = 2.
TEST_F(SpriteFrames, TrimmedFrameSitsAtItsOffsetInsideTheUntrimmedBox) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(sheetPng);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 6), false, Vec2(3, -1), Size(20, 12));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 20);
    EXPECT_EQ(sprite->getOffsetPosition().x, 3 + (20 - 10) / 2.0f);
    EXPECT_EQ(sprite->getOffsetPosition().y, -1 + (12 - 6) / 2.0f);
    sprite->setFlippedX(true);
    EXPECT_EQ(sprite->getOffsetPosition().x, -3 + (20 - 10) / 2.0f) << "a flip mirrors the offset";
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // Setting a frame on an empty sprite takes its texture and its untrimmed height of 12.
    Sprite* blank = Sprite::create();
    blank->setSpriteFrame(frame);
    EXPECT_EQ(blank->getSpriteFrame(), frame) << "a sprite made without a texture keeps the frame it is given";
    EXPECT_EQ(blank->getTexture(), texture);
    EXPECT_EQ(blank->getContentSize().height, 12);
    // A hand-set rectangle detaches the sprite from the frame and clears the frame's offset.
    blank->setTextureRect(Rect(0, 0, 4, 4));
    EXPECT_NE(blank->getSpriteFrame(), frame) << "a rectangle set by hand is no longer the frame's";
    EXPECT_EQ(blank->getOffsetPosition().x, 0);
}

// The sheet is loaded first because both animation files name their frames, and names not found in
// the frame cache are dropped.
TEST_F(SpriteFrames, AnimationFilesOfBothFormats) {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(CLIENT_FIXTURES_DIR) +
                                                             "/spritesheet/ui.plist");
    // No properties dict, so this file is read as format 1: a delay and a list of frame names per
    // animation.
    const std::string v1 = dir.write(
        "v1.plist",
        "<plist><dict><key>animations</key><dict>"
        "<key>spin</key><dict><key>delay</key><real>0.25</real><key>frames</key><array><string>coin.png</string>"
        "<string>missing.png</string><string>crystal.png</string></array></dict>"
        "<key>ghost</key><dict><key>delay</key><real>1</real><key>frames</key><array><string>nope</string></array></"
        "dict>"
        "</dict></dict></plist>");
    // Format 2 gives each frame its own delay units and optional notification dict, and the
    // animation a delay per unit, a loop count and a restore flag.
    const std::string v2 = dir.write(
        "v2.plist",
        "<plist><dict><key>animations</key><dict><key>pulse</key><dict><key>delayPerUnit</key><real>0.1</real>"
        "<key>loops</key><integer>3</integer><key>restoreOriginalFrame</key><true/><key>frames</key><array>"
        "<dict><key>spriteframe</key><string>coin.png</string><key>delayUnits</key><real>2</real>"
        "<key>notification</key><dict><key>sound</key><string>ding</string></dict></dict>"
        "<dict><key>spriteframe</key><string>crystal.png</string><key>delayUnits</key><real>1</real></dict>"
        "</array></dict></dict><key>properties</key><dict><key>format</key><integer>2</integer></dict></dict></plist>");
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(v1);
    cache->addAnimationsWithFile(v2);

    Animation* spin = cache->getAnimation("spin");
    ASSERT_NE(spin, nullptr);
    // Two of the three names resolve, so at 0.25 s per frame spin lasts 2 x 0.25 = 0.5 s.
    EXPECT_EQ(spin->getFrames().size(), 2) << "a frame not in the cache is left out";
    EXPECT_FLOAT_EQ(spin->getDelayPerUnit(), 0.25f);
    EXPECT_FLOAT_EQ(spin->getDuration(), 0.5f);
    // An animation whose frames all miss is not added at all.
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr) << "no frame found: not added";

    Animation* pulse = cache->getAnimation("pulse");
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->getLoops(), 3u);
    EXPECT_TRUE(pulse->getRestoreOriginalFrame());
    // Units 2 + 1 = 3, so one pass lasts 3 x 0.1 = 0.3 s; the loop count of 3 is not folded into
    // the duration.
    EXPECT_FLOAT_EQ(pulse->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(pulse->getDuration(), 0.3f);
    EXPECT_EQ(pulse->getFrames().at(0)->getUserInfo().at("sound"), "ding");
    SpriteFrame* coin = SpriteFrameCache::getInstance()->getSpriteFrameByName("coin.png");
    // coin.png covers 0 to 0.2 s and crystal.png 0.2 to 0.3 s; 0.35 s wraps to 0.05 s, back inside
    // coin.png.
    EXPECT_EQ(pulse->getFrameAt(0.15f)->getSpriteFrame(), coin) << "two units of 0.1 s";
    EXPECT_NE(pulse->getFrameAt(0.25f)->getSpriteFrame(), coin);
    EXPECT_EQ(pulse->getFrameAt(0.35f)->getSpriteFrame(), coin) << "time wraps at the loop's end";

    // Removing one animation by name leaves the others; removeAllAnimation empties the cache.
    cache->removeAnimation("spin");
    EXPECT_EQ(cache->getAnimation("spin"), nullptr);
    cache->removeAllAnimation();
    EXPECT_EQ(cache->getAnimationCount(), 0u);
}

// parsePlist rejects empty input, truncated XML, text that is not XML and a plist with no root
// value, and it refuses 200 nested arrays by a depth limit rather than recursing on.
TEST(Plist, BadDocumentsGiveNothing) {
    std::string deep = "<plist>";
    for (int i = 0; i < 200; ++i) deep += "<array>";
    PlistValue value;
    const char* cases[] = {"", "<plist><dict><key>frames</key><dict>", "not xml at all", "<plist></plist>"};
    for (const char* c : cases) EXPECT_FALSE(parsePlist(c, std::strlen(c), &value)) << c;
    EXPECT_FALSE(parsePlist(deep.data(), deep.size(), &value)) << "nesting deeper than the limit";
    // Brace strings with the wrong count of numbers, or a number that is not finite, read as zero
    // rather than partly filled.
    EXPECT_EQ(plistRect("{{1,2},{3}}").size.width, 0) << "too few numbers";
    EXPECT_EQ(plistRect("{{1,2},{3,4,5}}").size.width, 0) << "too many numbers";
    EXPECT_EQ(plistPoint("{nan,1}").x, 0);
}

// The base SetUp runs first so Lua is ready before the caches are reset; on the way out the caches
// are cleared before the base TearDown and textures go last.
class SpriteFramesLua : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        AnimationCache::getInstance()->removeAllAnimation();
    }
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        AnimationCache::getInstance()->removeAllAnimation();
        LuaFixture::TearDown();
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }
};

// The script leaves its results in globals read back below. The add, removeAllAnimation and
// removeAllSpriteFrames calls must return their cache, so r1, r2 and r3 are true. setSpriteFrame
// takes either a frame name or a frame object. walk has two frames at 0.2 s, so dur is 0.4, and
// the AnimationFrame keeps its 3 delay units and its Lua user table.
TEST_F(SpriteFramesLua, StockShapes) {
    const std::string sheet = std::string(CLIENT_FIXTURES_DIR) + "/spritesheet/ui.plist";
    ASSERT_TRUE(
        run("local fc = cc.SpriteFrameCache:getInstance()\n"
            "r1 = fc:addSpriteFrames('" +
            sheet +
            "') == fc\n"
            "local s = cc.Sprite:createWithSpriteFrameName('crystal.png')\n"
            "w = s:getContentSize().width\n"
            "s:setSpriteFrame('coin.png')\n"
            "fx = s:getSpriteFrame():getRect().x\n"
            "s:setSpriteFrame(fc:getSpriteFrame('item_bg.png'))\n"
            "fw = s:getSpriteFrame():getRect().width\n"
            "rot = fc:getSpriteFrame('user_info_panel.png'):isRotated()\n"
            "local a = cc.Animation:createWithSpriteFrames({fc:getSpriteFrame('coin.png'), "
            "fc:getSpriteFrame('crystal.png')}, 0.2)\n"
            "local ac = cc.AnimationCache:getInstance()\n"
            "ac:addAnimation(a, 'walk')\n"
            "n = #ac:getAnimation('walk'):getFrames()\n"
            "dur = ac:getAnimation('walk'):getDuration()\n"
            "local af = cc.AnimationFrame:create(fc:getSpriteFrame('coin.png'), 3, {tag = 'x'})\n"
            "units = af:getDelayUnits(); tag = af:getUserInfo().tag\n"
            "r2 = ac:removeAllAnimation() == ac\n"
            "gone = ac:getAnimation('walk') == nil\n"
            "r3 = fc:removeAllSpriteFrames() == fc\n"
            "none = fc:getSpriteFrame('coin.png') == nil\n"
            "missing = cc.Sprite:createWithSpriteFrameName('coin.png') == nil\n"));
    EXPECT_TRUE(globalBool("r1"));
    // crystal.png's content size is its untrimmed 30, not its 28-wide rectangle.
    EXPECT_EQ(globalNumber("w"), 30);
    EXPECT_EQ(globalNumber("fx"), 89);
    EXPECT_EQ(globalNumber("fw"), 46);
    EXPECT_TRUE(globalBool("rot"));
    EXPECT_EQ(globalNumber("n"), 2);
    EXPECT_NEAR(globalNumber("dur"), 0.4, 1e-6);
    EXPECT_EQ(globalNumber("units"), 3);
    EXPECT_EQ(globalString("tag"), "x");
    EXPECT_TRUE(globalBool("r2"));
    EXPECT_TRUE(globalBool("gone"));
    EXPECT_TRUE(globalBool("r3"));
    EXPECT_TRUE(globalBool("none"));
    // Once the frame cache is emptied, a sprite by frame name cannot be made and the binding
    // returns nil.
    EXPECT_TRUE(globalBool("missing"));
}

}  // namespace
