// ListView magnetic snap: after a release the item nearest the anchor lands on it, and an inertia
// scroll ends with an item on the anchor, for stock items and virtual rows, in both directions.
#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestKit.h"
#include "ui/UIListView.h"
#include "ui/UIWidgets.h"

namespace uitest {
namespace {

using ui::ListView;
using ui::Widget;
using MT = ListView::MagneticType;

Widget* square() {
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(100, 100));
    return w;
}

// 20 items of 100 points in a 250-point view: every anchor picks a different offset.
class MagneticSnapTest : public UiTest {
protected:
    void build(bool horizontalList, bool virtualRows, MT type, float viewLength = 250) {
        list = ListView::create();
        list->setDirection(horizontalList ? ui::ScrollView::Direction::HORIZONTAL
                                          : ui::ScrollView::Direction::VERTICAL);
        list->setContentSize(Size(250, viewLength));
        view = viewLength;
        list->setPosition(100, 50);
        if (virtualRows) {
            list->addExModelInfo(square(), nullptr);
            for (int i = 0; i < 20; ++i) list->pushBackExModel(0);
        } else {
            for (int i = 0; i < 20; ++i) list->pushBackCustomItem(square());
        }
        list->setMagneticType(type);
        scene->addChild(list);
        list->unscheduleUpdate();  // stepped by hand
        list->doLayout();
        horizontal = horizontalList;
    }
    // How far the view's leading edge (top or left) is into the content.
    float offset() const {
        const Vec2 p = list->getInnerContainerPosition();
        return horizontal ? -p.x : p.y + list->getInnerContainerSize().height - view;
    }
    // A drag along the list that moves the content by `distance` towards the end; `fast` flicks.
    void drag(float distance, bool fast) {
        const Vec2 from(220, 170);
        const Vec2 way = horizontal ? Vec2(-1, 0) : Vec2(0, 1);
        touchBegin(from.x, from.y);
        const int moves = 6;
        for (int i = 1; i <= moves; ++i) {
            list->update(fast ? 0.02f : 0.2f);  // slow moves take longer than the velocity window
            const Vec2 at = from + way * (distance * i / moves);
            touchMove(at.x, at.y);
        }
        const Vec2 end = from + way * distance;
        touchEnd(end.x, end.y);
    }
    void settle() {
        for (int i = 0; i < 1000 && list->isAutoScrolling(); ++i) list->update(0.05f);
        EXPECT_FALSE(list->isAutoScrolling());
    }

    ListView* list = nullptr;
    bool horizontal = false;
    float view = 250;
};

TEST_F(MagneticSnapTest, ReleaseBetweenItemsPutsTheNearestItemOnTheAnchor) {
    // Released at offset 160 (items at 0, 100, 200, ...); the view runs 160..410.
    struct Case {
        MT type;
        float vertical, horizontal;  // the offset it ends at
    } cases[] = {
        {MT::NONE, 160, 160},     {MT::CENTER, 125, 125},  // item 2's middle (250) onto the view's middle
        {MT::BOTH_END, 200, 200},                          // the leading edge: item 2's top/left (200)
        {MT::LEFT, 125, 200},   // on a vertical list the left edge's middle is the view's middle
        {MT::RIGHT, 125, 150},  // item 3's right (400) onto the view's right
        {MT::TOP, 200, 125},      {MT::BOTTOM, 150, 125},
    };
    for (bool horizontalList : {false, true}) {
        for (bool virtualRows : {false, true}) {
            for (const Case& c : cases) {
                build(horizontalList, virtualRows, c.type);
                drag(160, false);
                EXPECT_NEAR(offset(), 160, 1e-3);
                EXPECT_EQ(list->isAutoScrolling(), c.type != MT::NONE);
                settle();
                EXPECT_NEAR(offset(), horizontalList ? c.horizontal : c.vertical, 1e-2)
                    << "type " << static_cast<int>(c.type) << " horizontal " << horizontalList << " virtual "
                    << virtualRows;
                list->removeFromParent();
            }
        }
    }
}

TEST_F(MagneticSnapTest, InertiaTargetLandsOnAnItem) {
    // A 60-point flick at 500 pt/s aims 350 further: offset 410 without a snap.
    struct Case {
        MT type;
        float offset;
    } cases[] = {
        {MT::NONE, 410},     {MT::CENTER, 425},  // middle 535: item 5's middle (550)
        {MT::TOP, 400},                          // leading edge 410: item 4's start (400)
        {MT::BOTTOM, 450},                       // trailing edge 660: item 6's end (700)
        {MT::BOTH_END, 450},                     // moving towards the end snaps the trailing edge
    };
    for (bool horizontalList : {false, true}) {
        for (bool virtualRows : {false, true}) {
            for (const Case& c : cases) {
                MT type = c.type;
                if (horizontalList && type == MT::TOP) type = MT::LEFT;
                if (horizontalList && type == MT::BOTTOM) type = MT::RIGHT;
                build(horizontalList, virtualRows, type);
                drag(60, true);
                ASSERT_TRUE(list->isAutoScrolling());
                settle();
                EXPECT_NEAR(offset(), c.offset, 1e-2) << "type " << static_cast<int>(type) << " horizontal "
                                                      << horizontalList << " virtual " << virtualRows;
                list->removeFromParent();
            }
        }
    }
}

TEST_F(MagneticSnapTest, SnapLeavesTheBoundsOnlyWhenAllowed) {
    // In a 150-point view at offset 10 the middle (85) is nearest item 0's middle (50): putting it
    // there takes the container 25 past its start; with bounce the (braked) excursion shows before
    // the container comes back.
    for (bool allowed : {true, false}) {
        build(false, false, MT::CENTER, 150);
        EXPECT_TRUE(list->getMagneticAllowedOutOfBoundary());
        list->setMagneticAllowedOutOfBoundary(allowed);
        list->setBounceEnabled(true);
        drag(10, false);
        float lowest = offset();
        for (int i = 0; i < 1000 && list->isAutoScrolling(); ++i) {
            list->update(0.05f);
            lowest = std::min(lowest, offset());
        }
        if (allowed) {
            EXPECT_LT(lowest, -1) << "the snap heads past the start, braked by the bounds";
        } else {
            EXPECT_GE(lowest, -1e-3);
        }
        EXPECT_NEAR(offset(), 0, 1e-2) << allowed;
        list->removeFromParent();
    }
}

}  // namespace
}  // namespace uitest
