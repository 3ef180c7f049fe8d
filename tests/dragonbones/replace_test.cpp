// Changing what armatures show at run time: display replacement (with the skin display's origin kept and the
// pivot corrected), skins, child armatures put into slots, and bones and slots moved in and out of armatures.
#include "animation/Animation.h"
#include "factory/BaseFactory.h"

#include "db_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace dragonBones;
using dbtest::readAll;

// Base fixture for the tests below. It loads a sample's skeleton and atlas under one name, builds
// armatures on the instance's clock, and disposes whatever is still live at the end.
class HeadlessSet : public ::testing::Test {
protected:
    // Loads a sample set under its own name; answers the data.
    DragonBonesData* load(const std::string& folder, const std::string& skeleton, const std::string& atlas,
                          const std::string& name) {
        const std::string dir = dbtest::fixtureDir() + folder + "/";
        const std::string ske = readAll(dir + skeleton);
        const std::string tex = readAll(dir + atlas);
        DragonBonesData* data = factory.parseDragonBonesData(ske.data(), ske.size(), name);
        if (data != nullptr) {
            // The atlas is parsed only after the skeleton parses, and under the same name, so that
            // displays can find their textures.
            factory.parseTextureAtlasData(tex.data(), tex.size(), nullptr, name);
        }
        return data;
    }
    Armature* build(const std::string& armature, const std::string& name) {
        Armature* built = factory.buildArmature(armature, name);
        if (built != nullptr) {
            built->setClock(instance.getClock());
            built_.push_back(built);
        }
        return built;
    }
    // Armatures that a test already disposed are skipped. Some are already back in the pool, and
    // others have lost their data.
    void TearDown() override {
        for (Armature* armature : built_) {
            if (!armature->isInPool() && armature->getArmatureData() != nullptr) {
                armature->dispose();
            }
        }
        // The zero-length advance completes pending disposals, so pooled objects are settled
        // before the factory clears its data.
        instance.advanceTime(0.0f);
        factory.clear(true);
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            instance.advanceTime(1.0f / 60.0f);
        }
    }

    DragonBones instance;
    HeadlessFactory factory{&instance};
    std::vector<Armature*> built_;
};

class ReplaceTest : public HeadlessSet {
protected:
    // weapon must show a display, because the replacement tests compare against it.
    void SetUp() override {
        ASSERT_NE(load("replace_slot_display_main", "main_ske.json", "main_tex.json", "main"), nullptr);
        armature = build("MyArmature", "main");
        ASSERT_NE(armature, nullptr);
        weapon = armature->getSlot("weapon");
        ASSERT_NE(weapon, nullptr);
        ASSERT_NE(weapon->getDisplayData(), nullptr);
    }
    Armature* armature = nullptr;
    Slot* weapon = nullptr;
};

TEST_F(ReplaceTest, ReplacedDisplayKeepsTheSkinOriginAndMovesThePivot) {
    DisplayData* skinDisplay = weapon->getDisplayData();
    // Taken before the swap so that the next tick can show the slot did not move.
    const Matrix before = weapon->globalTransformMatrix;
    // Copies display "display0009" from slot "ball" of MyArmature into weapon's current place.
    ASSERT_TRUE(factory.replaceSlotDisplay("main", "MyArmature", "ball", "display0009", weapon));
    DisplayData* ball = weapon->getDisplayData();
    ASSERT_NE(ball, nullptr);
    EXPECT_NE(ball, skinDisplay);
    EXPECT_EQ(ball->name, "display0009");
    // The raw list still holds the skin's display, and the slot origin stays that display's
    // transform.
    EXPECT_EQ(weapon->getRawDisplayDatas()[0], skinDisplay);
    EXPECT_EQ(weapon->origin, &skinDisplay->transform);
    ASSERT_NE(static_cast<ImageDisplayData*>(ball)->texture, nullptr) << "the texture is found for the new display";

    // Both displays are placed by a translation only (skin: 65, 5; ball: 104.9445, -0.1317), so each image's own
    // origin sits at the negated translation and the correction is the skin's translation less the ball's.
    EXPECT_NEAR(weapon->getPivotCorrection().x, -39.9445f, 1e-4f);
    // From the translations above: x is 65 − 104.9445 = −39.9445 and y is 5 − (−0.1317) = 5.1317.
    EXPECT_NEAR(weapon->getPivotCorrection().y, 5.1317f, 1e-4f);

    tick();
    EXPECT_NEAR(weapon->globalTransformMatrix.tx, before.tx, 1e-3f) << "the slot stays where the skin put it";
    EXPECT_NEAR(weapon->globalTransformMatrix.ty, before.ty, 1e-3f);

    // Back to the skin's display: no correction.
    factory.replaceDisplay(weapon, skinDisplay, 0);
    // Restoring the skin's own display at place 0 clears both parts of the correction.
    EXPECT_EQ(weapon->getDisplayData(), skinDisplay);
    EXPECT_EQ(weapon->getPivotCorrection().x, 0.0f);
    EXPECT_EQ(weapon->getPivotCorrection().y, 0.0f);
}

TEST_F(ReplaceTest, MissingSourcesChangeNothing) {
    DisplayData* skinDisplay = weapon->getDisplayData();
    const struct {
        const char* data;
        const char* armature;
        const char* slot;
        const char* display;
    } cases[] = {{"main", "None", "ball", "display0009"},
                 {"none", "MyArmature", "ball", "display0009"},
                 {"main", "MyArmature", "nothing", "display0009"}};
    for (const auto& c : cases) {
        // Unknown armature, data or slot names make both single and list replacement fail, and
        // weapon keeps its skin display.
        EXPECT_FALSE(factory.replaceSlotDisplay(c.data, c.armature, c.slot, c.display, weapon)) << c.armature << c.slot;
        EXPECT_FALSE(factory.replaceSlotDisplayList(c.data, c.armature, c.slot, weapon))
            << c.armature << c.slot << " (list)";
        EXPECT_EQ(weapon->getDisplayData(), skinDisplay);
    }
    // An unknown display name fails, and so does a null target slot.
    EXPECT_FALSE(factory.replaceSlotDisplay("main", "MyArmature", "ball", "nothing", weapon));
    EXPECT_FALSE(factory.replaceSlotDisplay("main", "MyArmature", "ball", "display0009", nullptr));
    // The list form copies ball's display list into weapon, so the current place shows
    // display0009.
    EXPECT_TRUE(factory.replaceSlotDisplayList("main", "MyArmature", "ball", weapon));
    EXPECT_EQ(weapon->getDisplayData()->name, "display0009");
}

TEST_F(ReplaceTest, EmptyingAndOutOfRangePlaces) {
    Slot* mesh = armature->getSlot("mesh");
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->getMeshData(), nullptr);
    // With index -1 the current place, index 0, is emptied. Its mesh data and deform vertices go,
    // but the index does not change.
    factory.replaceDisplay(mesh, nullptr, -1);
    EXPECT_EQ(mesh->getDisplayData(), nullptr);
    EXPECT_EQ(mesh->getMeshData(), nullptr);
    EXPECT_TRUE(mesh->deformVertices.empty());
    EXPECT_EQ(mesh->getDisplayIndex(), 0) << "the index stays; the place is empty";
    // The rig must keep ticking with an empty place.
    tick(3);

    DisplayData* skinDisplay = weapon->getDisplayData();
    // Index 5 is beyond a one-entry list, so nothing is placed and -1 comes back.
    EXPECT_EQ(weapon->replaceDisplayData(skinDisplay, 5), -1) << "beyond the list: nothing to make room for";
    EXPECT_EQ(weapon->getDisplayDatas().size(), 1u);
    // Index 1 equals the list size, so both the display list and the raw list grow to 2.
    EXPECT_EQ(weapon->replaceDisplayData(skinDisplay, 1), 1) << "right after the list: one more place";
    ASSERT_EQ(weapon->getDisplayDatas().size(), 2u);
    EXPECT_EQ(weapon->getRawDisplayDatas().size(), 2u);
    weapon->setDisplayIndex(1);
    tick();
    EXPECT_EQ(weapon->getDisplayData(), skinDisplay);
    EXPECT_EQ(weapon->origin, &skinDisplay->transform) << "a place without a skin display keeps its own origin";
}

TEST_F(ReplaceTest, SkinsFallBackToTheDefaultOrEmptySlots) {
    ArmatureData* data = armature->getArmatureData();
    DisplayData* ballDisplay = data->defaultSkin->getDisplay("ball", "display0009");
    ASSERT_NE(ballDisplay, nullptr);
    // A pooled skin named "alt" with a single mapping, weapon to ball's display. Its parent is the
    // armature data, so other slots can fall back on the default skin.
    SkinData* skin = BaseObject::borrowObject<SkinData>();
    skin->name = "alt";
    skin->parent = data;
    skin->displays["weapon"] = {ballDisplay};

    const std::vector<std::string> exclude{"weapon"};
    // Excluding weapon leaves it on its skin display, while the other slots still receive
    // displays.
    EXPECT_TRUE(factory.replaceSkin(armature, skin, false, &exclude)) << "other slots took the default skin's";
    EXPECT_NE(weapon->getDisplayData(), ballDisplay);

    // changeSkin applies alt's mapping to weapon. point keeps a display taken from the default
    // skin.
    EXPECT_TRUE(factory.changeSkin(armature, skin));
    EXPECT_EQ(weapon->getDisplayData(), ballDisplay);
    EXPECT_EQ(weapon->origin, &ballDisplay->transform) << "a skin's displays are the slot's own";
    EXPECT_NE(armature->getSlot("point")->getDisplayData(), nullptr);

    // Without a default skin to fall back on, override empties every slot the skin lacks.
    skin->parent = nullptr;
    // With no parent there is no default skin, so override empties point's list while weapon keeps
    // its mapping.
    EXPECT_TRUE(factory.replaceSkin(armature, skin, true));
    EXPECT_EQ(armature->getSlot("point")->getDisplayData(), nullptr);
    EXPECT_TRUE(armature->getSlot("point")->getDisplayDatas().empty());
    EXPECT_EQ(weapon->getDisplayData(), ballDisplay);
    tick(2);

    // A null armature or a null skin both fail.
    EXPECT_FALSE(factory.replaceSkin(nullptr, skin));
    EXPECT_FALSE(factory.replaceSkin(armature, nullptr));
    skin->displays.clear();  // the displays are the default skin's
    skin->returnToPool();
}

// A bone list change rebuilds every playing state's timelines (with new running values) at the next tick; the
// pose then goes on exactly as that of an untouched twin: bones, slot colours and mesh deforms.
TEST_F(HeadlessSet, TimelinesRebuiltWhilePlayingPoseAsBefore) {
    const struct {
        const char* folder;
        const char* skeleton;
        const char* atlas;
        const char* armature;
        const char* animation;
    } cases[] = {
        {"mecha_1406", "mecha_1406_ske.json", "mecha_1406_tex.json", "mecha_1406", "walk"},     // bones, IK
        {"you_xin_body", "body_ske.json", "body_tex.json", "body", "speak"},                    // deform
        {"progress_bar", "progress_bar_ske.json", "progress_bar_tex.json", "loading", "idle"},  // colour
    };
    // Each sample loads under its folder name, so the three data sets do not collide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_NE(load(c.folder, c.skeleton, c.atlas, c.folder), nullptr);
        // Two armatures from the same data, both on the clock. Only rebuilt has its bone list
        // changed.
        Armature* rebuilt = build(c.armature, c.folder);
        Armature* twin = build(c.armature, c.folder);
        ASSERT_NE(rebuilt, nullptr);
        ASSERT_NE(twin, nullptr);
        rebuilt->getAnimation()->play(c.animation);
        twin->getAnimation()->play(c.animation);
        // Seven ticks first, so the timelines are rebuilt in the middle of playback and not at
        // time zero.
        tick(7);
        Bone* first = rebuilt->getBones().front();
        // Removing the first bone and adding it back changes the bone list, which triggers the
        // rebuild on the next tick.
        ASSERT_TRUE(rebuilt->_removeBoneFromBoneList(first));
        ASSERT_TRUE(rebuilt->_addBoneToBoneList(first));
        for (int t = 0; t < 40; ++t) {
            tick();
            ASSERT_EQ(rebuilt->getBones().size(), twin->getBones().size());
            for (std::size_t i = 0; i < twin->getBones().size(); ++i) {
                const Matrix& a = rebuilt->getBones()[i]->globalTransformMatrix;
                const Matrix& b = twin->getBones()[i]->globalTransformMatrix;
                // memcmp requires bit-identical matrices, with no tolerance.
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "tick " << t << ", bone " << i;
            }
            ASSERT_EQ(rebuilt->getSlots().size(), twin->getSlots().size());
            for (std::size_t i = 0; i < twin->getSlots().size(); ++i) {
                const Slot* a = rebuilt->getSlots()[i];
                const Slot* b = twin->getSlots()[i];
                // Slot colour transforms are also compared bit for bit, and deform vertices
                // element by element.
                ASSERT_EQ(std::memcmp(&a->colorTransform, &b->colorTransform, sizeof a->colorTransform), 0)
                    << "tick " << t << ", slot " << i;
                ASSERT_EQ(a->deformVertices, b->deformVertices) << "tick " << t << ", slot " << i;
            }
        }
    }
}

// Swapping in a skin that shows the same armature at a place keeps that armature (and its playback).
TEST_F(HeadlessSet, SkinSwapKeepsUnchangedChildArmatures) {
    ASSERT_NE(load("progress_bar", "progress_bar_ske.json", "progress_bar_tex.json", "bar"), nullptr);
    Armature* bar = build("progress_bar", "bar");
    ASSERT_NE(bar, nullptr);
    Slot* holder = nullptr;
    // Takes the last slot that holds a child armature.
    for (Slot* slot : bar->getSlots()) {
        if (slot->getChildArmature() != nullptr) {
            holder = slot;
        }
    }
    ASSERT_NE(holder, nullptr);
    Armature* child = holder->getChildArmature();
    tick(5);
    // Changing to the default skin shows the same armature at that place, so the child is kept.
    ASSERT_TRUE(factory.changeSkin(bar, bar->getArmatureData()->defaultSkin));
    tick();
    EXPECT_EQ(holder->getChildArmature(), child);
    EXPECT_FALSE(child->isInPool());

    // Emptying that place lets the armature go.
    factory.replaceDisplay(holder, nullptr, holder->getDisplayIndex());
    EXPECT_EQ(holder->getChildArmature(), nullptr);
    tick();
    EXPECT_TRUE(child->isInPool());
}

class ChildArmatureTest : public HeadlessSet {
protected:
    // Two armatures built from bullet_01. Slot "b" of parent is where child armatures go.
    void SetUp() override {
        ASSERT_NE(load("bullet_01", "bullet_01_ske.json", "bullet_01_tex.json", "bullet"), nullptr);
        parent = build("bullet_01", "bullet");
        other = build("bullet_01", "bullet");
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(other, nullptr);
        slot = parent->getSlot("b");
        ASSERT_NE(slot, nullptr);
    }
    Armature* parent = nullptr;
    Armature* other = nullptr;
    Slot* slot = nullptr;
};

TEST_F(ChildArmatureTest, SlotTakesTheArmatureAndItsClock) {
    // Built directly by the factory rather than by build, so it is not in built_; the slot holding
    // it takes care of it.
    Armature* child = factory.buildArmature("bullet_01", "bullet");
    ASSERT_NE(child, nullptr);
    slot->setChildArmature(child);
    EXPECT_EQ(slot->getChildArmature(), child);
    EXPECT_EQ(child->getParent(), slot);
    EXPECT_EQ(child->getClock(), parent->getClock());
    tick(5);

    // An ancestor, or an armature held by another slot, is refused.
    Slot* childSlot = child->getSlot("b");
    // Refused: parent is an ancestor of childSlot.
    childSlot->setChildArmature(parent);
    EXPECT_EQ(childSlot->getChildArmature(), nullptr);
    // Refused: an armature cannot show itself.
    childSlot->setChildArmature(child);
    EXPECT_EQ(childSlot->getChildArmature(), nullptr);
    // Refused: child already belongs to slot.
    other->getSlot("b")->setChildArmature(child);
    EXPECT_EQ(other->getSlot("b")->getChildArmature(), nullptr);
    EXPECT_EQ(child->getParent(), slot);

    // Taking it away disposes it.
    slot->setChildArmature(nullptr);
    EXPECT_EQ(slot->getChildArmature(), nullptr);
    tick();
    EXPECT_TRUE(child->isInPool());
}

TEST_F(ChildArmatureTest, NoPlaceFarBeyondTheDisplayList) {
    Armature* child = build("bullet_01", "bullet");
    ASSERT_NE(child, nullptr);
    const std::size_t places = slot->getDisplayDatas().size();
    // 2^20 is far beyond the display list, so the child is refused and neither list grows.
    slot->setDisplayIndex(1 << 20);
    slot->setChildArmature(child);
    EXPECT_EQ(slot->getChildArmature(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(slot->getDisplayDatas().size(), places) << "no room is made for a place that far out";
    EXPECT_EQ(slot->getChildArmatures().size(), places);
    // Index equal to the list size is the place right after it, which the slot adds.
    slot->setDisplayIndex(static_cast<int>(places));
    slot->setChildArmature(child);
    EXPECT_EQ(slot->getChildArmature(), child) << "right after the list is a place";
    EXPECT_EQ(slot->getDisplayDatas().size(), places + 1);
}

TEST_F(ChildArmatureTest, ChildDisposedOnItsOwnLeavesItsSlot) {
    Armature* child = factory.buildArmature("bullet_01", "bullet");
    ASSERT_NE(child, nullptr);
    slot->setChildArmature(child);
    tick(2);
    // Disposing a child directly also clears the link in both directions.
    child->dispose();
    EXPECT_EQ(slot->getChildArmature(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    tick();
    ASSERT_TRUE(child->isInPool());

    // The pool hands the same object out again; the slot that once showed it must leave it alone.
    Armature* again = build("bullet_01", "bullet");
    ASSERT_NE(again, nullptr);
    // Disposing parent must not reach again, even if the pool handed out the same object that slot
    // "b" once showed.
    parent->dispose();
    tick(2);
    EXPECT_FALSE(again->isInPool());
    EXPECT_NE(again->getArmatureData(), nullptr);
}

TEST_F(ChildArmatureTest, RemovedSlotIsNoLongerAnimatedOrListed) {
    // Plays idle so a colour timeline is running on slot "b" before it is removed.
    parent->getAnimation()->play("idle", 0);
    tick(3);
    // The first removal succeeds and a repeat fails.
    ASSERT_TRUE(parent->removeSlot(slot));
    EXPECT_FALSE(parent->removeSlot(slot)) << "only once";
    EXPECT_EQ(parent->getSlot("b"), nullptr);
    EXPECT_EQ(slot->getArmature(), nullptr);
    slot->returnToPool();  // its new owner lets it go
    tick(10);
    // After 10 ticks the alpha is still 1.0, so idle's colour timeline no longer writes to the
    // removed slot.
    EXPECT_EQ(slot->colorTransform.alphaMultiplier, 1.0f) << "the colour timeline no longer writes to it";
}

TEST_F(ChildArmatureTest, SlotsMoveBetweenArmatures) {
    Bone* otherBone = other->getBone("bullet");
    ASSERT_NE(otherBone, nullptr);
    // Adding fails while the slot still belongs to parent.
    EXPECT_FALSE(other->addSlot(slot, "bullet")) << "still its armature's";
    ASSERT_TRUE(parent->removeSlot(slot));
    // An unknown bone name and a null slot are both refused.
    EXPECT_FALSE(other->addSlot(slot, "no such bone"));
    EXPECT_FALSE(other->addSlot(nullptr, "bullet"));
    ASSERT_TRUE(other->addSlot(slot, "bullet"));
    EXPECT_EQ(slot->getArmature(), other);
    EXPECT_EQ(slot->getParent(), otherBone);
    // other held one slot before, so it now has two.
    EXPECT_EQ(other->getSlots().size(), 2u);
    tick(3);
    EXPECT_TRUE(std::isfinite(slot->globalTransformMatrix.tx));
    // Disposing the new owner returns the moved slot to the pool.
    other->dispose();
    tick();
    EXPECT_TRUE(slot->isInPool()) << "the armature that holds it returns it";
}

TEST_F(ChildArmatureTest, UnlistedSlotsStayOwnedAndCanComeBack) {
    // Unlisting only hides the slot from lookups. It still belongs to parent, which is why other
    // cannot list it and why parent can list it again.
    ASSERT_TRUE(parent->_removeSlotFromSlotList(slot));
    EXPECT_FALSE(parent->_removeSlotFromSlotList(slot));
    EXPECT_EQ(parent->getSlot("b"), nullptr);
    EXPECT_EQ(slot->getArmature(), parent);
    EXPECT_FALSE(other->_addSlotToSlotList(slot)) << "another armature cannot list it";
    tick(2);
    ASSERT_TRUE(parent->_addSlotToSlotList(slot));
    EXPECT_EQ(parent->getSlot("b"), slot);

    ASSERT_TRUE(parent->_removeSlotFromSlotList(slot));
    // Disposing parent also returns a slot that was unlisted at the time.
    parent->dispose();
    tick();
    EXPECT_TRUE(slot->isInPool()) << "an unlisted slot goes back with its armature";
}

TEST_F(ChildArmatureTest, BonesLeaveOnlyWithoutDependants) {
    Bone* root = parent->getBone("root");
    Bone* bullet = parent->getBone("bullet");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(bullet, nullptr);
    // root has a child bone, bullet holds a slot, and bullet does not belong to other, so each
    // removal is refused.
    EXPECT_FALSE(parent->removeBone(root)) << "has a child bone";
    EXPECT_FALSE(parent->removeBone(bullet)) << "holds a slot";
    EXPECT_FALSE(other->removeBone(bullet)) << "not that armature's";

    // Unlisted and listed again, a parent still updates before its child.
    ASSERT_TRUE(parent->_removeBoneFromBoneList(root));
    EXPECT_EQ(parent->getBone("root"), nullptr);
    ASSERT_TRUE(parent->_addBoneToBoneList(root));
    const auto& bones = parent->getBones();
    EXPECT_LT(std::find(bones.begin(), bones.end(), root), std::find(bones.begin(), bones.end(), bullet));

    // The slot has to leave first, because bullet cannot be removed while it holds one.
    ASSERT_TRUE(parent->removeSlot(slot));
    ASSERT_TRUE(parent->removeBone(bullet));
    EXPECT_EQ(bullet->getArmature(), nullptr);
    // A missing parent name fails. Adding under root succeeds and sets bullet's parent.
    EXPECT_FALSE(parent->addBone(bullet, "missing"));
    ASSERT_TRUE(parent->addBone(bullet, "root"));
    EXPECT_EQ(bullet->getParent(), root);
    ASSERT_TRUE(parent->addSlot(slot, "bullet"));
    // Three ticks to run updates on the rebuilt hierarchy.
    tick(3);
}

// Two armatures that show each other: building one shows the other once, not forever.
TEST(ArmatureBuild, ArmaturesShowingEachOtherStopAtTheFirstRepeat) {
    // A shows B in its slot and B shows A in its slot.
    const std::string json = R"({"name":"cycle","version":"5.5","frameRate":24,"armature":[
        {"name":"A","bone":[{"name":"root"}],"slot":[{"name":"s","parent":"root"}],
         "skin":[{"slot":[{"name":"s","display":[{"type":"armature","name":"B"}]}]}]},
        {"name":"B","bone":[{"name":"root"}],"slot":[{"name":"s","parent":"root"}],
         "skin":[{"slot":[{"name":"s","display":[{"type":"armature","name":"A"}]}]}]}]})";
    DragonBones instance;
    HeadlessFactory factory(&instance);
    ASSERT_NE(factory.parseDragonBonesData(json.data(), json.size()), nullptr);
    // Building A builds B inside it, but B's slot stays empty at the first repeat instead of
    // building A again.
    Armature* a = factory.buildArmature("A", "cycle");
    ASSERT_NE(a, nullptr);
    Armature* b = a->getSlot("s")->getChildArmature();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getName(), "B");
    EXPECT_EQ(b->getSlot("s")->getChildArmature(), nullptr);
    // a is not in any fixture, so it is disposed here, the disposal is completed and the factory
    // is cleared by hand.
    a->dispose();
    instance.advanceTime(0.0f);
    factory.clear(true);
}

TEST(DragonBonesUserData, DataOwnsItsUserData) {
    DragonBonesData* data = BaseObject::borrowObject<DragonBonesData>();
    UserData* first = BaseObject::borrowObject<UserData>();
    UserData* second = BaseObject::borrowObject<UserData>();
    first->ints = {1, 2};
    data->setUserData(first);
    EXPECT_EQ(data->getUserData(), first);
    // Setting the same UserData again keeps it. Setting a different one returns the old one to the
    // pool.
    data->setUserData(first);
    EXPECT_FALSE(first->isInPool()) << "setting the same one keeps it";
    data->setUserData(second);
    EXPECT_TRUE(first->isInPool());
    // Returning the data to the pool also returns the UserData it holds.
    data->returnToPool();
    EXPECT_TRUE(second->isInPool());
}

}  // namespace
