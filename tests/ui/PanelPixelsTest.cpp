// A drawn panel read back from a real window (run under xvfb-run): clipping holds, nested clips
// intersect, and the nine-slice corners keep their size.
#include <GL/glew.h>

#include "../engine/EngineTestKit.h"
#include "2d/LayerColor.h"
#include "GLWindow.h"
#include "UiTestKit.h"
#include "ui/UILayout.h"
#include "ui/UIScale9Sprite.h"

namespace uitest {
namespace {

constexpr int kWidth = 320, kHeight = 200;

class PanelPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::purgeDirector();
        const std::string skip = _window.open("ui", kWidth, kHeight);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    void TearDown() override {
        _window.close();
        enginetest::purgeDirector();
    }
    void draw(Node* root) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clear();
        root->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        glFinish();
    }
    static bool is(const Color4B& c, int r, int g, int b) {
        return std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 && std::abs(c.b - b) < 8;
    }
    testsupport::GLWindow _window;
};

TEST_F(PanelPixelsTest, ClippingHoldsAndNestedClipsIntersect) {
    Node* root = Node::create();
    auto* outer = ui::Layout::create();
    outer->setContentSize(Size(100, 100));
    outer->setPosition(20, 20);
    outer->setClippingEnabled(true);
    outer->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 300, 300));
    auto* inner = ui::Layout::create();
    inner->setContentSize(Size(100, 100));
    inner->setPosition(60, 60);  // only (80..120, 80..120) of the window shows
    inner->setClippingEnabled(true);
    inner->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 300, 300));
    outer->addChild(inner);
    root->addChild(outer);
    // A sibling after the clip draws unclipped.
    auto* after = LayerColor::create(Color4B(0, 0, 255, 255), 20, 20);
    after->setPosition(200, 150);
    root->addChild(after);
    draw(root);
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(30, 30), 255, 0, 0));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(125, 50), 0, 0, 0));  // right of the outer clip
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(50, 125), 0, 0, 0));  // above it
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(100, 100), 0, 255, 0));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(78, 100), 255, 0, 0));  // left of the inner clip
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(210, 160), 0, 0, 255));
}

TEST_F(PanelPixelsTest, NineSliceCornersStayUnscaled) {
    // 12x12: 4-pixel green corners, blue edges and centre.
    Texture2D* tex = makeTexture("/ui-test/nine-px", 12, 12, [](int x, int y) {
        const bool corner = (x < 4 || x >= 8) && (y < 4 || y >= 8);
        return corner ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 255, 255);
    });
    ASSERT_NE(tex, nullptr);
    tex->setAliasTexParameters();  // nearest texels: the slice edges come out sharp
    auto* s9 = ui::Scale9Sprite::create();
    ASSERT_TRUE(s9->updateWithSprite(tex, Rect(0, 0, 12, 12), false, Rect(4, 4, 4, 4)));
    s9->setAnchorPoint(Vec2::ZERO);
    s9->setContentSize(Size(120, 80));
    s9->setPosition(100, 60);
    Node* root = Node::create();
    root->addChild(s9);
    draw(root);
    // Corners: 4 pixels wide and high at every corner of the 120x80 box.
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(101, 61), 0, 255, 0));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(102, 62), 0, 255, 0));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(106, 61), 0, 0, 255));  // past the corner: edge
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(101, 66), 0, 0, 255));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(218, 138), 0, 255, 0));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(213, 138), 0, 0, 255));
    EXPECT_TRUE(is(testsupport::GLWindow::readPixel(160, 100), 0, 0, 255));  // the stretched centre
}

}  // namespace
}  // namespace uitest
