// The adapter classes from Lua: db.CCFactory, db.CCArmatureDisplay, db.CCSlot,
// db.CCTextureAtlasData, on the factory singleton with the mecha_1406 fixture.
#include "DbFixture.h"

#include "LuaBasicConversions.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "cocos/CCFactory.h"

namespace {

// These tests work on the process-wide CCFactory singleton rather than the fixture's own factory,
// so TearDown has to hand back and clear whatever a test loaded into it.
class DbCocos : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // The trailing slash lets Lua chunks append file names straight onto dir, as kLoad does.
        const std::string dir = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/mecha_1406/";
        lua_pushstring(L, dir.c_str());
        lua_setglobal(L, "dir");
    }
    void TearDown() override {
        // Displays go first (their armatures are disposed), then the runtime step returns them,
        // then the singleton forgets what the test loaded.
        run("if display then display:release() end collectgarbage()");
        drainPool();
        dragonBones::CCFactory::getFactory()->dragonBonesClockStep(0.0f);
        dragonBones::CCFactory::getFactory()->clear();
        DbFixture::TearDown();
    }
};

// display:retain() keeps the node alive across Lua collections until TearDown releases it. arm and
// slot are reached through the display, so slot is a db.CCSlot rather than a plain db.Slot.
const char* const kLoad =
    "f = db.CCFactory:getFactory()"
    " data = f:loadDragonBonesData(dir .. 'mecha_1406_ske.json')"
    " atlas = f:loadTextureAtlasData(dir .. 'mecha_1406_tex.json')"
    " display = f:buildArmatureDisplay('mecha_1406') display:retain()"
    " arm = display:getArmature() slot = arm:getSlot('foot_l')";

// The armature's proxy and event dispatcher are the display itself, and its clock is the
// factory's. Loading under a name already loaded returns the existing data without reading the
// given path, while a missing file under a new name gives nil. addDBEventListener refuses a Lua
// function as the listener. dispose(nil) through a dot returns no values instead of raising.
TEST_F(DbCocos, FactoryAndDisplayAnswerAsSpecified) {
    // This prefix is left open, so each case appends the class and member that refused.
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_";
    // A constructor count is reported under the class's own name, as in
    // db.CCArmatureDisplay:CCArmatureDisplay. A static count is the number of Lua arguments minus
    // the class table, so a dot call with no arguments counts -1.
    const DbCase cases[] = {
        {"return tolua.type(f)", "\"db.CCFactory\""},
        {"return rawequal(f, db.CCFactory:getFactory())", "true"},
        {"return tolua.type(data)", "\"db.DragonBonesData\""},
        {"return tolua.type(atlas)", "\"db.CCTextureAtlasData\""},
        {"return rawequal(f:addTextureAtlasData(atlas, 'again'), f)", "true"},
        {"return tolua.type(display)", "\"db.CCArmatureDisplay\""},
        {"return tolua.type(arm)", "\"db.Armature\""},
        {"return tolua.type(slot)", "\"db.CCSlot\""},
        {"return rawequal(arm:getProxy(), display) and rawequal(arm:getEventDispatcher(), display)", "true"},
        {"return rawequal(display:getArmature(), arm)", "true"},
        {"return rawequal(display:getAnimation(), arm:getAnimation())", "true"},
        {"return rawequal(arm:getClock(), f:getClock())", "true"},
        {"return rawequal(db.CCFactory:getClock(), f:getClock())", "true"},
        {"return tolua.type(f:buildArmature('mecha_1406'))", "\"db.Armature\""},
        {"return f:buildArmatureDisplay('no such armature')", "nil"},
        {"return f:loadDragonBonesData(dir .. 'missing.json', 'missing')", "nil"},
        {"return rawequal(f:loadDragonBonesData('whatever', 'mecha_1406'), data)", "true"},
        {"return f:getTextureDisplay('no such texture')", "nil"},
        {"return rawequal(f:replaceDisplay(slot, nil, 0), f)", "true"},
        {"return slot:getTypeIndex() == db.CCSlot:getTypeIndex()", "true"},
        {"return display:hasDBEventListener('start')", "false"},
        {"return rawequal(display:removeDBEventListener('start', nil), display)", "true"},
        {"return rawequal(display:dispatchDBEvent('start', nil), display)", "true"},
        {"return rawequal(display:dbUpdate(), display)", "true"},
        {"display:addDBEventListener('start', function() end)", invalid + "CCArmatureDisplay_addDBEventListener'"},
        {"display:addDBEventListener('start')", memberCount("db.CCArmatureDisplay:addDBEventListener", 1, 2)},
        {"display:dispose(1, 2)", memberCount("db.CCArmatureDisplay:dispose", 2, 0)},
        {"db.CCArmatureDisplay.create()", staticCount("db.CCArmatureDisplay:create", -1, 0)},
        {"db.CCArmatureDisplay:new(1)", memberCount("db.CCArmatureDisplay:CCArmatureDisplay", 1, 0)},
        {"db.CCFactory.getFactory()", staticCount("db.CCFactory:getFactory", -1, 0)},
        {"f:parseTextureAtlasData('{}', nil)", invalid + "BaseFactory_parseTextureAtlasData'"},
        {"db.CCSlot.getCCDisplay(factory:buildArmature('mecha_1406'):getSlot('foot_l'))",
         "error: error in function 'lua_dragonbones_CCSlot_getCCDisplay'.\n     argument #1 is 'db.Slot'; 'db.CCSlot' "
         "expected.\n"},
        {"slot:setCCDisplay(1)", invalid + "CCSlot_setCCDisplay'"},
        {"return select('#', db.CCArmatureDisplay.dispose(nil))", "0"},
    };
    DB_EXPECT_CASES(kLoad, cases);
}

// Objects made from Lua rather than by the factory hold no armature, display or texture until
// given one. dbInit attaches an armature and returns the display. A new CCSlot refuses update
// because it has no armature.
TEST_F(DbCocos, MadeObjectsStartEmpty) {
    const DbCase cases[] = {
        {"local d = db.CCArmatureDisplay:new() return tostring(d:getArmature()) .. tostring(d:getAnimation())",
         "\"nilnil\""},
        {"return tolua.type(db.CCArmatureDisplay:create())", "\"db.CCArmatureDisplay\""},
        {"local d = db.CCArmatureDisplay:new() return rawequal(d:dbInit(arm):getArmature(), arm)", "true"},
        {"return tolua.type(db.CCSlot:new())", "\"db.CCSlot\""},
        {"return db.CCSlot:new():getCCDisplay()", "nil"},
        {"return db.CCSlot:new():update(0)", "error: slot without armature in function 'lua_dragonbones_Slot_update'"},
        {"return db.CCTextureAtlasData:new():getRenderTexture()", "nil"},
        {"local a = db.CCTextureAtlasData:new() return rawequal(a:setRenderTexture(nil), a)", "true"},
    };
    DB_EXPECT_CASES(kLoad, cases);
    // The values made in the cases are collected before TearDown clears the singleton.
    ASSERT_TRUE(run("collectgarbage() collectgarbage()"));
}

// Disposing detaches the display; its value then refuses nothing but a second dispose does
// nothing, and a destroyed display is refused by member calls.
TEST_F(DbCocos, DisposedAndDestroyedDisplays) {
    // dispose detaches the armature from the display, so getArmature answers nil while the display
    // value itself keeps working.
    ASSERT_TRUE(run(std::string(kLoad) + " display:dispose()"));
    EXPECT_EQ(eval("return display:getArmature()"), "nil");
    // The retain is dropped and display is cleared so TearDown's guard skips a second release.
    // gone keeps the Lua value so it can be tried once drainPool has run.
    ASSERT_TRUE(run("display:release() gone, display = display, nil"));
    drainPool();
    // A dispose on the destroyed display returns no values and raises nothing. getArmature, by
    // contrast, is refused.
    EXPECT_EQ(eval("return select('#', gone:dispose())"), "0");
    EXPECT_NE(eval("return gone:getArmature()").rfind("error: ", 0), std::string::npos);
}

// The display's own dispatcher carries the armature's events: enabled natively (as scripts do
// through the node), it hears dispatchDBEvent until removeDBEventListener drops the type.
TEST_F(DbCocos, RemoveDBEventListenerDropsEveryListenerOfTheType) {
    ASSERT_TRUE(run(kLoad));
    lua_getglobal(L, "display");
    // luaval_to_native gives the Ref behind the value. dynamic_cast confirms it is a
    // CCArmatureDisplay before any native call is made on it.
    auto* display = dynamic_cast<dragonBones::CCArmatureDisplay*>(static_cast<cocos2d::Ref*>(luaval_to_native(L, -1)));
    lua_pop(L, 1);
    ASSERT_NE(display, nullptr);
    cocos2d::EventDispatcher* dispatcher = display->getEventDispatcher();
    dispatcher->setEnabled(true);
    int heard = 0;
    // The listeners are added natively because addDBEventListener refuses Lua functions. Two
    // listeners of one type let the test tell whether removal drops one of them or all.
    dispatcher->addCustomEventListener("complete", [&heard](cocos2d::EventCustom*) { ++heard; });
    dispatcher->addCustomEventListener("complete", [&heard](cocos2d::EventCustom*) { ++heard; });
    EXPECT_EQ(eval("return display:hasDBEventListener('complete')"), "true");
    ASSERT_TRUE(run("display:dispatchDBEvent('complete', nil)"));
    // Both listeners hear the single dispatch: 0 + 1 + 1 = 2.
    EXPECT_EQ(heard, 2);
    ASSERT_TRUE(
        run("display:removeDBEventListener('complete', function() end) display:dispatchDBEvent('complete', nil)"));
    EXPECT_EQ(heard, 2);
    // Cleared, the display keeps no dispatcher of its own: nothing is heard, nothing raises.
    ASSERT_TRUE(run("display:dbClear()"));
    EXPECT_EQ(eval("return display:hasDBEventListener('complete')"), "false");
    // Removing again after dbClear still returns the display, even though nothing is left to
    // remove.
    EXPECT_EQ(eval("return rawequal(display:removeDBEventListener('complete', nil), display)"), "true");
}

// A state that faded out goes back to its pool at a later step; its value is then refused.
TEST_F(DbCocos, FadedOutStatesAreRefused) {
    // Playing walk, fading in idle over 0.1 s, then two 0.5 s steps leave walk fully faded out, so
    // the animation no longer lists it by name.
    ASSERT_TRUE(run(std::string(kLoad) +
                    " walk = arm:getAnimation():play('walk')"
                    " arm:getAnimation():fadeIn('idle', 0.1) arm:advanceTime(0.5) arm:advanceTime(0.5)"));
    EXPECT_EQ(eval("return arm:getAnimation():getState('walk')"), "nil");
    EXPECT_EQ(eval("return walk:getName()"), "\"walk\"");  // still waiting for the runtime's step
    // The factory's clock step, not the armature's own advanceTime, is what returns the faded
    // state to its pool.
    dragonBones::CCFactory::getFactory()->dragonBonesClockStep(0.0f);
    EXPECT_EQ(eval("return walk:getName()"),
              "error: invalid 'cobj' in function 'lua_dragonbones_AnimationState_getName'");
}

// A script's node shown as a slot's display joins the armature's display node and leaves it again.
TEST_F(DbCocos, ScriptNodeIsTheSlotsDisplay) {
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_";
    // Setting a node makes it a child of the display, and nil takes it out again. A new CCSlot
    // with no armature still accepts a node. The display itself, and a holder that has the display
    // as its child, are refused.
    const DbCase cases[] = {
        {"return rawequal(slot:setCCDisplay(node):getCCDisplay(), node)", "true"},
        {"return rawequal(node:getParent(), display)", "true"},
        {"return slot:setCCDisplay(nil):getCCDisplay()", "nil"},
        {"return node:getParent()", "nil"},
        {"local s = db.CCSlot:new() return rawequal(s:setCCDisplay(node):getCCDisplay(), node)", "true"},
        {"slot:setCCDisplay()", memberCount("db.CCSlot:setCCDisplay", 0, 1)},
        {"slot:setCCDisplay(display)", invalid + "CCSlot_setCCDisplay'"},
        {"local holder = cc.Node:create() holder:addChild(display) slot:setCCDisplay(holder)",
         invalid + "CCSlot_setCCDisplay'"},
        {"display:removeFromParent() slot:setDisplayIndex(5) slot:setCCDisplay(node)",
         invalid + "CCSlot_setCCDisplay'"},
        {"return slot:setDisplayIndex(0):getCCDisplay()", "nil"},
        // A slot out of its armature still answers; its image has nothing to be placed in.
        {"local s = arm:getSlot('chest') arm:removeSlot(s) s:setDisplayIndex(-1):setDisplayIndex(0)"
         " return rawequal(arm:addSlot(s, 'root'), arm)",
         "true"},
    };
    // node is retained so the cases can move it between parents without it being freed. The run
    // afterwards releases it.
    DB_EXPECT_CASES(std::string(kLoad) + " node = cc.Node:create() node:retain()", cases);
    ASSERT_TRUE(run("collectgarbage() node:release() node = nil"));
}

}  // namespace
