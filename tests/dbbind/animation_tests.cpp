// db.Animation and db.AnimationState from Lua: defaults, counts, texts, states after fades.
#include "DbFixture.h"

#include "animation/Animation.h"
#include "tolua++.h"

namespace {

// Builds one armature from the skeleton the fixture loaded and keeps it and its animation in the
// Lua globals arm and anim, which every case below reads.
const char* const kBuild = "arm = factory:buildArmature('mecha_1406') anim = arm:getAnimation()";

// The rows run in order against one Lua state, so each sees what the earlier rows did: a failed
// play returns nil and keeps "walk" as the last name, stop('') ends the playing, and reset clears
// the last state.
TEST_F(DbFixture, AnimationCallsAnswerAsSpecified) {
    // The invalid-argument rows append the Lua function's name and a closing quote to this prefix
    // to build the exact error text.
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_Animation_";
    const DbCase cases[] = {
        {"return tolua.type(anim:play('walk'))", "\"db.AnimationState\""},
        {"return anim:getLastAnimationName()", "\"walk\""},
        {"return rawequal(anim:getLastAnimationState(), anim:getState('walk'))", "true"},
        {"return anim:isPlaying()", "true"},
        {"return anim:play('no such animation')", "nil"},
        {"return anim:getLastAnimationName()", "\"walk\""},
        {"return anim:getState('no such animation')", "nil"},
        {"return anim:hasAnimation('idle')", "true"},
        {"return anim:hasAnimation('no such animation')", "false"},
        {"local n = anim:getAnimationNames() return #n .. n[1]", "\"8idle\""},
        {"return anim:fadeIn('idle'):getName()", "\"idle\""},
        {"return anim:fadeIn('nope', 1, 2, 3, 'g', 4)", "nil"},
        {"return anim:gotoAndStopByFrame('jump'):isPlaying()", "false"},
        {"return anim:gotoAndStopByTime('jump', 0.1):getCurrentTime() > 0", "true"},
        {"return anim:gotoAndStopByProgress('jump', 1):getName()", "\"jump\""},
        {"return anim:gotoAndPlayByFrame('walk', 2):getName()", "\"walk\""},
        {"return anim:gotoAndPlayByTime('walk'):getName()", "\"walk\""},
        {"return anim:gotoAndPlayByProgress('walk', 0.5, 1):getName()", "\"walk\""},
        {"return rawequal(anim:advanceTime(0.1), anim)", "true"},
        {"return anim:getAnimationConfig()", "nil"},
        {"return rawequal(anim:stop(''), anim)", "true"},
        {"return anim:isPlaying()", "false"},
        {"return rawequal(anim:reset(), anim)", "true"},
        {"return anim:getLastAnimationState()", "nil"},
        {"return db.Animation:getTypeIndex() == anim:getTypeIndex()", "true"},
        {"anim:fadeIn('a', 1, 2, 3, 'g', 4, 7)", memberCount("db.Animation:fadeIn", 7, 1)},
        {"anim:play('a', 1, 3)", memberCount("db.Animation:play", 3, 0)},
        {"anim:stop()", memberCount("db.Animation:stop", 0, 1)},
        {"db.Animation:new(1)", memberCount("db.Animation:Animation", 1, 0)},
        {"db.Animation.getTypeIndex()", staticCount("db.Animation:getTypeIndex", -1, 0)},
        {"anim:playConfig(nil)", (invalid + "playConfig'")},
        {"anim:playConfig({})", (invalid + "playConfig'")},
        {"anim:fadeIn('idle', 'x', {})", (invalid + "fadeIn'")},
        {"anim:gotoAndPlayByFrame('walk', {})", (invalid + "gotoAndPlayByFrame'")},
        {"anim:init(nil)", (invalid + "init'")},
    };
    // The build chunk must succeed first; the macro then evaluates every row, and a failing row
    // reports its own code.
    DB_EXPECT_CASES(kBuild, cases);
}

// What the shorter calls pass reaches the runtime: checked on the native state.
TEST_F(DbFixture, FadeInDefaultsReachTheRuntime) {
    // The state is kept in a global so that the native object behind it can be fetched from the C
    // side.
    ASSERT_TRUE(run(std::string(kBuild) + " state = anim:fadeIn('walk')"));
    lua_getglobal(L, "state");
    // The userdata is turned back into the native AnimationState so that the fields the Lua API
    // does not return can be checked directly.
    auto* state = static_cast<dragonBones::AnimationState*>(tolua_tousertype(L, -1, nullptr));
    // The pop keeps the Lua stack balanced for the later run and eval calls.
    lua_pop(L, 1);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->layer, 0);
    EXPECT_EQ(state->group, "");
    EXPECT_EQ(state->playTimes, 0u);  // -1: the animation's own play count (0 loops forever)
    // Traced against the checks below, the arguments after the name are fade time 0.5, play times
    // 3, layer 2 and group 'upper'; the final 3 is passed but not checked.
    ASSERT_TRUE(run("state2 = anim:fadeIn('idle', 0.5, 3, 2, 'upper', 3)"));
    lua_getglobal(L, "state2");
    auto* second = static_cast<dragonBones::AnimationState*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    EXPECT_EQ(second->layer, 2);
    EXPECT_EQ(second->group, "upper");
    EXPECT_EQ(second->playTimes, 3u);
    EXPECT_FLOAT_EQ(second->fadeTotalTime, 0.5f);
}

// Every row works on the one state from play('walk'), so the bone masks, times and play flags set
// by one row are what the next row sees.
TEST_F(DbFixture, AnimationStateCallsAnswerAsSpecified) {
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_AnimationState_";
    const DbCase cases[] = {
        {"return state:getName()", "\"walk\""},
        {"return state:getTotalTime() > 0", "true"},
        {"return state:isPlaying()", "true"},
        {"return state:addBoneMask('pelvis'):containsBoneMask('pelvis')", "true"},
        {"return state:containsBoneMask('chest')", "true"},
        {"return state:removeBoneMask('pelvis', false):containsBoneMask('pelvis')", "false"},
        {"return state:containsBoneMask('chest')", "true"},
        {"return state:removeAllBoneMask():containsBoneMask('chest')", "true"},  // no mask: every bone
        {"return state:setCurrentTime(0.2):getCurrentTime() > 0.1", "true"},
        {"return state:stop():isPlaying()", "false"},
        {"return state:play():isPlaying()", "true"},
        {"return rawequal(state:advanceTime(0.01, 0), state)", "true"},
        {"return state:getCurrentPlayTimes()", "0"},
        {"return state:isCompleted()", "false"},
        {"return state:getAnimationData()", "nil"},
        {"return state:fadeOut(0.3):isFadeOut()", "true"},
        {"return db.AnimationState:getTypeIndex() == state:getTypeIndex()", "true"},
        {"state:advanceTime(1)", memberCount("db.AnimationState:advanceTime", 1, 2)},
        {"state:init(arm, nil)", memberCount("db.AnimationState:init", 2, 3)},
        {"state:init(arm, nil, nil, 4)", memberCount("db.AnimationState:init", 4, 3)},
        {"state:init(arm, {}, nil)", (invalid + "init'")},
        {"state:init(arm, nil, {})", (invalid + "init'")},
        {"state:fadeOut()", memberCount("db.AnimationState:fadeOut", 0, 1)},
        {"db.AnimationState:new(1)", memberCount("db.AnimationState:AnimationState", 1, 0)},
    };
    // The setup adds the walk state as global state on top of the shared armature build.
    DB_EXPECT_CASES(std::string(kBuild) + " state = anim:play('walk')", cases);
}

// fadeOut with only a time pauses the playhead; with false it keeps running.
TEST_F(DbFixture, FadeOutPausesThePlayheadByDefault) {
    // Both states fade in at once (time 0) on layers 0 and 1 with play times -1; the first 0.1 s
    // puts both playheads past zero before the fade-outs, and the times are saved before a second
    // 0.1 s step.
    ASSERT_TRUE(run(std::string(kBuild) + " a = anim:fadeIn('walk', 0, -1, 0) b = anim:fadeIn('idle', 0, -1, 1)"
                                          " arm:advanceTime(0.1) a:fadeOut(1) b:fadeOut(1, false)"
                                          " ta, tb = a:getCurrentTime(), b:getCurrentTime() arm:advanceTime(0.1)"));
    // Equal time: fadeOut with only a time stopped a's playhead.
    EXPECT_EQ(eval("return a:getCurrentTime() == ta"), "true");
    // b's playhead moved on during the fade-out because it was given false.
    EXPECT_EQ(eval("return b:getCurrentTime() > tb"), "true");
}

// Objects made by "new" that the runtime cannot use are refused instead of crashing it; their
// collection leaves no dangling pointer behind.
TEST_F(DbFixture, ObjectsMadeByNewAreSafe) {
    // Objects made by new run each call against the error texts below instead of reaching the
    // runtime; once init(arm) has given an Animation the shared armature, play works.
    const DbCase cases[] = {
        {"return tolua.type(db.Animation:new())", "\"db.Animation\""},
        {"return db.Animation:new():play('walk')",
         "error: the animation has no usable armature in function 'lua_dragonbones_Animation_play'"},
        {"return db.Animation:new():getAnimationNames()[1]", "nil"},
        {"return db.Animation:new():init(arm):play('walk'):getName()", "\"walk\""},
        {"local s = db.AnimationState:new() return s:getName() .. tostring(s:isFadeIn())", "\"true\""},
        {"return db.AnimationState:new():isPlaying()",
         "error: the animation state has no animation in function 'lua_dragonbones_AnimationState_isPlaying'"},
        {"return db.AnimationState:new():addBoneMask('root')",
         "error: the animation state has no animation in function 'lua_dragonbones_AnimationState_addBoneMask'"},
    };
    DB_EXPECT_CASES(kBuild, cases);
    // Full collections finalise the objects made by new, some of which were attached to arm
    // through init.
    ASSERT_TRUE(run("collectgarbage() collectgarbage()"));
    // The shared animation must still play after that collection, which shows that finalising
    // those objects left no dangling pointer in the armature.
    EXPECT_EQ(eval("return anim:play('idle'):getName()"), "\"idle\"");
}

}  // namespace
