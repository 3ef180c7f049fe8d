// Node components: one per name, one owner each, hooks with the owner set, the node's running
// state passed on, and the node's reference dropped when it dies or lets go.
#include "2d/Component.h"

#include "EngineTestKit.h"

namespace enginetest {
namespace {

// Records its hooks as "<hook>:<owner name>" in a shared log, and its own destruction.
class RecordingComponent : public Component {
public:
    static RecordingComponent* create(const std::string& name, std::vector<std::string>* log) {
        auto* c = new RecordingComponent();
        c->setName(name);
        c->_log = log;
        c->autorelease();
        return c;
    }
    ~RecordingComponent() override { _log->push_back("dtor:" + getName()); }
    void onAdd() override { note("add"); }
    void onRemove() override { note("remove"); }
    void onEnter() override { note("enter"); }
    void onExit() override { note("exit"); }

private:
    void note(const char* hook) {
        _log->push_back(std::string(hook) + ":" + getName() + "@" + (getOwner() ? getOwner()->getName() : "-"));
    }
    std::vector<std::string>* _log = nullptr;
};

// The log outlives the components: the last of them go when the fixture drains the pool.
class ComponentTest : public EngineTest {
protected:
    std::vector<std::string> hooks;
};

TEST_F(ComponentTest, AddGetRemoveAndRefusals) {
    std::vector<std::string> logged;
    const LogSink old = setLogSink([&](const std::string& l) { logged.push_back(l); });
    Node* a = Node::create();
    a->setName("a");
    Node* b = Node::create();
    b->setName("b");
    auto* first = RecordingComponent::create("x", &hooks);
    auto* twin = RecordingComponent::create("x", &hooks);

    EXPECT_TRUE(a->addComponent(first));
    EXPECT_EQ(a->getComponent("x"), first);
    EXPECT_EQ(first->getOwner(), a);
    EXPECT_EQ(a->getComponent("y"), nullptr);

    // A taken name and a component with an owner are refused, each with one line.
    EXPECT_FALSE(a->addComponent(twin));
    EXPECT_FALSE(b->addComponent(first));
    EXPECT_FALSE(a->addComponent(nullptr));
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_EQ(twin->getOwner(), nullptr);
    EXPECT_EQ(first->getOwner(), a);
    EXPECT_EQ(a->getComponent("x"), first);

    // Removing by pointer removes only that object, not another of the same name.
    EXPECT_TRUE(b->addComponent(twin));
    EXPECT_FALSE(a->removeComponent(twin));
    EXPECT_EQ(a->getComponent("x"), first);
    EXPECT_TRUE(a->removeComponent(first));
    EXPECT_EQ(a->getComponent("x"), nullptr);
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_FALSE(a->removeComponent("x"));
    EXPECT_TRUE(b->removeComponent("x"));

    EXPECT_EQ(hooks, (std::vector<std::string>{"add:x@a", "add:x@b", "remove:x@a", "remove:x@b"}));
    setLogSink(old);
}

TEST_F(ComponentTest, TheNodeHoldsAReferenceUntilItDiesOrLetsGo) {
    Node* node = Node::create();
    node->setName("n");
    node->retain();
    auto* kept = RecordingComponent::create("kept", &hooks);
    auto* dropped = RecordingComponent::create("dropped", &hooks);
    node->addComponent(kept);
    node->addComponent(dropped);
    PoolManager::getInstance()->getCurrentPool()->clear();  // only the node's references are left
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    node->removeComponent("dropped");
    EXPECT_EQ(hooks.back(), "dtor:dropped");

    // A component kept elsewhere outlives the node, with no owner.
    kept->retain();
    node->release();
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(hooks.back(), "dtor:kept");

    // removeAllComponents lets go of every one.
    Node* other = Node::create();
    other->setName("o");
    other->retain();
    other->addComponent(RecordingComponent::create("p", &hooks));
    other->addComponent(RecordingComponent::create("q", &hooks));
    PoolManager::getInstance()->getCurrentPool()->clear();
    hooks.clear();
    other->removeAllComponents();
    EXPECT_EQ(hooks, (std::vector<std::string>{"remove:p@o", "remove:q@o", "dtor:p", "dtor:q"}));
    EXPECT_EQ(other->getComponent("p"), nullptr);
    other->release();
}

TEST_F(ComponentTest, ComponentsEnterAndExitWithTheirNode) {
    Scene* scene = runScene();
    Node* parent = Node::create();
    parent->setName("parent");
    Node* child = Node::create();
    child->setName("child");
    parent->addChild(child);
    parent->addComponent(RecordingComponent::create("pc", &hooks));
    child->addComponent(RecordingComponent::create("cc", &hooks));
    hooks.clear();

    scene->addChild(parent);
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter:pc@parent", "enter:cc@child"}));
    hooks.clear();
    parent->removeFromParent();
    EXPECT_EQ(hooks, (std::vector<std::string>{"exit:pc@parent", "exit:cc@child"}));

    // A hook that removes its own component mid-walk does not disturb the walk.
    class SelfRemoving : public Component {
    public:
        void onEnter() override { getOwner()->removeComponent(this); }
    };
    auto* self = new SelfRemoving();
    self->setName("self");
    self->autorelease();
    child->addComponent(self);
    hooks.clear();
    scene->addChild(parent);
    EXPECT_EQ(child->getComponent("self"), nullptr);
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter:pc@parent", "enter:cc@child"}));
}

}  // namespace
}  // namespace enginetest
