// Clipping rectangles, colour layers and the nine-slice sprite, headless.
#include <gtest/gtest.h>

#include "2d/ClippingRectangleNode.h"
#include "2d/LayerColor.h"
#include "UiTestKit.h"
#include "ui/UILayout.h"
#include "ui/UIScale9Sprite.h"

namespace uitest {
namespace {

using ui::Layout;
using ui::Scale9Sprite;

class SceneGraphTest : public UiTest {};

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST_F(SceneGraphTest, NestedClipsIntersectAndAreReadableHeadless) {
    auto* outer = Layout::create();
    outer->setContentSize(Size(200, 100));
    outer->setPosition(50, 40);
    outer->setClippingEnabled(true);
    auto* inner = Layout::create();
    inner->setContentSize(Size(100, 100));
    inner->setPosition(150, 50);  // sticks out to the right and top of the outer clip
    inner->setClippingEnabled(true);
    outer->addChild(inner);
    auto* scaled = ClippingRectangleNode::create(Rect(0, 0, 10, 10));
    scaled->setScale(2.0f);
    scaled->setPosition(160, 60);
    outer->addChild(scaled);
    scene->addChild(outer);
    frame();
    expectRect(outer->getClippingRect(), 50, 40, 200, 100);
    // (200..300, 90..190) cut by (50..250, 40..140)
    expectRect(inner->getClippingRect(), 200, 90, 50, 50);
    expectRect(scaled->getClipRect(), 210, 100, 20, 20);
    // Siblings after a clip are not clipped by it: nothing is left on the stack after the frame.
    EXPECT_FALSE(ScissorClip::currentClip(nullptr));

    // Disjoint: nothing shows, and a zero size says so.
    inner->setPosition(400, 0);
    frame();
    EXPECT_FLOAT_EQ(inner->getClippingRect().size.width, 0.0f);
}

TEST_F(SceneGraphTest, ClipBracketsOnlyItsChildrenInTheQueue) {
    auto* clip = ClippingRectangleNode::create(Rect(0, 0, 50, 50));
    auto* child = LayerColor::create(Color4B(255, 0, 0, 255), 100, 100);
    clip->addChild(child);
    auto* after = LayerColor::create(Color4B(0, 255, 0, 255), 10, 10);
    scene->addChild(clip);
    scene->addChild(after);
    Renderer renderer;
    scene->visit(&renderer, Mat4::IDENTITY, 0);
    const auto& q = renderer.getQueuedCommands();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0]->getType(), RenderCommand::Type::CUSTOM_COMMAND);     // scissor on
    EXPECT_EQ(q[1]->getType(), RenderCommand::Type::TRIANGLES_COMMAND);  // the child
    EXPECT_EQ(q[2]->getType(), RenderCommand::Type::CUSTOM_COMMAND);     // scissor off
    EXPECT_EQ(q[3]->getType(), RenderCommand::Type::TRIANGLES_COMMAND);  // the sibling, unclipped
    renderer.clean();
}

TEST_F(SceneGraphTest, LayerColorAndGradientQuads) {
    auto* solid = LayerColor::create(Color4B(10, 20, 30, 128), 40, 30);
    EXPECT_EQ(solid->getContentSize().width, 40);
    EXPECT_EQ(solid->getOpacity(), 128);
    auto* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    gradient->setContentSize(Size(40, 30));
    scene->addChild(solid);
    scene->addChild(gradient);
    Renderer renderer;
    scene->visit(&renderer, Mat4::IDENTITY, 0);
    ASSERT_EQ(renderer.getQueuedCommandCount(), 2u);
    auto* solidCmd = static_cast<TrianglesCommand*>(renderer.getQueuedCommands()[0]);
    EXPECT_EQ(solidCmd->getColor(), Color4B(10, 20, 30, 128));
    auto* gradCmd = static_cast<TrianglesCommand*>(renderer.getQueuedCommands()[1]);
    const auto& t = gradCmd->getTriangles();
    // Vertex order: bottom-left, bottom-right, top-left, top-right. The default vector runs from
    // the top (start texel, u = 0.25) to the bottom (end texel, u = 0.75).
    EXPECT_FLOAT_EQ(t.texCoords[0], 0.75f);
    EXPECT_FLOAT_EQ(t.texCoords[2], 0.75f);
    EXPECT_FLOAT_EQ(t.texCoords[4], 0.25f);
    EXPECT_FLOAT_EQ(t.texCoords[6], 0.25f);
    gradient->setVector(Vec2(1, 0));
    renderer.clean();
    scene->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(t.texCoords[0], 0.25f);  // left = start
    EXPECT_FLOAT_EQ(t.texCoords[2], 0.75f);
    renderer.clean();
}

TEST_F(SceneGraphTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    Texture2D* tex = makeTexture("/ui-test/nine", 30, 30, [](int, int) { return Color4B::WHITE; });
    ASSERT_NE(tex, nullptr);
    auto* s9 = Scale9Sprite::create();
    ASSERT_TRUE(s9->updateWithSprite(tex, Rect(0, 0, 30, 30), false, Rect(5, 8, 20, 12)));
    EXPECT_EQ(s9->getOriginalSize().width, 30);
    s9->setContentSize(Size(100, 60));
    float xs[4], ys[4];
    s9->gridLines(xs, ys);
    // left 5, right 30-25 = 5, top 8, bottom 30-20 = 10
    const float ex[4] = {0, 5, 95, 100}, ey[4] = {0, 10, 52, 60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(xs[i], ex[i]);
        EXPECT_FLOAT_EQ(ys[i], ey[i]);
    }
    EXPECT_FLOAT_EQ(s9->getInsetTop(), 8);
    EXPECT_FLOAT_EQ(s9->getInsetBottom(), 10);
    // Narrower than both caps: the caps shrink in proportion.
    s9->setContentSize(Size(5, 60));
    s9->gridLines(xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 2.5f);
    EXPECT_FLOAT_EQ(xs[2], 2.5f);
    // Zero insets: the middle third stretches.
    auto* plain = Scale9Sprite::create();
    plain->updateWithSprite(tex, Rect(0, 0, 30, 30), false, Rect::ZERO);
    plain->setContentSize(Size(90, 90));
    plain->gridLines(xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 10);
    EXPECT_FLOAT_EQ(xs[2], 80);
}

TEST_F(SceneGraphTest, NineSliceFromMissingFileOrFrameFails) {
    EXPECT_EQ(Scale9Sprite::create("no/such/image.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
}

}  // namespace
}  // namespace uitest
