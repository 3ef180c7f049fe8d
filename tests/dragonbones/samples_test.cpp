// Every animation of the IK (mecha_1406) and weighted-mesh/curve (you_xin_body) samples loads and plays without
// error; bones, slots and mesh vertices stay finite.
#include "animation/Animation.h"
#include "factory/BaseFactory.h"

#include "db_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dragonBones;

using dbtest::readAll;

// One parameter set; expectsIK is checked against whether the built armature has any constraints,
// and expectsWeightedMesh against whether any slot, in any animation, had mesh data with weights.
struct Sample {
    const char* skeleton;
    const char* atlas;
    const char* armature;
    bool expectsIK;
    bool expectsWeightedMesh;
};

class SamplePlayTest : public ::testing::TestWithParam<Sample> {};

// True only when all six matrix components are finite, so a NaN or infinity in any one of them
// fails the check.
bool finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

TEST_P(SamplePlayTest, EveryAnimationPlaysWithFiniteValues) {
    const Sample& sample = GetParam();
    const std::string dir = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/";
    const std::string skeleton = readAll(dir + sample.skeleton);
    const std::string atlas = readAll(dir + sample.atlas);
    // The factory is bound to this instance, and adding the armature to the instance's clock lets
    // instance.advanceTime drive it.
    DragonBones instance;
    HeadlessFactory factory(&instance);
    DragonBonesData* data = factory.parseDragonBonesData(skeleton.data(), skeleton.size());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(factory.parseTextureAtlasData(atlas.data(), atlas.size(), nullptr, data->name), nullptr);
    Armature* armature = factory.buildArmature(sample.armature, data->name);
    ASSERT_NE(armature, nullptr);
    instance.getClock()->add(armature);
    // IK presence is judged only by the constraint list being non-empty, not by the kind of
    // constraint.
    EXPECT_EQ(!armature->getConstraints().empty(), sample.expectsIK);
    bool sawWeighted = false;
    // Reused for every slot; getMeshVertices refills it for each one before the finiteness loop
    // below reads it.
    std::vector<float> vertices;
    for (const std::string& name : armature->getArmatureData()->animationNames) {
        ASSERT_NE(armature->getAnimation()->fadeIn(name, 0.1f), nullptr) << name;
        // Each animation fades in over 0.1 s and then runs 90 ticks of 1/60 s, which is 1.5 s of
        // play, before any values are checked.
        for (int tick = 0; tick < 90; ++tick) {
            instance.advanceTime(1.0f / 60.0f);
        }
        for (const Bone* bone : armature->getBones()) {
            EXPECT_TRUE(finite(bone->globalTransformMatrix)) << name << " " << bone->name;
        }
        for (const Slot* slot : armature->getSlots()) {
            EXPECT_TRUE(finite(slot->globalTransformMatrix)) << name << " " << slot->name;
            slot->getMeshVertices(vertices);
            // Accumulated over every slot of every animation, so one weighted mesh anywhere is
            // enough to make the result true.
            sawWeighted = sawWeighted || (slot->getMeshData() != nullptr && slot->getMeshData()->weight != nullptr);
            for (float v : vertices) {
                // A fatal assert, so the first non-finite vertex ends the test instead of
                // reporting every vertex of a broken mesh.
                ASSERT_TRUE(std::isfinite(v)) << name << " " << slot->name;
            }
        }
    }
    EXPECT_EQ(sawWeighted, sample.expectsWeightedMesh);
    // Dispose comes before a zero-length step, which runs the instance once more without advancing
    // any animation; the factory is then cleared.
    armature->dispose();
    instance.advanceTime(0.0f);
    factory.clear(true);
}

// The mecha sample appears twice, as JSON and as binary skeleton data with the same atlas, so both
// parsers must give the same expectations.
INSTANTIATE_TEST_SUITE_P(
    Samples, SamplePlayTest,
    ::testing::Values(
        Sample{"mecha_1406/mecha_1406_ske.json", "mecha_1406/mecha_1406_tex.json", "mecha_1406", true, false},
        Sample{"mecha_1406/mecha_1406_ske.dbbin", "mecha_1406/mecha_1406_tex.json", "mecha_1406", true, false},
        Sample{"you_xin_body/body_ske.json", "you_xin_body/body_tex.json", "body", true, true}),
    [](const ::testing::TestParamInfo<Sample>& param) {
        // Names are chosen by position: index 0 is mecha_json, index 1 is mecha_binary, and
        // anything else is you_xin_body. Reordering the Values list requires changing this too.
        return std::string(param.index == 1 ? "mecha_binary" : param.index == 0 ? "mecha_json" : "you_xin_body");
    });

}  // namespace
