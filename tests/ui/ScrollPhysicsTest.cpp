// Scroll view physics against the stock formulas: drag, inertia (with its time and velocity
// factors and maximum speed), eased auto-scroll, braking, bounce-back, events and percentages.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestKit.h"
#include "2d/LayerColor.h"
#include "ui/UIScrollView.h"

namespace uitest {
namespace {

using ui::ScrollView;
using EV = ui::ScrollView::EventType;

// Opens the auto-scroll state to the tests.
class ProbeScrollView : public ScrollView {
public:
    static ProbeScrollView* create() {
        auto* v = new ProbeScrollView();
        v->init();
        v->autorelease();
        return v;
    }
    const Vec2& target() const { return _autoScrollTargetDelta; }
    float totalTime() const { return _autoScrollTotalTime; }
    bool braking() const { return _autoScrollBraking; }
    void step(float dt) { update(dt); }
};

class ScrollPhysicsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        sv = ProbeScrollView::create();
        sv->setContentSize(Size(200, 200));
        sv->setInnerContainerSize(Size(200, 1000));
        sv->setPosition(100, 50);
        sv->addEventListener([this](Ref*, EV e) {
            if (e != EV::CONTAINER_MOVED) events.push_back(static_cast<int>(e));
        });
        scene->addChild(sv);
        sv->unscheduleUpdate();  // the tests step it by hand
    }
    float y() const { return sv->getInnerContainerPosition().y; }

    ProbeScrollView* sv = nullptr;
    std::vector<int> events;
};

TEST_F(ScrollPhysicsTest, InertiaDistanceAndDurationFollowTheFactorsAndCap) {
    struct Case {
        float timeFactor, velocityFactor, maxSpeed, v, distance, duration;
    } cases[] = {
        {1, 1, 0, 1000, 700, std::pow(200.0f, 0.25f)},  // 700 pt over about 3.76 s
        {2, 1, 0, 1000, 700, 2 * std::pow(200.0f, 0.25f)},
        {1, 0.5f, 0, 1000, 350, std::pow(200.0f, 0.25f)},
        {1, 1, 500, 1000, 350, std::pow(100.0f, 0.25f)},   // capped to 500 pt/s
        {1, 1, 5000, 1000, 700, std::pow(200.0f, 0.25f)},  // the cap does not raise
        {1, 1, 0, 5, 3.5f, 1},
    };
    EXPECT_FLOAT_EQ(sv->getAutoScrollTimeFactor(), 1);
    EXPECT_FLOAT_EQ(sv->getAutoScrollVelocityFactor(), 1);
    EXPECT_FLOAT_EQ(sv->getMaxSpeed(), 0);
    for (const Case& c : cases) {
        sv->setAutoScrollTimeFactor(c.timeFactor);
        sv->setAutoScrollVelocityFactor(c.velocityFactor);
        sv->setMaxSpeed(c.maxSpeed);
        EXPECT_NEAR(sv->inertiaDistance(Vec2(0, c.v)).y, c.distance, 1e-3) << c.v << " " << c.maxSpeed;
        EXPECT_NEAR(sv->inertiaDuration(Vec2(0, c.v)), c.duration, 1e-4) << c.v << " " << c.maxSpeed;
    }
}

TEST_F(ScrollPhysicsTest, ReleaseVelocityIsTheLastFiveMovesOverTheirTime) {
    const float y0 = y();
    touchBegin(200, 100);
    // Six moves of 10 points, 0.02 s apart: the last five give 50 / 0.1 = 500 pt/s.
    for (int i = 1; i <= 6; ++i) {
        sv->step(0.02f);
        touchMove(200, 100 + 10.0f * i);
    }
    EXPECT_FLOAT_EQ(y(), y0 + 60);
    touchEnd(200, 160);
    ASSERT_TRUE(sv->isAutoScrolling());
    EXPECT_NEAR(sv->target().y, 0.7f * 500, 1e-2);
    EXPECT_NEAR(sv->totalTime(), std::pow(100.0f, 0.25f), 1e-4);
    EXPECT_EQ(events.front(), static_cast<int>(EV::SCROLLING_BEGAN));
    EXPECT_EQ(events.back(), static_cast<int>(EV::SCROLLING_ENDED));

    // The quintic ease: half the time covers 1 - 0.5^5 of the way.
    const float start = y();
    sv->step(sv->totalTime() / 2);
    EXPECT_NEAR(y() - start, 0.7f * 500 * (1 - std::pow(0.5f, 5.0f)), 1e-2);
    sv->step(sv->totalTime());
    EXPECT_FALSE(sv->isAutoScrolling());
    EXPECT_NEAR(y() - start, 350, 1e-2);
    EXPECT_EQ(events.back(), static_cast<int>(EV::AUTOSCROLL_ENDED));
}

TEST_F(ScrollPhysicsTest, SlowReleaseGivesNoInertia) {
    touchBegin(200, 100);
    sv->step(0.3f);
    touchMove(200, 110);
    sv->step(0.3f);  // 0.6 s in total: over the 0.5 s limit
    touchMove(200, 120);
    touchEnd(200, 120);
    EXPECT_FALSE(sv->isAutoScrolling());
}

TEST_F(ScrollPhysicsTest, WithoutBounceDraggingClampsAtTheEdges) {
    touchBegin(200, 100);
    touchMove(200, 50);  // pull the content down past its top
    EXPECT_FLOAT_EQ(y(), -800);
    touchEnd(200, 50);
    events.clear();
    sv->jumpToPercentVertical(90);
    touchBegin(200, 100);
    touchMove(200, 200);  // 100 up, but only 80 are left
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_NE(std::find(events.begin(), events.end(), static_cast<int>(EV::SCROLL_TO_BOTTOM)), events.end());
    touchEnd(200, 150);
}

TEST_F(ScrollPhysicsTest, BounceHalvesOutsideAndComesBackInOneSecond) {
    sv->setBounceEnabled(true);
    sv->setInertiaScrollEnabled(false);
    touchBegin(200, 100);
    touchMove(200, 80);  // 20 down: out of bounds by 20
    EXPECT_FLOAT_EQ(y(), -820);
    touchMove(200, 60);  // already out: half speed
    EXPECT_FLOAT_EQ(y(), -830);
    EXPECT_NE(std::find(events.begin(), events.end(), static_cast<int>(EV::BOUNCE_TOP)), events.end());
    touchEnd(200, 60);
    ASSERT_TRUE(sv->isAutoScrolling());
    EXPECT_FLOAT_EQ(sv->target().y, 30);
    EXPECT_FLOAT_EQ(sv->totalTime(), 1.0f);
    for (int i = 0; i < 61; ++i) sv->step(1.0f / 60);
    EXPECT_FALSE(sv->isAutoScrolling());
    EXPECT_NEAR(y(), -800, 1e-3);
}

TEST_F(ScrollPhysicsTest, InertiaBrakesOnceItLeavesTheBounds) {
    sv->setBounceEnabled(true);
    sv->jumpToPercentVertical(90);  // 80 points above the bottom edge
    const float y0 = y();
    EXPECT_FLOAT_EQ(y0, -80);
    // Fling upwards (content moves up) far past the end.
    touchBegin(200, 100);
    sv->step(0.01f);
    touchMove(200, 110);
    sv->step(0.01f);
    touchMove(200, 120);
    touchEnd(200, 120);  // 20 / 0.02 = 1000 pt/s: 700 points wanted
    ASSERT_TRUE(sv->isAutoScrolling());
    float maxOver = 0;
    for (int i = 0; i < 600 && sv->isAutoScrolling(); ++i) {
        sv->step(1.0f / 60);
        maxOver = std::max(maxOver, y());
    }
    // Overshoot is scaled by 0.05: a tenth of the 620 points unbraked inertia would go past is
    // far more than it reaches; then it comes back.
    EXPECT_GT(maxOver, 0.0f);
    EXPECT_LT(maxOver, 62.0f);
    for (int i = 0; i < 120; ++i) sv->step(1.0f / 60);
    EXPECT_NEAR(y(), 0, 1e-3);
}

TEST_F(ScrollPhysicsTest, PercentagesAndJumps) {
    EXPECT_FLOAT_EQ(sv->getScrolledPercentVertical(), 0);
    sv->jumpToPercentVertical(25);
    EXPECT_FLOAT_EQ(y(), -800 + 200);
    EXPECT_FLOAT_EQ(sv->getScrolledPercentVertical(), 25);
    sv->jumpToBottom();
    EXPECT_FLOAT_EQ(sv->getScrolledPercentVertical(), 100);
    sv->jumpToTop();
    EXPECT_FLOAT_EQ(y(), -800);
    sv->scrollToBottom(2.0f, false);
    sv->step(1.0f);
    EXPECT_FLOAT_EQ(y(), -400);  // linear without attenuation
    sv->step(1.0f);
    EXPECT_FLOAT_EQ(y(), 0);
    // Nothing to scroll: no division by zero.
    sv->setInnerContainerSize(Size(200, 200));
    EXPECT_FLOAT_EQ(sv->getScrolledPercentVertical(), 0);
    EXPECT_FLOAT_EQ(sv->getScrolledPercentHorizontal(), 0);
    // Children go to the inner container, which is at least the view's size and top-aligned.
    auto* child = Node::create();
    sv->addChild(child);
    EXPECT_EQ(child->getParent(), sv->getInnerContainer());
    EXPECT_EQ(sv->getChildrenCount(), 1);
    sv->setInnerContainerSize(Size(10, 500));
    EXPECT_FLOAT_EQ(sv->getInnerContainerSize().width, 200);
    EXPECT_FLOAT_EQ(y(), -300);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(ScrollPhysicsTest, ScrollBarShowsWhileMovingAndTracksThePosition) {
    frame();
    sv->step(1.0f);
    Renderer renderer;
    sv->visit(&renderer, Mat4::IDENTITY, 0);
    ASSERT_NE(sv->getVerticalScrollBar(), nullptr);
    EXPECT_FALSE(sv->getVerticalScrollBar()->isVisible());  // still, and past the auto-hide time
    EXPECT_EQ(sv->getHorizontalScrollBar(), nullptr);
    sv->jumpToPercentVertical(50);
    sv->jumpToTop();  // a move, to the top: the bar shows at the top of its track
    sv->visit(&renderer, Mat4::IDENTITY, 0);
    LayerColor* bar = sv->getVerticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Track 200 - 2 * 20 = 160; a fifth of the content is in view: 32 long.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 32);
    EXPECT_FLOAT_EQ(bar->getPositionY() + 32, 180);
    sv->jumpToBottom();
    sv->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(bar->getPositionY(), 20);
    EXPECT_EQ(bar->getOpacity(), 102);
    sv->step(0.3f);
    sv->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FALSE(bar->isVisible());
    renderer.clean();
}

}  // namespace
}  // namespace uitest
