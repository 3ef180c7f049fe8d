// Node tree: draw order, transforms, life cycle, ownership of children and scheduling helpers.
#include "EngineTestKit.h"

namespace enginetest {
namespace {

using NodeTest = EngineTest;

// One draw-order case: each child's draw appends its name to the shared log.
struct OrderCase {
    const char* name;
    std::vector<std::pair<std::string, int>> children;  // added in this order with this z
    std::vector<std::pair<std::string, int>> reorders;  // setLocalZOrder afterwards
    std::vector<std::string> expected;                  // "parent" is the parent's own draw
};

TEST_F(NodeTest, VisitDrawsNegativeZChildrenThenSelfThenTheRestStably) {
    // Worked example for the second case: a, b and c all start at 0. Then a moves to 1 and c to
    // -2, giving c (negative) and parent, then b (0) and a (1). In the third case a goes to 3 and
    // back to 2, which lands it after b.
    const OrderCase cases[] = {
        {"by z then arrival",
         {{"a", 0}, {"b", -1}, {"c", 1}, {"d", 0}, {"e", -1}},
         {},
         {"b", "e", "parent", "a", "d", "c"}},
        {"a moved child goes last among its new z",
         {{"a", 0}, {"b", 0}, {"c", 0}},
         {{"a", 1}, {"c", -2}},
         {"c", "parent", "b", "a"}},
        {"moving back to the same z re-arrives", {{"a", 2}, {"b", 2}}, {{"a", 3}, {"a", 2}}, {"parent", "b", "a"}},
        {"no children", {}, {}, {"parent"}},
    };
    // Each case gets a fresh parent and log. The parent is in no scene, so it is visited directly.
    for (const auto& tc : cases) {
        std::vector<std::string> drawn;
        RecordingNode* parent = RecordingNode::create("parent", &drawn);
        for (const auto& [name, z] : tc.children) parent->addChild(RecordingNode::create(name, &drawn), z);
        parent->visit(director->getRenderer(), Mat4::IDENTITY, 0);  // sorting happens lazily
        // The reorders come after a first visit, so re-sorting an already sorted child list is
        // what gets tested.
        for (const auto& [name, z] : tc.reorders) parent->getChildByName(name)->setLocalZOrder(z);
        // Drops the draws of the first visit, so that only the second visit is compared.
        drawn.clear();
        parent->visit(director->getRenderer(), Mat4::IDENTITY, 0);
        EXPECT_EQ(drawn, tc.expected) << tc.name;
        // Resets the renderer between cases.
        director->getRenderer()->clean();
    }
}

TEST_F(NodeTest, InvisibleNodesSkipTheirWholeSubtree) {
    std::vector<std::string> drawn;
    RecordingNode* root = RecordingNode::create("root", &drawn);
    RecordingNode* hidden = RecordingNode::create("hidden", &drawn);
    root->addChild(hidden);
    hidden->addChild(RecordingNode::create("grandchild", &drawn));
    // The hidden node's child is visible, yet it is still expected to be skipped.
    hidden->setVisible(false);
    root->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(drawn, std::vector<std::string>{"root"});
}

struct TransformCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    Size size;
    float scale;
    float rotation;
    float skewX;
    bool ignoreAnchor;
    Vec2 point;
    Vec2 expected;
};

TEST_F(NodeTest, NodeToParentTransformMapsPoints) {
    // Worked examples: with anchor 0.5 and size 4, the anchor is the point (2,2), which lands on
    // the position (10,20). Scale 2 about the anchor (2,2) takes (4,4) to (6,6), and placing the
    // anchor at (0,0) gives (4,4). With rotation 90, (1,0) becomes (0,-1). Skew x 45 adds y·tan45
    // to x, so (0,1) becomes (1,1).
    const TransformCase cases[] = {
        {"translation", {10, 20}, {0, 0}, {0, 0}, 1, 0, 0, false, {1, 1}, {11, 21}},
        {"anchor sits on the position", {10, 20}, {0.5f, 0.5f}, {4, 4}, 1, 0, 0, false, {2, 2}, {10, 20}},
        {"scale about the anchor", {0, 0}, {0.5f, 0.5f}, {4, 4}, 2, 0, 0, false, {4, 4}, {4, 4}},
        {"rotation is clockwise", {0, 0}, {0, 0}, {0, 0}, 1, 90, 0, false, {1, 0}, {0, -1}},
        {"ignored anchor puts the origin on the position",
         {10, 10},
         {0.5f, 0.5f},
         {4, 4},
         1,
         0,
         0,
         true,
         {0, 0},
         {10, 10}},
        {"skew x", {0, 0}, {0, 0}, {0, 0}, 1, 0, 45, false, {0, 1}, {1, 1}},
    };
    for (const auto& tc : cases) {
        Node* n = Node::create();
        n->setContentSize(tc.size);
        n->setAnchorPoint(tc.anchor);
        n->setPosition(tc.position);
        n->setScale(tc.scale);
        n->setRotation(tc.rotation);
        n->setSkewX(tc.skewX);
        n->setIgnoreAnchorPointForPosition(tc.ignoreAnchor);
        // The node has no parent, so only its own node-to-parent transform is applied.
        const Vec2 p = n->getNodeToParentTransform().transformPoint(tc.point);
        EXPECT_NEAR(p.x, tc.expected.x, 1e-4) << tc.name;
        EXPECT_NEAR(p.y, tc.expected.y, 1e-4) << tc.name;
    }
}

TEST_F(NodeTest, WorldAndNodeSpaceConversionsAreInverse) {
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    parent->setRotation(30);
    RecordingNode* child = RecordingNode::create("child", nullptr);
    child->setPosition(5, 7);
    child->setContentSize(Size(10, 10));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(child);

    // The round trip goes through the parent's offset, its scale 2 and its 30° rotation, and it
    // must come back to (3,4).
    const Vec2 world = child->convertToWorldSpace(Vec2(3, 4));
    const Vec2 local = child->convertToNodeSpace(world);
    EXPECT_NEAR(local.x, 3, 1e-3);
    EXPECT_NEAR(local.y, 4, 1e-3);
    // The AR variants measure from the anchor, which sits on the child's position in parent space.
    const Vec2 anchorWorld = child->convertToWorldSpaceAR(Vec2::ZERO);
    const Vec2 expected = parent->convertToWorldSpace(child->getPosition());
    EXPECT_NEAR(anchorWorld.x, expected.x, 1e-3);
    EXPECT_NEAR(anchorWorld.y, expected.y, 1e-3);
    EXPECT_NEAR(child->convertToNodeSpaceAR(anchorWorld).x, 0, 1e-3);

    parent->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    // The visit starts from identity, so the transform handed to draw should equal the
    // node-to-world transform.
    EXPECT_TRUE(child->lastTransform.equals(child->getNodeToWorldTransform(), 1e-4f));
    child->setPositionX(8);  // a moved child gets a fresh transform on the next visit
    parent->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_TRUE(child->lastTransform.equals(child->getNodeToWorldTransform(), 1e-4f));
    // The position (8,7) minus the anchor in points (5,5) gives origin (3,2), and the size is
    // 10×10 at scale 1 in parent space.
    EXPECT_EQ(child->getBoundingBox(), Rect(3, 2, 10, 10));
}

TEST_F(NodeTest, ChildrenAreRetainedAndReleased) {
    Node* parent = Node::create();
    parent->retain();
    bool dead = false;
    Node* child = Node::create();
    // Tracked sets dead when it is destroyed. Attached as the user object, it shows when the child
    // is destroyed.
    auto* marker = new Tracked(&dead);
    child->setUserObject(marker);
    // Drops the creator's reference, so the child now holds the marker.
    marker->release();
    parent->addChild(child);
    // Two references: the parent's and the pool's.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(child->getParent(), parent);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->removeFromParent();
    EXPECT_TRUE(dead);  // the child died and released its user object

    // These autoreleased children survive the pool clear because the retained parent holds them.
    parent->addChild(Node::create());
    parent->addChild(Node::create());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(parent->getChildrenCount(), 2);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->release();
}

TEST_F(NodeTest, RefusedAdditionsLeaveTheTreeUnchanged) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    // A null child, a cycle, a node added to itself and a child that already has a parent are all
    // expected to be refused without changing the tree.
    a->addChild(nullptr);
    c->addChild(a);  // would make a cycle
    c->addChild(c);
    a->addChild(c);  // already has a parent
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(a->getChildrenCount(), 1);
    EXPECT_EQ(c->getChildrenCount(), 0);
}

TEST_F(NodeTest, LookupByTagAndName) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    // The third argument is the tag 42; the z is 3.
    parent->addChild(tagged, 3, 42);
    parent->addChild(named, -1, "hero");
    EXPECT_EQ(tagged->getLocalZOrder(), 3);
    EXPECT_EQ(parent->getChildByTag(42), tagged);
    EXPECT_EQ(parent->getChildByName("hero"), named);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    // An empty name is expected to match no child.
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    parent->removeChildByName("hero");
    parent->removeChildByTag(42);
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
    Scene* scene = runScene();
    // Measured relative to this count because the scene is already attached; adding the two-node
    // subtree adds 2.
    const int attachedBefore = Node::getAttachedNodeCount();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(Node::getAttachedNodeCount(), attachedBefore + 2);
    EXPECT_EQ(child->getScene(), scene);
    parent->retain();
    // Passing false means exit without cleanup. The whole subtree is expected to stop running, and
    // the count falls back.
    parent->removeFromParentAndCleanup(false);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(Node::getAttachedNodeCount(), attachedBefore);
    EXPECT_EQ(child->getScene(), nullptr);
    parent->release();
}

// A Node that counts its update calls.
class Counter : public Node {
public:
    static Counter* create() {
        auto* n = new Counter();
        n->autorelease();
        return n;
    }
    void update(float) override { ++updates; }
    int updates = 0;
};

TEST_F(NodeTest, SchedulesFollowTheRunningStateAndCleanupEndsThem) {
    Scene* scene = runScene();
    Counter* node = Counter::create();
    node->retain();
    int ticks = 0;
    node->scheduleUpdate();
    // Keyed as "tick" so that isScheduled can find it later.
    node->schedule([&ticks](float) { ++ticks; }, "tick");
    director->mainLoop(0.0f);
    director->mainLoop(0.0f);
    EXPECT_EQ(node->updates, 0);  // not running: paused
    EXPECT_EQ(ticks, 0);

    scene->addChild(node);
    director->mainLoop(0.0f);
    director->mainLoop(0.0f);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(ticks, 1);  // first tick starts the clock

    node->removeFromParent();  // with cleanup
    // The removal includes cleanup, so both the update and the keyed schedule are expected to be
    // gone.
    EXPECT_FALSE(scheduler->isUpdateScheduled(node));
    EXPECT_FALSE(node->isScheduled("tick"));
    node->release();
}

TEST_F(NodeTest, ScriptEngineHearsNodeEventsForScriptNodes) {
    RecordingScriptEngine* engine = installRecordingEngine();
    // The type is Lua, not the kit's default of none; under this type the test expects node events
    // to reach the engine.
    engine->scriptType = kScriptTypeLua;
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    node->removeFromParent();
    // The scene itself was created while the engine was installed too.
    std::vector<int> nodeOnly(engine->nodeEvents.end() - 5, engine->nodeEvents.end());
    // The last five events come from adding to the running scene and then removing with cleanup.
    // In order they are: enter, enter transition finished, exit transition started, exit and
    // cleanup.
    EXPECT_EQ(nodeOnly, (std::vector<int>{kNodeOnEnter, kNodeOnEnterTransitionDidFinish, kNodeOnExitTransitionDidStart,
                                          kNodeOnExit, kNodeOnCleanup}));
}

TEST_F(NodeTest, RemovingSiblingsFromAnExitCallbackIsSafe) {
    Scene* scene = runScene();
    Node* parent = Node::create();
    scene->addChild(parent);
    Node* first = Node::create();
    Node* second = Node::create();
    parent->addChild(first);
    parent->addChild(second);
    // first's exit callback removes second while removeAllChildren is still walking the children.
    // The walk is expected to finish with no children left.
    first->setOnExitCallback([second] { second->removeFromParent(); });
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(NodeTest, OpacityAndColourCascadeWhenEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor(Color3B(255, 0, 100));
    // Cascading is off, so the child keeps its own 255.
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 100));
    child->setOpacity(128);
    // The parent's 128 times the child's 128, divided by 255, is about 64.25, shown as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setCascadeOpacityEnabled(false);
    // With cascading off, the child shows its own 128 again.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

// Counts how often the parent's colour and opacity reach it.
class CascadeCounter : public Node {
public:
    // The counter lives outside the node, so many children can share one total.
    static CascadeCounter* create(int* visits) {
        auto* n = new CascadeCounter();
        n->_visits = visits;
        n->autorelease();
        return n;
    }
    // Counts the call, then defers to Node so that the displayed values are still computed.
    void updateDisplayedColor(const Color3B& parentColor) override {
        ++*_visits;
        Node::updateDisplayedColor(parentColor);
    }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        ++*_visits;
        Node::updateDisplayedOpacity(parentOpacity);
    }

private:
    int* _visits = nullptr;
};

TEST_F(NodeTest, AddingChildrenToACascadingParentVisitsEachChildOnce) {
    int visits = 0;
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(200, 100, 50));
    parent->setOpacity(100);
    const int n = 2000;
    for (int i = 0; i < n; ++i) parent->addChild(CascadeCounter::create(&visits));
    // 2000 children and 4000 visits mean each addition updates only the new child and not its
    // earlier siblings.
    EXPECT_EQ(visits, 2 * n);  // one colour and one opacity visit per child
    for (Node* c : parent->getChildren()) {
        ASSERT_EQ(c->getDisplayedColor(), Color3B(200, 100, 50));
        ASSERT_EQ(c->getDisplayedOpacity(), 100);
    }

    // A parent that still shows the tint of a former parent is set right, with everything below it.
    Node* tinted = Node::create();
    tinted->setCascadeColorEnabled(true);
    tinted->setCascadeOpacityEnabled(true);
    tinted->setColor(Color3B(0, 0, 0));
    tinted->setOpacity(0);
    Node* moved = Node::create();
    moved->setCascadeColorEnabled(true);
    moved->setCascadeOpacityEnabled(true);
    Node* old = Node::create();
    moved->addChild(old);
    // Under tinted, moved and old take on black and opacity 0.
    tinted->addChild(moved);
    moved->removeFromParent();
    Node::create()->addChild(moved);
    ASSERT_EQ(moved->getDisplayedOpacity(), 0);
    // Adding a child is expected to set moved and old back to white and 255.
    moved->addChild(Node::create());
    EXPECT_EQ(moved->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(moved->getDisplayedOpacity(), 255);
    EXPECT_EQ(old->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(old->getDisplayedOpacity(), 255);
}

}  // namespace
}  // namespace enginetest
