// Touch rules of widgets, driven through the view's touch entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestKit.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIScrollView.h"
#include "ui/UIWidgets.h"

namespace uitest {
namespace {

using ui::Layout;
using ui::Widget;
using TE = ui::Widget::TouchEventType;

// Each widget spans cx ± 50 and cy ± 25, since widgets are centre-anchored as the layout test
// notes. The letter lookup depends on the TouchEventType values running 0 to 3 in the order BEGAN,
// MOVED, ENDED, CANCELED.
class WidgetTouchTest : public UiTest {
protected:
    // A 100x50 touchable widget centred at (cx, cy) whose events are logged as letters
    // (B, M, E, C; K for a click).
    Widget* makeWidget(Node* parent, float cx, float cy, std::string* log) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(100, 50));
        w->setPosition(cx, cy);
        w->setTouchEnabled(true);
        w->addTouchEventListener([log](Ref*, TE type) { *log += "BMEC"[static_cast<int>(type)]; });
        w->addClickEventListener([log](Ref*) { *log += 'K'; });
        parent->addChild(w);
        return w;
    }
};

struct Step {
    char phase;  // b m e c
    float x, y;
};

// Feeds each step through the fixture's touch methods using member pointers. A step with any other
// phase letter does nothing.
void run(WidgetTouchTest* t, const std::vector<Step>& steps, void (WidgetTouchTest::*begin)(float, float),
         void (WidgetTouchTest::*move)(float, float), void (WidgetTouchTest::*end)(float, float),
         void (WidgetTouchTest::*cancel)(float, float)) {
    for (const Step& s : steps) {
        if (s.phase == 'b') (t->*begin)(s.x, s.y);
        if (s.phase == 'm') (t->*move)(s.x, s.y);
        if (s.phase == 'e') (t->*end)(s.x, s.y);
        if (s.phase == 'c') (t->*cancel)(s.x, s.y);
    }
}

TEST_F(WidgetTouchTest, SequencesGiveStockEventsAndClicks) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    } cases[] = {
        {"tap inside", {{'b', 200, 100}, {'e', 200, 100}}, "BEK"},
        {"press, move inside, release", {{'b', 200, 100}, {'m', 210, 105}, {'e', 210, 105}}, "BMEK"},
        {"press inside, release outside", {{'b', 200, 100}, {'m', 400, 300}, {'e', 400, 300}}, "BMC"},
        {"out and back in still clicks", {{'b', 200, 100}, {'m', 400, 300}, {'m', 200, 100}, {'e', 200, 100}}, "BMMEK"},
        {"press outside", {{'b', 10, 10}, {'e', 200, 100}}, ""},
        {"cancelled", {{'b', 200, 100}, {'c', 200, 100}}, "BC"},
        {"edge counts as inside", {{'b', 150, 75}, {'e', 150, 75}}, "BEK"},
    };
    for (const Case& c : cases) {
        std::string log;
        // A fresh widget for each case is removed afterwards, so no widget from an earlier case
        // can swallow the touches.
        Widget* w = makeWidget(scene, 200, 100, &log);
        run(this, c.steps, &UiTest::touchBegin, &UiTest::touchMove, &UiTest::touchEnd, &UiTest::touchCancel);
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_FALSE(w->isHighlighted()) << c.name;
        w->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, DisabledHiddenAndClippedAwayWidgetsIgnoreTouches) {
    std::string log;
    auto* clip = Layout::create();
    clip->setContentSize(Size(100, 100));
    clip->setPosition(0, 0);
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    // Half of it sticks out of the clip: (50..150, 25..75).
    Widget* w = makeWidget(clip, 100, 50, &log);
    touchBegin(130, 50);  // outside the clip
    touchEnd(130, 50);
    EXPECT_EQ(log, "");
    touchBegin(70, 50);  // inside both
    touchEnd(70, 50);
    EXPECT_EQ(log, "BEK");
    log.clear();
    clip->setClippingEnabled(false);
    touchBegin(130, 50);
    touchEnd(130, 50);
    EXPECT_EQ(log, "BEK");
    log.clear();

    // Disabling the widget also turns its brightness off. The log is not cleared between the next
    // three attempts, so the single empty check covers all of them.
    w->setEnabled(false);
    EXPECT_FALSE(w->isBright());
    touchBegin(70, 50);
    touchEnd(70, 50);
    w->setEnabled(true);
    clip->setEnabled(false);  // a disabled ancestor widget
    touchBegin(70, 50);
    touchEnd(70, 50);
    clip->setEnabled(true);
    clip->setVisible(false);
    touchBegin(70, 50);
    touchEnd(70, 50);
    EXPECT_EQ(log, "");
}

TEST_F(WidgetTouchTest, SwallowingDecidesWhetherTheWidgetBehindHears) {
    std::string back, front;
    makeWidget(scene, 200, 100, &back);
    // The widget added later is on top and swallows the touch by default.
    Widget* top = makeWidget(scene, 200, 100, &front);
    touchBegin(200, 100);
    touchEnd(200, 100);
    EXPECT_EQ(front, "BEK");
    EXPECT_EQ(back, "");
    top->setSwallowTouches(false);
    touchBegin(200, 100);
    touchEnd(200, 100);
    // With swallowing off, the touch also reaches the widget behind.
    EXPECT_EQ(back, "BEK");
}

// Records what reaches a parent's interceptTouchEvent.
class Spy : public Layout {
public:
    static Spy* create() {
        auto* s = new Spy();
        s->init();
        s->autorelease();
        return s;
    }
    // Forwards to Layout, so the event keeps travelling up to the outer Spy.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        seen += "BMEC"[static_cast<int>(event)];
        lastSender = sender;
        Layout::interceptTouchEvent(event, sender, touch);
    }
    std::string seen;
    Widget* lastSender = nullptr;
};

TEST_F(WidgetTouchTest, TouchesPropagateToParentWidgetsUnlessTurnedOff) {
    std::string log;
    Spy* outer = Spy::create();
    Spy* inner = Spy::create();
    outer->addChild(inner);
    scene->addChild(outer);
    Widget* w = makeWidget(inner, 200, 100, &log);
    touchBegin(200, 100);
    touchMove(201, 100);
    touchEnd(201, 100);
    EXPECT_EQ(inner->seen, "BME");
    EXPECT_EQ(outer->seen, "BME");
    // The outer parent is given the widget that was touched, not the inner layout it passed
    // through.
    EXPECT_EQ(outer->lastSender, w);
    w->setPropagateTouchEvents(false);
    touchBegin(200, 100);
    touchEnd(200, 100);
    // With propagation off, neither parent sees the second tap.
    EXPECT_EQ(outer->seen, "BME");
}

TEST_F(WidgetTouchTest, DragPastTheThresholdInAScrollViewCancelsTheChildsClick) {
    auto* sv = ui::ScrollView::create();
    sv->setContentSize(Size(300, 200));
    sv->setInnerContainerSize(Size(300, 1000));
    scene->addChild(sv);
    frame();
    std::string log;
    // The inner container sits at y = -800, so a widget at 900 in the container appears at y = 100
    // in the view.
    makeWidget(sv, 150, 900, &log);  // in the view: y = 900 - 800 = 100
    // 7/160 inch at 96 dpi and scale 1 is 4.2 points: 3 points keep the click.
    touchBegin(150, 100);
    touchMove(150, 103);
    touchEnd(150, 103);
    EXPECT_EQ(log, "BMEK");
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -800);
    log.clear();
    // A 10-point drag goes past the threshold. The child's touch is cancelled with no click, and
    // the container scrolls up.
    touchBegin(150, 100);
    frame();
    touchMove(150, 110);
    frame();
    touchEnd(150, 110);
    EXPECT_EQ(log, "BMC");
    EXPECT_GT(sv->getInnerContainerPosition().y, -800);
}

// A Layout's clone copies its name, callback settings, size and background colour. It keeps the
// Text child, with its string, and drops the plain Node.
TEST_F(WidgetTouchTest, CloneKeepsWidgetChildrenOnly) {
    auto* parent = Layout::create();
    parent->setContentSize(Size(50, 60));
    parent->setName("panel");
    parent->setCallbackName("onPanel");
    parent->setCallbackType("Click");
    parent->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    parent->setBackGroundColor(Color3B(1, 2, 3));
    auto* child = ui::Text::create("hi", "", 12);
    child->setName("label");
    parent->addChild(child);
    parent->addChild(Node::create());
    Widget* copy = parent->clone();
    ASSERT_NE(copy, nullptr);
    auto* layout = dynamic_cast<Layout*>(copy);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(copy->getName(), "panel");
    EXPECT_EQ(copy->getCallbackName(), "onPanel");
    EXPECT_EQ(copy->getCallbackType(), "Click");
    EXPECT_EQ(copy->getContentSize().height, 60);
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(1, 2, 3));
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* text = dynamic_cast<ui::Text*>(copy->getChildByName("label"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "hi");
}

TEST_F(WidgetTouchTest, LinearLayoutsPlaceChildrenWithGravityAndMargins) {
    auto* box = Layout::create();
    box->setContentSize(Size(200, 300));
    box->setLayoutType(Layout::Type::VERTICAL);
    auto add = [&](float w, float h, ui::LinearLayoutParameter::LinearGravity g, ui::Margin m) {
        auto* c = Widget::create();
        c->ignoreContentAdaptWithSize(false);
        c->setContentSize(Size(w, h));
        auto* p = ui::LinearLayoutParameter::create();
        p->setGravity(g);
        p->setMargin(m);
        c->setLayoutParameter(p);
        box->addChild(c);
        return c;
    };
    using G = ui::LinearLayoutParameter::LinearGravity;
    // Margins are given as left, top, right, bottom. Child a sits at x = 20 + 5 = 25.
    Widget* a = add(40, 20, G::LEFT, ui::Margin(5, 10, 0, 2));
    Widget* b = add(40, 30, G::RIGHT, ui::Margin(0, 4, 6, 0));
    Widget* c = add(40, 30, G::CENTER_HORIZONTAL, ui::Margin());
    box->forceDoLayout();
    // Anchors are (0.5, 0.5): y = top - h/2 - margin.top.
    EXPECT_FLOAT_EQ(a->getPositionY(), 300 - 10 - 10);
    EXPECT_FLOAT_EQ(a->getPositionX(), 20 + 5);
    // Child b starts below a's bottom (270) minus a's bottom margin 2 and its own top margin 4,
    // then down half its height, 15: 249.
    EXPECT_FLOAT_EQ(b->getPositionY(), 300 - 10 - 20 - 2 - 4 - 15);
    EXPECT_FLOAT_EQ(b->getPositionX(), 200 - 20 - 6);
    EXPECT_FLOAT_EQ(c->getPositionX(), 100);
    box->setLayoutType(Layout::Type::HORIZONTAL);
    box->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getPositionX(), 5 + 20);
    // In a horizontal layout b begins at a's right edge, 5 + 40 = 45, and is then moved by half
    // its width, 20.
    EXPECT_FLOAT_EQ(b->getPositionX(), 5 + 40 + 20);
}

TEST_F(WidgetTouchTest, CheckBoxTogglesOnClickAndButtonZooms) {
    // Registers a white 20 x 20 texture under a key, which the check box and button then load as
    // their file name.
    Texture2D* tex = makeTexture("/ui-test/box", 20, 20, [](int, int) { return Color4B::WHITE; });
    ASSERT_NE(tex, nullptr);
    auto* box = ui::CheckBox::create("/ui-test/box", "/ui-test/box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize().width, 20);
    box->setPosition(100, 100);
    box->setTouchEnabled(true);
    std::vector<int> events;
    box->addEventListener([&](Ref*, ui::CheckBox::EventType e) { events.push_back(static_cast<int>(e)); });
    scene->addChild(box);
    touchBegin(100, 100);
    touchEnd(100, 100);
    touchBegin(100, 100);
    touchEnd(100, 100);
    // Two taps select and then unselect the box, giving events 0 and then 1.
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    EXPECT_FALSE(box->isSelected());

    auto* button = ui::Button::create("/ui-test/box");
    button->setPressedActionEnabled(true);
    button->setPosition(300, 100);
    button->setTouchEnabled(true);
    scene->addChild(button);
    touchBegin(300, 100);
    // With the pressed action enabled, the normal renderer is scaled up while the button is
    // pressed and returns to 1 when released.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScale(), 1.1f);
    touchEnd(300, 100);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScale(), 1.0f);
}

}  // namespace
}  // namespace uitest
