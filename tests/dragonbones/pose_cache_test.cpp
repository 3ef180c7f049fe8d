// Fading in with resetToPose brings what the new animation leaves alone back to the setup pose; the frame cache
// stores each bone's and slot's world transform once per cache frame and shares it between armatures of a data.
#include "animation/Animation.h"
#include "factory/BaseFactory.h"

#include "db_test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace dragonBones;

// "free" and the slots are moved by A only; B animates the root alone. The IK data weight is 0.75, bend negative.
const char* const kRig = R"({"name":"pose","version":"5.5","frameRate":24,"armature":[{"name":"rig","frameRate":24,
 "bone":[{"name":"root"},{"name":"arm","parent":"root","length":10,"transform":{"x":5}},
  {"name":"hand","parent":"arm","length":10,"transform":{"x":10}},
  {"name":"target","parent":"root","transform":{"x":12,"y":6}},{"name":"free","parent":"root","transform":{"x":-5}}],
 "slot":[{"name":"body","parent":"free","displayIndex":0,"color":{"aM":50}},{"name":"skin","parent":"root"}],
 "ik":[{"name":"reach","bone":"hand","target":"target","chain":1,"weight":0.75,"bendPositive":false}],
 "skin":[{"name":"","slot":[{"name":"body","display":[{"name":"a"},{"name":"b"}]},
  {"name":"skin","display":[{"name":"m","type":"mesh","vertices":[0,0,10,0,0,10],"uvs":[0,0,1,0,0,1],"triangles":[0,1,2]}]}]}],
 "animation":[
  {"name":"A","duration":12,"playTimes":0,
   "bone":[{"name":"free","translateFrame":[{"duration":12,"x":30,"y":-20}]}],
   "slot":[{"name":"body","displayFrame":[{"duration":12,"value":1}],"colorFrame":[{"duration":12,"value":{"aM":100,"rM":20}}]}],
   "ffd":[{"name":"m","slot":"skin","frame":[{"duration":12,"vertices":[4,4,4,4,4,4]}]}],
   "ik":[{"name":"reach","frame":[{"duration":12,"weight":0.2,"bendPositive":true}]}]},
  {"name":"B","duration":12,"playTimes":0,"scale":0.5,"bone":[{"name":"root","translateFrame":[{"duration":12,"x":1}]}]},
  {"name":"C","duration":12,"scale":0.01,"bone":[{"name":"root","translateFrame":[{"duration":12,"x":2}]}]}]}]})";

// One tick is a sixtieth of a second, so B's 0.2 s fade-in lasts 12 ticks: 6 ticks reach its
// middle and 14 ticks pass its end.
constexpr float kTick = 1.0f / 60.0f;

// Shared base for the tests below. load must run before build, because build finds its armatures
// through the dataName that load records. Every armature built here is kept in built so TearDown
// can dispose it.
class DBRuntimeFixture : public ::testing::Test {
protected:
    void load(const std::string& skeleton, const std::string& name) {
        // A failed ASSERT here returns only from load and not from the caller. SetUp then stops at
        // its own null check on the armature it builds.
        data = factory.parseDragonBonesData(skeleton.data(), skeleton.size(), name);
        ASSERT_NE(data, nullptr);
        dataName = name;
    }
    // With onClock false the armature is never added to the clock, so advanceTime does not move
    // it. FrameCacheTest's reference armature relies on this, since it is posed only through
    // gotoAndStopByTime.
    Armature* build(const std::string& armatureName, bool onClock = true) {
        Armature* armature = factory.buildArmature(armatureName, dataName);
        if (armature != nullptr) {
            built.push_back(armature);
            if (onClock) {
                instance.getClock()->add(armature);
            }
        }
        return armature;
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            instance.advanceTime(kTick);
        }
    }
    // Disposed armatures reach the pool only when the instance next advances, so the zero-length
    // advance finishes those disposals before the factory clears its data.
    void TearDown() override {
        for (Armature* armature : built) {
            armature->dispose();
        }
        instance.advanceTime(0.0f);
        factory.clear(true);
    }

    DragonBones instance;
    HeadlessFactory factory{&instance};
    DragonBonesData* data = nullptr;
    std::string dataName;
    std::vector<Armature*> built;
};

// ---------------------------------------------------------------------------------------------------------------
struct RigState {
    // A snapshot of each value animation A changes: the "free" bone's animation pose x, body's
    // display index, alpha and red multipliers, skin's first deform vertex, and reach's weight and
    // bend flag.
    float freeX;
    int displayIndex;
    float alpha;
    float red;
    float deform;
    float ikWeight;
    bool ikBend;
};

// Works on kRig. SetUp finds both slots and the IK constraint, and requires mesh data on skin so
// that skin has deform vertices to read.
class PoseTest : public DBRuntimeFixture {
protected:
    void SetUp() override {
        load(kRig, "pose");
        rig = build("rig");
        ASSERT_NE(rig, nullptr);
        body = rig->getSlot("body");
        skin = rig->getSlot("skin");
        reach = rig->getConstraint("reach");
        ASSERT_TRUE(body != nullptr && skin != nullptr && reach != nullptr);
        ASSERT_NE(skin->getMeshData(), nullptr);
    }
    // Plays name through the animation's AnimationConfig with the given fade-in time and
    // resetToPose flag. By default it plays on layer 0 with fade-out mode SameLayerAndGroup, the
    // mode under which A yields to B in the tests below.
    AnimationState* start(const char* name, float fadeInTime, bool resetToPose, int layer = 0,
                          AnimationFadeOutMode fadeOutMode = AnimationFadeOutMode::SameLayerAndGroup) {
        AnimationConfig* config = rig->getAnimation()->getAnimationConfig();
        config->animation = name;
        config->fadeInTime = fadeInTime;
        config->resetToPose = resetToPose;
        config->layer = layer;
        config->fadeOutMode = fadeOutMode;
        return rig->getAnimation()->playConfig(config);
    }
    // deform reads -1 when skin has no deform vertices, so an empty list is not mistaken for an
    // all-zero deform.
    RigState now() const {
        return {rig->getBone("free")->animationPose.x,
                body->getDisplayIndex(),
                body->colorTransform.alphaMultiplier,
                body->colorTransform.redMultiplier,
                skin->deformVertices.empty() ? -1.0f : skin->deformVertices[0],
                reach->weight,
                reach->bendPositive};
    }
    // Compares all seven fields, floats within 1e-4. when names the checkpoint in every failure
    // message.
    static void expectState(const RigState& expected, const RigState& actual, const std::string& when) {
        EXPECT_NEAR(expected.freeX, actual.freeX, 1e-4f) << when;
        EXPECT_EQ(expected.displayIndex, actual.displayIndex) << when;
        EXPECT_NEAR(expected.alpha, actual.alpha, 1e-4f) << when;
        EXPECT_NEAR(expected.red, actual.red, 1e-4f) << when;
        EXPECT_NEAR(expected.deform, actual.deform, 1e-4f) << when;
        EXPECT_NEAR(expected.ikWeight, actual.ikWeight, 1e-4f) << when;
        EXPECT_EQ(expected.ikBend, actual.ikBend) << when;
    }

    Armature* rig = nullptr;
    Slot* body = nullptr;
    Slot* skin = nullptr;
    IKConstraint* reach = nullptr;
};

// The values follow kRig: x is 0 at setup, display index is 0, aM 50 gives alpha 0.5, there is no
// red change, there is no deform, and the IK data has weight 0.75 with bend false.
const RigState kSetup{0.0f, 0, 0.5f, 1.0f, 0.0f, 0.75f, false};
// A's single key frames hold x 30, display 1, alpha 1.0 from aM 100, red 0.2 from rM 20, deform 4,
// and IK weight 0.2 with bend true.
const RigState kPoseA{30.0f, 1, 1.0f, 0.2f, 4.0f, 0.2f, true};

TEST_F(PoseTest, AnimationAMovesEverythingItAnimates) {
    expectState(kSetup, now(), "built");
    ASSERT_NE(rig->getAnimation()->play("A"), nullptr);
    // Each of A's key frames lasts the whole animation, so three ticks already show the final
    // values.
    ticks(3);
    expectState(kPoseA, now(), "playing A");
}

// Nothing plays any more, so whatever B's start leaves is what stays.
TEST_F(PoseTest, StartingWithResetToPoseRestoresTheSetupPose) {
    // Both flag values run on the same rig. The second pass starts from whatever the first pass
    // left behind, and A is played again each time.
    for (bool resetToPose : {true, false}) {
        rig->getAnimation()->play("A");
        ticks(3);
        // reset drops A's state but leaves A's values on the rig, so only B's start can bring them
        // back to the setup pose.
        rig->getAnimation()->reset();
        ASSERT_NE(start("B", 0.2f, resetToPose), nullptr);  // no state left: B starts without a fade
        // 20 ticks is well past the 12-tick fade time, although B is expected to start without a
        // fade at all.
        ticks(20);
        expectState(resetToPose ? kSetup : kPoseA, now(), resetToPose ? "reset" : "kept");
    }
}

// A fades out while B fades in: slot values close in on the setup look during the fade, the display index follows
// when B starts playing, and after the fade-in B no longer touches anything it does not animate.
TEST_F(PoseTest, FadeInBlendsSlotsAndConstraintsBackThenLetsGo) {
    // reset at the top of each pass removes the B left by the previous pass before A plays again.
    for (bool resetToPose : {true, false}) {
        SCOPED_TRACE(resetToPose ? "resetToPose" : "no resetToPose");
        rig->getAnimation()->reset();
        rig->getAnimation()->play("A");
        ticks(3);
        AnimationState* b = start("B", 0.2f, resetToPose);
        ASSERT_NE(b, nullptr);
        // 6 ticks is 0.1 s, half of B's 0.2 s fade-in.
        ticks(6);  // half way
        ASSERT_TRUE(b->isFadeIn());
        const RigState half = now();
        EXPECT_EQ(half.displayIndex, 1) << "B has not started playing yet";
        // With resetToPose the slot and mesh values must lie strictly between A's and the setup
        // values: alpha between 0.5 and 1, red above 0.2, deform between 0 and 4.
        if (resetToPose) {
            EXPECT_LT(half.alpha, 1.0f);
            EXPECT_GT(half.alpha, 0.5f);
            EXPECT_GT(half.red, 0.2f);
            EXPECT_LT(half.deform, 4.0f);
            EXPECT_GT(half.deform, 0.0f);
        }
        // 6 + 8 = 14 ticks is beyond the 12-tick fade.
        ticks(8);
        ASSERT_TRUE(b->isFadeComplete());
        // A faded out, so the bone it moved is back in either case; the rest only returns with resetToPose.
        expectState(resetToPose ? kSetup : RigState{0.0f, 1, 1.0f, 0.2f, 4.0f, 0.2f, true}, now(), "faded in");

        // Values set by hand after the fade must survive the next 5 ticks. This shows that B and
        // the pose reset no longer write to anything B does not animate. The bend flag is not
        // touched, so it keeps whatever the fade left.
        body->setColor(ColorTransform{0.3f, 0.3f, 0.3f, 0.3f, 0, 0, 0, 0});
        body->setDisplayIndex(1);
        skin->deformVertices.assign(skin->deformVertices.size(), 2.0f);
        reach->weight = 0.4f;
        rig->getBone("free")->animationPose.x = 7.0f;
        ticks(5);
        expectState(RigState{7.0f, 1, 0.3f, 0.3f, 2.0f, 0.4f, resetToPose ? false : true}, now(), "after the fade");
    }
}

// On a higher layer, B's pose blends with its fade weight against A, which keeps playing below it.
TEST_F(PoseTest, BonePoseBlendsWithTheFadeWeight) {
    for (bool resetToPose : {true, false}) {
        rig->getAnimation()->reset();
        rig->getAnimation()->play("A");
        ticks(2);
        // B goes on layer 1 with fade-out mode None, so A keeps playing on layer 0 underneath it.
        AnimationState* b = start("B", 0.2f, resetToPose, 1, AnimationFadeOutMode::None);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < 14; ++i) {
            ticks(1);
            // w is B's fade weight, taken as 1 once the fade is complete.
            const float w = b->isFadeComplete() ? 1.0f : b->_fadeProgress;
            // With resetToPose the setup x of 0 blends over A's 30 by B's weight, for example w =
            // 0.5 gives 30 × 0.5 = 15. Without it, B leaves "free" alone and A's 30 stays.
            const float expected = resetToPose ? 30.0f * (1.0f - w) : 30.0f;
            ASSERT_NEAR(rig->getBone("free")->animationPose.x, expected, 1e-3f) << "tick " << i << " weight " << w;
            // Stop at the tick the fade completes; 14 ticks is more than the 12 ticks the fade
            // needs.
            if (b->isFadeComplete()) {
                break;
            }
        }
        ASSERT_TRUE(b->isFadeComplete());
        // One tick after the fade completes, A's 30 must be back in full, because the pose reset
        // no longer applies.
        ticks(1);
        EXPECT_NEAR(rig->getBone("free")->animationPose.x, 30.0f, 1e-4f) << "the pose is gone once B is in";
    }
}

TEST_F(PoseTest, MaskAndDisplayControllerLimitThePose) {
    // A runs for two ticks and is then reset, which leaves A's values on the rig for B to act on.
    rig->getAnimation()->play("A");
    ticks(2);
    rig->getAnimation()->reset();
    // body now names a different display controller than any played here, so animations should
    // leave this slot alone.
    body->displayController = "someone else";
    AnimationConfig* config = rig->getAnimation()->getAnimationConfig();
    config->animation = "B";
    config->addBoneMask(rig, "arm");  // "free" and its slot stay outside
    ASSERT_NE(rig->getAnimation()->playConfig(config), nullptr);
    ticks(3);
    // "free" lies outside the arm mask, so A's 30 stays.
    EXPECT_NEAR(rig->getBone("free")->animationPose.x, 30.0f, 1e-4f);
    EXPECT_EQ(body->getDisplayIndex(), 1);
    EXPECT_NEAR(skin->deformVertices[0], 4.0f, 1e-4f) << "the root is outside the mask too";
    // The IK weight goes back to its 0.75 setup value even though reach's bones are not all inside
    // the mask.
    EXPECT_NEAR(reach->weight, 0.75f, 1e-4f) << "constraints are not masked";

    rig->getAnimation()->reset();
    // No mask this time, resetToPose is on and there is no fade: the bone goes back to setup, but
    // body keeps A's display 1 and alpha 1.0 instead of the setup 0.5.
    ASSERT_NE(start("B", 0.0f, true), nullptr);
    ticks(2);
    EXPECT_EQ(body->getDisplayIndex(), 1) << "the slot answers to another controller";
    EXPECT_NEAR(body->colorTransform.alphaMultiplier, 1.0f, 1e-4f);
    EXPECT_NEAR(rig->getBone("free")->animationPose.x, 0.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------------------------
TEST_F(PoseTest, CacheRatesFollowTheAnimationScale) {
    // Cache frame counts are the duration times the rate, rounded up, plus 1. A: 0.5 s × 24 + 1 =
    // 13. B: rate 24 × 0.5 = 12, so 0.5 × 12 + 1 = 7. C: 24 × 0.01 = 0.24 is held at 1, so 0.5 × 1
    // rounds up to 1, plus 1 gives 2.
    rig->setCacheFrameRate(24);
    EXPECT_EQ(rig->getCacheFrameRate(), 24u);
    ArmatureData* armatureData = rig->getArmatureData();
    // A and B last 0.5 s; B's scale is 0.5 and C's 0.01 (its rate would round to 0).
    struct Case {
        const char* animation;
        float rate;
        unsigned frames;
    } cases[] = {{"A", 24.0f, 13}, {"B", 12.0f, 7}, {"C", 1.0f, 2}};
    for (const Case& c : cases) {
        AnimationData* animation = armatureData->getAnimation(c.animation);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->cacheFrameRate, c.rate) << c.animation;
        EXPECT_EQ(animation->getCacheFrameCount(), c.frames) << c.animation;
        // Each animation must also have a cache frame index table for a bone and for a slot.
        EXPECT_NE(animation->getBoneCachedFrameIndices(armatureData->getBone("hand")), nullptr);
        EXPECT_NE(animation->getSlotCachedFrameIndices(armatureData->getSlot("body")), nullptr);
    }
    // The data keeps its first rate: frames already stored stay valid for every armature.
    Armature* other = build("rig");
    other->setCacheFrameRate(30);
    EXPECT_EQ(armatureData->getAnimation("A")->cacheFrameRate, 24.0f);
}

// ---------------------------------------------------------------------------------------------------------------
class FrameCacheTest : public DBRuntimeFixture {
protected:
    // Only the mecha skeleton is loaded; no atlas is needed to compare transforms. reference is
    // kept off the clock so that only poseReferenceAt moves it.
    void SetUp() override {
        const std::string dir = dbtest::fixtureDir() + "mecha_1406/";
        load(dbtest::readAll(dir + "mecha_1406_ske.json"), "mecha");
        armatureData = factory.getArmatureData("mecha_1406", "mecha");
        ASSERT_NE(armatureData, nullptr);
        walk = armatureData->getAnimation("walk");
        ASSERT_NE(walk, nullptr);
        reference = build("mecha_1406", false);
        ASSERT_NE(reference, nullptr);
    }
    // Puts a new armature on the clock, turns on caching at rate 24 and plays walk, which stores
    // cache frame 0 straight away.
    Armature* cachedWalker() {
        Armature* armature = build("mecha_1406");
        armature->setCacheFrameRate(24);
        armature->getAnimation()->play("walk");
        return armature;
    }
    // The uncached pose at a time, for comparison.
    void poseReferenceAt(float time) { reference->getAnimation()->gotoAndStopByTime("walk", time); }
    // Bones are compared by list position, which assumes both armatures came from the same data in
    // the same order. Slots are matched by name.
    void expectSamePose(const Armature* expected, const Armature* actual, const std::string& when) {
        for (std::size_t i = 0; i < expected->getBones().size(); ++i) {
            expectSameMatrix(expected->getBones()[i]->globalTransformMatrix,
                             actual->getBones()[i]->globalTransformMatrix,
                             when + " bone " + expected->getBones()[i]->name);
            EXPECT_NEAR(expected->getBones()[i]->global.rotation, actual->getBones()[i]->global.rotation, 1e-4f)
                << when;
        }
        for (const Slot* slot : expected->getSlots()) {
            expectSameMatrix(slot->globalTransformMatrix, actual->getSlot(slot->name)->globalTransformMatrix,
                             when + " slot " + slot->name);
        }
    }
    // All six matrix entries must be within 1e-3. On failure, both matrices are printed in full.
    static void expectSameMatrix(const Matrix& e, const Matrix& a, const std::string& what) {
        const float tolerance = 1e-3f;
        EXPECT_TRUE(std::fabs(e.a - a.a) < tolerance && std::fabs(e.b - a.b) < tolerance &&
                    std::fabs(e.c - a.c) < tolerance && std::fabs(e.d - a.d) < tolerance &&
                    std::fabs(e.tx - a.tx) < tolerance && std::fabs(e.ty - a.ty) < tolerance)
            << what << ": " << e.a << " " << e.b << " " << e.c << " " << e.d << " " << e.tx << " " << e.ty << " vs "
            << a.a << " " << a.b << " " << a.c << " " << a.d << " " << a.tx << " " << a.ty;
    }

    ArmatureData* armatureData = nullptr;
    AnimationData* walk = nullptr;
    Armature* reference = nullptr;
};

// Each cache frame shows the pose of the snapped time it was first visited at; the cache fills within one loop
// (every bone and slot once per frame) and a second armature only reads it.
TEST_F(FrameCacheTest, CachedPlaybackMatchesUncachedAtFirstVisitAndIsShared) {
    Armature* first = cachedWalker();
    // Maps each cache frame index to the animation time at which it was first reached. emplace
    // never overwrites, so later visits keep the first time.
    std::map<int, float> firstVisit;
    ASSERT_EQ(first->_cacheFrameIndex, 0) << "play stores the first frame at once";
    firstVisit.emplace(0, 0.0f);
    // The walk duration in 60 Hz ticks, rounded up, plus 2, so that loopTicks ticks cover a whole
    // pass of walk.
    const int loopTicks = static_cast<int>(std::ceil(walk->duration * 60.0f)) + 2;
    std::size_t storedAfterLoop = 0;
    for (int tick = 0; tick < 2 * loopTicks; ++tick) {
        ticks(1);
        const int index = first->_cacheFrameIndex;
        const float time = first->getAnimation()->getState("walk")->getCurrentTime();
        ASSERT_GE(index, 0) << "tick " << tick;
        ASSERT_LT(index, static_cast<int>(walk->getCacheFrameCount()));
        // Playback time must be a multiple of 1/48 s, which is half a cache frame at rate 24.
        EXPECT_NEAR(time * 48.0f, std::round(time * 48.0f), 1e-3f) << "time " << time << " is on the half-frame grid";
        // Together with the next check this pins the index to floor(time × 24), for example time
        // 0.1875 s gives 4.5, so index 4.
        EXPECT_LE(static_cast<float>(index), time * 24.0f + 1e-3f);
        EXPECT_GT(static_cast<float>(index), time * 24.0f - 1.0f);
        firstVisit.emplace(index, time);
        // The cached pose must equal the uncached pose at the first visit's time, because later
        // visits reuse the frame stored then.
        poseReferenceAt(firstVisit[index]);
        expectSamePose(reference, first, "tick " + std::to_string(tick));
        if (tick == loopTicks) {
            storedAfterLoop = armatureData->cachedFrames.size();
        }
        // Stop at the first failing tick instead of repeating the same failure for every later
        // tick.
        if (HasFailure()) {
            return;
        }
    }
    const std::size_t entries = first->getBones().size() + first->getSlots().size();
    EXPECT_EQ(firstVisit.size(), 30u) << "walk lasts 30 frames at the cache rate";
    // Storage grows by a fixed amount per bone and slot for each of the 30 visited frames.
    EXPECT_EQ(storedAfterLoop, firstVisit.size() * entries * 10);
    EXPECT_EQ(armatureData->cachedFrames.size(), storedAfterLoop) << "nothing stored after the first loop";

    Armature* second = cachedWalker();
    // Reading stored frames skips the bone timelines: what they would write stays untouched.
    Bone* pelvis = second->getBone("pelvis");
    // A value no timeline would write. It must still be there at the end, which shows that reading
    // stored frames skips the bone timelines.
    pelvis->animationPose.x = 12345.0f;
    for (int tick = 0; tick < loopTicks; ++tick) {
        ticks(1);
        const int index = second->_cacheFrameIndex;
        // Each frame the second armature lands on must already have been stored by the first
        // armature.
        ASSERT_EQ(firstVisit.count(index), 1u);
        poseReferenceAt(firstVisit[index]);
        expectSamePose(reference, second, "second armature tick " + std::to_string(tick));
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_EQ(armatureData->cachedFrames.size(), storedAfterLoop) << "the second armature only reads";
    EXPECT_EQ(pelvis->animationPose.x, 12345.0f);
}

// While the cache frame stays the same from one tick to the next, bones and slots keep what was placed.
TEST_F(FrameCacheTest, SameCacheFrameKeepsThePlacedPose) {
    Armature* armature = cachedWalker();
    Bone* chest = armature->getBone("chest");
    Slot* slot = armature->getSlots().front();
    // At 60 ticks per second and a cache rate of 24, a frame spans 2.5 ticks, so over 40 ticks
    // some ticks stay on the same frame and some move on.
    int kept = 0, replaced = 0;
    for (int tick = 0; tick < 40; ++tick) {
        const int before = armature->_cacheFrameIndex;
        // The 999 markers survive a tick only if the cache frame index did not change. When the
        // index changes, the stored frame overwrites them.
        chest->globalTransformMatrix.tx = 999.0f;
        slot->globalTransformMatrix.tx = 999.0f;
        ticks(1);
        const bool same = armature->_cacheFrameIndex == before;
        EXPECT_EQ(chest->globalTransformMatrix.tx == 999.0f, same) << "tick " << tick;
        EXPECT_EQ(slot->globalTransformMatrix.tx == 999.0f, same) << "tick " << tick;
        (same ? kept : replaced) += 1;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
}

// The frame cache needs exactly one state that is fully in, an armature that asks for it and no flip.
TEST_F(FrameCacheTest, CacheOnlyWithOneSettledStateAndNoFlip) {
    Armature* armature = cachedWalker();
    ticks(3);
    EXPECT_GE(armature->_cacheFrameIndex, 0);

    // Fading idle in over walk leaves two states, which turns off the frame cache.
    AnimationState* idle = armature->getAnimation()->fadeIn("idle", 0.2f);
    ticks(1);
    EXPECT_EQ(armature->_cacheFrameIndex, -1) << "fading";
    // After the fade completes, walk has faded out. One more tick lets the cache index return with
    // idle alone.
    while (!idle->isFadeComplete()) {
        ticks(1);
    }
    ticks(1);
    EXPECT_EQ(armature->getAnimation()->getStates().size(), 1u);
    EXPECT_GE(armature->_cacheFrameIndex, 0) << "idle alone";

    // With fade-out mode None, idle keeps playing next to aim, so there are two states and no
    // caching.
    AnimationState* aim = armature->getAnimation()->fadeIn("aim", 0.0f, -1, 1, "", AnimationFadeOutMode::None);
    ASSERT_NE(aim, nullptr);
    ticks(3);
    EXPECT_EQ(armature->getAnimation()->getStates().size(), 2u);
    EXPECT_EQ(armature->_cacheFrameIndex, -1) << "two states";

    // play brings back a single state, walk, so caching resumes.
    armature->getAnimation()->play("walk");
    ticks(2);
    EXPECT_GE(armature->_cacheFrameIndex, 0);
    armature->setFlipX(true);
    ticks(2);
    EXPECT_EQ(armature->_cacheFrameIndex, -1) << "flipped";
    armature->setFlipX(false);
    // Flip is off again but the rate is 0, so caching must still stay off.
    armature->setCacheFrameRate(0);
    ticks(2);
    EXPECT_EQ(armature->_cacheFrameIndex, -1) << "cache turned off";

    // With no state at all, the index stays -1.
    armature->getAnimation()->reset();
    ticks(1);
    EXPECT_EQ(armature->_cacheFrameIndex, -1) << "nothing plays";
}

// Slot::update takes any index: outside the slot's cache, or without one, it computes the slot as with -1.
TEST_F(FrameCacheTest, SlotUpdateWithAnyIndexIsSafe) {
    Armature* cached = cachedWalker();
    ticks(5);
    // An uncached armature playing the same animation. It checks that the index argument is
    // ignored when there is no cache.
    Armature* plain = build("mecha_1406");
    plain->getAnimation()->play("walk");
    ticks(2);
    // Recorded so that the test can prove no index below wrote to the shared cache.
    const std::size_t stored = armatureData->cachedFrames.size();
    for (Armature* armature : {cached, plain}) {
        for (Slot* slot : armature->getSlots()) {
            // The uncached result computed from the slot's bone is the value every index must
            // reproduce.
            slot->updateTransformAndMatrix();
            const Matrix expected = slot->globalTransformMatrix;
            // Negative values, the int limits, exactly one past the last cache frame, and a
            // far-out value all fall outside the cache.
            for (int index : {-1, -7, INT_MIN, INT_MAX, static_cast<int>(walk->getCacheFrameCount()), 1 << 20}) {
                // Filling with 9s makes a skipped update show up as a mismatch.
                slot->globalTransformMatrix = Matrix{9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
                slot->update(index);
                expectSameMatrix(expected, slot->globalTransformMatrix, slot->name + " index " + std::to_string(index));
            }
        }
    }
    EXPECT_EQ(armatureData->cachedFrames.size(), stored) << "nothing stored for indices outside the cache";

    // A slot without a bone keeps its transform.
    Slot* loose = BaseObject::borrowObject<HeadlessSlot>();
    loose->globalTransformMatrix.tx = 3.0f;
    loose->updateTransformAndMatrix();
    loose->update(4);
    EXPECT_EQ(loose->globalTransformMatrix.tx, 3.0f);
    loose->returnToPool();
}

}  // namespace
