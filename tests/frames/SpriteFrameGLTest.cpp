// A rotated sheet frame drawn in a real window shows the same picture as the same frame stored
// upright, flips included.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "GLWindow.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

class SpriteFrameGL : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string skip = window.open("frames", 64, 48);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    void TearDown() override { window.close(); }

    // Draws the frame at the origin, 16 times its size, and reads the middle of its left and right halves.
    void drawAndRead(SpriteFrame* frame, bool flippedX, Color4B* left, Color4B* right) {
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setScale(16);
        sprite->setFlippedX(flippedX);
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();
        sprite->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();
        *left = testsupport::GLWindow::readPixel(8, 8);
        *right = testsupport::GLWindow::readPixel(24, 8);
    }

    testsupport::GLWindow window;
};

Texture2D* texture(const unsigned char* rgba, int w, int h) {
    auto* t = new Texture2D();
    EXPECT_TRUE(t->initWithData(rgba, w * h * 4, Texture2D::PixelFormat::RGBA8888, w, h, Size(float(w), float(h))));
    t->setAliasTexParameters();
    t->autorelease();
    return t;
}

TEST_F(SpriteFrameGL, RotatedFrameDrawsUpright) {
    const unsigned char redGreenRow[] = {255, 0, 0, 255, 0, 255, 0, 255};  // 2 x 1: red | green
    // The same 2 x 1 picture stored a quarter turn clockwise: 1 x 2, its left column on top.
    const unsigned char redGreenColumn[] = {255, 0, 0, 255, 0, 255, 0, 255};
    SpriteFrame* upright = SpriteFrame::createWithTexture(texture(redGreenRow, 2, 1), Rect(0, 0, 2, 1));
    SpriteFrame* rotated =
        SpriteFrame::createWithTexture(texture(redGreenColumn, 1, 2), Rect(0, 0, 2, 1), true, Vec2(), Size(2, 1));
    struct Case {
        const char* name;
        SpriteFrame* frame;
        bool flipped;
        bool redOnLeft;
    } cases[] = {{"upright", upright, false, true},
                 {"rotated", rotated, false, true},
                 {"upright flipped", upright, true, false},
                 {"rotated flipped", rotated, true, false}};
    for (const Case& c : cases) {
        Color4B left, right;
        drawAndRead(c.frame, c.flipped, &left, &right);
        const Color4B& red = c.redOnLeft ? left : right;
        const Color4B& green = c.redOnLeft ? right : left;
        EXPECT_GT(red.r, 200) << c.name;
        EXPECT_LT(red.g, 50) << c.name;
        EXPECT_GT(green.g, 200) << c.name;
        EXPECT_LT(green.r, 50) << c.name;
    }
}

}  // namespace
