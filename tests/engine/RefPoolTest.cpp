// Reference counting, the autorelease pool drained per frame, the script engine's death notice,
// and the retaining containers.
#include "EngineTestKit.h"

namespace enginetest {
namespace {

using RefPoolTest = EngineTest;

// A new Tracked starts at a reference count of 1, gets an _ID above 0 that is larger than any
// earlier one, and has _luaID 0. The releases at the end balance the counts: a goes 1, then 2
// after retain, then 0 after two releases; b needs one release.
TEST_F(RefPoolTest, CountsStartAtOneAndIdsAreUnique) {
    auto* a = new Tracked();
    auto* b = new Tracked();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_GT(a->_ID, 0u);
    EXPECT_GT(b->_ID, a->_ID);
    EXPECT_EQ(a->_luaID, 0);
    a->retain();
    EXPECT_EQ(a->getReferenceCount(), 2u);
    a->release();
    a->release();
    b->release();
}

// Both objects start at count 1 in the pool. kept is retained to 2, so the frame's drain brings it
// to 1. dropped falls from 1 to 0 and is destroyed. The flag passed to Tracked is what shows the
// destruction.
TEST_F(RefPoolTest, AutoreleasedObjectDiesAtTheEndOfTheFrameUnlessRetained) {
    bool keptDead = false, droppedDead = false;
    auto* kept = new Tracked(&keptDead);
    auto* dropped = new Tracked(&droppedDead);
    kept->autorelease();
    dropped->autorelease();
    kept->retain();

    // One frame with dt 0 ends with the current autorelease pool being drained.
    director->mainLoop(0.0f);
    EXPECT_TRUE(droppedDead);
    EXPECT_FALSE(keptDead);
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    director->mainLoop(0.0f);  // not in the pool any more: a second drain must not release it again
    EXPECT_FALSE(keptDead);
    kept->release();
    EXPECT_TRUE(keptDead);
}

// The count goes 1, then 2 after retain. Two autorelease calls queue two pending releases, so one
// clear brings it to 0 and it dies. If the object were stored once per pool, it would survive at a
// count of 1.
TEST_F(RefPoolTest, EachAutoreleaseCountsOnce) {
    bool dead = false;
    auto* obj = new Tracked(&dead);
    obj->retain();
    obj->autorelease();
    obj->autorelease();
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(obj));
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(dead);
}

// outer's callback runs while outer dies during the first clear and autoreleases inner into the
// same pool. That clear leaves inner alone, still in the pool at count 1. Only the second clear
// releases it.
TEST_F(RefPoolTest, ObjectsAutoreleasedWhileDrainingWaitForTheNextDrain) {
    bool innerDead = false;
    auto* inner = new Tracked(&innerDead);
    auto* outer = new Tracked(nullptr, [inner] { inner->autorelease(); });
    outer->autorelease();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    EXPECT_FALSE(innerDead);
    EXPECT_TRUE(pool->contains(inner));
    pool->clear();
    EXPECT_TRUE(innerDead);
}

// Building an AutoreleasePool makes it the current pool for as long as it lives. Destroying it
// releases what it holds, which is why dead turns true at the closing brace, and makes the outer
// pool current again.
TEST_F(RefPoolTest, NestedPoolTakesObjectsUntilItIsDestroyed) {
    AutoreleasePool* outerPool = PoolManager::getInstance()->getCurrentPool();
    EXPECT_EQ(outerPool->getName(), "cocos2d autorelease pool");
    bool dead = false;
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), &inner);
        (new Tracked(&dead))->autorelease();
        EXPECT_FALSE(dead);
    }
    EXPECT_TRUE(dead);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), outerPool);
}

// Only the object whose _luaID is nonzero is reported to the script engine when its last reference
// goes. Its address is saved before release so the check never reads through the freed object.
TEST_F(RefPoolTest, ScriptEngineHearsOnlyOfObjectsWithAScriptHandle) {
    RecordingScriptEngine* engine = installRecordingEngine();
    auto* plain = new Tracked();
    auto* scripted = new Tracked();
    scripted->_luaID = 7;
    Ref* scriptedAddress = scripted;
    plain->release();
    scripted->release();
    ASSERT_EQ(engine->removedObjects.size(), 1u);
    EXPECT_EQ(engine->removedObjects[0], scriptedAddress);
}

TEST_F(RefPoolTest, ObjectsDyingWithoutAScriptEngineAreFine) {
    // An object with a script handle still dies cleanly after the manager is gone, and its death
    // does not create a new manager: peekInstance stays null.
    ScriptEngineManager::destroyInstance();
    auto* scripted = new Tracked();
    scripted->_luaID = 3;
    scripted->release();
    EXPECT_EQ(ScriptEngineManager::peekInstance(), nullptr);
}

// ---------------------------------------------------------------- containers

struct Counted {
    // Three Tracked objects, each at count 1 held by the fixture alone. count(i) therefore reads 1
    // whenever no container holds node i, and the destructor drops that last reference.
    Counted() {
        for (auto& n : nodes) n = new Tracked();
    }
    ~Counted() {
        for (auto* n : nodes) n->release();
    }
    unsigned count(int i) const { return nodes[i]->getReferenceCount(); }
    Tracked* nodes[3];
};

// Trace: pushBack 0 and 1, insert node 2 at the front, then pushBack 0 again, giving [2, 0, 1, 0].
// Node 0 is now held by the fixture plus two slots, a count of 3, and node 1 sits at index 2.
TEST(VectorTest, HoldsOneReferencePerStoredElement) {
    Counted c;
    {
        Vector<Tracked*> v;
        v.pushBack(c.nodes[0]);
        v.pushBack(c.nodes[1]);
        v.insert(0, c.nodes[2]);
        v.pushBack(c.nodes[0]);
        EXPECT_EQ(c.count(0), 3u);
        EXPECT_EQ(v.at(0), c.nodes[2]);
        EXPECT_EQ(v.getIndex(c.nodes[1]), 2);

        // Replacing slot 0 releases node 2 (back to 1) and retains node 1 (up to 3), leaving [1,
        // 0, 1, 0].
        v.replace(0, c.nodes[1]);
        EXPECT_EQ(c.count(2), 1u);
        EXPECT_EQ(c.count(1), 3u);

        // Passing true removes every slot holding node 0, so its count drops from 3 to 1 and the
        // size from 4 to 2.
        v.eraseObject(c.nodes[0], true);
        EXPECT_EQ(c.count(0), 1u);
        EXPECT_EQ(v.size(), 2);

        {
            // Copying retains both node-1 slots, 3 to 5. Moving takes them over with no retain and
            // leaves copy empty. The end of the scope releases the two slots in moved, back to 3.
            Vector<Tracked*> copy(v);
            EXPECT_EQ(c.count(1), 5u);
            Vector<Tracked*> moved(std::move(copy));
            EXPECT_EQ(c.count(1), 5u);
            EXPECT_TRUE(copy.empty());
        }
        EXPECT_EQ(c.count(1), 3u);
        // popBack drops one slot (3 to 2). Destroying v at the brace drops the last one, back to
        // 1.
        v.popBack();
        EXPECT_EQ(c.count(1), 2u);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.count(i), 1u) << i;
}

TEST(VectorTest, BadIndicesAndNullsAreRefused) {
    Counted c;
    Vector<Tracked*> v;
    // A null push, an insert at index 5 into an empty vector and a replace at slot 0 of an empty
    // vector are each refused. Node 0 stays at 1 and the vector stays empty.
    v.pushBack(nullptr);
    v.insert(5, c.nodes[0]);
    v.replace(0, c.nodes[0]);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.at(0), nullptr);
    EXPECT_EQ(v.at(-1), nullptr);
    EXPECT_EQ(v.front(), nullptr);
    // erase with an index past the end returns end() and changes nothing.
    EXPECT_EQ(v.erase(3), v.end());
    EXPECT_EQ(c.count(0), 1u);
}

TEST(VectorTest, SelfAssignmentAndReassignmentKeepCountsRight) {
    Counted c;
    Vector<Tracked*> a{c.nodes[0], c.nodes[1]};
    Vector<Tracked*> b{c.nodes[1]};
    // Self-assignment leaves node 0 at 2 (fixture plus a).
    a = a;
    EXPECT_EQ(c.count(0), 2u);
    // b gives up its node-1 slot and takes a's two. Node 0 goes to 3. Node 1 goes 3, then 2, then
    // back to 3.
    b = a;
    EXPECT_EQ(c.count(0), 3u);
    EXPECT_EQ(c.count(1), 3u);
    // b releases its two slots and takes a's two with no retain, so both nodes end at 2 (fixture
    // plus b).
    b = std::move(a);
    EXPECT_EQ(c.count(0), 2u);
    EXPECT_EQ(c.count(1), 2u);
}

TEST(MapTest, HoldsOneReferencePerStoredValue) {
    Counted c;
    {
        Map<std::string, Tracked*> m;
        // Each key holds its own reference: node 0 under "a" and "b" reaches 3.
        m.insert("a", c.nodes[0]);
        m.insert("b", c.nodes[0]);
        EXPECT_EQ(c.count(0), 3u);
        m.insert("a", c.nodes[1]);  // replaces and releases the old value
        EXPECT_EQ(c.count(0), 2u);
        EXPECT_EQ(m.at("a"), c.nodes[1]);
        EXPECT_EQ(m.at("missing"), nullptr);
        // keys returns only the keys whose value is this object, so "a" is no longer listed after
        // its value was replaced.
        EXPECT_EQ(m.keys(c.nodes[0]), std::vector<std::string>{"b"});
        {
            // Copying the map retains every value. Node 0 goes to 3 here and back to 2 when the
            // copy ends.
            Map<std::string, Tracked*> copy(m);
            EXPECT_EQ(c.count(0), 3u);
        }
        // erase returns how many entries it removed: 1 the first time, 0 for a key that is already
        // gone. It releases node 0 down to 1.
        EXPECT_EQ(m.erase("b"), 1u);
        EXPECT_EQ(m.erase("b"), 0u);
        EXPECT_EQ(c.count(0), 1u);
        m.insert("c", c.nodes[2]);
        // clear releases node 2 (2 back to 1). The "d" entry added next is released when m is
        // destroyed.
        m.clear();
        EXPECT_EQ(c.count(2), 1u);
        m.insert("d", c.nodes[2]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.count(i), 1u) << i;
}

// After the creator's release the map's reference is the only one (count 1). Erasing the key drops
// it to 0 and destroys the object.
TEST(MapTest, ReleasingOneValueMayDestroyIt) {
    bool dead = false;
    auto* obj = new Tracked(&dead);
    Map<int, Tracked*> m;
    m.insert(1, obj);
    obj->release();
    EXPECT_FALSE(dead);
    m.erase(1);
    EXPECT_TRUE(dead);
}

}  // namespace
}  // namespace enginetest
