// cc.Node:transformPoint, cc.Image:getPixelColor and cc.utils:createSpriteFromBase64.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "FramesTestKit.h"
#include "LuaFixture.h"
#include "base/Utils.h"
#include "platform/Image.h"

using namespace cocos2d;

namespace {

// EVP_EncodeBlock writes 4 characters for each 3 bytes, padding the last group, then a NUL, with
// no line breaks. It returns the length without the NUL. For 4 bytes, the buffer is 4/3*4+8 = 12,
// which holds the 8 characters and the NUL.
std::string base64(const std::string& bytes) {
    std::vector<unsigned char> out(bytes.size() / 3 * 4 + 8);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

class ExtrasLua : public LuaFixture {
protected:
    // Each test gets its own temporary folder.
    frames_test::TempDir dir;
};

// With position (10, 20) and scale 2, {x = 1} reads y as 0 and maps to (1*2+10, 0*2+20) = (12,
// 20). After a 90-degree rotation, (1, 0) scales to (2, 0), turns to (0, -2) and moves to (10,
// 18). The last three checks cover a wrong argument count and a non-table argument.
TEST_F(ExtrasLua, TransformPointAppliesTheNodesOwnTransform) {
    ASSERT_TRUE(
        run("n = cc.Node:create(); n:setPosition(10, 20); n:setScale(2)\n"
            "local p = n:transformPoint({x = 1}); px, py = p.x, p.y\n"
            "n:setRotation(90); local q = n:transformPoint({x = 1, y = 0}); qx, qy = q.x, q.y"));
    EXPECT_FLOAT_EQ(globalNumber("px"), 12) << "a missing field reads 0";
    EXPECT_FLOAT_EQ(globalNumber("py"), 20);
    EXPECT_NEAR(globalNumber("qx"), 10, 1e-4) << "rotation is clockwise in degrees";
    EXPECT_NEAR(globalNumber("qy"), 18, 1e-4);
    EXPECT_EQ(runError("n:transformPoint()"),
              "cc.Node:transformPoint has wrong number of arguments: 0, was expecting 1 \n");
    EXPECT_EQ(runError("n:transformPoint(1, 2)"),
              "cc.Node:transformPoint has wrong number of arguments: 2, was expecting 1 \n");
    EXPECT_EQ(runError("n:transformPoint(5)"), "invalid arguments in function 'lua_cocos2dx_Node_transformPoint'");
}

TEST_F(ExtrasLua, PixelColorReadsTruncatedCoordinatesAndZeroOutside) {
    // 3 x 2 RGBA, premultiplication off so the stored colours are the written ones.
    const std::vector<unsigned char> px = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                                           1,  2,  3,  255, 4,  5,  6,  128, 7,  8,  9,  0};
    // The pixels are written as a PNG and loaded back through Lua with premultiplication off for
    // that load only. The previous setting is restored right after.
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(px.data(), static_cast<ssize_t>(px.size()), 3, 2, 8));
    ASSERT_TRUE(image->saveToFile(dir.file("p.png"), false));
    image->release();
    const bool premultiply = Image::isPNGPremultipliedAlphaEnabled();
    Image::setPNGPremultipliedAlphaEnabled(false);
    ASSERT_TRUE(run("img = cc.Image:new(); ok = img:initWithImageFile('" + dir.file("p.png") + "')"));
    Image::setPNGPremultipliedAlphaEnabled(premultiply);
    ASSERT_TRUE(globalBool("ok"));
    struct Case {
        const char* args;
        int r, g, b, a;
    } cases[] = {{"1.9, 0", 40, 50, 60, 255}, {"0, 0", 10, 20, 30, 255}, {"1, 1", 4, 5, 6, 128},  {"3, 0", 0, 0, 0, 0},
                 {"-1, 0", 0, 0, 0, 0},       {"0, 2", 0, 0, 0, 0},      {"'2', '1'", 7, 8, 9, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(run(std::string("local c = img:getPixelColor(") + c.args + "); r, g, b, a = c.r, c.g, c.b, c.a"))
            << c.args;
        EXPECT_EQ(globalNumber("r"), c.r) << c.args;
        EXPECT_EQ(globalNumber("g"), c.g) << c.args;
        EXPECT_EQ(globalNumber("b"), c.b) << c.args;
        EXPECT_EQ(globalNumber("a"), c.a) << c.args;
    }
    EXPECT_EQ(runError("img:getPixelColor(1)"),
              "cc.Image:getPixelColor has wrong number of arguments: 1, was expecting 2 \n");
    EXPECT_EQ(runError("img:getPixelColor(1, {})"), "invalid arguments in function 'lua_cocos2dx_Image_getPixelColor'");
    // A new Image with no pixel data gives transparent black.
    ASSERT_TRUE(run("local c = cc.Image:new():getPixelColor(0, 0); empty = c.r + c.g + c.b + c.a"));
    EXPECT_EQ(globalNumber("empty"), 0) << "an image with no pixels gives transparent black";
}

TEST_F(ExtrasLua, SpriteFromBase64) {
    frames_test::writePng(dir, "s.png", 5, 7);
    const std::string png = frames_test::readFile(dir.file("s.png"));
    const std::string encoded = base64(png);
    // Inside the Lua string the two characters backslash-n become a line break after the tenth
    // character, which the decoder must skip. The 5x7 PNG turns into a cc.Sprite of the same
    // content size.
    ASSERT_TRUE(run("s = cc.utils:createSpriteFromBase64('" + encoded +
                    "')\n"
                    "w = s:getContentSize().width; h = s:getContentSize().height; t = tolua.type(s)\n"
                    "wrapped = cc.utils:createSpriteFromBase64('" +
                    encoded.substr(0, 10) + "\\n" + encoded.substr(10) + "') ~= nil"));
    EXPECT_EQ(globalNumber("w"), 5);
    EXPECT_EQ(globalNumber("h"), 7);
    EXPECT_EQ(globalString("t"), "cc.Sprite");
    EXPECT_TRUE(globalBool("wrapped")) << "line breaks in the text are allowed";
    EXPECT_TRUE(logContains("lua.base64String:" + encoded));

    struct Case {
        std::string call;
        std::string logged;
    } cases[] = {
        {"cc.utils:createSpriteFromBase64()", "lua.base64String:"},
        {"cc.utils:createSpriteFromBase64({})", "lua.base64String:"},
        {"cc.utils:createSpriteFromBase64('!!not base64!!')", "lua.base64String:!!not base64!!"},
        {"cc.utils:createSpriteFromBase64('" + base64("GIF89a not an image we take") + "')", ""},
        {"cc.utils:createSpriteFromBase64('" + base64(png.substr(0, 40)) + "')", ""},
    };
    // Every call in the table must return nil. A missing argument or a table logs the prefix with
    // empty text, the bad text is logged as given, and the GIF header and the 40-byte slice of the
    // PNG decode but do not load. The two messages checked afterwards must each show up in the log
    // somewhere across these calls.
    for (const Case& c : cases) {
        ASSERT_TRUE(run("r = " + c.call + " == nil")) << c.call;
        EXPECT_TRUE(globalBool("r")) << c.call;
        if (!c.logged.empty()) {
            EXPECT_TRUE(logContains(c.logged)) << c.call;
        }
    }
    EXPECT_TRUE(logContains("neither a PNG nor a JPEG"));
    EXPECT_TRUE(logContains("the text is not Base64"));
}

TEST(Base64, DecodesWithAndWithoutDataPrefix) {
    std::vector<unsigned char> out;
    // decodeBase64 also takes a "data:" prefix ending in ";base64," and line breaks in the text.
    // It refuses a character outside the alphabet and a data prefix without the base64 marker.
    ASSERT_TRUE(utils::decodeBase64("aGVsbG8=", &out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
    ASSERT_TRUE(utils::decodeBase64("data:image/png;base64,aGVs\nbG8=", &out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
    EXPECT_FALSE(utils::decodeBase64("aGVs*G8=", &out));
    EXPECT_FALSE(utils::decodeBase64("data:text/plain,hello", &out));
}

}  // namespace
