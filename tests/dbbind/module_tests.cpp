// The db module frame, clocks and the factory side from Lua.
#include "DbFixture.h"

#include "animation/WorldClock.h"
#include "LuaBasicConversions.h"

namespace {

// BaseObject and TransformObject have no table under db. Armature and Slot have no new, while
// WorldClock, Animation and DragonBonesData can be made from Lua. factory reports its class as
// db.BaseFactory.
TEST_F(DbFixture, ModuleRegistersClassesWithTheirBases) {
    const DbCase cases[] = {
        {"return type(db.Armature) .. type(db.Slot) .. type(db.IAnimatable) .. type(db.WorldClock)",
         "\"tabletabletabletable\""},
        {"return db.BaseObject", "nil"},
        {"return db.TransformObject", "nil"},
        {"return tolua.type(factory)", "\"db.BaseFactory\""},
        {"return type(db.Armature.advanceTime)", "\"function\""},
        {"return type(db.WorldClock.getClock)", "\"function\""},
        {"return db.Armature.new", "nil"},
        {"return db.Slot.new", "nil"},
        {"return type(db.WorldClock.new) .. type(db.Animation.new) .. type(db.DragonBonesData.new)",
         "\"functionfunctionfunction\""},
    };
    DB_EXPECT_CASES("", cases);
    // Registration also fills the conversion maps: short native names map to their db. names, and
    // the typeid name of WorldClock maps to db.WorldClock.
    EXPECT_EQ(g_typeCast["Armature"], "db.Armature");
    EXPECT_EQ(g_typeCast["IAnimatable"], "db.IAnimatable");
    EXPECT_EQ(g_luaType[typeid(dragonBones::WorldClock).name()], "db.WorldClock");
}

// A clock made in Lua starts with no parent clock, and setClock(nil) detaches it again. An
// armature moved from the static clock to clock ends up under clock. advanceTime accepts negative
// time, and a clock made with -5 still returns a value. setClock refuses a table and an armature,
// and WorldClock:new refuses two arguments.
TEST_F(DbFixture, ClocksMoveAndAdvanceTheirReceivers) {
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_";
    const DbCase cases[] = {
        {"return arm:getClock()", "nil"},
        {"return rawequal(arm:setClock(clock):getClock(), clock)", "true"},
        {"return rawequal(clock:getClock(), nil)", "true"},
        {"return rawequal(clock:setClock(db.WorldClock:getStaticClock()):getClock(), db.WorldClock:getStaticClock())",
         "true"},
        {"return rawequal(db.WorldClock:getStaticClock(), db.WorldClock:getStaticClock())", "true"},
        {"return rawequal(clock:setClock(nil), clock) and clock:getClock() == nil", "true"},
        {"return rawequal(arm:setClock(db.WorldClock:getStaticClock()):setClock(clock):getClock(), clock)", "true"},
        {"return rawequal(clock:advanceTime(-1), clock)", "true"},
        {"return rawequal(clock:advanceTime(0.5), clock)", "true"},
        {"return rawequal(db.WorldClock:new(-5):advanceTime(1), nil)", "false"},
        {"return rawequal(factory:getClock(), factory:getClock())", "true"},
        {"return tolua.type(factory:getClock())", "\"db.WorldClock\""},
        {"arm:setClock({})", (invalid + "IAnimatable_setClock'")},
        {"arm:setClock(arm)", (invalid + "IAnimatable_setClock'")},
        {"arm:setClock()", memberCount("db.IAnimatable:setClock", 0, 1)},
        {"db.WorldClock:getStaticClock(1)", staticCount("db.WorldClock:getStaticClock", 1, 0)},
        {"db.WorldClock:new(1, 2)", memberCount("db.WorldClock:WorldClock", 2, 0)},
        {"return rawequal(clock:clear(), clock)", "true"},
        // Left without a clock, the armature was cleared: its value is refused.
        {"return arm:getClock()", "error: invalid 'cobj' in function 'lua_dragonbones_IAnimatable_getClock'"},
        {"return arm:getName()", "error: invalid 'cobj' in function 'lua_dragonbones_Armature_getName'"},
    };
    // arm starts outside any clock, as the first case shows, and clock is a new clock owned by
    // Lua.
    DB_EXPECT_CASES("arm = factory:buildArmature('mecha_1406') clock = db.WorldClock:new()", cases);
}

// An armature's call reaches the armature: advancing its clock advances its animation.
TEST_F(DbFixture, ClockAdvancesArmaturesItHolds) {
    ASSERT_TRUE(
        run("arm = factory:buildArmature('mecha_1406') clock = db.WorldClock:new()"
            " arm:setClock(clock) state = arm:getAnimation():play('walk')"));
    // A 0.25 s step through clock reaches walk: 0 + 0.25 = 0.25.
    ASSERT_TRUE(run("clock:advanceTime(0.25)"));
    EXPECT_NEAR(std::stod(eval("return state:getCurrentTime()")), 0.25, 1e-3);
    // Stepping the armature directly adds another 0.25, giving 0.5.
    ASSERT_TRUE(run("arm:advanceTime(0.25)"));
    EXPECT_NEAR(std::stod(eval("return state:getCurrentTime()")), 0.5, 1e-3);
    // Neither arm nor clock is under the static clock, so stepping it leaves walk at 0.5.
    ASSERT_TRUE(run("db.WorldClock:getStaticClock():advanceTime(0.25)"));
    EXPECT_NEAR(std::stod(eval("return state:getCurrentTime()")), 0.5, 1e-3);
}

// Collecting a clock that armatures joined leaves none of them pointing at it.
TEST_F(DbFixture, CollectedClockReleasesItsArmatures) {
    // c is local to the do block, so once the block ends nothing in Lua refers to it. It has also
    // joined the static clock, so its collection has to leave that clock as well.
    ASSERT_TRUE(
        run("arm = factory:buildArmature('mecha_1406') do local c = db.WorldClock:new() arm:setClock(c)"
            " c:setClock(db.WorldClock:getStaticClock()) end collectgarbage() collectgarbage()"));
    // Left without its clock, arm was cleared just as after WorldClock:clear, so its value is
    // refused.
    EXPECT_EQ(eval("return arm:getClock()"),
              "error: invalid 'cobj' in function 'lua_dragonbones_IAnimatable_getClock'");
    // The static clock is stepped after c was collected, which it had held as a receiver.
    ASSERT_TRUE(run("db.WorldClock:getStaticClock():advanceTime(0.1)"));
}

// getArmatureData by name answers nil here even though buildArmature with that name works. Text
// that is not JSON gives nil from parseDragonBonesData. A new DragonBonesData has no armature
// names and no frame indices. Removing unknown data still returns the factory, and replaceDisplay
// with nil data leaves the slot at display index 0.
TEST_F(DbFixture, FactoryCallsAnswerAsSpecified) {
    // This prefix is the same refusal text as above, narrowed to the BaseFactory bindings.
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_BaseFactory_";
    const DbCase cases[] = {
        {"return tolua.type(factory:getDragonBonesData('mecha_1406'))", "\"db.DragonBonesData\""},
        {"return rawequal(factory:getDragonBonesData('mecha_1406'), factory:getDragonBonesData('mecha_1406'))", "true"},
        {"return factory:getDragonBonesData('nope')", "nil"},
        {"return factory:getDragonBonesData('mecha_1406'):getArmatureNames()[1]", "\"mecha_1406\""},
        {"return factory:getArmatureData('mecha_1406')", "nil"},
        {"return factory:buildArmature('nope')", "nil"},
        {"return tolua.type(factory:buildArmature('mecha_1406', 'mecha_1406', '', ''))", "\"db.Armature\""},
        {"return factory:parseDragonBonesData('not json\\0{}', 'x')", "nil"},
        {"factory:parseTextureAtlasData('{}', nil)", (invalid + "parseTextureAtlasData'")},
        {"factory:parseTextureAtlasData('{}')", memberCount("db.BaseFactory:parseTextureAtlasData", 1, 2)},
        {"factory:replaceSkin(factory:buildArmature('mecha_1406'), nil)", (invalid + "replaceSkin'")},
        {"factory:replaceSkin(nil)", memberCount("db.BaseFactory:replaceSkin", 1, 2)},
        {"factory:changeSkin(factory:buildArmature('mecha_1406'), nil, {})", (invalid + "changeSkin'")},
        {"factory:replaceAnimation(factory:buildArmature('mecha_1406'), nil)", (invalid + "replaceAnimation'")},
        {"factory:addDragonBonesData(nil)", (invalid + "addDragonBonesData'")},
        {"factory:addTextureAtlasData(nil, 'x')", (invalid + "addTextureAtlasData'")},
        {"factory:replaceDisplay(nil, nil, 0)", (invalid + "replaceDisplay'")},
        {"factory:replaceSlotDisplay('a', 'b', 'c', 'd')", memberCount("db.BaseFactory:replaceSlotDisplay", 4, 5)},
        {"factory:getDragonBonesData()", memberCount("db.BaseFactory:getDragonBonesData", 0, 1)},
        {"factory:clear(1, 2)", memberCount("db.BaseFactory:clear", 2, 0)},
        {"local s = factory:buildArmature('mecha_1406'):getSlot('foot_l') factory:replaceDisplay(s, nil, 0)"
         " return s:getDisplayIndex()",
         "0"},
        {"return db.DragonBonesData:getTypeIndex() == factory:getDragonBonesData('mecha_1406'):getTypeIndex()", "true"},
        {"local d = db.DragonBonesData:new() return #d:getArmatureNames() .. tostring(d:getArmature('x'))", "\"0nil\""},
        {"db.DragonBonesData:new():addArmature(nil)",
         "error: invalid arguments in function 'lua_dragonbones_DragonBonesData_addArmature'"},
        {"return db.DragonBonesData:new():getFrameIndices()", "nil"},
        {"return rawequal(factory:removeDragonBonesData('nope'), factory)", "true"},
    };
    // The setup is empty, so the cases use only the factory global the fixture provides.
    DB_EXPECT_CASES("", cases);
}

// Data added to a factory belongs to it: collecting the Lua value that made it frees nothing.
TEST_F(DbFixture, AddedDataOutlivesItsLuaValue) {
    // d goes out of scope at end, so the double collection would free the data if Lua still owned
    // it.
    ASSERT_TRUE(
        run("do local d = db.DragonBonesData:new() factory:addDragonBonesData(d, 'made') end"
            " collectgarbage() collectgarbage()"));
    EXPECT_EQ(eval("return tolua.type(factory:getDragonBonesData('made'))"), "\"db.DragonBonesData\"");
    // The data kept is the same empty object made in Lua, with no armature names.
    EXPECT_EQ(eval("return #factory:getDragonBonesData('made'):getArmatureNames()"), "0");
    ASSERT_TRUE(run("factory:removeDragonBonesData('made')"));
    EXPECT_EQ(eval("return factory:getDragonBonesData('made')"), "nil");
}

// Removed data went back to the pool: its old value is refused.
TEST_F(DbFixture, RemovedDataValuesAreRefused) {
    ASSERT_TRUE(run("d = factory:getDragonBonesData('mecha_1406') factory:removeDragonBonesData('mecha_1406')"));
    instance->advanceTime(0.0f);  // removed data return to their pool at the runtime's next step
    // d was fetched before removal. After the step its native object is back in the pool, so the
    // call is refused as an invalid cobj.
    EXPECT_EQ(eval("return d:getArmatureNames()"),
              "error: invalid 'cobj' in function 'lua_dragonbones_DragonBonesData_getArmatureNames'");
}

}  // namespace
