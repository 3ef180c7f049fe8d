// db.Armature and db.Slot from Lua: counts, texts, conversions, results, refusals.
#include "DbFixture.h"

#include "LuaBinding.h"

namespace {

const char* const kBuild = "arm = factory:buildArmature('mecha_1406') slot = arm:getSlot('foot_l')";

// Each case pairs a Lua chunk with the exact text eval gives back: a returned value written as Lua
// source (strings quoted, nil, true, numbers) or an error message. Getters for parts a bare built
// armature lacks (parent, proxy, event dispatcher, display, bone 'root', armature data) answer
// nil, and calls such as invalidUpdate return the receiver itself, so calls can chain.
TEST_F(DbFixture, ArmatureCallsAnswerAsSpecified) {
    // This prefix is the refusal raised when the argument count is right but a type or value is
    // not. Each case appends the binding's own function name and the closing quote.
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_Armature_";
    // memberCount takes the member's name, the count of arguments given, then the count it
    // accepts: intersectsSegment(1, 2, 3) is 3 given against 4, and with eight arguments it is 8
    // against 4. Booleans take nil as false (setFlipY(nil) reads back false) but refuse a number
    // (setFlipX(1)). Numbers take a numeric string ('24' reads back 24). addSlot refuses foot_l
    // even with the real bone 'root', because the slot still belongs to arm.
    const DbCase cases[] = {
        {"return tolua.type(arm)", "\"db.Armature\""},
        {"return arm:getName()", "\"mecha_1406\""},
        {"return tolua.type(arm:getSlot('foot_l'))", "\"db.Slot\""},
        {"return arm:getSlot('no such slot')", "nil"},
        {"return rawequal(arm:getSlot('foot_l'), arm:getSlot('foot_l'))", "true"},
        {"return rawequal(arm:getAnimatable(), arm)", "true"},
        {"return arm:getFlipX()", "false"},
        {"return arm:setFlipX(true):getFlipX()", "true"},
        {"return arm:setFlipY(nil):getFlipY()", "false"},
        {"return arm:setCacheFrameRate('24'):getCacheFrameRate()", "24"},
        {"return arm:getClassTypeIndex() == db.Armature:getTypeIndex()", "true"},
        {"return arm:getClassTypeIndex() ~= db.Animation:getTypeIndex()", "true"},
        {"return tolua.type(arm:getAnimation())", "\"db.Animation\""},
        {"return arm:getParent()", "nil"},
        {"return arm:getProxy()", "nil"},
        {"return arm:getEventDispatcher()", "nil"},
        {"return arm:getDisplay()", "nil"},
        {"return arm:getBone('root')", "nil"},
        {"return arm:getArmatureData()", "nil"},
        {"return rawequal(arm:invalidUpdate(), arm)", "true"},
        {"return rawequal(arm:invalidUpdate('root', true), arm)", "true"},
        {"return arm:containsPoint(100000, 100000)", "nil"},
        {"return arm:intersectsSegment(0, 0, 1, 1, nil, nil, nil)", "nil"},
        {"arm:getSlot()", memberCount("db.Armature:getSlot", 0, 1)},
        {"arm:intersectsSegment(1, 2, 3)", memberCount("db.Armature:intersectsSegment", 3, 4)},
        {"arm:intersectsSegment(1, 2, 3, 4, nil, nil, nil, 8)", memberCount("db.Armature:intersectsSegment", 8, 4)},
        {"arm:invalidUpdate(1, 2, 3)", memberCount("db.Armature:invalidUpdate", 3, 0)},
        {"arm:intersectsSegment(1, 2, 3, {})", (invalid + "intersectsSegment'")},
        {"arm:intersectsSegment(1, 2, 3, 4, {})", (invalid + "intersectsSegment'")},
        {"arm:setFlipX(1)", (invalid + "setFlipX'")},
        {"arm:_sortZOrder({}, 1)", (invalid + "_sortZOrder'")},
        {"arm:_sortZOrder(nil, nil)", (invalid + "_sortZOrder'")},
        {"arm:_sortZOrder(1)", memberCount("db.Armature:_sortZOrder", 1, 2)},
        {"arm:init(1, 2, 3, 4)", (invalid + "init'")},
        {"arm:init()", memberCount("db.Armature:init", 0, 4)},
        {"arm:getBoneByDisplay(nil)", (invalid + "getBoneByDisplay'")},
        {"arm:getSlotByDisplay(1)", (invalid + "getSlotByDisplay'")},
        {"arm:setReplacedTexture(1)", (invalid + "setReplacedTexture'")},
        {"arm:setReplacedTexture()", memberCount("db.Armature:setReplacedTexture", 0, 1)},
        {"arm:addBone(nil, 'root')", (invalid + "addBone'")},
        {"arm:addConstraint(nil)", (invalid + "addConstraint'")},
        {"arm:_bufferAction(nil, true)", (invalid + "_bufferAction'")},
        {"arm:addSlot(nil, 'root')", (invalid + "addSlot'")},
        {"arm:addSlot(slot, 'no such bone')", (invalid + "addSlot'")},
        {"arm:addSlot(slot, 'root')", (invalid + "addSlot'")},
        {"arm:removeSlot(nil)", (invalid + "removeSlot'")},
        {"arm:_addSlotToSlotList(arm)", (invalid + "_addSlotToSlotList'")},
        {"db.Armature.getTypeIndex()", staticCount("db.Armature:getTypeIndex", -1, 0)},
        {"return db.Armature:getTypeIndex() == arm:getTypeIndex()", "true"},
    };
    // The setup chunk kBuild runs before the cases, so arm and slot exist as globals for every
    // chunk.
    DB_EXPECT_CASES(kBuild, cases);
}

TEST_F(DbFixture, SlotCallsAnswerAsSpecified) {
    // The prefix is the same refusal text as above, but aimed at the Slot bindings.
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_Slot_";
    // _setDisplayIndex answers whether the index changed: the current index gives false, and -1
    // gives true. In the _setZorder case the inner call must answer true, since true and 77 passes
    // 77 again; the outer call then finds 77 already set and answers false. If the inner call
    // answered false, the outer call would get false instead of a number. update takes both -1 and
    // 99999 and returns the slot, and a point far from the slot is outside it (false, 0
    // crossings).
    const DbCase cases[] = {
        {"return slot:getName()", "\"foot_l\""},
        {"return slot:getVisible()", "true"},
        {"return slot:setVisible(false):getVisible()", "false"},
        {"return slot:setVisible(nil):getVisible()", "false"},
        {"slot:setVisible(true) return slot:getDisplayIndex()", "0"},
        {"return slot:_setDisplayIndex(slot:getDisplayIndex())", "false"},
        {"return slot:_setDisplayIndex(-1, false)", "true"},
        {"return slot:setDisplayIndex('0'):getDisplayIndex()", "0"},
        {"return slot:_setZorder(slot:_setZorder(77) and 77)", "false"},
        {"return slot:getChildArmature()", "nil"},
        {"return slot:getSlotData()", "nil"},
        {"return slot:getRawDisplay()", "nil"},
        {"return slot:getMeshDisplay()", "nil"},
        {"return rawequal(slot:update(-1), slot)", "true"},
        {"return rawequal(slot:update(99999), slot)", "true"},
        {"return rawequal(slot:_updateColor(), slot)", "true"},
        {"return rawequal(slot:invalidUpdate(), slot)", "true"},
        {"return slot:containsPoint(1e6, 1e6)", "false"},
        {"return slot:intersectsSegment(1e6, 1e6, 1e6 + 1, 1e6)", "0"},
        {"slot:_setDisplayIndex(1, true, 3)", memberCount("db.Slot:_setDisplayIndex", 3, 1)},
        {"slot:_setDisplayIndex()", memberCount("db.Slot:_setDisplayIndex", 0, 1)},
        {"slot:setDisplay(1, 2)", (invalid + "setDisplay'")},
        {"slot:setDisplay(1)", memberCount("db.Slot:setDisplay", 1, 2)},
        {"slot:update('x')", (invalid + "update'")},
        {"slot:setDisplayIndex({})", (invalid + "setDisplayIndex'")},
        {"slot:replaceDisplayData({}, 1)", (invalid + "replaceDisplayData'")},
    };
    DB_EXPECT_CASES(kBuild, cases);
}

// Members reached with a dot, on the class table or on another class's object never reach the
// runtime: each raises a Lua error.
TEST_F(DbFixture, WrongReceiversRaiseInsteadOfReachingTheRuntime) {
    // run only reports whether the chunk ran. The calls below go through eval, whose answer is
    // either a result or text starting with 'error: '.
    ASSERT_TRUE(run(kBuild));
    // Each call either uses a dot so no receiver is passed, passes another class's object as the
    // receiver, or calls a member on a class table instead of an object.
    const char* const calls[] = {
        "arm.getName()",
        "arm.getSlot('foot_l')",
        "db.Armature:getName()",
        "db.Armature.getName({})",
        "slot.getName(arm)",
        "arm.getName(slot)",
        "arm:getAnimation().play(arm)",
        "db.IAnimatable.advanceTime(slot, 1)",
        "db.WorldClock.clear(arm)",
        "factory.buildArmature(arm, 'mecha_1406')",
    };
    // rfind starting at position 0 only matches at the start, so each answer must begin with
    // 'error: ', not merely contain it somewhere.
    for (const char* call : calls) EXPECT_NE(eval(call).rfind("error: ", 0), std::string::npos) << call;
}

// A Lua value whose armature went back to the pool refuses every call; so do values of its
// slots and controller.
TEST_F(DbFixture, DisposedArmatureValuesAreRefused) {
    // anim is fetched before dispose so that a controller value outlives the armature and can be
    // tried afterwards.
    ASSERT_TRUE(run(std::string(kBuild) + " anim = arm:getAnimation() arm:dispose()"));
    instance->advanceTime(0.0f);  // the runtime returns disposed armatures at its next step
    // The last call hands the stale armature to init as an argument rather than as a receiver, so
    // the refusal also covers dead values given as parameters.
    for (const char* call : {"arm:getName()", "slot:getName()", "anim:play('walk')", "arm:advanceTime(0.1)",
                             "db.Animation.init(db.Animation:new(), arm)"}) {
        const std::string result = eval(call);
        // Here the check uses find, not a prefix check: the answer only has to contain 'error: '.
        EXPECT_NE(result.find("error: "), std::string::npos) << call << " -> " << result;
    }
    // Called with a colon on a fresh Animation, the dead armature is refused with the
    // invalid-arguments message, the one used for wrong arguments.
    EXPECT_EQ(eval("return db.Animation:new():init(arm)"),
              "error: invalid arguments in function 'lua_dragonbones_Animation_init'");
}

}  // namespace

namespace {

// A runtime object keeps one Lua value (with the fields a script put on it) however it is
// pushed, and a value that a script re-typed with tolua.cast still only runs the methods of the
// class the object really is when called through that class's table.
TEST_F(DbFixture, ValuesKeepTheirIdentityFieldsAndClass) {
    // mark is a field put on the slot's Lua value. The cases read it back through another route to
    // the same native slot.
    ASSERT_TRUE(run(std::string(kBuild) + " slot.mark = 7"));
    lua_State* state = stack->getLuaState();
    lua_getglobal(state, "arm");
    // tolua_tousertype turns the global into the native Armature behind it. The nullptr default is
    // what a non-object would give, and the assertion below stops the test in that case.
    auto* armature = static_cast<dragonBones::Armature*>(tolua_tousertype(state, -1, nullptr));
    lua_pop(state, 1);
    ASSERT_NE(armature, nullptr);
    luab_push_object(state, armature->getSlot("foot_l"));  // the generic push of the same object
    // It is stored as a global so the Lua cases can compare it to slot with rawequal.
    lua_setglobal(state, "pushed");
    // This builds the exact message the Slot getName binding raises when argument 1 is another
    // class. given is the class name reported for that argument.
    auto notSlot = [](const std::string& given) {
        return "error: error in function 'lua_dragonbones_Slot_getName'.\n     argument #1 is '" + given +
               "'; 'db.Slot' expected.\n";
    };
    // After tolua.cast the armature reports itself as db.WorldClock. db.Slot.getName still refuses
    // it, now naming db.WorldClock in the message.
    const DbCase cases[] = {
        {"return rawequal(arm:getSlot('foot_l'), slot)", "true"},
        {"return rawequal(pushed, slot)", "true"},
        {"return arm:getSlot('foot_l').mark", "7"},
        {"return tolua.type(pushed)", "\"db.Slot\""},
        {"return db.Slot.getName(arm)", notSlot("db.Armature")},
        {"local c = tolua.cast(arm, 'db.WorldClock') return db.Slot.getName(c)", notSlot("db.WorldClock")},
    };
    // The setup is empty because arm, slot and pushed were already set by the steps above.
    DB_EXPECT_CASES("", cases);
}

}  // namespace
