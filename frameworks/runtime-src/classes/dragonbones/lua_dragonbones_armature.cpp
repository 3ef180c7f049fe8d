// Lua bindings of the armature side of the db module: "db.Slot", "db.IAnimatable",
// "db.Armature" and "db.WorldClock".
#include <algorithm>

#include "dragonbones/lua_dragonbones_armature.h"
#include "dragonbones/lua_dragonbones_support.h"

using namespace dragonBones;
using namespace dbbind;

namespace {

// Each descriptor pairs a Lua type name with a short class name; every binding here passes one of
// them to the helpers that check its receiver and arguments.
const DbClass kSlot{"db.Slot", "Slot"};
const DbClass kAnimatable{"db.IAnimatable", "IAnimatable"};
const DbClass kArmature{"db.Armature", "Armature"};
const DbClass kClock{"db.WorldClock", "WorldClock"};

// The slot's engine hooks are protected in the runtime; the bindings call them by name.
struct SlotHooks : Slot {
    using Slot::_updateBlendMode;
    using Slot::_updateColor;
    using Slot::_updateVisible;
};

// The point arguments of intersectsSegment: only nil converts (no Lua form of "db.Point").
template <class T, class Op>
int intersects(lua_State* L, const DbClass& k, const char* binding, Op op) {
    // The receiver is checked first, so a wrong receiver fails before any argument is looked at.
    auto c = member<T>(L, k, binding);
    // c.convert is given the actual argument count, so only that many targets are filled; the
    // others keep these zero defaults.
    float xA = 0, yA = 0, xB = 0, yB = 0;
    // The false flag lets nil convert to a null pointer, and nil is the only value that converts,
    // so a.p and b.p reach the runtime as null. For example, slot:intersectsSegment(0, 0, 10, 10)
    // calls op(0, 0, 10, 10, nullptr, nullptr).
    auto a = obj<Point>("db.Point", false), b = obj<Point>("db.Point", false), n = obj<Point>("db.Point", false);
    // Four to seven arguments are accepted: the four segment coordinates, then up to three points
    // filled in order.
    if (c.argc >= 4 && c.argc <= 7 && c.convert(c.argc, &xA, &yA, &xB, &yB, &a, &b, &n))
        return c.ret((c.self->*op)(xA, yA, xB, yB, a.p, b.p));
    // On a bad count or a failed conversion, finish reports the error with the smallest count the
    // binding accepts, here 4. The other bindings follow the same pattern.
    return c.finish(4);
}
// Takes exactly two coordinates and pushes the runtime's boolean answer.
template <class T, class Op>
int containsPoint(lua_State* L, const DbClass& k, const char* binding, Op op) {
    auto c = member<T>(L, k, binding);
    float x = 0, y = 0;
    if (c.argc == 2 && c.convert(2, &x, &y)) return c.ret((c.self->*op)(x, y));
    return c.finish(2);
}

// An armature operation on one object (and for additions, the parent bone's name). The runtime's
// refusal (not this armature's, no such parent) is the binding's invalid-arguments error. Bones,
// constraints and actions have no Lua form: only nil converts and nil is refused, so those calls
// always end in that error.
enum class Ownership { Keep, ToArmature, ToLua };
// Shared body of the list, add and constraint bindings: convert the object and an optional parent
// name, run op, then move ownership only if op reports success.
template <class A, class Op>
int objectCall(lua_State* L, const char* binding, const char* argType, int count, Op op, Ownership ownership) {
    // The receiver must be an Armature.
    auto c = member<Armature>(L, kArmature, binding);
    // The true flag refuses nil, so a missing object fails conversion instead of reaching op as
    // null.
    auto first = obj<A>(argType, true);
    // With count 1 only the object is converted and parent stays empty. With count 2 the second
    // argument must convert to a string.
    std::string parent;
    if (c.argc == count && c.convert(count, &first, &parent)) {
        // op's boolean is the runtime's acceptance. Ownership changes only after it returns true,
        // so a refused slot stays owned as before.
        if (op(c.self, first.p, parent)) {
            // A slot taken out of its armature belongs to its Lua value; one added stops being Lua's.
            if (ownership == Ownership::ToArmature) releaseOwnership(L, first.p);
            // Stack index 2 is the first argument after the receiver. Registering it for
            // collection lets the slot's collector free it once Lua drops it.
            if (ownership == Ownership::ToLua) tolua_register_gc(L, 2);
            return c.returnSelf();
        }
        // A refusal is marked bad, so finish reports invalid arguments rather than a wrong count.
        c.bad = true;
    }
    return c.finish(count);
}
// Adapts a one-argument Armature member to objectCall. The parent name is ignored and ownership
// defaults to Keep.
template <class A>
int listCall(lua_State* L, const char* binding, const char* argType, bool (Armature::*op)(A*),
             Ownership ownership = Ownership::Keep) {
    return objectCall<A>(
        L, binding, argType, 1, [op](Armature* a, A* v, const std::string&) { return (a->*op)(v); }, ownership);
}
// Adapts a two-argument add member (object, parent name). Every add hands the object to the
// armature.
template <class A>
int addCall(lua_State* L, const char* binding, const char* argType, bool (Armature::*op)(A*, const std::string&)) {
    return objectCall<A>(
        L, binding, argType, 2, [op](Armature* a, A* v, const std::string& p) { return (a->*op)(v, p); },
        Ownership::ToArmature);
}

// The receiver of an interface method as its animatable part, reached through its own class.
DbCall<IAnimatable> animatable(lua_State* L, const char* binding) {
    // Starts as a static-style call, then switches to member-style count reporting because the
    // receiver is still argument 1.
    DbCall<IAnimatable> c = statics<IAnimatable>(L, kAnimatable, binding);
    c.style = LuabCountText::Member;
    // Accepts any value of the IAnimatable Lua type or a subtype. The raw pointer still has to be
    // cast to its concrete class.
    void* self = luab_check_self(L, kAnimatable.luaType, binding);
    tolua_Error err;
    // The void pointer is first cast to its real class and only then converted to IAnimatable*.
    // This lets C++ apply the base-class offset; casting the void pointer straight to IAnimatable*
    // would skip that adjustment.
    if (tolua_isusertype(L, 1, kArmature.luaType, 0, &err)) {
        Armature* armature = static_cast<Armature*>(self);
        // An armature that isPooled reports is rejected as a receiver, like any invalid self.
        if (isPooled(armature)) luab_invalid_self(L, binding);
        c.self = armature;
    } else if (tolua_isusertype(L, 1, kClock.luaType, 0, &err)) {
        c.self = static_cast<WorldClock*>(self);
    } else {
        // Any other subtype of the interface type is rejected, since its concrete class is not
        // known here.
        luab_invalid_self(L, binding);
    }
    return c;
}

// A clock made by "new" leaves its own driving clock and lets every item go before it is freed.
int collectClock(lua_State* L) {
    // Collectors receive the userdata as argument 1. The type check is skipped, since the
    // collector is set only on the clock type.
    auto* clock = static_cast<WorldClock*>(tolua_tousertype(L, 1, nullptr));
    // The shared static clock, which getStaticClock returns, is never deleted. Only clocks from
    // "new" reach delete.
    if (clock != nullptr && clock != &WorldClock::clock) {
        // Detaching first means the driving clock holds no pointer to the freed clock.
        clock->setClock(nullptr);
        delete clock;
    }
    return 0;
}

}  // namespace

// ---- db.Slot ----

int lua_dragonbones_Slot_getRawDisplay(lua_State* L) { return unregisteredResult(L, kSlot, __func__); }
// Naming the protected hook through SlotHooks passes the access check, while the member pointer
// still applies to any Slot receiver.
int lua_dragonbones_Slot__updateColor(lua_State* L) { return action(L, kSlot, __func__, &SlotHooks::_updateColor); }
int lua_dragonbones_Slot_getVisible(lua_State* L) { return getter(L, kSlot, __func__, &Slot::getVisible); }
int lua_dragonbones_Slot_getSlotData(lua_State* L) { return unregisteredResult(L, kSlot, __func__); }
int lua_dragonbones_Slot_getDisplayIndex(lua_State* L) { return getter(L, kSlot, __func__, &Slot::getDisplayIndex); }
int lua_dragonbones_Slot__updateBlendMode(lua_State* L) {
    return action(L, kSlot, __func__, &SlotHooks::_updateBlendMode);
}
int lua_dragonbones_Slot_getName(lua_State* L) {
    auto c = member<Slot>(L, kSlot, __func__);
    // The name is a public field read directly rather than through a getter.
    if (c.argc == 0) return c.ret(c.self->name);
    return c.finish(0);
}
int lua_dragonbones_Slot_getDisplay(lua_State* L) { return unregisteredResult(L, kSlot, __func__); }
int lua_dragonbones_Slot__setZorder(lua_State* L) {
    auto c = member<Slot>(L, kSlot, __func__);
    int z = 0;
    if (c.argc == 1 && c.convert(1, &z)) {
        // The old order is compared before _setZorder overwrites it, so the result says whether
        // the call changed anything. If the order is already 3, _setZorder(3) returns false.
        const bool changed = c.self->getZOrder() != z;
        c.self->_setZorder(z);
        return c.ret(changed);
    }
    return c.finish(1);
}
int lua_dragonbones_Slot_invalidUpdate(lua_State* L) { return action(L, kSlot, __func__, &Slot::invalidUpdate); }
int lua_dragonbones_Slot_getChildArmature(lua_State* L) { return getter(L, kSlot, __func__, &Slot::getChildArmature); }
int lua_dragonbones_Slot_intersectsSegment(lua_State* L) {
    return intersects<Slot>(L, kSlot, __func__, &Slot::intersectsSegment);
}
int lua_dragonbones_Slot__setDisplayIndex(lua_State* L) {
    auto c = member<Slot>(L, kSlot, __func__);
    int index = 0;
    bool fromAnimation = false;
    // With one argument fromAnimation stays false. A second argument must be a boolean.
    if (c.argc >= 1 && c.argc <= 2 && c.convert(c.argc, &index, &fromAnimation)) {
        // As with _setZorder, the comparison has to precede the call that overwrites the index.
        const bool changed = c.self->getDisplayIndex() != index;
        c.self->_setDisplayIndex(index, fromAnimation);
        return c.ret(changed);
    }
    return c.finish(1);
}
// The runtime treats an index outside the slot's cached frame list as no cached frame. A slot
// outside any armature (made by "new", or removed) has nothing to place it.
int lua_dragonbones_Slot_update(lua_State* L) {
    auto c = member<Slot>(L, kSlot, __func__);
    int cacheFrameIndex = -1;
    // The short-circuit calls refuse only for a slot with no armature. update runs only when an
    // armature is present or refuse returns true.
    if (c.argc == 1 && c.convert(1, &cacheFrameIndex) &&
        (c.self->getArmature() != nullptr || c.refuse("slot without armature"))) {
        c.self->update(cacheFrameIndex);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_Slot_getMeshDisplay(lua_State* L) { return unregisteredResult(L, kSlot, __func__); }
// Always ends in the invalid-arguments error; 2 is the argument count passed for reporting.
int lua_dragonbones_Slot_setDisplay(lua_State* L) { return alwaysInvalid(L, kSlot, __func__, 2, false); }
int lua_dragonbones_Slot__updateVisible(lua_State* L) { return action(L, kSlot, __func__, &SlotHooks::_updateVisible); }
int lua_dragonbones_Slot_updateTransformAndMatrix(lua_State* L) {
    return action(L, kSlot, __func__, &Slot::updateTransformAndMatrix);
}
int lua_dragonbones_Slot_setChildArmature(lua_State* L) {
    auto c = member<Slot>(L, kSlot, __func__);
    // Nil converts to null, so setChildArmature(nil) asks the runtime to clear the child.
    auto child = obj<Armature>(kArmature.luaType, false);
    if (c.argc == 1 && c.convert(1, &child)) {
        // Refused by the runtime: the armature shows this slot, another slot holds it, or the slot has no armature.
        c.self->setChildArmature(child.p);
        // The runtime's setter returns nothing, so success is judged by reading the child back and
        // checking it equals the requested one. Clearing with nil succeeds when the getter then
        // returns null.
        if (c.self->getChildArmature() == child.p) return c.returnSelf();
        c.bad = true;
    }
    return c.finish(1);
}
int lua_dragonbones_Slot_replaceDisplayData(lua_State* L) {
    auto c = member<Slot>(L, kSlot, __func__);
    // Nil display data is accepted and passed on as null together with the index.
    auto data = obj<DisplayData>("db.DisplayData", false);
    int index = 0;
    if (c.argc == 2 && c.convert(2, &data, &index)) {
        c.self->replaceDisplayData(data.p, index);
        return c.returnSelf();
    }
    return c.finish(2);
}
int lua_dragonbones_Slot_setDisplayIndex(lua_State* L) { return setter(L, kSlot, __func__, &Slot::setDisplayIndex); }
int lua_dragonbones_Slot_containsPoint(lua_State* L) {
    return containsPoint<Slot>(L, kSlot, __func__, &Slot::containsPoint);
}
int lua_dragonbones_Slot_setVisible(lua_State* L) { return setter(L, kSlot, __func__, &Slot::setVisible); }

int lua_register_dragonbones_Slot(lua_State* L) {
    // The third argument names the base Lua type; Slot extends "db.TransformObject". The method
    // table maps each Lua name to the binding above with the same suffix.
    luab_register_class<Slot>(L, kSlot.luaType, "db.TransformObject",
                              {{"getRawDisplay", lua_dragonbones_Slot_getRawDisplay},
                               {"_updateColor", lua_dragonbones_Slot__updateColor},
                               {"getVisible", lua_dragonbones_Slot_getVisible},
                               {"getSlotData", lua_dragonbones_Slot_getSlotData},
                               {"getDisplayIndex", lua_dragonbones_Slot_getDisplayIndex},
                               {"_updateBlendMode", lua_dragonbones_Slot__updateBlendMode},
                               {"getName", lua_dragonbones_Slot_getName},
                               {"getDisplay", lua_dragonbones_Slot_getDisplay},
                               {"_setZorder", lua_dragonbones_Slot__setZorder},
                               {"invalidUpdate", lua_dragonbones_Slot_invalidUpdate},
                               {"getChildArmature", lua_dragonbones_Slot_getChildArmature},
                               {"intersectsSegment", lua_dragonbones_Slot_intersectsSegment},
                               {"_setDisplayIndex", lua_dragonbones_Slot__setDisplayIndex},
                               {"update", lua_dragonbones_Slot_update},
                               {"getMeshDisplay", lua_dragonbones_Slot_getMeshDisplay},
                               {"setDisplay", lua_dragonbones_Slot_setDisplay},
                               {"_updateVisible", lua_dragonbones_Slot__updateVisible},
                               {"updateTransformAndMatrix", lua_dragonbones_Slot_updateTransformAndMatrix},
                               {"setChildArmature", lua_dragonbones_Slot_setChildArmature},
                               {"replaceDisplayData", lua_dragonbones_Slot_replaceDisplayData},
                               {"setDisplayIndex", lua_dragonbones_Slot_setDisplayIndex},
                               {"containsPoint", lua_dragonbones_Slot_containsPoint},
                               {"setVisible", lua_dragonbones_Slot_setVisible}});
    // A slot that left its armature belongs to its Lua value (see removeSlot).
    setCollector(L, kSlot.luaType, collectPooled<Slot>);
    // Each registration returns 1 to its caller.
    return 1;
}

// ---- db.IAnimatable ----

int lua_dragonbones_IAnimatable_advanceTime(lua_State* L) {
    // The receiver may be an Armature or a WorldClock; animatable resolves either to its
    // IAnimatable part.
    auto c = animatable(L, __func__);
    float passed = 0;
    if (c.argc == 1 && c.convert(1, &passed)) {
        c.self->advanceTime(passed);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_IAnimatable_setClock(lua_State* L) {
    auto c = animatable(L, __func__);
    // Nil converts to a null clock. This is the same call collectClock uses to detach a clock from
    // its driver.
    auto clock = obj<WorldClock>(kClock.luaType, false);
    if (c.argc == 1 && c.convert(1, &clock)) {
        c.self->setClock(clock.p);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_IAnimatable_getClock(lua_State* L) {
    auto c = animatable(L, __func__);
    // The current clock is pushed, which may be null.
    if (c.argc == 0) return c.ret(c.self->getClock());
    return c.finish(0);
}

int lua_register_dragonbones_IAnimatable(lua_State* L) {
    // An empty base name registers IAnimatable with no parent type. Armature and WorldClock name
    // it as their base.
    luab_register_class<IAnimatable>(L, kAnimatable.luaType, "",
                                     {{"advanceTime", lua_dragonbones_IAnimatable_advanceTime},
                                      {"setClock", lua_dragonbones_IAnimatable_setClock},
                                      {"getClock", lua_dragonbones_IAnimatable_getClock}});
    return 1;
}

// ---- db.Armature ----

int lua_dragonbones_Armature__addSlotToSlotList(lua_State* L) {
    // Ownership stays as it is; only the armature's slot list changes.
    return listCall<Slot>(L, __func__, kSlot.luaType, &Armature::_addSlotToSlotList);
}
int lua_dragonbones_Armature_getSlot(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    if (c.argc == 1) {
        std::string name;
        // The single argument must convert to a string. Otherwise finish reports the error.
        if (c.convert(1, &name)) return c.ret(c.self->getSlot(name));
    }
    return c.finish(1);
}
int lua_dragonbones_Armature_getDisplay(lua_State* L) { return unregisteredResult(L, kArmature, __func__); }
// Always ends in the invalid-arguments error.
int lua_dragonbones_Armature__sortZOrder(lua_State* L) { return alwaysInvalid(L, kArmature, __func__, 2, false); }
int lua_dragonbones_Armature__bufferAction(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    // The true flag refuses nil, and no action value converts, so the conversion fails and finish
    // reports it.
    auto action = obj<ActionData>("db.ActionData", true);
    bool append = false;
    if (c.argc == 2 && c.convert(2, &action, &append)) {
        // Unreachable from Lua (no action converts); kept for the shape of the call.
        c.bad = true;
    }
    return c.finish(2);
}
int lua_dragonbones_Armature_getCacheFrameRate(lua_State* L) {
    return getter(L, kArmature, __func__, &Armature::getCacheFrameRate);
}
// The armature is its own animatable: the same Lua value as the armature.
int lua_dragonbones_Armature_getAnimatable(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    // The armature pointer is pushed as itself, so Lua sees no separate interface object.
    if (c.argc == 0) return c.ret(c.self);
    return c.finish(0);
}
int lua_dragonbones_Armature__removeBoneFromBoneList(lua_State* L) {
    // Bones have no Lua form and nil is refused, so this ends in the invalid-arguments error.
    return listCall<Bone>(L, __func__, "db.Bone", &Armature::_removeBoneFromBoneList);
}
int lua_dragonbones_Armature_getName(lua_State* L) { return getter(L, kArmature, __func__, &Armature::getName); }
// dispose takes no arguments and returns the receiver through action.
int lua_dragonbones_Armature_dispose(lua_State* L) { return action(L, kArmature, __func__, &Armature::dispose); }
// A slot that Lua made (or took out of an armature) becomes the armature's.
int lua_dragonbones_Armature_addSlot(lua_State* L) {
    // Takes the slot and the parent bone's name. On success the slot stops belonging to its Lua
    // value.
    return addCall<Slot>(L, __func__, kSlot.luaType, &Armature::addSlot);
}
// Always ends in the invalid-arguments error; 4 is the argument count passed for reporting.
int lua_dragonbones_Armature_init(lua_State* L) { return alwaysInvalid(L, kArmature, __func__, 4, false); }
int lua_dragonbones_Armature_invalidUpdate(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    // Zero to two arguments; missing ones keep their defaults. armature:invalidUpdate() calls
    // invalidUpdate("", false), and armature:invalidUpdate("arm") calls invalidUpdate("arm",
    // false).
    if (c.argc >= 0 && c.argc <= 2) {
        std::string bone;
        bool updateSlots = false;
        if (c.convert(c.argc, &bone, &updateSlots)) {
            c.self->invalidUpdate(bone, updateSlots);
            return c.returnSelf();
        }
    }
    return c.finish(0);
}
int lua_dragonbones_Armature_getFlipY(lua_State* L) { return getter(L, kArmature, __func__, &Armature::getFlipY); }
int lua_dragonbones_Armature_getFlipX(lua_State* L) { return getter(L, kArmature, __func__, &Armature::getFlipX); }
int lua_dragonbones_Armature_intersectsSegment(lua_State* L) {
    return intersects<Armature>(L, kArmature, __func__, &Armature::intersectsSegment);
}
int lua_dragonbones_Armature_getBoneByDisplay(lua_State* L) { return alwaysInvalid(L, kArmature, __func__, 1, false); }
int lua_dragonbones_Armature_setCacheFrameRate(lua_State* L) {
    return setter(L, kArmature, __func__, &Armature::setCacheFrameRate);
}
int lua_dragonbones_Armature_removeSlot(lua_State* L) {
    // On success the removed slot is registered for collection, so the collectPooled collector set
    // on the slot type can reclaim it.
    return listCall<Slot>(L, __func__, kSlot.luaType, &Armature::removeSlot, Ownership::ToLua);
}
int lua_dragonbones_Armature_setFlipY(lua_State* L) { return setter(L, kArmature, __func__, &Armature::setFlipY); }
int lua_dragonbones_Armature_setFlipX(lua_State* L) { return setter(L, kArmature, __func__, &Armature::setFlipX); }
int lua_dragonbones_Armature_addBone(lua_State* L) { return addCall<Bone>(L, __func__, "db.Bone", &Armature::addBone); }
int lua_dragonbones_Armature_addConstraint(lua_State* L) {
    // The runtime's addConstraint reports nothing, so the lambda always returns true and a refusal
    // can only come from argument conversion.
    return objectCall<IKConstraint>(
        L, __func__, "db.Constraint", 1,
        [](Armature* armature, IKConstraint* constraint, const std::string&) {
            armature->addConstraint(constraint);
            return true;
        },
        Ownership::Keep);
}
int lua_dragonbones_Armature_getArmatureData(lua_State* L) { return unregisteredResult(L, kArmature, __func__); }
int lua_dragonbones_Armature_getClassTypeIndex(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    // The class type index is pushed with retIndex rather than ret.
    if (c.argc == 0) return c.retIndex(c.self->getClassTypeIndex());
    return c.finish(0);
}
int lua_dragonbones_Armature_getReplacedTexture(lua_State* L) { return unregisteredResult(L, kArmature, __func__); }
int lua_dragonbones_Armature_getBone(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    if (c.argc == 1) {
        std::string name;
        // The name is still converted, so a non-string argument fails as in the other lookups.
        if (c.convert(1, &name)) {
            // Nil is returned for any name, whether or not the bone exists.
            lua_pushnil(L);  // "db.Bone" has no Lua form
            return 1;
        }
    }
    return c.finish(1);
}
int lua_dragonbones_Armature__addBoneToBoneList(lua_State* L) {
    return listCall<Bone>(L, __func__, "db.Bone", &Armature::_addBoneToBoneList);
}
int lua_dragonbones_Armature_getAnimation(lua_State* L) {
    return getter(L, kArmature, __func__, &Armature::getAnimation);
}
int lua_dragonbones_Armature_getParent(lua_State* L) { return getter(L, kArmature, __func__, &Armature::getParent); }
int lua_dragonbones_Armature_getSlotByDisplay(lua_State* L) { return alwaysInvalid(L, kArmature, __func__, 1, false); }
int lua_dragonbones_Armature_removeBone(lua_State* L) {
    return listCall<Bone>(L, __func__, "db.Bone", &Armature::removeBone);
}
int lua_dragonbones_Armature__removeSlotFromSlotList(lua_State* L) {
    return listCall<Slot>(L, __func__, kSlot.luaType, &Armature::_removeSlotFromSlotList);
}
int lua_dragonbones_Armature_setReplacedTexture(lua_State* L) {
    return alwaysInvalid(L, kArmature, __func__, 1, false);
}
int lua_dragonbones_Armature_getEventDispatcher(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    // Bound to the same proxy as getProxy, so both methods return the same interface value.
    if (c.argc == 0) return retInterface(L, c.self->getProxy());
    return c.finish(0);
}
int lua_dragonbones_Armature_containsPoint(lua_State* L) {
    return containsPoint<Armature>(L, kArmature, __func__, &Armature::containsPoint);
}
int lua_dragonbones_Armature_getProxy(lua_State* L) {
    auto c = member<Armature>(L, kArmature, __func__);
    if (c.argc == 0) return retInterface(L, c.self->getProxy());
    return c.finish(0);
}
// Delegates to the shared typeIndex helper for Armature.
int lua_dragonbones_Armature_getTypeIndex(lua_State* L) { return typeIndex<Armature>(L, kArmature, __func__); }

int lua_register_dragonbones_Armature(lua_State* L) {
    // Armature's base Lua type is IAnimatable, so its values also carry advanceTime, setClock and
    // getClock.
    luab_register_class<Armature>(L, kArmature.luaType, kAnimatable.luaType,
                                  {{"_addSlotToSlotList", lua_dragonbones_Armature__addSlotToSlotList},
                                   {"getSlot", lua_dragonbones_Armature_getSlot},
                                   {"getDisplay", lua_dragonbones_Armature_getDisplay},
                                   {"_sortZOrder", lua_dragonbones_Armature__sortZOrder},
                                   {"_bufferAction", lua_dragonbones_Armature__bufferAction},
                                   {"getCacheFrameRate", lua_dragonbones_Armature_getCacheFrameRate},
                                   {"getAnimatable", lua_dragonbones_Armature_getAnimatable},
                                   {"_removeBoneFromBoneList", lua_dragonbones_Armature__removeBoneFromBoneList},
                                   {"getName", lua_dragonbones_Armature_getName},
                                   {"dispose", lua_dragonbones_Armature_dispose},
                                   {"addSlot", lua_dragonbones_Armature_addSlot},
                                   {"init", lua_dragonbones_Armature_init},
                                   {"invalidUpdate", lua_dragonbones_Armature_invalidUpdate},
                                   {"getFlipY", lua_dragonbones_Armature_getFlipY},
                                   {"getFlipX", lua_dragonbones_Armature_getFlipX},
                                   {"intersectsSegment", lua_dragonbones_Armature_intersectsSegment},
                                   {"getBoneByDisplay", lua_dragonbones_Armature_getBoneByDisplay},
                                   {"setCacheFrameRate", lua_dragonbones_Armature_setCacheFrameRate},
                                   {"removeSlot", lua_dragonbones_Armature_removeSlot},
                                   {"setFlipY", lua_dragonbones_Armature_setFlipY},
                                   {"setFlipX", lua_dragonbones_Armature_setFlipX},
                                   {"addBone", lua_dragonbones_Armature_addBone},
                                   {"addConstraint", lua_dragonbones_Armature_addConstraint},
                                   {"getArmatureData", lua_dragonbones_Armature_getArmatureData},
                                   {"getClassTypeIndex", lua_dragonbones_Armature_getClassTypeIndex},
                                   {"getReplacedTexture", lua_dragonbones_Armature_getReplacedTexture},
                                   {"getBone", lua_dragonbones_Armature_getBone},
                                   {"_addBoneToBoneList", lua_dragonbones_Armature__addBoneToBoneList},
                                   {"getAnimation", lua_dragonbones_Armature_getAnimation},
                                   {"getParent", lua_dragonbones_Armature_getParent},
                                   {"getSlotByDisplay", lua_dragonbones_Armature_getSlotByDisplay},
                                   {"removeBone", lua_dragonbones_Armature_removeBone},
                                   {"_removeSlotFromSlotList", lua_dragonbones_Armature__removeSlotFromSlotList},
                                   {"setReplacedTexture", lua_dragonbones_Armature_setReplacedTexture},
                                   {"getEventDispatcher", lua_dragonbones_Armature_getEventDispatcher},
                                   {"containsPoint", lua_dragonbones_Armature_containsPoint},
                                   {"getProxy", lua_dragonbones_Armature_getProxy},
                                   {"getTypeIndex", lua_dragonbones_Armature_getTypeIndex}});
    return 1;
}

// ---- db.WorldClock ----

// A negative start time starts the clock at 0.
int lua_dragonbones_WorldClock_constructor(lua_State* L) {
    // Static-style call: "new" has no receiver.
    auto c = statics(L, kClock, __func__, true);
    // The -1 default ensures that a call without arguments takes the negative branch.
    // WorldClock.new() starts at 0, new(2.5) at 2.5 and new(-3) at 0.
    float start = -1.0f;
    if (c.argc >= 0 && c.argc <= 1 && c.convert(c.argc, &start)) {
        // pushOwned hands the new clock to its Lua value; collectClock frees it when that value is
        // collected.
        return pushOwned(L, new WorldClock(start < 0.0f ? 0.0f : start), kClock.luaType);
    }
    return c.finish(0);
}
int lua_dragonbones_WorldClock_clear(lua_State* L) { return action(L, kClock, __func__, &WorldClock::clear); }
int lua_dragonbones_WorldClock_getStaticClock(lua_State* L) {
    auto c = statics(L, kClock, __func__);
    // The shared static clock is returned without ownership. collectClock checks its address and
    // never deletes it.
    if (c.argc == 0) return c.ret(&WorldClock::clock);
    return c.finish(0);
}

int lua_register_dragonbones_WorldClock(lua_State* L) {
    luab_register_class<WorldClock>(L, kClock.luaType, kAnimatable.luaType,
                                    {{"new", lua_dragonbones_WorldClock_constructor},
                                     {"clear", lua_dragonbones_WorldClock_clear},
                                     {"getStaticClock", lua_dragonbones_WorldClock_getStaticClock}});
    // Clocks get their own collector so each one detaches from its driver before delete.
    setCollector(L, kClock.luaType, collectClock);
    return 1;
}
