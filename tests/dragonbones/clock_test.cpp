// Armatures and clocks: moving between clocks keeps an armature (and its child armatures) intact; ending up with
// no clock clears it at once; a clock's clear skips places emptied during the walk.
#include "factory/BaseFactory.h"

#include "db_test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace dragonBones;

using dbtest::readAll;

// progress_bar's armature shows a child armature ("loading") in one of its slots.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/progress_bar/";
        const std::string skeleton = readAll(dir + "progress_bar_ske.json");
        const std::string atlas = readAll(dir + "progress_bar_tex.json");
        DragonBonesData* data = factory.parseDragonBonesData(skeleton.data(), skeleton.size());
        ASSERT_NE(data, nullptr);
        factory.parseTextureAtlasData(atlas.data(), atlas.size(), nullptr, data->name);
        armature = factory.buildArmature("progress_bar", data->name);
        ASSERT_NE(armature, nullptr);
        for (Slot* slot : armature->getSlots()) {
            if (slot->getChildArmature() != nullptr) {
                child = slot->getChildArmature();
            }
        }
        ASSERT_NE(child, nullptr);
    }
    void TearDown() override {
        if (armature != nullptr) {
            armature->dispose();
        }
        instance.advanceTime(0.0f);
        factory.clear(true);
    }

    DragonBones instance;
    HeadlessFactory factory{&instance};
    Armature* armature = nullptr;
    Armature* child = nullptr;
};

// An armature that was never added to a clock is left whole when told it has no clock: its data
// and bones survive.
TEST_F(ClockTest, NoClockOnArmatureWithoutClockChangesNothing) {
    ASSERT_EQ(armature->getClock(), nullptr);
    armature->setClock(nullptr);
    EXPECT_NE(armature->getArmatureData(), nullptr);
    EXPECT_FALSE(armature->getBones().empty());
}

TEST_F(ClockTest, MovingKeepsArmatureAndChildrenIntact) {
    WorldClock other;
    // Adding the armature to the instance's clock also gives its child armature that clock, as the
    // next check shows.
    instance.getClock()->add(armature);
    EXPECT_EQ(child->getClock(), instance.getClock());
    // Moving straight from one clock to another must not pass through the no-clock state that
    // clears an armature, so the data of both armature and child stays in place.
    armature->setClock(&other);
    EXPECT_EQ(armature->getClock(), &other);
    EXPECT_EQ(child->getClock(), &other);
    EXPECT_FALSE(instance.getClock()->contains(armature));
    EXPECT_NE(armature->getArmatureData(), nullptr);
    EXPECT_NE(child->getArmatureData(), nullptr);
    // A step on the new clock, then a move back to the instance's clock, still leaves the child's
    // data intact.
    other.advanceTime(0.1f);
    armature->setClock(instance.getClock());
    EXPECT_NE(child->getArmatureData(), nullptr);
}

TEST_F(ClockTest, LeavingTheClockClearsArmatureAndChildren) {
    // Pass 0 leaves the clock through setClock(nullptr) and pass 1 through the clock's clear();
    // both must clear the armature and its child in the same way.
    for (int way = 0; way < 2; ++way) {
        if (way == 1) {
            // Pass 0 ended with its armature pooled and the pointer nulled, so pass 1 builds a
            // fresh armature and child through the fixture's setup.
            SetUp();
        }
        instance.getClock()->add(armature);
        if (way == 0) {
            armature->setClock(nullptr);
        } else {
            instance.getClock()->clear();
        }
        EXPECT_EQ(armature->getArmatureData(), nullptr) << way;
        EXPECT_TRUE(armature->getBones().empty()) << way;
        EXPECT_EQ(armature->getAnimation(), nullptr) << way;
        EXPECT_EQ(child->getArmatureData(), nullptr) << way;
        EXPECT_TRUE(child->isInPool()) << way << ": its slot returned it when the parent cleared";
        // A cleared armature stays cleared; nothing refers to it, so the next step pools it.
        armature->setClock(nullptr);
        // The step is expected to report true and to move the cleared armature into its pool.
        EXPECT_TRUE(instance.advanceTime(0.1f)) << way;
        EXPECT_TRUE(armature->isInPool()) << way;
        // Nulled so that neither the next pass nor TearDown disposes an armature that is already
        // pooled.
        armature = nullptr;
    }
}

}  // namespace
