// The list view: stock items, and the virtual list's invariants while scrolling, inserting,
// removing and refreshing thousands of rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "UiTestKit.h"
#include "ui/UIListView.h"
#include "ui/UIWidgets.h"

namespace uitest {
namespace {

using ui::ListView;
using ui::Widget;

// Gives the fixed row heights that checkInvariants relies on: 40 for the tall type and 20 for the
// short one. Turning off content adaptation keeps the size set here instead of letting the widget
// resize itself.
Widget* rowModel(float h) {
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(100, h));
    return w;
}

class VirtualListTest : public UiTest {
protected:
    // The list is 200 x 300 and has its update unscheduled, so items change only through
    // updateExItems or frame. The fill callback logs every index it is given and tags the item
    // with that row, which lets checkInvariants match each item to its row. tall is registered
    // first and shortRow second, so they get types 0 and 1.
    void SetUp() override {
        UiTest::SetUp();
        list = ListView::create();
        list->setContentSize(Size(200, 300));
        scene->addChild(list);
        list->unscheduleUpdate();
        fill = [this](Ref* item, int index) {
            fills.push_back(index);
            static_cast<Widget*>(item)->setTag(index);
        };
        tall = list->addExModelInfo(rowModel(40), fill);
        shortRow = list->addExModelInfo(rowModel(20), fill);
    }

    // Items exist only for rows in view plus one either side, each tagged with its own row.
    void checkInvariants(const char* where) {
        // Brings the items up to date with the current scroll position before anything is read.
        list->updateExItems();
        const int n = list->getExRowCount();
        double expected = 0;
        for (int i = 0; i < n; ++i) expected += list->getExRowType(i) == tall ? 40 : 20;
        // The inner container is never shorter than the 300-point view, even when the rows add up
        // to less.
        EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, std::max(300.0, expected)) << where;
        // s is how far the top of the view sits below the top of the inner container. For example,
        // with a 1000-point inner height and a position y of -700, s = -700 + 1000 - 300 = 0, so
        // the list is at its top.
        const float s = list->getInnerContainerPosition().y + list->getInnerContainerSize().height - 300;
        double start = 0;
        int withItems = 0;
        for (int i = 0; i < n; ++i) {
            const double len = list->getExRowType(i) == tall ? 40 : 20;
            // Rows are measured downwards from the top of the content, as [start, start + len).
            // The strict comparisons mean a row that only touches an edge of the view is not
            // required to have an item.
            const bool visible = start + len > s && start < s + 300;
            Widget* item = list->getExRowItem(i);
            if (visible) {
                // ASSERT inside this void helper returns only from checkInvariants, not from the
                // calling test.
                ASSERT_NE(item, nullptr) << where << " row " << i;
            }
            if (item) {
                ++withItems;
                EXPECT_EQ(item->getTag(), i) << where;
                EXPECT_TRUE(item->isVisible());
                // Converts the distance from the top into inner-container y. With a height of
                // 1000, a row starting 40 down should have its top at 960.
                const float top = list->getInnerContainerSize().height - static_cast<float>(start);
                EXPECT_FLOAT_EQ(item->getTopBoundary(), top) << where << " row " << i;
            }
            start += len;
        }
        // At most 15 short rows fit in 300 points, plus one partly shown, plus one margin row on
        // each side: 18 items.
        EXPECT_LE(withItems, 300 / 20 + 3) << where;
    }

    ListView* list = nullptr;
    ListView::ExItemCallback fill;
    std::vector<int> fills;
    int tall = -1, shortRow = -1;
};

TEST_F(VirtualListTest, TypesAreNumberedInOrder) {
    EXPECT_EQ(tall, 0);
    EXPECT_EQ(shortRow, 1);
    // Preloading two models gives them the next free types, 2 and 3, and returns the first of
    // them.
    Vector<Widget*> models{rowModel(10), rowModel(30)};
    EXPECT_EQ(list->addExModelPreload(models, fill), 2);
    // Preloaded: 300/10 + 2 and 300/30 + 2 clones, so the first fill of the view builds nothing.
    EXPECT_EQ(list->getExPoolSize(2), 32u);
    // Each pool holds view length / row length + 2 clones: 300 / 10 + 2 = 32 and 300 / 30 + 2 =
    // 12.
    EXPECT_EQ(list->getExPoolSize(3), 12u);
    // An empty preload adds no type and returns the next free index. A null model is refused with
    // -1.
    EXPECT_EQ(list->addExModelPreload(Vector<Widget*>(), fill), 4);
    EXPECT_EQ(list->addExModelInfo(nullptr, fill), -1);
}

TEST_F(VirtualListTest, ItemsFollowTheViewThroughThousandsOfRows) {
    // Every third row is tall: 1667 tall and 3333 short rows, so the content is 1667 * 40 + 3333 *
    // 20 = 133340 points high.
    for (int i = 0; i < 5000; ++i) list->pushBackExModel(i % 3 == 0 ? tall : shortRow);
    frame();
    checkInvariants("start");
    // This child count after the first fill is the baseline that the pool reuse check compares
    // against.
    const long children = list->getInnerContainer()->getChildrenCount();
    for (int step = 0; step < 200; ++step) {
        // Sweeps the scroll position from 0 % to 99.5 % in half-percent steps, checking the
        // invariants every 20 steps.
        list->jumpToPercentVertical(step * 0.5f);
        if (step % 20 == 0) checkInvariants("scrolling");
    }
    list->jumpToBottom();
    checkInvariants("bottom");
    // Pools are reused: scrolling made no more clones than a screen and its margins needs.
    EXPECT_LE(list->getInnerContainer()->getChildrenCount(), children + 4);

    fills.clear();
    // Inserts 100 short rows at row 10 with keepOffset off, as the later test names the fourth
    // argument.
    list->insertExModel(10, shortRow, 100, false, true);
    checkInvariants("insert");
    // Removes 2000 rows starting at row 0, leaving 3100 rows.
    list->removeExModel(0, 2000, true);
    checkInvariants("remove");
    list->resetExModelPos();
    checkInvariants("reset");
    // A position of 300 minus the inner height puts the first row at the top of the view.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 300 - list->getInnerContainerSize().height);

    fills.clear();
    // After the reset row 1 is in view, so exactly that row is filled again. Row 2000 still exists
    // but is far outside the view, so it has no item to refill.
    list->refreshExModelItem(1);
    EXPECT_EQ(fills, std::vector<int>{1});
    list->refreshExModelItem(2000);  // no item: nothing
    EXPECT_EQ(fills.size(), 1u);
    fills.clear();
    list->refreshAllExModelItem();
    int first, last;
    // The range is inclusive at both ends, so the refresh fills each item in it exactly once.
    list->getExItemRange(&first, &last);
    EXPECT_EQ(static_cast<int>(fills.size()), last - first + 1);

    list->clearExModel();
    EXPECT_EQ(list->getExRowCount(), 0);
    // With no rows the inner height falls back to the view's 300.
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 300);
    checkInvariants("clear");
}

// Covers 12 cases: both directions, scales 1 and 2, and three anchors. Whatever the anchor or
// scale, an item's bounding box must fill its row slot exactly.
TEST_F(VirtualListTest, ScaledAndAnchoredModelsSitExactlyOnTheirRows) {
    struct Case {
        ListView::Direction direction;
        float scale;
        Vec2 anchor;
    };
    std::vector<Case> cases;
    for (auto direction : {ListView::Direction::VERTICAL, ListView::Direction::HORIZONTAL})
        for (float scale : {1.0f, 2.0f})
            for (Vec2 anchor : {Vec2(0, 0), Vec2(0.5f, 0.5f), Vec2(1, 1)}) cases.push_back({direction, scale, anchor});
    for (const Case& c : cases) {
        const bool vertical = c.direction == ListView::Direction::VERTICAL;
        std::ostringstream name;
        name << (vertical ? "vertical" : "horizontal") << " scale " << c.scale << " anchor " << c.anchor.x;
        ListView* lv = ListView::create();
        lv->setDirection(c.direction);
        // The gravity pins the cross axis: a vertical list puts boxes at x = 0, and a horizontal
        // one puts their tops at the inner height.
        lv->setGravity(vertical ? ListView::Gravity::LEFT : ListView::Gravity::TOP);
        lv->setContentSize(Size(200, 300));
        lv->setItemsMargin(5);
        scene->addChild(lv);
        lv->unscheduleUpdate();
        Widget* model = rowModel(30);
        model->setContentSize(Size(50, 30));
        model->setAnchorPoint(c.anchor);
        model->setScale(c.scale);
        // Registers the model as type 0 with no fill callback.
        lv->setExModel(model, 0, nullptr);
        for (int i = 0; i < 20; ++i) lv->pushBackExModel(0);
        const float w = 50 * c.scale, h = 30 * c.scale;
        int checked = 0;
        // At the start of the list and at its end, the last row inside the container.
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass jumps to the far end, so the last rows get items and are checked as
            // well.
            if (pass == 1) vertical ? lv->jumpToBottom() : lv->jumpToRight();
            lv->updateExItems();
            const Size inner = lv->getInnerContainerSize();
            // The rows plus 19 five-point gaps: at scale 2 a vertical list gives 20 * (60 + 5) - 5
            // = 1295.
            EXPECT_FLOAT_EQ(vertical ? inner.height : inner.width, 20 * ((vertical ? h : w) + 5) - 5) << name.str();
            for (int i = 0; i < lv->getExRowCount(); ++i) {
                Widget* item = lv->getExRowItem(i);
                if (item == nullptr) continue;
                ++checked;
                const Rect box = item->getBoundingBox();
                const Rect row = vertical ? Rect(0, inner.height - i * (h + 5) - h, w, h)
                                          : Rect(i * (w + 5), inner.height - h, w, h);
                EXPECT_NEAR(box.getMinX(), row.getMinX(), 1e-3) << name.str() << " row " << i;
                EXPECT_NEAR(box.getMinY(), row.getMinY(), 1e-3) << name.str() << " row " << i;
                EXPECT_FLOAT_EQ(box.size.width, w) << name.str() << " row " << i;
                EXPECT_FLOAT_EQ(box.size.height, h) << name.str() << " row " << i;
            }
        }
        // Both passes together must have placed at least five items.
        EXPECT_GT(checked, 4) << name.str();
        ASSERT_NE(lv->getExRowItem(19), nullptr) << name.str();
        const Rect last = lv->getExRowItem(19)->getBoundingBox();
        // Applies to both directions: the last row may not hang below the inner bottom or past its
        // right edge.
        EXPECT_GE(last.getMinY(), -1e-3) << name.str();
        EXPECT_LE(last.getMaxX(), lv->getInnerContainerSize().width + 1e-3) << name.str();
    }
}

TEST_F(VirtualListTest, KeepOffsetHoldsTheRowsOnScreen) {
    for (int i = 0; i < 100; ++i) list->pushBackExModel(tall);
    frame();
    // 100 tall rows make 4000 points, 3700 of them scrollable. At 50 % the view covers [1850,
    // 2150) from the top, which includes row 48 at [1920, 1960).
    list->jumpToPercentVertical(50);
    list->updateExItems();
    ASSERT_NE(list->getExRowItem(48), nullptr);
    // Adding the container's y converts the row's top into the view's own coordinates.
    const float topBefore = list->getExRowItem(48)->getTopBoundary() + list->getInnerContainerPosition().y;
    // Inserts five short rows (100 points) at the top with keepOffset on, so the container moves
    // by the same amount.
    list->insertExModel(0, shortRow, 5, true, true);
    // Row 48 is now row 53, at the same place in the view.
    ASSERT_NE(list->getExRowItem(53), nullptr);
    EXPECT_FLOAT_EQ(list->getExRowItem(53)->getTopBoundary() + list->getInnerContainerPosition().y, topBefore);
    // Without keepOffset the view stays put and the rows move down by the 100 points inserted.
    list->insertExModel(0, shortRow, 5, false, true);
    ASSERT_NE(list->getExRowItem(58), nullptr);
    EXPECT_FLOAT_EQ(list->getExRowItem(58)->getTopBoundary() + list->getInnerContainerPosition().y, topBefore - 100);
    checkInvariants("keep");
}

TEST_F(VirtualListTest, EndFunctionOncePerArrival) {
    int ends = 0;
    // The callback counts arrivals at the end of the list.
    list->setExModelPosEndFunc([&] { ++ends; });
    for (int i = 0; i < 50; ++i) list->pushBackExModel(tall);
    frame();
    EXPECT_EQ(ends, 0);
    list->jumpToBottom();
    list->jumpToPercentVertical(99.9f);
    // A small step back from the end and a return do not count as a second arrival. Going to the
    // top and back, as below, does.
    list->jumpToBottom();
    EXPECT_EQ(ends, 1);
    list->jumpToTop();
    list->jumpToBottom();
    EXPECT_EQ(ends, 2);
    // Loading more from the callback is allowed.
    list->setExModelPosEndFunc([&] {
        ++ends;
        // Appending rows from inside the callback is expected to work. The frame then lays them
        // out, and the count shows the callback ran only once for this arrival.
        for (int i = 0; i < 10; ++i) list->pushBackExModel(shortRow);
    });
    list->jumpToTop();
    list->jumpToBottom();
    frame();
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(list->getExRowCount(), 60);
    checkInvariants("more");
}

TEST_F(VirtualListTest, AlignToBottomSitsAtTheFarEndAndFollowsAppends) {
    // Two tall rows (80 points) sit at the bottom of the 300-point container rather than at its
    // top, with row 1 lowest.
    list->setItemAlignToBottom(true);
    list->pushBackExModel(tall);
    list->pushBackExModel(tall);
    frame();
    EXPECT_FLOAT_EQ(list->getExRowItem(1)->getBottomBoundary(), 0);
    EXPECT_FLOAT_EQ(list->getExRowItem(0)->getBottomBoundary(), 40);
    for (int i = 0; i < 40; ++i) {
        list->pushBackExModel(tall);
        frame();
    }
    // The last row stays in view as rows are appended.
    Widget* last = list->getExRowItem(41);
    ASSERT_NE(last, nullptr);
    // A bottom of 0 in view coordinates means the last row rests on the view's bottom edge.
    EXPECT_FLOAT_EQ(last->getBottomBoundary() + list->getInnerContainerPosition().y, 0);
}

TEST_F(VirtualListTest, FillThatRemovesTheListOrChangesRowsDoesNotCrash) {
    for (int i = 0; i < 100; ++i) list->pushBackExModel(tall);
    // Keeps the list alive after the fill for row 2 removes it from the scene. The release at the
    // end balances this.
    list->retain();  // the test's own reference, once the scene lets go
    // Replaces the tall type's model and callback. The new callback detaches the list while
    // filling row 2 and removes the first 50 rows while filling row 3.
    list->setExModel(rowModel(40), tall, [this](Ref*, int index) {
        if (index == 2) list->removeFromParent();
        if (index == 3) list->removeExModel(0, 50, false);
    });
    frame();
    frame();
    EXPECT_EQ(list->getExRowCount(), 50);
    EXPECT_EQ(list->getParent(), nullptr);
    // Rows of a type nobody registered are refused.
    list->pushBackExModel(77);
    EXPECT_EQ(list->getExRowCount(), 50);
    // Registers a null model on the detached list. Nothing is checked afterwards, so only the
    // absence of a crash is covered.
    list->setExModel(nullptr, 5, fill);
    list->release();
}

TEST_F(VirtualListTest, StockItemsMarginsPaddingAndInnerSize) {
    auto* stock = ListView::create();
    stock->setContentSize(Size(200, 100));
    stock->setItemsMargin(5);
    // Judging by the checks, the padding order is left 3, top 7, and bottom 11.
    stock->setPadding(3, 7, 0, 11);
    for (int i = 0; i < 4; ++i) stock->pushBackCustomItem(rowModel(30));
    scene->addChild(stock);
    stock->refreshView();
    // Four 30-point items, three 5-point margins, and the top and bottom padding: 153.
    EXPECT_FLOAT_EQ(stock->getInnerContainerSize().height, 4 * 30 + 3 * 5 + 7 + 11);
    // First item: top padding; left padding from the default gravity.
    EXPECT_FLOAT_EQ(stock->getItem(0)->getTopBoundary(), stock->getInnerContainerSize().height - 7);
    EXPECT_FLOAT_EQ(stock->getItem(0)->getLeftBoundary(), 3);
    EXPECT_FLOAT_EQ(stock->getItem(1)->getTopBoundary(), stock->getItem(0)->getBottomBoundary() - 5);
    // Aligns item 3's bottom-left corner with the view's bottom-left corner.
    stock->jumpToItem(3, Vec2(0, 0), Vec2(0, 0));
    // The last item's bottom (11 above the inner bottom: the padding) sits on the view's bottom.
    EXPECT_FLOAT_EQ(stock->getItem(3)->getBottomBoundary(), 11);
    EXPECT_FLOAT_EQ(stock->getInnerContainerPosition().y + stock->getItem(3)->getBottomBoundary(), 0);
    stock->removeItem(0);
    EXPECT_EQ(stock->getItems().size(), 3);
    // Removing item 0 shifts the remaining items down by one index.
    EXPECT_EQ(stock->getIndex(stock->getItem(2)), 2);
}

}  // namespace
}  // namespace uitest
