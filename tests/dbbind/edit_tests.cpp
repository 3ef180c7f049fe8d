// Changing armatures from Lua: slots moved between armatures (and who owns them meanwhile), child
// armatures put into slots, display replacement through the factory, and the skeleton data's user data.
#include "DbFixture.h"

#include "armature/Armature.h"
#include "tolua++.h"

namespace {

using dragonBones::Armature;
using dragonBones::Slot;

// Both armatures are built from the same data, so a slot taken from arm finds bones such as 'root'
// in other as well.
const char* const kTwo =
    "arm = factory:buildArmature('mecha_1406') other = factory:buildArmature('mecha_1406')"
    " slot = arm:getSlot('foot_l')";

// The cases build on each other. foot_l is taken out of arm's list, put back, then removed for
// good and given to other. The second removal is refused, other cannot take or remove the slot
// while arm holds it, and an unknown bone name is refused. Out of any armature, the slot refuses
// update with its own message.
TEST_F(DbFixture, SlotEditsAnswerAsSpecified) {
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_";
    const DbCase cases[] = {
        {"return rawequal(arm:_removeSlotFromSlotList(slot), arm)", "true"},
        {"return arm:getSlot('foot_l')", "nil"},
        {"arm:_removeSlotFromSlotList(slot)", invalid + "Armature__removeSlotFromSlotList'"},
        {"other:_addSlotToSlotList(slot)", invalid + "Armature__addSlotToSlotList'"},
        {"return rawequal(arm:_addSlotToSlotList(slot):getSlot('foot_l'), slot)", "true"},
        {"other:removeSlot(slot)", invalid + "Armature_removeSlot'"},
        {"other:addSlot(slot, 'root')", invalid + "Armature_addSlot'"},
        {"return rawequal(arm:removeSlot(slot), arm)", "true"},
        {"return arm:getSlot('foot_l')", "nil"},
        {"slot:setDisplayIndex(-1):setDisplayIndex(0):update(0)",
         "error: slot without armature in function 'lua_dragonbones_Slot_update'"},
        {"other:addSlot(slot, 'no such bone')", invalid + "Armature_addSlot'"},
        {"return rawequal(other:addSlot(slot, 'root'), other)", "true"},
        {"return other:getSlot('foot_l') ~= nil", "true"},
        {"arm:removeBone(nil)", invalid + "Armature_removeBone'"},
        {"arm:_addBoneToBoneList(nil)", invalid + "Armature__addBoneToBoneList'"},
        {"arm:_removeBoneFromBoneList(nil)", invalid + "Armature__removeBoneFromBoneList'"},
        {"arm:_removeSlotFromSlotList()", memberCount("db.Armature:_removeSlotFromSlotList", 0, 1)},
        {"arm:addSlot(slot)", memberCount("db.Armature:addSlot", 1, 2)},
    };
    DB_EXPECT_CASES(kTwo, cases);
    for (int i = 0; i < 3; ++i) instance->advanceTime(1.0f / 60.0f);
}

// A slot taken out of its armature belongs to its Lua value; given to an armature it stops being
// Lua's. Either way collecting the value leaves the runtime with nothing freed under it.
TEST_F(DbFixture, SlotOwnershipFollowsWhoHoldsIt) {
    ASSERT_TRUE(run(kTwo));
    // built holds the armatures the factory made in order: built[0] is arm and built[1] is other,
    // as the getArmature check below relies on.
    ASSERT_EQ(built.size(), 2u);
    Slot* footL = built[0]->getSlot("foot_l");
    Slot* footR = built[0]->getSlot("foot_r");
    ASSERT_TRUE(footL != nullptr && footR != nullptr);

    // After removeSlot the Lua value is the slot's only holder, so collecting it puts the slot
    // back into its pool.
    ASSERT_TRUE(run("arm:removeSlot(slot) slot = nil collectgarbage() collectgarbage()"));
    EXPECT_TRUE(footL->isInPool()) << "nobody else holds a removed slot";

    // This time the slot joins other before its value is collected, so the pool must not receive
    // it.
    ASSERT_TRUE(
        run("local s = arm:getSlot('foot_r') arm:removeSlot(s) other:addSlot(s, 'root')"
            " s = nil collectgarbage() collectgarbage()"));
    EXPECT_FALSE(footR->isInPool()) << "the armature it joined holds it";
    EXPECT_EQ(footR->getArmature(), built[1]);

    // This slot is made in Lua and handed to other at once. made keeps the value only long enough
    // to read its native pointer.
    ASSERT_TRUE(run("local s = db.CCSlot:new() other:addSlot(s, 'root') made = s s = nil"));
    lua_getglobal(L, "made");
    // The pointer is read before the value is collected. It is used afterwards only because other
    // now holds the slot.
    Slot* made = static_cast<Slot*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_TRUE(run("made = nil collectgarbage() collectgarbage()"));
    EXPECT_FALSE(made->isInPool());
    EXPECT_EQ(made->getArmature(), built[1]);
    // other is stepped so that the slots it took in are run after their Lua values were collected.
    for (int i = 0; i < 3; ++i) built[1]->advanceTime(1.0f / 60.0f);
}

// The first case moves foot_r's display index to 1000000, far past its display list, so there is
// no place for other and the call is refused. Later cases refuse an armature put into its own
// child's slot, an armature already set in another slot, a slot given as the child, and a new
// CCSlot with no armature.
TEST_F(DbFixture, ChildArmaturesGoIntoSlots) {
    const std::string invalid = "error: invalid arguments in function 'lua_dragonbones_Slot_";
    const DbCase cases[] = {
        // A place far beyond the display list is refused (nothing to make room for).
        {"local s = arm:getSlot('foot_r') s:setDisplayIndex(1000000) s:setChildArmature(other)",
         invalid + "setChildArmature'"},
        {"return rawequal(slot:setChildArmature(other), slot)", "true"},
        {"return rawequal(slot:getChildArmature(), other)", "true"},
        {"return rawequal(other:getParent(), slot)", "true"},
        {"other:getSlot('foot_l'):setChildArmature(arm)", invalid + "setChildArmature'"},
        {"arm:getSlot('foot_r'):setChildArmature(other)", invalid + "setChildArmature'"},
        {"slot:setChildArmature(slot)", invalid + "setChildArmature'"},
        {"slot:setChildArmature()", memberCount("db.Slot:setChildArmature", 0, 1)},
        {"db.CCSlot:new():setChildArmature(other)",
         "error: invalid arguments in function 'lua_dragonbones_Slot_setChildArmature'"},
        {"return slot:setChildArmature(nil):getChildArmature()", "nil"},
    };
    DB_EXPECT_CASES(kTwo, cases);
    // A zero step lets the armature that setChildArmature(nil) disposed reach its pool.
    instance->advanceTime(0.0f);
    EXPECT_TRUE(built[1]->isInPool()) << "the slot disposed the armature it let go";
}

// Replacing foot_l's display with the chest display data succeeds. Unknown armature, display or
// slot names answer false rather than raising, while a nil slot is refused.
TEST_F(DbFixture, DisplaysAreReplacedThroughTheFactory) {
    const DbCase cases[] = {
        {"return factory:replaceSlotDisplay('mecha_1406', 'mecha_1406', 'chest', 'mecha_1406_folder/chest', slot)",
         "true"},
        {"return factory:replaceSlotDisplay('mecha_1406', 'mecha_1406', 'chest', 'no such display', slot)", "false"},
        {"return factory:replaceSlotDisplay('mecha_1406', 'no such armature', 'chest', 'mecha_1406_folder/chest', "
         "slot, 0)",
         "false"},
        {"return factory:replaceSlotDisplayList('mecha_1406', 'mecha_1406', 'no such slot', slot)", "false"},
        {"factory:replaceSlotDisplay('a', 'b', 'c', 'd', nil)",
         "error: invalid arguments in function 'lua_dragonbones_BaseFactory_replaceSlotDisplay'"},
        {"factory:replaceSlotDisplayList('a', 'b', 'c', nil)",
         "error: invalid arguments in function 'lua_dragonbones_BaseFactory_replaceSlotDisplayList'"},
        {"return rawequal(slot:replaceDisplayData(nil, 7), slot)", "true"},
        {"local d = factory:getDragonBonesData('mecha_1406') return rawequal(d:setUserData(nil), d)", "true"},
        {"return factory:getDragonBonesData('mecha_1406'):getUserData()", "nil"},
    };
    DB_EXPECT_CASES(kTwo, cases);
    // After the cases foot_l still shows chest. Neither the false calls nor replaceDisplayData at
    // index 7 changed its current display.
    Slot* slot = built[0]->getSlot("foot_l");
    ASSERT_NE(slot->getDisplayData(), nullptr);
    EXPECT_EQ(slot->getDisplayData()->name, "mecha_1406_folder/chest");

    // replaceSlotDisplayList takes the whole display list of the data's foot_l slot, which brings
    // back the slot's own image.
    ASSERT_TRUE(run("assert(factory:replaceSlotDisplayList('mecha_1406', 'mecha_1406', 'foot_l', slot))"));
    EXPECT_EQ(slot->getDisplayData()->name, "mecha_1406_folder/textures/foot_l_0");

    // Display data has no Lua form: nil empties the place.
    ASSERT_TRUE(run("assert(rawequal(factory:replaceDisplay(slot, nil, 0), factory))"));
    EXPECT_EQ(slot->getDisplayData(), nullptr);
    // Index -1 is accepted without error and, like 1000000, leaves the one-entry list as it was.
    ASSERT_TRUE(run("slot:replaceDisplayData(nil, -1) slot:replaceDisplayData(nil, 1000000)"));
    EXPECT_EQ(slot->getDisplayDatas().size(), 1u) << "a place far beyond the list makes no room";
}

}  // namespace
