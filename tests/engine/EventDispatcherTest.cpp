// Event dispatcher: delivery order, propagation, the enable flag, listener ownership, changes made
// from inside callbacks, and per-node dispatchers.
#include "EngineTestKit.h"

namespace enginetest {
namespace {

class EventDispatcherTest : public EngineTest {
protected:
    // Returns the listener so tests can disable, reprioritise or remove it later. The lambda
    // copies label, so the caller's string may go away, and it captures this so that it can append
    // to calls.
    EventListenerCustom* listen(const std::string& name, const std::string& label, int priority) {
        auto* l = EventListenerCustom::create(name, [this, label](EventCustom*) { calls.push_back(label); });
        dispatcher->addEventListenerWithFixedPriority(l, priority);
        return l;
    }
    // Labels of the callbacks in the order they ran; each test gets a fresh fixture, so it starts
    // empty.
    std::vector<std::string> calls;
};

TEST_F(EventDispatcherTest, CustomEventsReachListenersOfTheirNameWithUserData) {
    int payload = 0;
    void* seen = nullptr;
    std::string seenName;
    dispatcher->addCustomEventListener("ping", [&](EventCustom* e) {
        seen = e->getUserData();
        seenName = e->getEventName();
    });
    // A listener on a different name; calls.empty() below shows that dispatching "ping" does not
    // reach it.
    listen("other", "other", 1);
    dispatcher->dispatchCustomEvent("ping", &payload);
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(seenName, "ping");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dispatcher->hasEventListener("ping"));
    EXPECT_FALSE(dispatcher->hasEventListener("nobody"));
}

TEST_F(EventDispatcherTest, DisabledDispatcherDeliversNothing) {
    listen("e", "l", 1);
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(calls.empty());
    dispatcher->setEnabled(true);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"l"});
}

TEST_F(EventDispatcherTest, NewDispatcherStartsDisabled) {
    auto* own = new EventDispatcher();
    EXPECT_FALSE(own->isEnabled());
    own->release();
}

TEST_F(EventDispatcherTest, OrderIsNegativeFixedThenSceneGraphFrontFirstThenPositiveFixed) {
    Scene* scene = runScene();
    Node* back = Node::create();
    Node* front = Node::create();
    Node* middle = Node::create();
    Node* onTopByGlobalZ = Node::create();
    scene->addChild(front, 5);
    scene->addChild(back, -1);
    scene->addChild(middle, 0);
    // Local z -10 alone would put this node behind every sibling.
    scene->addChild(onTopByGlobalZ, -10);
    // Global z 1 outranks the global z 0 that the other nodes keep, so the test expects it to be
    // heard first among the scene-graph listeners.
    onTopByGlobalZ->setGlobalZOrder(1.0f);

    auto sceneListener = [this](Node* node, const std::string& label) {
        auto* l = EventListenerCustom::create("e", [this, label, node](EventCustom* ev) {
            EXPECT_EQ(ev->getCurrentTarget(), node);
            calls.push_back(label);
        });
        dispatcher->addEventListenerWithSceneGraphPriority(l, node);
    };
    // Fixed and scene-graph listeners are registered interleaved, so the expected order cannot
    // come from registration order. Only the two priority-1 listeners share a priority, and
    // between them registration order holds (1a before 1b).
    listen("e", "fixed+7", 7);
    sceneListener(middle, "middle");
    listen("e", "fixed-1", -1);
    sceneListener(back, "back");
    listen("e", "fixed+1a", 1);
    sceneListener(front, "front");
    listen("e", "fixed-5", -5);
    listen("e", "fixed+1b", 1);
    sceneListener(onTopByGlobalZ, "globalZ");

    dispatcher->dispatchCustomEvent("e");
    // Worked order: the negative fixed listeners rise from -5 to -1. The scene-graph listeners go
    // front to back: globalZ (global 1), then front (z 5), middle (0) and back (-1). The positive
    // fixed listeners come last: 1a, 1b, 7.
    EXPECT_EQ(calls, (std::vector<std::string>{"fixed-5", "fixed-1", "globalZ", "front", "middle", "back", "fixed+1a",
                                               "fixed+1b", "fixed+7"}));

    calls.clear();
    // Local z 10 beats front's 5, so after the two negative fixed listeners and globalZ, index 3
    // is now back.
    back->setLocalZOrder(10);  // now the front-most of global z 0
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls[2], "globalZ");
    EXPECT_EQ(calls[3], "back");
}

TEST_F(EventDispatcherTest, SceneGraphListenersNeedARunningNode) {
    Scene* scene = runScene();
    Node* node = Node::create();
    node->retain();
    auto* l = EventListenerCustom::create("e", [this](EventCustom*) { calls.push_back("node"); });
    dispatcher->addEventListenerWithSceneGraphPriority(l, node);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(calls.empty());  // not in the running scene yet: paused

    scene->addChild(node);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls.size(), 1u);

    node->removeFromParent();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls.size(), 1u);
    // Leaving the scene only pauses the listener, so the dispatcher still counts it.
    EXPECT_TRUE(dispatcher->hasEventListener("e"));

    // Drops the test's own reference, which leaves the pool's as the last one.
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // a dying node takes its listeners along
    EXPECT_FALSE(dispatcher->hasEventListener("e"));
}

TEST_F(EventDispatcherTest, StopPropagationEndsDelivery) {
    listen("e", "first", -1);
    // The stopper at priority 1 sits between -1 and 2, and stopPropagation on the event keeps the
    // priority-2 listener from running.
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [this](EventCustom* e) {
                                                                                  calls.push_back("stopper");
                                                                                  e->stopPropagation();
                                                                              }),
                                                  1);
    listen("e", "never", 2);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "stopper"}));
}

TEST_F(EventDispatcherTest, DisabledListenerIsSkipped) {
    EventListenerCustom* l = listen("e", "l", 1);
    l->setEnabled(false);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, RefusedRegistrations) {
    // A listener without a callback is expected to be refused at registration.
    auto* noCallback = EventListenerCustom::create("e", nullptr);
    dispatcher->addEventListenerWithFixedPriority(noCallback, 1);
    EXPECT_FALSE(noCallback->isRegistered());

    auto* zero = EventListenerCustom::create("e", [this](EventCustom*) { calls.push_back("zero"); });
    // Fixed priority 0 is expected to be refused; in the order tested above, that slot between the
    // negative and positive fixed listeners is where scene-graph listeners are heard.
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());

    EventListenerCustom* twice = listen("e", "twice", 1);
    // Adding an already registered listener again, under another priority or with scene-graph
    // priority on a null node, and adding a null listener are all expected to be ignored. So
    // "twice" is heard exactly once.
    dispatcher->addEventListenerWithFixedPriority(twice, 2);
    dispatcher->addEventListenerWithSceneGraphPriority(twice, nullptr);
    dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"twice"});
}

TEST_F(EventDispatcherTest, DispatcherHoldsOneReferencePerListener) {
    auto* l = EventListenerCustom::create("e", [](EventCustom*) {});
    l->retain();
    dispatcher->addEventListenerWithFixedPriority(l, 1);
    EXPECT_EQ(l->getReferenceCount(), 3u);  // ours, the pool's, the dispatcher's
    dispatcher->removeEventListener(l);
    // Removal drops exactly the dispatcher's reference: 3 becomes 2.
    EXPECT_EQ(l->getReferenceCount(), 2u);
    EXPECT_FALSE(l->isRegistered());
    dispatcher->removeEventListener(l);  // unknown listener: no-op
    EXPECT_EQ(l->getReferenceCount(), 2u);
    l->release();
}

TEST_F(EventDispatcherTest, SetPriorityReordersFixedListeners) {
    EventListenerCustom* a = listen("e", "a", 1);
    listen("e", "b", 2);
    // Priority 3 moves a behind b at 2, and fixed listeners run in ascending priority.
    dispatcher->setPriority(a, 3);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
}

// ---------------------------------------------------------------- changes during a dispatch

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchHearsOnlyLaterEvents) {
    dispatcher->addCustomEventListener("e", [this](EventCustom*) {
        calls.push_back("adder");
        // The size check makes only the first dispatch add a listener. At -100 it would run before
        // the adder, yet it is first heard in the second dispatch.
        if (calls.size() == 1) listen("e", "added", -100);
    });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"adder"});
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "added", "adder"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedDuringDispatchIsNotCalledAfterwards) {
    EventListenerCustom* victim = nullptr;
    listen("e", "first", 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e",
                                    [this, &victim](EventCustom*) {
                                        calls.push_back("remover");
                                        dispatcher->removeEventListener(victim);
                                    }),
        2);
    // Priorities 1, 2 and 3 give first, remover, victim. Removing victim inside the same dispatch
    // is expected to keep it from being called.
    victim = listen("e", "victim", 3);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "remover"}));
}

TEST_F(EventDispatcherTest, ListenerRemovingItselfSurvivesItsOwnCallback) {
    // The closure holds a copy of this shared_ptr, and watch reports when that copy is destroyed
    // along with the closure.
    auto state = std::make_shared<int>(41);
    std::weak_ptr<int> watch = state;
    EventListenerCustom* self = nullptr;
    // self is captured by reference because the pointer is only known once create returns.
    self = EventListenerCustom::create("e", [this, state, &self](EventCustom*) {
        dispatcher->removeEventListener(self);
        calls.push_back(std::to_string(*state + 1));  // closure still alive
    });
    dispatcher->addEventListenerWithFixedPriority(self, 1);
    // After the reset, the closure holds the last owner of 41.
    state.reset();
    PoolManager::getInstance()->getCurrentPool()->clear();  // only the dispatcher holds it now
    // The callback removes its own listener first, and then it still reads *state. The test
    // expects 41 + 1 = "42", so the closure must outlive its own removal.
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"42"});
    // Once the dispatch is over, the listener and its closure are gone, which releases the last
    // owner.
    EXPECT_TRUE(watch.expired());
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventDispatcherTest, RemoveAllFromInsideADispatch) {
    dispatcher->addCustomEventListener("e", [this](EventCustom*) {
        calls.push_back("clearer");
        // Both removals run while "e" is still being dispatched. The priority-5 listeners on "e"
        // and "other" are expected never to run.
        dispatcher->removeCustomEventListeners("e");
        dispatcher->removeAllEventListeners();
    });
    listen("e", "never", 5);
    listen("other", "never-other", 5);
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("other");
    EXPECT_EQ(calls, std::vector<std::string>{"clearer"});
    EXPECT_FALSE(dispatcher->hasEventListener("e"));
}

TEST_F(EventDispatcherTest, NestedDispatchesAndPendingAdditions) {
    dispatcher->addCustomEventListener("outer", [this](EventCustom*) {
        calls.push_back("outer");
        // Added inside the outer dispatch. The nested dispatch of "inner" that follows hears only
        // "inner", as the expected calls show.
        listen("inner", "late-inner", 9);
        dispatcher->dispatchCustomEvent("inner");
    });
    listen("inner", "inner", 1);
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
    calls.clear();
    dispatcher->dispatchCustomEvent("inner");
    // After the outer dispatch returns, the pending listener has joined, and the priorities 1 and
    // 9 give this order.
    EXPECT_EQ(calls, (std::vector<std::string>{"inner", "late-inner"}));
}

TEST_F(EventDispatcherTest, RemovingAPendingListenerCancelsItsAddition) {
    dispatcher->addCustomEventListener("e", [this](EventCustom*) {
        // Only the first dispatch adds and removes; the second checks that the pending listener
        // never joined.
        if (!calls.empty()) return;
        calls.push_back("once");
        EventListenerCustom* pending = listen("e", "pending", 2);
        dispatcher->removeEventListener(pending);
    });
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"once"});
}

// ---------------------------------------------------------------- per-node dispatchers

TEST_F(EventDispatcherTest, NodeSwitchingDispatcherMovesOwnershipAndDropsOldListeners) {
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    auto* l = EventListenerCustom::create("e", [this](EventCustom*) { calls.push_back("node"); });
    dispatcher->addEventListenerWithSceneGraphPriority(l, node);

    auto* own = new EventDispatcher();
    own->setEnabled(true);
    // Only the change is checked, because other engine objects hold references to the main
    // dispatcher too.
    const unsigned mainCount = dispatcher->getReferenceCount();
    // The test expects own to gain the node's reference (2 = this test's plus the node's) and the
    // main dispatcher to lose one. The node's listener is also expected to leave the main
    // dispatcher.
    node->setEventDispatcher(own);
    EXPECT_EQ(node->getEventDispatcher(), own);
    EXPECT_EQ(own->getReferenceCount(), 2u);
    EXPECT_EQ(dispatcher->getReferenceCount(), mainCount - 1);
    EXPECT_FALSE(dispatcher->hasEventListener("e"));

    own->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("e", [this](EventCustom*) { calls.push_back("own"); }), node);
    dispatcher->dispatchCustomEvent("e");
    own->dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>{"own"});

    node->setEventDispatcher(nullptr);  // refused
    EXPECT_EQ(node->getEventDispatcher(), own);
    node->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();  // node dies and releases `own`
    EXPECT_EQ(own->getReferenceCount(), 1u);
    EXPECT_FALSE(own->hasEventListener("e"));
    own->release();
}

}  // namespace
}  // namespace enginetest
