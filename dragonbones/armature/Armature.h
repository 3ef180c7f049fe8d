// Runtime armatures: bones with their world transforms, slots with displays, IK constraints, and the armature
// that updates them each tick and runs the actions its animations produce.
#pragma once

#include "animation/WorldClock.h"
#include "armature/Bone.h"
#include "armature/IKConstraint.h"
#include "armature/Slot.h"
#include "event/EventObject.h"
#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Animation;
class DragonBones;

// What a tick reads sits first (the flags, the animation and the update lists), what building, editing and
// queries need after it.
class Armature final : public BaseObject, public IAnimatable {
    DRAGONBONES_BIND_CLASS_TYPE(Armature)
public:
    bool _lockUpdate = false;
    bool inheritAnimation = true;

private:
    bool _flipX = false;
    bool _flipY = false;
    bool _slotsDirty = false;
    bool _zOrderDirty = false;
    bool _followersDirty = true;
    bool _cacheUsable = false;  // every bone got a list (none was added or moved at run time)

public:
    int _cacheFrameIndex = -1;

private:
    unsigned _cacheFrameRate = 0;
    ArmatureData* _armatureData = nullptr;
    Animation* _animation = nullptr;
    std::vector<Bone*> _bones;
    // Per bone (parallel to _bones): a follower whose update before the constraints nothing reads.
    std::vector<char> _updatedOnlyAfterConstraints;
    std::vector<IKConstraint*> _constraints;
    // Per constraint, the bones below its root (but its own bone) in update order: they follow the bent chain.
    std::vector<std::vector<Bone*>> _constraintFollowers;
    std::vector<Slot*> _slots;
    std::vector<EventObject*> _actions;
    IArmatureProxy* _proxy = nullptr;
    AnimationData* _cacheAnimation = nullptr;  // whose cache-frame lists the bones and slots hold
    // Cache frames of _cacheAnimation found stored for every bone: a stored frame stays stored.
    mutable std::vector<char> _storedCacheFrames;

public:
    void* userData = nullptr;

    Armature();
    ~Armature() override;

    void init(ArmatureData* data, IArmatureProxy* proxy, void* display, DragonBones* dragonBones);
    // Used by factories while building: the objects are the armature's from then on.
    void addBone(Bone* value);
    void addSlot(Slot* value);
    void addConstraint(IKConstraint* value);
    // Adds a bone or slot under the bone named parentName (a bone may go to the root with an empty name).
    // Nothing happens when the parent is missing or the object already belongs to an armature.
    bool addBone(Bone* value, const std::string& parentName);
    bool addSlot(Slot* value, const std::string& parentName);
    // Takes a bone or slot out of this armature; it then belongs to nobody (the caller owns it). A bone with
    // child bones or slots stays.
    bool removeBone(Bone* value);
    bool removeSlot(Slot* value);
    // List-only changes: an object of this armature taken out of the update lists stays owned by the armature
    // (cleared with it) and can be listed again.
    bool _addBoneToBoneList(Bone* value);
    bool _removeBoneFromBoneList(Bone* value);
    bool _addSlotToSlotList(Slot* value);
    bool _removeSlotFromSlotList(Slot* value);
    // Releases the armature at the next tick (at once when no runtime instance is attached).
    void dispose();
    void advanceTime(float passedTime) override;
    void invalidUpdate(const std::string& boneName = "", bool updateSlot = false);
    Slot* containsPoint(float x, float y) const;
    Slot* intersectsSegment(float xA, float yA, float xB, float yB, Point* a = nullptr, Point* b = nullptr) const;

    Bone* getBone(const std::string& n) const;
    Slot* getSlot(const std::string& n) const;
    IKConstraint* getConstraint(const std::string& n) const;
    const std::vector<Bone*>& getBones() const { return _bones; }
    const std::vector<Slot*>& getSlots() const { return _slots; }
    const std::vector<IKConstraint*>& getConstraints() const { return _constraints; }
    const std::string& getName() const;
    ArmatureData* getArmatureData() const { return _armatureData; }
    Animation* getAnimation() const { return _animation; }
    IArmatureProxy* getProxy() const { return _proxy; }
    // Forgets the proxy when it is the given one (a display that let its armature go).
    void clearProxy(IArmatureProxy* proxy);
    void* getDisplay() const { return _display; }
    Slot* getParent() const { return _parent; }
    // The armature whose slot shows this one, or nullptr for a top-level armature.
    Armature* getParentArmature() const;
    DragonBones* getDragonBones() const { return _dragonBones; }
    bool getFlipX() const { return _flipX; }
    bool getFlipY() const { return _flipY; }
    void setFlipX(bool value) { _flipX = value; }
    void setFlipY(bool value) { _flipY = value; }
    unsigned getCacheFrameRate() const { return _cacheFrameRate; }
    void setCacheFrameRate(unsigned value);
    WorldClock* getClock() const override { return _clock; }
    void setClock(WorldClock* value) override;
    SkinData* getSkinData() const { return _skinData; }
    void setSkinData(SkinData* value) { _skinData = value; }

    // Used by the runtime.
    void _sortZOrder(const std::vector<int>* slotIndices);
    void _bufferAction(EventObject* action, bool append);
    void _setParent(Slot* value) { _parent = value; }
    // Whether this tick may use the frame cache of the animation at that rate; hands the animation's cache-frame
    // lists to the bones and slots when the animation changed.
    bool _prepareCache(AnimationData* animation, float cacheFrameRate);
    // Every bone has the given cache frame stored (its timelines need not run).
    bool _isCacheFrameStored(int cacheFrameIndex) const;
    // The bones or slots changed: the lists are handed out again.
    void _invalidateCacheLists() {
        _cacheAnimation = nullptr;
        _cacheUsable = false;
        _storedCacheFrames.clear();
    }

protected:
    void _onClear() override;

private:
    void updateBonesAndConstraints();
    void findConstraintFollowers();
    // After a change of the bone or slot lists (when changed): slots re-sorted, timelines rebuilt.
    bool listsChanged(bool changed = true);
    void* _display = nullptr;
    DragonBones* _dragonBones = nullptr;
    WorldClock* _clock = nullptr;
    Slot* _parent = nullptr;
    SkinData* _skinData = nullptr;
    std::vector<Bone*> _unlistedBones;
    std::vector<Slot*> _unlistedSlots;
};

}  // namespace dragonBones
