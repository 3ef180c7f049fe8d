// Touch delivery through the dispatcher, injected through the view's entry points: which listeners
// hear which phase (claims, swallowing, removal from inside a callback, draw order, hidden, paused
// and detached nodes, fixed priorities), where the touch lands, and several touches at once.
#include <algorithm>
#include <map>

#include "InputFixture.h"

using namespace inputtest;

namespace {

// One listener of a case. Scene-graph listeners sit on a node of their own (a child of `parent`, or
// of the scene); a non-zero fixedPriority makes a fixed-priority listener instead.
struct ListenerSetup {
    // The defaults give a visible, claiming, non-swallowing scene-graph listener at z 0 under the
    // scene. Cases list only the leading arguments they change.
    ListenerSetup(const char* name_, int z_ = 0, bool claims_ = true, bool swallows_ = false,
                  const char* removeIn_ = "", bool visible_ = true, int fixedPriority_ = 0, const char* parent_ = "",
                  bool paused_ = false)
        : name(name_),
          z(z_),
          claims(claims_),
          swallows(swallows_),
          removeIn(removeIn_),
          visible(visible_),
          fixedPriority(fixedPriority_),
          parent(parent_),
          paused(paused_) {}
    std::string name;
    // Local z order among the node's siblings; it decides the draw order and so the front-first
    // order in which listeners are asked.
    int z;
    // Value returned from began. False means the listener hears no later phase of that touch and
    // the touch passes on.
    bool claims;
    // Only takes effect together with a claim: the expected logs show that a swallowing listener
    // that does not claim leaves the touch to the ones behind.
    bool swallows;
    std::string removeIn;  // "began" or "moved": the listener removes itself from inside that callback
    bool visible;
    // Zero marks a scene-graph listener, so a fixed-priority listener at priority 0 cannot be set
    // up through this struct.
    int fixedPriority;
    // Name of an earlier setup in the same case. The parent must be listed before its child,
    // because the lookup uses `at`.
    std::string parent;
    // Pauses the node's listeners right after registering them, while the node stays visible in
    // the scene.
    bool paused;
};

// One parameter row. `expected` is the exact log, "name:phase" per callback in call order, for a
// single tap.
struct DeliveryCase {
    const char* title;
    std::vector<ListenerSetup> listeners;
    bool withAllAtOnce;  // an all-at-once listener "ALL" at fixed priority 1
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& os, const DeliveryCase& c) { return os << c.title; }

// Same headless start and purge as the other fixtures. `nodes` maps listener names to their nodes
// so later setups can name a parent.
class TouchDelivery : public ::testing::TestWithParam<DeliveryCase> {
protected:
    void SetUp() override { scene = startHeadless(&view); }
    void TearDown() override { purgeDirector(); }

    EventListenerTouchOneByOne* addListener(const ListenerSetup& setup) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(setup.swallows);
        // Shared by all four callbacks. It logs the phase first and then, if this is the named
        // phase, removes the listener from inside its own callback. `setup` is copied in, so the
        // lambdas do not depend on the caller's reference.
        auto record = [this, l, setup](const char* phase) {
            log.push_back(setup.name + ":" + phase);
            if (setup.removeIn == phase) dispatcher()->removeEventListener(l);
        };
        l->onTouchBegan = [record, setup](Touch*, Event*) {
            record("began");
            return setup.claims;
        };
        l->onTouchMoved = [record](Touch*, Event*) { record("moved"); };
        l->onTouchEnded = [record](Touch*, Event*) { record("ended"); };
        l->onTouchCancelled = [record](Touch*, Event*) { record("cancelled"); };
        // Fixed-priority listeners get no node, so z, visibility, parent and pause do not apply to
        // them.
        if (setup.fixedPriority != 0) {
            dispatcher()->addEventListenerWithFixedPriority(l, setup.fixedPriority);
            return l;
        }
        Node* node = Node::create();
        node->setName(setup.name);
        node->setVisible(setup.visible);
        // With no parent the node goes straight under the scene; otherwise it nests under an
        // earlier setup's node, which also inherits that node's visibility.
        Node* parent = setup.parent.empty() ? scene : nodes.at(setup.parent);
        parent->addChild(node, setup.z);
        // Registered under its own name so that later setups can use it as a parent.
        nodes[setup.name] = node;
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        if (setup.paused) dispatcher()->pauseEventListenersForTarget(node);
        return l;
    }

    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    GLView* view = nullptr;
    Scene* scene = nullptr;
    std::map<std::string, Node*> nodes;
    std::vector<std::string> log;
};

TEST_P(TouchDelivery, PhasesReachTheRightListeners) {
    const DeliveryCase& c = GetParam();
    for (const ListenerSetup& setup : c.listeners) addListener(setup);
    if (c.withAllAtOnce) {
        auto* all = EventListenerTouchAllAtOnce::create();
        // The all-at-once listener logs the phase and the number of touches it got, so
        // "ALL:began1" means it saw the one touch.
        all->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) {
            log.push_back("ALL:began" + std::to_string(t.size()));
        };
        all->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) {
            log.push_back("ALL:moved" + std::to_string(t.size()));
        };
        all->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) {
            log.push_back("ALL:ended" + std::to_string(t.size()));
        };
        dispatcher()->addEventListenerWithFixedPriority(all, 1);
    }
    // A single touch tap whose expected logs show one began, moved and ended per claiming
    // listener.
    Finger{view, 7}.tap(100, 100);
    EXPECT_EQ(log, c.expected);
}

// The cases cover these rules. One-by-one listeners are asked before "ALL" at fixed priority 1. A
// swallowed touch reaches neither later listeners nor all-at-once. Removal in began cancels the
// swallow. Front-first order puts top (z 5) before its child at z -3, which is drawn behind it,
// then mid (0), then low (-1). Hidden parents hide their children. Fixed priority -2 is asked
// before the scene graph and 2 after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchDelivery,
    ::testing::Values(
        DeliveryCase{"claimed touch reaches every phase", {{"A"}}, false, {"A:began", "A:moved", "A:ended"}},
        DeliveryCase{"unclaimed touch ends at began and passes on",
                     {{"B", 0}, {"A", 1, false}},
                     false,
                     {"A:began", "B:began", "B:moved", "B:ended"}},
        DeliveryCase{"claimed without swallowing: both hear it, front first",
                     {{"B", 0}, {"A", 1}},
                     true,
                     {"A:began", "B:began", "ALL:began1", "A:moved", "B:moved", "ALL:moved1", "A:ended", "B:ended",
                      "ALL:ended1"}},
        DeliveryCase{"swallowed touch hides from the ones behind and from all-at-once",
                     {{"B", 0}, {"A", 1, true, true}},
                     true,
                     {"A:began", "A:moved", "A:ended"}},
        DeliveryCase{"swallowing listener that does not claim swallows nothing",
                     {{"B", 0}, {"A", 1, false, true}},
                     false,
                     {"A:began", "B:began", "B:moved", "B:ended"}},
        DeliveryCase{"removed inside its own began: no more phases, no swallow",
                     {{"B", 0}, {"A", 1, true, true, "began"}},
                     false,
                     {"A:began", "B:began", "B:moved", "B:ended"}},
        DeliveryCase{"removed inside its own moved: never hears the end",
                     {{"A", 0, true, false, "moved"}},
                     false,
                     {"A:began", "A:moved"}},
        DeliveryCase{
            "scene-graph order follows the draw order, front first",
            {{"low", -1, false}, {"mid", 0, false}, {"top", 5, false}, {"child", -3, false, false, "", true, 0, "top"}},
            false,
            {"top:began", "child:began", "mid:began", "low:began"}},
        DeliveryCase{"hidden node is not asked",
                     {{"B", 0}, {"A", 1, true, true, "", false}},
                     false,
                     {"B:began", "B:moved", "B:ended"}},
        DeliveryCase{"child of a hidden node is not asked",
                     {{"B", 0}, {"P", 1, false, false, "", false}, {"C", 0, true, true, "", true, 0, "P"}},
                     false,
                     {"B:began", "B:moved", "B:ended"}},
        DeliveryCase{"paused node is not asked",
                     {{"B", 0}, {"A", 1, true, true, "", true, 0, "", true}},
                     false,
                     {"B:began", "B:moved", "B:ended"}},
        DeliveryCase{
            "fixed priorities: negative before the scene graph, positive after",
            {{"late", 0, false, false, "", true, 2}, {"node", 0, false}, {"early", 0, false, false, "", true, -2}},
            false,
            {"early:began", "node:began", "late:began"}}));

// Plain fixture for tests that register their own listeners.
class TouchInput : public ::testing::Test {
protected:
    void SetUp() override { scene = startHeadless(&view); }
    void TearDown() override { purgeDirector(); }
    GLView* view = nullptr;
    Scene* scene = nullptr;
};

// Records id, location, location in view, previous, start and delta of each phase in order.
TEST_F(TouchInput, LocationsAreDesignPointsFromTheBottomLeft) {
    struct Seen {
        int id;
        Vec2 location, inView, previous, start, delta;
    };
    std::vector<Seen> seen;
    auto* l = EventListenerTouchOneByOne::create();
    auto note = [&seen](Touch* t) {
        seen.push_back({t->getId(), t->getLocation(), t->getLocationInView(), t->getPreviousLocation(),
                        t->getStartLocation(), t->getDelta()});
    };
    l->onTouchBegan = [note](Touch* t, Event*) {
        note(t);
        return true;
    };
    l->onTouchMoved = [note](Touch* t, Event*) { note(t); };
    l->onTouchEnded = [note](Touch* t, Event*) { note(t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);

    // The 960x640 frame shows the 480x320 design area at twice its size.
    Finger f{view, 42};
    f.begin(100, 40);
    f.move(140, 60);
    f.end(160, 80);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, 0);  // the platform's id 42 becomes the first free slot
    EXPECT_TRUE(seen[0].location.equals(Vec2(50, 300)));
    // The location in view is the frame point halved without the y flip: (100,40) becomes (50,20),
    // whereas the design location is flipped to (50,300).
    EXPECT_TRUE(seen[0].inView.equals(Vec2(50, 20)));
    EXPECT_TRUE(seen[0].delta.equals(Vec2::ZERO));
    EXPECT_TRUE(seen[1].location.equals(Vec2(70, 290)));
    EXPECT_TRUE(seen[1].previous.equals(Vec2(50, 300)));
    // The delta is the current location minus the previous one: (70 - 50, 290 - 300) = (20, -10).
    EXPECT_TRUE(seen[1].delta.equals(Vec2(20, -10)));
    // The start location stays at the began point through the end.
    EXPECT_TRUE(seen[2].start.equals(Vec2(50, 300)));
    EXPECT_TRUE(seen[2].location.equals(Vec2(80, 280)));
}

TEST_F(TouchInput, SeveralTouchesAndCancel) {
    std::vector<std::string> log;
    auto* one = EventListenerTouchOneByOne::create();
    // Swallowing matters here: the claimed left-half touch must not reach the all-at-once
    // listener.
    one->setSwallowTouches(true);
    // Claims (and swallows) only touches on the left half of the design area.
    one->onTouchBegan = [&log](Touch* t, Event*) {
        log.push_back("one:began" + std::to_string(t->getId()));
        return t->getLocation().x < 240;
    };
    one->onTouchCancelled = [&log](Touch* t, Event*) { log.push_back("one:cancelled" + std::to_string(t->getId())); };
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&log](const std::vector<Touch*>& touches, Event*) {
        std::string ids;
        for (Touch* t : touches) ids += std::to_string(t->getId());
        log.push_back("all:began" + ids);
    };
    all->onTouchesCancelled = [&log](const std::vector<Touch*>& touches, Event*) {
        log.push_back("all:cancelled" + std::to_string(touches.size()));
    };
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    d->addEventListenerWithFixedPriority(one, 1);
    d->addEventListenerWithFixedPriority(all, 2);

    // Platform ids 11, 12 and 13 arrive as raw ids and are expected to come out as slots 0, 1 and
    // 2.
    intptr_t ids[3] = {11, 12, 13};
    float xs[3] = {100, 700, 800};  // design x 50 (left), 350, 400 (right)
    float ys[3] = {100, 100, 100};
    view->handleTouchesBegin(3, ids, xs, ys);
    // All three are offered to `one`, which claims only slot 0 (design x 50 < 240). The
    // all-at-once listener therefore receives slots 1 and 2 only, giving "12".
    EXPECT_EQ(log, (std::vector<std::string>{"one:began0", "one:began1", "one:began2", "all:began12"}));

    // A repeated begin for a touch in progress is ignored; unknown ids never move.
    log.clear();
    // Re-sends id 11, which is already down; the empty log shows it is dropped rather than begun
    // twice.
    view->handleTouchesBegin(1, ids, xs, ys);
    intptr_t unknown = 99;
    view->handleTouchesMove(1, &unknown, xs, ys);
    EXPECT_TRUE(log.empty());

    // The cancel goes to `one` only for its claimed slot 0, and the all-at-once listener gets the
    // other two touches.
    view->handleTouchesCancel(3, ids, xs, ys);
    EXPECT_EQ(log, (std::vector<std::string>{"one:cancelled0", "all:cancelled2"}));

    // Slots are free again: the next touch is 0.
    log.clear();
    // Platform id 12 now takes slot 0, design x 50, so `one` claims and swallows it and the
    // all-at-once listener logs nothing.
    Finger{view, 12}.begin(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"one:began0"}));
}

TEST_F(TouchInput, ClaimsOfAPausedListenerDoNotOutliveTheTouch) {
    // A listener that claimed a touch and was paused before its end must not take a later touch
    // for the old one (touch objects are freed and their addresses reused).
    Node* node = Node::create();
    scene->addChild(node);
    int moved = 0;
    bool claim = true;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&claim](Touch*, Event*) { return claim; };
    l->onTouchMoved = [&moved](Touch*, Event*) { ++moved; };
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    d->addEventListenerWithSceneGraphPriority(l, node);
    // Twenty rounds of freeing and re-creating touches give address reuse many chances to line up
    // a new touch with the stale claim.
    for (int round = 0; round < 20; ++round) {
        claim = true;
        Finger f{view, 1};
        f.begin(10, 10);
        // Paused between began and end, so the end does not reach the listener that claimed the
        // touch.
        d->pauseEventListenersForTarget(node);
        f.end(10, 10);
        // Clearing the autorelease pool releases the finished touch objects, so the next touch may
        // get the same address.
        PoolManager::getInstance()->getCurrentPool()->clear();
        d->resumeEventListenersForTarget(node);
        // A touch this listener does not claim: its moves are not the listener's.
        claim = false;
        Finger g{view, 2};
        g.begin(10, 10);
        g.move(20, 20);
        g.end(20, 20);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(moved, 0);
}

TEST_F(TouchInput, NodesOutsideTheRunningSceneAreNotAsked) {
    // A node running in a scene that is not the running one (entered by hand) keeps its listener
    // unpaused, but its scene is not on screen.
    Scene* other = Scene::create();
    Node* node = Node::create();
    other->addChild(node);
    // Entering by hand makes the node running and leaves its listener unpaused; only the scene not
    // being the running one keeps the listener from being asked.
    other->onEnter();
    int asked = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&asked](Touch*, Event*) {
        ++asked;
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    Finger{view, 1}.tap(10, 10);
    EXPECT_EQ(asked, 0);
    // Balances the manual onEnter before teardown.
    other->onExit();
}

TEST_F(TouchInput, ListenerRefusals) {
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    auto* noBegan = EventListenerTouchOneByOne::create();
    noBegan->onTouchMoved = [](Touch*, Event*) {};
    d->addEventListenerWithFixedPriority(noBegan, 1);
    // A one-by-one listener without onTouchBegan is refused: `isRegistered` stays false after the
    // add.
    EXPECT_FALSE(noBegan->isRegistered());
    auto* empty = EventListenerTouchAllAtOnce::create();
    d->addEventListenerWithFixedPriority(empty, 1);
    // An all-at-once listener with no callbacks at all is refused.
    EXPECT_FALSE(empty->isRegistered());
    auto* keys = EventListenerKeyboard::create();
    d->addEventListenerWithFixedPriority(keys, 1);
    EXPECT_FALSE(keys->isRegistered());
    auto* mouse = EventListenerMouse::create();  // callbacks may come later
    d->addEventListenerWithFixedPriority(mouse, 1);
    // A mouse listener is registered even with no callbacks set.
    EXPECT_TRUE(mouse->isRegistered());

    auto* original = EventListenerTouchOneByOne::create();
    original->setSwallowTouches(true);
    original->onTouchBegan = [](Touch*, Event*) { return true; };
    // The clone keeps the swallow flag and the began callback, so it passes the same availability
    // check as the original.
    EventListenerTouchOneByOne* copy = original->clone();
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->checkAvailable());
}

}  // namespace
