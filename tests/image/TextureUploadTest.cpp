// Textures made with no live GL context keep their pixels and upload them on the first draw once a
// window exists; headless they keep size, format and the pending pixels.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLWindow.h"
#include "ImageTestKit.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;
using PF = Texture2D::PixelFormat;

namespace {

// Two pixels, red then green, as a file and as raw RGBA bytes.
const std::vector<unsigned char> kRedGreen = {255, 0, 0, 255, 0, 255, 0, 255};

class TextureUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(image_test::writePng(dir.file("redgreen.png"), 2, 1, 4, kRedGreen));
        FileUtils::getInstance()->addSearchPath(dir.file(""));
    }
    void TearDown() override {
        Director::getInstance()->getTextureCache()->removeAllTextures();
        FileUtils::getInstance()->purgeCachedEntries();
    }
    image_test::TempDir dir;
};

TEST_F(TextureUploadTest, MadeWithoutGLTheTextureKeepsItsPixels) {
    if (Texture2D::isGLAvailable()) GTEST_SKIP() << "covers the headless path (ctest sets CLIENT_HEADLESS=1)";
    struct Case {
        const char* name;
        Texture2D* texture;
        PF format;
    };
    Texture2D raw;
    ASSERT_TRUE(raw.initWithData(kRedGreen.data(), 8, PF::RGBA8888, 2, 1, Size(2, 1)));
    Texture2D* cached = Director::getInstance()->getTextureCache()->addImage("redgreen.png");
    ASSERT_NE(cached, nullptr);
    const Case cases[] = {{"raw data", &raw, PF::RGBA8888}, {"cached file", cached, PF::RGBA8888}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.texture->getPixelFormat(), c.format) << c.name;
        EXPECT_EQ(c.texture->getPixelsWide(), 2) << c.name;
        EXPECT_EQ(c.texture->getPixelsHigh(), 1) << c.name;
        EXPECT_EQ(c.texture->getName(), 0u) << c.name;
        EXPECT_TRUE(c.texture->hasPendingPixels()) << c.name;
        EXPECT_FALSE(c.texture->uploadPendingPixels()) << c.name << ": nothing to upload into";
        EXPECT_TRUE(c.texture->hasPendingPixels()) << c.name << ": still waiting for a context";
    }
    // Drawing headless neither uploads nor loses the pixels.
    Sprite* sprite = Sprite::createWithTexture(cached);
    ASSERT_NE(sprite, nullptr);
    Renderer renderer;
    sprite->visit(&renderer, Mat4(), 0);
    renderer.render();
    EXPECT_TRUE(cached->hasPendingPixels());

    // Setting new contents replaces the kept pixels; an empty texture keeps none.
    ASSERT_TRUE(raw.initWithData(kRedGreen.data(), 8, PF::RGBA8888, 0, 0, Size(0, 0)));
    EXPECT_FALSE(raw.hasPendingPixels());
    EXPECT_FALSE(raw.initWithData(kRedGreen.data(), 7, PF::RGBA8888, 2, 1, Size(2, 1)));
}

// Made headless (here: before the window opens), then drawn under X: the pixels reach the frame.
TEST_F(TextureUploadTest, TextureMadeHeadlessShowsItsPixelsOnceDrawnInAWindow) {
    ASSERT_FALSE(Texture2D::isGLAvailable()) << "ctest sets CLIENT_HEADLESS=1";
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("redgreen.png");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->hasPendingPixels());
    texture->setAliasTexParameters();  // kept for the upload: exact texel colours at the sampled pixels

    testsupport::GLWindow window;
    const std::string skip = window.open("texture upload", 64, 48);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(texture->getName(), 0u) << "nothing is uploaded before the first draw";

    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(32, 48);
    sprite->setPosition(32, 24);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->setClearColor(Color4F(0, 0, 1, 1));
    renderer->clear();
    sprite->visit(renderer, Mat4(), 0);
    renderer->render();
    glFinish();

    EXPECT_NE(texture->getName(), 0u);
    EXPECT_FALSE(texture->hasPendingPixels()) << "the CPU copy goes once uploaded";
    EXPECT_EQ(testsupport::GLWindow::readPixel(10, 24), Color4B(255, 0, 0, 255)) << "left half is the red pixel";
    EXPECT_EQ(testsupport::GLWindow::readPixel(54, 24), Color4B(0, 255, 0, 255)) << "right half is the green pixel";
    Director::getInstance()->getTextureCache()->removeAllTextures();  // its GL name dies with this window
    window.close();
}

}  // namespace
