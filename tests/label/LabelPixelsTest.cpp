// A drawn label read back from a real GL window under X: ink inside the label's bounding box and
// none outside, in the text colour; hidden letters and outlines change the pixels as they should.
#include <GL/glew.h>

#include <vector>

#include "GLWindow.h"
#include "LabelTestKit.h"

using namespace cocos2d;

namespace {

constexpr int kWidth = 160, kHeight = 64;

class LabelPixelsTest : public labeltest::LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        const std::string skip = _window.open("labels", kWidth, kHeight);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    void TearDown() override {
        _window.close();
        LabelTest::TearDown();
    }

    // Draws the label alone on black and reads the frame back (rows bottom up).
    std::vector<unsigned char> drawAndRead(Node* label) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();
        label->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        glFinish();
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    struct Ink {
        int inside = 0, outside = 0, red = 0;
    };
    static Ink count(const std::vector<unsigned char>& p, const Rect& box) {
        Ink ink;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* px = &p[(y * kWidth + x) * 4];
                if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
                const bool in = x + 0.5f >= box.getMinX() && x + 0.5f <= box.getMaxX() && y + 0.5f >= box.getMinY() &&
                                y + 0.5f <= box.getMaxY();
                (in ? ink.inside : ink.outside)++;
                if (px[0] > 128 && px[1] < 64 && px[2] < 64) ink.red++;
            }
        }
        return ink;
    }

    testsupport::GLWindow _window;
};

TEST_F(LabelPixelsTest, InkStaysInsideTheBoundingBox) {
    Label* label = ttf("Hello", 32);
    label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    label->setTextColor(Color4B(0, 255, 0, 255));
    const Rect box = label->getBoundingBox();
    ASSERT_GT(box.size.width, 40);
    const auto pixels = drawAndRead(label);
    const Ink ink = count(pixels, box);
    EXPECT_GT(ink.inside, 150);
    EXPECT_EQ(ink.outside, 0);
    // Solid strokes come out in the text colour.
    int green = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) green += pixels[i] < 10 && pixels[i + 1] > 240 && pixels[i + 2] < 10;
    EXPECT_GT(green, 30);

    // Hiding every letter leaves nothing at all.
    for (int i = 0; i < label->getStringLength(); ++i) label->getLetter(i)->setVisible(false);
    const Ink hidden = count(drawAndRead(label), box);
    EXPECT_EQ(hidden.inside + hidden.outside, 0);
}

TEST_F(LabelPixelsTest, MovedLettersAndOutlinesShowWhereExpected) {
    Label* label = ttf("II", 32);
    label->setPosition(40, kHeight / 2.0f);
    const Rect box = label->getBoundingBox();
    const Ink before = count(drawAndRead(label), box);
    EXPECT_EQ(before.outside, 0);
    // A letter moved out of the box carries its ink with it.
    Sprite* second = label->getLetter(1);
    second->setPositionX(second->getPositionX() + 60);
    const Ink moved = count(drawAndRead(label), box);
    EXPECT_GT(moved.outside, 20);
    EXPECT_LT(moved.inside, before.inside);

    second->setPositionX(second->getPositionX() - 60);
    // A letter's own colour reaches its ink: white text, one letter red.
    EXPECT_EQ(count(drawAndRead(label), box).red, 0);
    second->setColor(Color3B(255, 0, 0));
    EXPECT_GT(count(drawAndRead(label), box).red, 20);
    second->setColor(Color3B::WHITE);

    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    const Ink outlined = count(drawAndRead(label), label->getBoundingBox());
    EXPECT_GT(outlined.red, 20);
    EXPECT_EQ(outlined.outside, 0);
}

// Labels drawn next to each other share their glyph page, so the renderer merges their commands; letters with
// their own colour and opacity go through per-vertex tints. Merged or not, the frame must be the same.
TEST_F(LabelPixelsTest, MergedLabelsGiveTheSamePixelsAsLabelsDrawnOneByOne) {
    Node* root = Node::create();
    Label* plain = ttf("Merge", 24);
    plain->setPosition(40, 48);
    Label* tinted = ttf("Merge", 24);
    tinted->setPosition(40, 16);
    tinted->setOpacity(180);
    Label* outlined = ttf("Ab", 24);
    outlined->setPosition(120, 32);
    outlined->enableOutline(Color4B(255, 0, 0, 255), 2);
    outlined->enableShadow(Color4B(0, 0, 255, 128));
    for (Label* label : {plain, tinted, outlined}) root->addChild(label);
    tinted->getLetter(1)->setColor(Color3B(255, 128, 0));
    tinted->getLetter(2)->setOpacity(100);

    Renderer* renderer = Director::getInstance()->getRenderer();
    const auto drawn = [&](bool batching) {
        renderer->setBatching(batching);
        auto pixels = drawAndRead(root);
        renderer->setBatching(true);
        return pixels;
    };
    const std::vector<unsigned char> merged = drawn(true);
    const unsigned mergedDraws = renderer->getDrawnBatches();
    const std::vector<unsigned char> own = drawn(false);
    EXPECT_LT(mergedDraws, renderer->getDrawnBatches());
    EXPECT_GT(count(merged, Rect(0, 0, kWidth, kHeight)).inside, 300);
    size_t differing = 0;
    for (size_t i = 0; i < merged.size(); ++i) differing += merged[i] != own[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
