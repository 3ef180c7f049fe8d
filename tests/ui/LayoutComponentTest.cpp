// Relative layout: each edge with its margin and the owner's anchor, percent positions and sizes,
// stretching between margins, the margins kept in step with moves, and whole trees laid out again
// after their root is resized.
#include "ui/UILayoutComponent.h"

#include <functional>

#include "../engine/EngineTestKit.h"
#include "ui/UIHelper.h"

namespace {

using namespace cocos2d;
using ui::LayoutComponent;
using H = LayoutComponent::HorizontalEdge;
using V = LayoutComponent::VerticalEdge;

using LayoutComponentTest = enginetest::EngineTest;

// A parent of 400 x 300 holding one child at (7, 9), 50 x 40.
struct Tree {
    // Every percent, margin and far-edge figure in these tests is measured against the parent's
    // 400 x 300; the child is the owner whose position and content size are checked.
    Node* parent = Node::create();
    Node* child = Node::create();
    LayoutComponent* layout = nullptr;
    explicit Tree(const Vec2& anchor) {
        parent->setContentSize(Size(400, 300));
        child->setAnchorPoint(anchor);
        child->setPosition(7, 9);
        child->setContentSize(Size(50, 40));
        parent->addChild(child);
        // Binding comes last, once the child has its anchor, box and parent, so the component
        // starts from this arrangement.
        layout = LayoutComponent::bindLayoutComponent(child);
    }
};

TEST_F(LayoutComponentTest, RefreshPlacesAndSizesTheOwnerFromItsParent) {
    // Each case gives a failure label, the child's anchor, the settings to apply and the position
    // and content size expected after one refreshLayout.
    struct Case {
        const char* name;
        Vec2 anchor;
        std::function<void(LayoutComponent*)> set;
        Vec2 position;
        Size size;
    } cases[] = {
        {"left and bottom edges: margin plus the anchor's share",
         {0.2f, 0.5f},
         [](LayoutComponent* l) {
             // Low edges add the anchor's share of the size to the margin: x = 10 + 0.2 * 50 = 20,
             // y = 20 + 0.5 * 40 = 40.
             l->setHorizontalEdge(H::Left);
             l->setLeftMargin(10);
             l->setVerticalEdge(V::Bottom);
             l->setBottomMargin(20);
         },
         {10 + 0.2f * 50, 20 + 0.5f * 40},
         {50, 40}},
        {"right and top edges measure from the far side",
         {0.5f, 0.25f},
         [](LayoutComponent* l) {
             // The top edge uses the part of the height above the anchor, 1 - 0.25 = 0.75: y = 300
             // - (20 + 30) = 250, and x = 400 - (10 + 25) = 365.
             l->setHorizontalEdge(H::Right);
             l->setRightMargin(10);
             l->setVerticalEdge(V::Top);
             l->setTopMargin(20);
         },
         {400 - (10 + 0.5f * 50), 300 - (20 + 0.75f * 40)},
         {50, 40}},
        {"center edges sit at the position percents",
         {0.5f, 0.5f},
         [](LayoutComponent* l) {
             // Centre edges put the anchor at the percent point: 0.25 * 400 = 100 and 0.5 * 300 =
             // 150.
             l->setHorizontalEdge(H::Center);
             l->setVerticalEdge(V::Center);
             l->setPositionPercentX(0.25f);
             l->setPositionPercentY(0.5f);
             l->setLeftMargin(99);  // margins play no part without stretching
         },
         {100, 150},
         {50, 40}},
        {"no edge: percent position and percent size",
         {0, 0},
         [](LayoutComponent* l) {
             // Position is 0.1 * 400 = 40 and 0.2 * 300 = 60; size is 0.5 * 400 = 200 by 0.25 *
             // 300 = 75.
             l->setPositionPercentXEnabled(true);
             l->setPositionPercentYEnabled(true);
             l->setPositionPercentX(0.1f);
             l->setPositionPercentY(0.2f);
             l->setPercentWidthEnabled(true);
             l->setPercentHeightEnabled(true);
             l->setPercentWidth(0.5f);
             l->setPercentHeight(0.25f);
         },
         {40, 60},
         {200, 75}},
        {"no edge and nothing enabled leaves the owner alone",
         {0.5f, 0.5f},
         [](LayoutComponent* l) {
             // Values are stored but no edge or enable flag uses them, so the child stays at (7,
             // 9) and 50 x 40.
             l->setPositionPercentX(0.9f);
             l->setPercentWidth(0.9f);
             l->setLeftMargin(33);
         },
         {7, 9},
         {50, 40}},
        {"center with stretching fills between the margins",
         {0.5f, 0.5f},
         [](LayoutComponent* l) {
             // Stretching fills the span between the margins: width 400 - 10 - 30 = 360, height
             // 300 - 5 - 15 = 280, so x = 10 + 180 = 190 and y = 15 + 140 = 155.
             l->setHorizontalEdge(H::Center);
             l->setVerticalEdge(V::Center);
             l->setStretchWidthEnabled(true);
             l->setStretchHeightEnabled(true);
             l->setLeftMargin(10);
             l->setRightMargin(30);
             l->setTopMargin(5);
             l->setBottomMargin(15);
         },
         {10 + 0.5f * 360, 15 + 0.5f * 280},
         {360, 280}},
        {"margins wider than the parent stretch to nothing",
         {1, 0},
         [](LayoutComponent* l) {
             // The margins add up to 500, more than the parent's 400, so the width ends at 0 and
             // not below; x = 300 + 1 * 0 = 300, and y keeps 9 because no vertical edge is set.
             l->setHorizontalEdge(H::Center);
             l->setStretchWidthEnabled(true);
             l->setLeftMargin(300);
             l->setRightMargin(200);
         },
         {300, 9},
         {0, 40}},
        {"an edge with a percent width",
         {0.25f, 0},
         [](LayoutComponent* l) {
             // The percent width gives 0.5 * 400 = 200, and the left edge then places x = 10 +
             // 0.25 * 200 = 60.
             l->setHorizontalEdge(H::Left);
             l->setPercentWidthEnabled(true);
             l->setPercentWidth(0.5f);  // resizes at once and takes the margins from where the owner is
             l->setLeftMargin(10);
         },
         {10 + 0.25f * 200, 9},
         {200, 40}},
        {"an edge with stretching takes the stored percent size",
         {0, 1},
         [](LayoutComponent* l) {
             // The height comes from the stored percent, 0.5 * 300 = 150; with anchor y 1 the top
             // edge gives y = 300 - (10 + 0) = 290.
             l->setVerticalEdge(V::Top);
             l->setTopMargin(10);
             l->setPercentHeight(0.5f);
             l->setStretchHeightEnabled(true);
         },
         {7, 300 - 10},
         {50, 150}},
        {"stretching without an edge measures from the low margins",
         {0.5f, 0},
         [](LayoutComponent* l) {
             // With no edge, stretching uses the stored percent, so width = 0.25 * 400 = 100, and
             // x = 40 + 0.5 * 100 = 90 measured from the left margin.
             l->setStretchWidthEnabled(true);
             l->setPercentWidth(0.25f);
             l->setLeftMargin(40);
         },
         {40 + 0.5f * 100, 9},
         {100, 40}},
        {"percent-only ignores edges",
         {0, 0},
         [](LayoutComponent* l) {
             // No percent is enabled, and the right edge is ignored under percent-only, so the
             // child keeps (7, 9).
             l->setHorizontalEdge(H::Right);
             l->setRightMargin(10);
             l->setPercentOnlyEnabled(true);
         },
         {7, 9},
         {50, 40}},
        {"an inactive component leaves the owner alone",
         {0, 0},
         [](LayoutComponent* l) {
             // While the component is inactive, refreshLayout leaves the owner as it was, even
             // with an edge and margin set.
             l->setHorizontalEdge(H::Left);
             l->setLeftMargin(100);
             l->setActiveEnabled(false);
         },
         {7, 9},
         {50, 40}},
    };
    // A fresh Tree per case keeps one case's settings from carrying into the next.
    for (const Case& c : cases) {
        Tree t(c.anchor);
        c.set(t.layout);
        // Some setters already move or resize the owner, so the expected values are the state
        // after those setters and this refresh together.
        t.layout->refreshLayout();
        EXPECT_FLOAT_EQ(t.child->getPositionX(), c.position.x) << c.name;
        EXPECT_FLOAT_EQ(t.child->getPositionY(), c.position.y) << c.name;
        EXPECT_FLOAT_EQ(t.child->getContentSize().width, c.size.width) << c.name;
        EXPECT_FLOAT_EQ(t.child->getContentSize().height, c.size.height) << c.name;
    }
}

// Each pair of calls checks that the later setter turns off the rule it excludes: edge against
// percent position on each axis, and stretch against percent size on each axis.
TEST_F(LayoutComponentTest, EnablingOneRuleTurnsOffTheRuleItExcludes) {
    Tree t({0, 0});
    LayoutComponent* l = t.layout;
    l->setPositionPercentXEnabled(true);
    l->setHorizontalEdge(H::Right);
    EXPECT_FALSE(l->isPositionPercentXEnabled());
    l->setPositionPercentXEnabled(true);
    EXPECT_EQ(l->getHorizontalEdge(), H::None);
    l->setVerticalEdge(V::Top);
    l->setPositionPercentYEnabled(true);
    EXPECT_EQ(l->getVerticalEdge(), V::None);
    l->setStretchWidthEnabled(true);
    l->setPercentWidthEnabled(true);
    EXPECT_FALSE(l->isStretchWidthEnabled());
    l->setStretchHeightEnabled(true);
    l->setPercentHeightEnabled(true);
    // Stretch height is set again after percent height turned it off, so the check that follows
    // sees percent height off.
    l->setStretchHeightEnabled(true);
    EXPECT_FALSE(l->isPercentHeightEnabled());
    // One component per node, found again by bind.
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(t.child), l);
    // The component is stored under the name __ui_layout, and getComponent finds it by that name.
    EXPECT_EQ(t.child->getComponent("__ui_layout"), l);
}

TEST_F(LayoutComponentTest, MovingAndResizingThroughTheComponentKeepsMarginsAndPercentsInStep) {
    // Anchor 0.5 with a 50 x 40 box puts the edges 25 and 20 away from the position.
    Tree t({0.5f, 0.5f});
    LayoutComponent* l = t.layout;
    // Moving through the component updates margins and percents: left 100 - 25 = 75, right 400 -
    // 125 = 275, bottom 40, top 300 - 80 = 220, percent x 100 / 400 = 0.25, percent y 60 / 300 =
    // 0.2.
    l->setPosition(Vec2(100, 60));
    EXPECT_FLOAT_EQ(l->getLeftMargin(), 100 - 25);
    EXPECT_FLOAT_EQ(l->getRightMargin(), 400 - (100 + 25));
    EXPECT_FLOAT_EQ(l->getBottomMargin(), 60 - 20);
    EXPECT_FLOAT_EQ(l->getTopMargin(), 300 - (60 + 20));
    EXPECT_FLOAT_EQ(l->getPositionPercentX(), 0.25f);
    EXPECT_FLOAT_EQ(l->getPositionPercentY(), 0.2f);

    // Percents become 200 / 400 = 0.5 and 30 / 300 = 0.1; centred at x 100, the box spans 0 to
    // 200, so the left margin is 0 and the right margin is 200.
    l->setSize(Size(200, 30));
    EXPECT_FLOAT_EQ(l->getPercentWidth(), 0.5f);
    EXPECT_FLOAT_EQ(l->getPercentHeight(), 0.1f);
    EXPECT_FLOAT_EQ(l->getLeftMargin(), 0);
    EXPECT_FLOAT_EQ(l->getRightMargin(), 200);

    // Pinned right, the owner follows the parent's right side after a resize.
    l->setHorizontalEdge(H::Right);
    // The right margin of 200 is kept after the resize: x = 1000 - (200 + 0.5 * 200) = 700.
    t.parent->setContentSize(Size(1000, 300));
    l->refreshLayout();
    EXPECT_FLOAT_EQ(t.child->getPositionX(), 1000 - (200 + 100));

    // A percent position turned on moves the owner at once; setting the anchor keeps the box.
    l->setPositionPercentXEnabled(true);
    // The percent is applied at once: 0.5 * 1000 = 500.
    l->setPositionPercentX(0.5f);
    EXPECT_FLOAT_EQ(t.child->getPositionX(), 500);
    // The box's left side was at 500 - 100 = 400; with anchor x 0 the position moves there, so the
    // box stays put and the left margin reads 400.
    l->setAnchorPosition(Vec2(0, 0.5f));
    EXPECT_FLOAT_EQ(t.child->getPositionX(), 400);
    EXPECT_FLOAT_EQ(l->getLeftMargin(), 400);

    // A parent of no width: the percent is 0 and a size the percent governs becomes 0.
    t.parent->setContentSize(Size(0, 300));
    // With a parent width of 0 no ratio can be formed: the percent reads 0, and the width it
    // governs becomes 0.
    l->setPercentWidthEnabled(true);
    l->setSize(Size(80, 30));
    EXPECT_FLOAT_EQ(t.child->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(l->getPercentWidth(), 0);
}

TEST_F(LayoutComponentTest, DoLayoutWalksTheTreeThroughNodesWithComponents) {
    // Only the root's size changes later; every expected value comes from the walk done by
    // doLayout.
    Node* root = Node::create();
    root->setContentSize(Size(400, 300));
    Node* bar = Node::create();  // pinned top right, half the root's width
    bar->setAnchorPoint(Vec2(1, 1));
    bar->setContentSize(Size(200, 50));
    root->addChild(bar);
    LayoutComponent* barLayout = LayoutComponent::bindLayoutComponent(bar);
    barLayout->setHorizontalEdge(H::Right);
    barLayout->setVerticalEdge(V::Top);
    // After the resize the bar is 0.5 * 800 = 400 wide; with anchor (1, 1) its right margin of 10
    // gives x 790 and its top margin of 5 gives y 595.
    barLayout->setPercentWidthEnabled(true);
    barLayout->setPercentWidth(0.5f);
    barLayout->setRightMargin(10);
    barLayout->setTopMargin(5);
    Node* icon = Node::create();  // centred in the bar
    bar->addChild(icon);
    LayoutComponent* iconLayout = LayoutComponent::bindLayoutComponent(icon);
    // The icon has no size of its own, and its x is half the bar's width after the bar is resized,
    // 0.5 * 400 = 200, so the bar must be laid out before its child.
    iconLayout->setPositionPercentXEnabled(true);
    iconLayout->setPositionPercentX(0.5f);
    Node* plain = Node::create();  // no component: its subtree is not visited
    plain->setContentSize(Size(10, 10));
    root->addChild(plain);
    Node* hidden = Node::create();
    plain->addChild(hidden);
    LayoutComponent::bindLayoutComponent(hidden)->setPositionPercentXEnabled(true);
    hidden->setPosition(3, 3);
    LayoutComponent::bindLayoutComponent(hidden)->setPositionPercentX(0.5f);
    // The percent setter moves the owner at once, so hidden is put back at (3, 3); finding it
    // still there after doLayout shows its component was not refreshed.
    hidden->setPosition(3, 3);

    root->setContentSize(Size(800, 600));
    ui::Helper::doLayout(root);
    EXPECT_EQ(bar->getPosition(), Vec2(790, 595));
    EXPECT_EQ(bar->getContentSize(), Size(400, 50));
    EXPECT_FLOAT_EQ(icon->getPositionX(), 200);
    EXPECT_EQ(hidden->getPosition(), Vec2(3, 3));

    // Switched off, doLayout does nothing.
    ui::Helper::changeLayoutSystemActiveState(false);
    root->setContentSize(Size(400, 300));
    ui::Helper::doLayout(root);
    ui::Helper::changeLayoutSystemActiveState(true);
    // The bar keeps its earlier place although the root shrank, because doLayout did nothing while
    // switched off.
    EXPECT_EQ(bar->getPosition(), Vec2(790, 595));
}

}  // namespace
