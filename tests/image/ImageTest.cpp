// Image decoding (PNG, JPEG, gzip, bad input), textures made headless, the texture cache and
// sprites, and their Lua API.
#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "ImageTestKit.h"
#include "LuaFixture.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;
using image_test::TempDir;
using PF = Texture2D::PixelFormat;

namespace {

// Deflates in one call at level 9; windowBits 15 + 16 makes zlib write a gzip header and trailer
// instead of a zlib one.
std::vector<unsigned char> gzip(const std::vector<unsigned char>& in) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus slack gives room for the whole output, so a single Z_FINISH call can
    // finish the stream.
    std::vector<unsigned char> out(deflateBound(&s, static_cast<uLong>(in.size())) + 1024);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    // total_out is the byte count written, so the vector is trimmed to the compressed data.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

}  // namespace

// Each channel count maps to one render format (1 to I8, 2 to AI88, 3 to RGB888, 4 to RGBA8888),
// and the decoded bytes must equal the pixels written.
TEST(ImageDecode, PngFormatsKeepTheirLayout) {
    TempDir dir;
    struct Case {
        int channels;
        PF format;
    } cases[] = {{1, PF::I8}, {2, PF::AI88}, {3, PF::RGB888}, {4, PF::RGBA8888}};
    for (const Case& c : cases) {
        std::vector<unsigned char> pixels(3 * 2 * c.channels);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 20 + 5);
        // With alpha 255, premultiplication gives (c * 256) >> 8 = c, so four-channel data can
        // still be compared byte for byte.
        if (c.channels == 4)
            for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        const std::string path = dir.file("f" + std::to_string(c.channels) + ".png");
        ASSERT_TRUE(image_test::writePng(path, 3, 2, c.channels, pixels));
        Image image;
        ASSERT_TRUE(image.initWithImageFile(path)) << c.channels;
        EXPECT_EQ(image.getWidth(), 3);
        EXPECT_EQ(image.getHeight(), 2);
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.getFileType(), Image::Format::PNG);
        ASSERT_EQ(image.getDataLen(), static_cast<ssize_t>(pixels.size()));
        EXPECT_EQ(std::vector<unsigned char>(image.getData(), image.getData() + image.getDataLen()), pixels);
        // Only the four-channel image is reported as premultiplied.
        EXPECT_EQ(image.hasPremultipliedAlpha(), c.channels == 4);
    }
}

TEST(ImageDecode, RgbaAlphaIsPremultipliedByDefault) {
    TempDir dir;
    const std::string path = dir.file("alpha.png");
    ASSERT_TRUE(image_test::writePng(path, 2, 1, 4, {200, 100, 50, 128, 9, 8, 7, 0}));
    Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    const unsigned char* d = image.getData();
    // Premultiplication here is (c * (alpha + 1)) >> 8: 200 * 129 = 25800, shifted right by 8,
    // gives 100, and 100 gives 50. The pixel with alpha 0 ends at 0.
    EXPECT_EQ(d[0], (200 * 129) >> 8);
    EXPECT_EQ(d[1], (100 * 129) >> 8);
    EXPECT_EQ(d[3], 128);
    EXPECT_EQ(d[4], 0);

    // The setting is static and affects every later decode, so it is turned back on right after
    // the second decode, before any check that could fail.
    Image::setPNGPremultipliedAlphaEnabled(false);
    Image plain;
    ASSERT_TRUE(plain.initWithImageFile(path));
    Image::setPNGPremultipliedAlphaEnabled(true);
    EXPECT_EQ(plain.getData()[0], 200);
    EXPECT_FALSE(plain.hasPremultipliedAlpha());
}

TEST(ImageDecode, JpegAndGzippedPng) {
    TempDir dir;
    std::vector<unsigned char> rgb(16 * 8 * 3, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 250;
    ASSERT_TRUE(image_test::writeJpeg(dir.file("red.jpg"), 16, 8, rgb));
    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageFile(dir.file("red.jpg")));
    EXPECT_EQ(jpeg.getFileType(), Image::Format::JPG);
    EXPECT_EQ(jpeg.getRenderFormat(), PF::RGB888);
    EXPECT_EQ(jpeg.getWidth(), 16);
    EXPECT_EQ(jpeg.getDataLen(), 16 * 8 * 3);
    // JPEG is lossy, so the red value of 250 is checked within 3.
    EXPECT_NEAR(jpeg.getData()[0], 250, 3);

    ASSERT_TRUE(image_test::writePng(dir.file("g.png"), 2, 2, 1, {1, 2, 3, 4}));
    const std::vector<unsigned char> packed = gzip(image_test::readFile(dir.file("g.png")));
    Image gz;
    // The whole PNG file is gzip-wrapped; initWithImageData inflates it and decodes the PNG
    // inside, which keeps its one channel as I8.
    ASSERT_TRUE(gz.initWithImageData(packed.data(), static_cast<ssize_t>(packed.size())));
    EXPECT_EQ(gz.getRenderFormat(), PF::I8);
    EXPECT_EQ(gz.getData()[3], 4);
}

// Every bad input fails and leaves an empty image: no data, length 0, size 0.
TEST(ImageDecode, BadInputFailsCleanly) {
    TempDir dir;
    std::vector<unsigned char> pixels(64 * 64 * 4, 200);
    ASSERT_TRUE(image_test::writePng(dir.file("big.png"), 64, 64, 4, pixels));
    const std::vector<unsigned char> png = image_test::readFile(dir.file("big.png"));
    std::vector<unsigned char> rgb(64 * 64 * 3, 90);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(image_test::writeJpeg(dir.file("big.jpg"), 64, 64, rgb));
    const std::vector<unsigned char> jpg = image_test::readFile(dir.file("big.jpg"));

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"truncated png", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2)},
        {"png header only", std::vector<unsigned char>(png.begin(), png.begin() + 33)},
        {"truncated jpeg", std::vector<unsigned char>(jpg.begin(), jpg.begin() + jpg.size() / 2)},
        {"huge declared png", image_test::pngHeaderOnly(100000, 100000)},
        {"large declared png", image_test::pngHeaderOnly(16000, 16000)},
        {"zero width png", image_test::pngHeaderOnly(0, 10)},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"one byte", {0xff}},
        {"gzip of garbage", gzip({1, 2, 3, 4, 5})},
    };
    // The header-only case keeps 33 bytes, the 8-byte signature and the 25-byte IHDR chunk, so a
    // size is declared but no pixel data follows. The declared-size cases give headers of 100000
    // by 100000, 16000 by 16000 and 0 by 10.
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), static_cast<ssize_t>(c.bytes.size()))) << c.name;
        EXPECT_EQ(image.getData(), nullptr) << c.name;
        EXPECT_EQ(image.getDataLen(), 0) << c.name;
        EXPECT_EQ(image.getWidth(), 0) << c.name;
        EXPECT_EQ(image.getHeight(), 0) << c.name;
    }
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile(dir.file("none.png")));
    // An empty path fails like a missing file, and the failed image still reports length 0.
    EXPECT_FALSE(missing.initWithImageFile(""));
    EXPECT_EQ(missing.getDataLen(), 0);
}

// initWithRawData takes width, height, bits per component and a premultiplied flag. It copies
// width times height times four bytes, here 2 * 3 * 4 = 24 of the 32 given, and tags the image as
// RAW_DATA. It refuses shorter buffers, a zero or negative size, and null data.
TEST(ImageRaw, CopiesExactlyWidthTimesHeightPixels) {
    std::vector<unsigned char> data(2 * 3 * 4 + 8, 7);
    Image image;
    ASSERT_TRUE(image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), 2, 3, 8, false));
    EXPECT_EQ(image.getDataLen(), 24);
    EXPECT_EQ(image.getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(image.getFileType(), Image::Format::RAW_DATA);
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    Image bad;
    EXPECT_FALSE(bad.initWithRawData(data.data(), 23, 2, 3, 8, false)) << "shorter than 2 x 3 x 4";
    EXPECT_FALSE(bad.initWithRawData(data.data(), 24, 0, 3, 8, false));
    EXPECT_FALSE(bad.initWithRawData(data.data(), 24, 2, -3, 8, false));
    EXPECT_FALSE(bad.initWithRawData(nullptr, 24, 2, 3, 8, false));
}

TEST(ImageRaw, SavesAPngThatLoadsBack) {
    TempDir dir;
    const std::vector<unsigned char> data = {1, 2, 3, 255, 4, 5, 6, 255};
    Image image;
    ASSERT_TRUE(image.initWithRawData(data.data(), 8, 2, 1, 8, false));
    // Passing false keeps the alpha channel, so the four-byte pixels read back unchanged; with
    // alpha 255, premultiplication on load changes nothing.
    ASSERT_TRUE(image.saveToFile(dir.file("out.png"), false));
    // Saving under a .bmp name fails.
    EXPECT_FALSE(image.saveToFile(dir.file("out.bmp")));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(dir.file("out.png")));
    EXPECT_EQ(std::vector<unsigned char>(back.getData(), back.getData() + 8), data);
}

// initWithData takes the data, its length, the format, the pixel width and height, and the content
// size. A 4 by 2 A8 texture needs 8 bytes: 15 are accepted, 7 are not.
TEST(Texture, HeadlessKeepsSizeAndFormat) {
    const std::vector<unsigned char> a8(15, 9);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(a8.data(), 15, PF::A8, 4, 2, Size(4, 2)));
    EXPECT_EQ(texture.getPixelFormat(), PF::A8);
    EXPECT_EQ(texture.getPixelsWide(), 4);
    EXPECT_EQ(texture.getPixelsHigh(), 2);
    EXPECT_EQ(texture.getContentSize(), Size(4, 2));
    EXPECT_EQ(texture.getName(), 0u) << "no GL headless";
    EXPECT_STREQ(texture.getStringForFormat(), "A8");

    Texture2D empty;
    // A 0 by 0 texture is accepted and keeps its format, which is what BorderImage hands out for
    // an empty list.
    EXPECT_TRUE(empty.initWithData(a8.data(), 1, PF::A8, 0, 0, Size(0, 0)));
    EXPECT_EQ(empty.getPixelFormat(), PF::A8);
    EXPECT_EQ(empty.getPixelsWide(), 0);

    Texture2D bad;
    EXPECT_FALSE(bad.initWithData(a8.data(), 7, PF::A8, 4, 2, Size(4, 2))) << "too little data";
    // Compressed formats are refused.
    EXPECT_FALSE(bad.initWithData(a8.data(), 15, PF::PVRTC4, 4, 2, Size(4, 2))) << "compressed";

    struct Format {
        PF format;
        unsigned bits;
    } formats[] = {{PF::BGRA8888, 32}, {PF::RGBA8888, 32}, {PF::RGB888, 24},   {PF::RGB565, 16}, {PF::A8, 8},
                   {PF::I8, 8},        {PF::AI88, 16},     {PF::RGBA4444, 16}, {PF::RGB5A1, 16}};
    for (const Format& f : formats) EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(f.format), f.bits);
    // The Lua tests read pixel formats as numbers; these checks pin A8 at 5.
    EXPECT_EQ(static_cast<int>(PF::A8), 5);
    EXPECT_EQ(static_cast<int>(PF::ATC_INTERPOLATED_ALPHA), 20);
}

TEST(Texture, ImageConvertsToARequestedFormat) {
    const std::vector<unsigned char> rgba = {10, 20, 30, 40, 50, 60, 70, 80};
    Image image;
    // The last argument marks the raw data as premultiplied, and a texture made from it keeps that
    // flag.
    ASSERT_TRUE(image.initWithRawData(rgba.data(), 8, 2, 1, 8, true));
    Texture2D own;
    ASSERT_TRUE(own.initWithImage(&image));
    EXPECT_EQ(own.getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(own.hasPremultipliedAlpha());
    Texture2D alpha;
    // Asking for A8 converts the RGBA image instead of keeping its format.
    ASSERT_TRUE(alpha.initWithImage(&image, PF::A8));
    EXPECT_EQ(alpha.getPixelFormat(), PF::A8);
    Image none;
    Texture2D fromNothing;
    // An image that was never initialised has no data, so no texture can be made from it.
    EXPECT_FALSE(fromNothing.initWithImage(&none));
}

class TextureCacheTest : public ::testing::Test {
protected:
    // The temp dir becomes a search path, so tests can load p.png by its bare name.
    void SetUp() override {
        ASSERT_TRUE(image_test::writePng(dir.file("p.png"), 2, 2, 4, std::vector<unsigned char>(16, 255)));
        FileUtils::getInstance()->addSearchPath(dir.file(""));
    }
    // Emptying the cache and purging FileUtils' cached lookups keeps textures and resolved paths
    // from one test out of the next, whose temp dir differs.
    void TearDown() override {
        Director::getInstance()->getTextureCache()->removeAllTextures();
        FileUtils::getInstance()->purgeCachedEntries();
    }
    TempDir dir;
};

TEST_F(TextureCacheTest, KeysAreFullPathsAndTheCacheOwnsItsTextures) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_EQ(cache, Director::getInstance()->getTextureCache());
    // After the first load the cache holds the only reference.
    Texture2D* texture = cache->addImage("p.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache->addImage("p.png"), texture);
    // The cache key is the resolved full path, so the bare name and the full path find the same
    // texture.
    EXPECT_EQ(cache->addImage(dir.file("p.png")), texture) << "the same full path";
    EXPECT_EQ(cache->getTextureForKey(dir.file("p.png")), texture);
    EXPECT_EQ(cache->getTextureForKey("p.png"), texture) << "resolved to its full path";
    EXPECT_EQ(cache->getTextureFilePath(texture), dir.file("p.png"));
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->addImage("absent.png"), nullptr);

    Image image;
    ASSERT_TRUE(image.initWithImageFile("p.png"));
    // An image can be added under any key string; adding it again under that key returns the
    // texture already stored.
    Texture2D* keyed = cache->addImage(&image, "my key");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(cache->getTextureForKey("my key"), keyed);
    EXPECT_EQ(cache->addImage(&image, "my key"), keyed);

    // The extra retain lifts keyed above the single cache reference. removeUnusedTextures
    // therefore drops p.png's texture, which only the cache holds, and keeps keyed.
    keyed->retain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("p.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("my key"), keyed);
    // removeTexture lets go of the cache's reference, leaving the one taken above, which the test
    // releases itself.
    cache->removeTexture(keyed);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(keyed->getReferenceCount(), 1u);
    keyed->release();
}

TEST_F(TextureCacheTest, SpritesShowTheirTextureHeadless) {
    Sprite* sprite = Sprite::create("p.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(2, 2));
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 2, 2));
    Texture2D* texture = sprite->getTexture();
    EXPECT_EQ(texture->getReferenceCount(), 2u) << "the cache and the sprite";
    // Changing the texture rect also resizes the content size.
    sprite->setTextureRect(Rect(0, 0, 1, 2));
    EXPECT_EQ(sprite->getContentSize(), Size(1, 2));
    sprite->setColor(Color3B(1, 2, 3));
    sprite->setOpacity(40);
    EXPECT_EQ(sprite->getOpacity(), 40);
    EXPECT_EQ(Sprite::create("absent.png"), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    // A sprite can show a sub-rect of a shared texture, and its size follows that rect.
    Sprite* copy = Sprite::createWithTexture(texture, Rect(1, 1, 1, 1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(1, 1));
    // Headless a visit queues the draw command; running it touches no GL.
    Renderer renderer;
    sprite->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer.getQueuedCommandCount(), 1u);
    renderer.render();
}

class ImageLuaTest : public LuaFixture {
protected:
    // Writes a 3 by 2 all-white RGBA PNG and makes the temp dir a search path, so the scripts can
    // use the bare name q.png.
    void SetUp() override {
        LuaFixture::SetUp();
        ASSERT_TRUE(image_test::writePng(dir.file("q.png"), 3, 2, 4, std::vector<unsigned char>(24, 255)));
        FileUtils::getInstance()->addSearchPath(dir.file(""));
    }
    void TearDown() override {
        // The cache is emptied before the Lua state is torn down, so no texture a script loaded
        // outlives the test.
        Director::getInstance()->getTextureCache()->removeAllTextures();
        LuaFixture::TearDown();
    }
    TempDir dir;
};

TEST_F(ImageLuaTest, StockShapes) {
    std::string error;
    ASSERT_TRUE(run(R"(
        local img = cc.Image:new()
        ok = img:initWithImageFile("q.png")
        w, h, len, pm = img:getWidth(), img:getHeight(), img:getDataLen(), img:hasPremultipliedAlpha()
        fmt = img:getRenderFormat()
        local cache = cc.Director:getInstance():getTextureCache()
        local tex = cache:addImage("q.png")
        same = cache:getTextureForKey("q.png") == tex
        tw, th, tf = tex:getPixelsWide(), tex:getPixelsHigh(), tex:getPixelFormat()
        cs = tex:getContentSize().width
        keyed = cache:addImage(img, "k"):getPixelsWide()
        local s = cc.Sprite:createWithTexture(tex)
        s:setColor({r = 10, g = 20, b = 30}):setOpacity(99)
        sprite = tolua.type(s) .. " " .. s:getOpacity() .. " " .. s:getColor().g
        sameTex = s:getTexture() == tex
        fromFile = cc.Sprite:create("q.png"):getTextureRect().width
        missing = cc.Sprite:create("nope.png") == nil
    )",
                    &error))
        << error;
    EXPECT_TRUE(globalBool("ok"));
    EXPECT_EQ(globalNumber("w"), 3);
    EXPECT_EQ(globalNumber("h"), 2);
    EXPECT_EQ(globalNumber("len"), 24);
    EXPECT_TRUE(globalBool("pm"));
    // 2 is the number Lua sees for RGBA8888, the format of the four-channel q.png.
    EXPECT_EQ(globalNumber("fmt"), 2);
    EXPECT_TRUE(globalBool("same"));
    EXPECT_EQ(globalNumber("tw"), 3);
    EXPECT_EQ(globalNumber("th"), 2);
    EXPECT_EQ(globalNumber("tf"), 2);
    EXPECT_EQ(globalNumber("cs"), 3);
    EXPECT_EQ(globalNumber("keyed"), 3);
    // setColor returns the sprite, so the chained setOpacity reaches the same object; the string
    // joins its type, opacity and green component.
    EXPECT_EQ(globalString("sprite"), "cc.Sprite 99 20");
    EXPECT_TRUE(globalBool("sameTex"));
    EXPECT_EQ(globalNumber("fromFile"), 3);
    EXPECT_TRUE(globalBool("missing"));
    // The stock bindings report conversion errors in the same wording as the BorderImage binding.
    EXPECT_EQ(runError("cc.Image:new():getWidth(1)"),
              "cc.Image:getWidth has wrong number of arguments: 1, was expecting 0 \n");
    EXPECT_EQ(runError("cc.Director:getInstance():getTextureCache():addImage({})"),
              "invalid arguments in function 'lua_cocos2dx_TextureCache_addImage'");
}

// A gzip-wrapped image inflates only as far as an image with its header can need: data that is
// no image is refused from its first bytes, and a PNG followed by more than its pixels and
// metadata allowance is refused once past it, however good the PNG itself.
TEST_F(ImageLuaTest, GzipInflationStopsAtWhatAnImageNeeds) {
    ASSERT_TRUE(image_test::writePng(dir.file("g.png"), 2, 2, 1, {1, 2, 3, 4}));
    const std::vector<unsigned char> png = image_test::readFile(dir.file("g.png"));
    auto pngThen = [&](size_t zeros) {
        std::vector<unsigned char> bytes = png;
        bytes.resize(png.size() + zeros, 0);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> plain;
        bool loads;
        const char* logged;
    } cases[] = {
        {"zeros", std::vector<unsigned char>(64 << 20, 0), false, "does not hold an image"},
        {"png and 1 MiB after it", pngThen(1 << 20), true, nullptr},
        {"png and 17 MiB after it", pngThen(17 << 20), false, "exceeds"},
        {"png header of a huge image", image_test::pngHeaderOnly(100000, 100000), false, "does not hold an image"},
    };
    // The cases bracket the allowance: 1 MiB of zeros after the PNG still loads, 17 MiB does not.
    // Plain zeros of 64 MiB, or a header declaring 100000 by 100000 pixels, are refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> packed = gzip(c.plain);
        // Every input must compress below 128 KiB, so a refusal comes from what inflation would
        // produce and not from the size of the file.
        ASSERT_LT(packed.size(), 128u << 10);
        // Counting log lines first limits the search to messages from this decode.
        const size_t linesBefore = logLines().size();
        Image image;
        EXPECT_EQ(image.initWithImageData(packed.data(), static_cast<ssize_t>(packed.size())), c.loads);
        if (c.logged) {
            const auto& lines = logLines();
            EXPECT_TRUE(std::any_of(lines.begin() + static_cast<long>(linesBefore), lines.end(),
                                    [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }));
        }
    }
}

// The same refusal through every way the scripts load an image file.
TEST_F(ImageLuaTest, GzipBombFailsThroughImageSpriteAndTextureCache) {
    // 64 MiB of zeros gzip-compresses to a small file, which is written under a .png name so each
    // loader meets it as an image file.
    const std::vector<unsigned char> bomb = gzip(std::vector<unsigned char>(64 << 20, 0));
    std::FILE* file = std::fopen(dir.file("bomb.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bomb.data(), 1, bomb.size(), file), bomb.size());
    std::fclose(file);
    std::string error;
    ASSERT_TRUE(run(R"(
        image = cc.Image:new():initWithImageFile("bomb.png")
        sprite = cc.Sprite:create("bomb.png") == nil
        cached = cc.Director:getInstance():getTextureCache():addImage("bomb.png") == nil
    )",
                    &error))
        << error;
    // initWithImageFile returns false, while Sprite::create and addImage return nil.
    EXPECT_FALSE(globalBool("image"));
    EXPECT_TRUE(globalBool("sprite"));
    EXPECT_TRUE(globalBool("cached"));
    // The refusal is logged with the same message as in the direct decode test.
    EXPECT_TRUE(logContains("does not hold an image"));
}
