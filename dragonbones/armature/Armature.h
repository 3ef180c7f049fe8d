// Runtime armatures: bones with their world transforms, slots with displays, IK constraints, and the armature
// that updates them each tick and runs the actions its animations produce.
#pragma once

#include "animation/WorldClock.h"
#include "event/EventObject.h"
#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;
class Animation;
class DragonBones;

enum class OffsetMode { None = 0, Additive = 1, Override = 2 };

// Per-tick layer blending of the animation states that reach one bone.
struct BlendState {
    bool dirty = false;
    int layer = 0;
    float leftWeight = 0.0f;
    float layerWeight = 0.0f;
    float blendWeight = 0.0f;
    // 0: no effect, 1: first writer, 2: add to what is there.
    int update(float weight, int layer);
};

class Bone final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(Bone)
public:
    OffsetMode offsetMode = OffsetMode::Additive;
    Transform offset;
    Transform animationPose;
    Transform global;
    Matrix globalTransformMatrix;
    BlendState blendState;
    std::string name;
    const Transform* origin = nullptr;

    void init(BoneData* data, Armature* armature);
    void updateWorld();
    void invalidUpdate() {}
    bool contains(const Bone* value) const;
    BoneData* getBoneData() const { return _boneData; }
    Bone* getParent() const { return _parent; }
    Armature* getArmature() const { return _armature; }
    bool getVisible() const { return _visible; }
    void setVisible(bool value);

protected:
    void _onClear() override;

private:
    friend class Armature;
    BoneData* _boneData = nullptr;
    Bone* _parent = nullptr;
    Armature* _armature = nullptr;
    bool _visible = true;
    std::vector<int>* _cachedFrameIndices = nullptr; // the playing animation's, while its frames are cached
};

class IKConstraint final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(IKConstraint)
public:
    bool bendPositive = true;
    float weight = 1.0f;
    std::string name;

    void init(IKConstraintData* data, Armature* armature);
    void update();
    IKConstraintData* getData() const { return _data; }
    Bone* getRoot() const { return _root; }

protected:
    void _onClear() override;

private:
    void computeA();
    void computeB();
    IKConstraintData* _data = nullptr;
    Bone* _root = nullptr;
    Bone* _bone = nullptr;
    Bone* _target = nullptr;
};

// A slot shows one display of its list at a time. Engine adapters subclass it to create and update the nodes.
class Slot : public BaseObject {
public:
    std::string name;
    std::string displayController;
    Transform offset;
    Transform global;
    Matrix globalTransformMatrix;
    ColorTransform colorTransform;
    std::vector<float> deformVertices;
    const Transform* origin = nullptr;

    void init(SlotData* data, Armature* armature);
    // Applies changed display, order, blend mode and colour, then places the slot. A cache frame index (-1: none)
    // reads the slot's stored world transform for that frame, or stores the computed one; an index outside the
    // slot's cache is treated as -1.
    void update(int cacheFrameIndex = -1);
    // The slot's world transform and matrix from its display origin, offset and parent bone (unchanged without one).
    void updateTransformAndMatrix();
    void invalidUpdate() {}

    SlotData* getSlotData() const { return _slotData; }
    Bone* getParent() const { return _parent; }
    Armature* getArmature() const { return _armature; }
    int getDisplayIndex() const { return _displayIndex; }
    void setDisplayIndex(int value);
    int getZOrder() const { return _zOrder; }
    bool getVisible() const { return _visible; }
    void setVisible(bool value);
    BlendMode getBlendMode() const { return _blendMode; }
    // Display data at the current index, or nullptr.
    DisplayData* getDisplayData() const;
    // The skin's displays, which place the slot's image (origin), and the displays in use, where some may have been
    // replaced at run time. Both lists have the same length.
    const std::vector<DisplayData*>& getRawDisplayDatas() const { return _rawDisplayDatas; }
    const std::vector<DisplayData*>& getDisplayDatas() const { return _displayDatas; }
    // Takes a new skin's displays: both lists become value; child armatures no longer listed are disposed.
    void replaceRawDisplayDatas(const std::vector<DisplayData*>& value);
    // Puts display data at index (-1: the current index, or 0 when none is shown); nullptr empties that place.
    // An armature shown at that place is disposed. Answers the index used, or -1 when there is no such place.
    int replaceDisplayData(DisplayData* value, int index = -1);
    // Shows an armature at the current display index (nullptr: none there); the slot owns it from then on.
    // Refused for this slot's own armature or one of its ancestors, and for an armature another slot holds.
    void setChildArmature(Armature* value);
    // How far a replaced display moves its image against the skin's display at the same place (armature units).
    const Point& getPivotCorrection() const { return _pivotCorrection; }
    MeshDisplayData* getMeshData() const { return _meshData; }
    BoundingBoxData* getBoundingBoxData() const;
    Armature* getChildArmature() const;
    // Every child armature the display list holds (null for other displays).
    const std::vector<Armature*>& getChildArmatures() const { return _childArmatures; }
    // Installs a built child armature as the display at index (the slot owns it from then on).
    void setChildArmatureAt(unsigned index, Armature* child);
    void setColor(const ColorTransform& value);
    // Mesh vertices in armature space (x, y pairs); empty when the slot does not show a mesh.
    void getMeshVertices(std::vector<float>& out) const;
    bool containsPoint(float x, float y);
    int intersectsSegment(float xA, float yA, float xB, float yB, Point* a = nullptr, Point* b = nullptr);

    // Joins an armature under a bone (display nodes follow), or leaves it when armature is nullptr.
    void _setArmature(Armature* armature, Bone* parent);
    // A child armature disposed on its own: every place that showed it becomes empty.
    void _forgetChildArmature(Armature* child);

    // Used by timelines and actions.
    void _setDisplayIndex(int value, bool isAnimation);
    void _setZorder(int value);
    void _setColorDirty() { _colorDirty = true; }
    void _setDisplayDirty() { _displayDirty = true; }

protected:
    void clearSlot();
    // Chooses the display again at once (an adapter's display list changed).
    void refreshDisplay()
    {
        _displayDirty = true;
        updateDisplay();
    }
    // Engine hooks, called when the corresponding state changed; the base class does nothing.
    virtual void _onUpdateDisplay() {}
    virtual void _updateZOrder() {}
    virtual void _updateVisible() {}
    virtual void _updateBlendMode() {}
    virtual void _updateColor() {}
    virtual void _updateFrame() {}
    virtual void _updateMesh() {}
    virtual void _updateTransform() {}
    virtual void _disposeChildren() {}
    // The slot's display nodes join (or leave) its armature's display.
    virtual void _addDisplay() {}
    virtual void _removeDisplay() {}
    // Whether the engine can show that armature in this slot (its display must not hold this one's).
    virtual bool _canShowArmature(const Armature*) const { return true; }

private:
    friend class Armature;
    void updateDisplay();
    // Makes sure place `at` exists: the display list may grow by the one place right after its end (all parallel
    // lists with it); a place further out is refused (false).
    bool makePlace(std::size_t at);
    void applyDirtyState();
    int* cacheEntry(int cacheFrameIndex) const;
    SlotData* _slotData = nullptr;
    Bone* _parent = nullptr;
    Armature* _armature = nullptr;
    int _displayIndex = -1;
    int _zOrder = 0;
    bool _visible = true;
    bool _displayDirty = false;
    bool _zOrderDirty = false;
    bool _colorDirty = false;
    bool _blendModeDirty = false;
    BlendMode _blendMode = BlendMode::Normal;
    MeshDisplayData* _meshData = nullptr;
    std::vector<DisplayData*> _rawDisplayDatas;
    std::vector<DisplayData*> _displayDatas;
    Point _pivotCorrection;
    std::vector<Armature*> _childArmatures; // parallel to the display list; null for non-armature displays
    Armature* _childArmature = nullptr;
    Matrix _localMatrix;
    std::vector<int>* _cachedFrameIndices = nullptr; // the playing animation's cache frames, of _cacheData
    const ArmatureData* _cacheData = nullptr;
};

// The slot used when no engine shows the armature (tools, tests, servers).
class HeadlessSlot final : public Slot {
    DRAGONBONES_BIND_CLASS_TYPE(HeadlessSlot)
protected:
    void _onClear() override { clearSlot(); }
};

class Armature final : public BaseObject, public IAnimatable {
    DRAGONBONES_BIND_CLASS_TYPE(Armature)
public:
    bool inheritAnimation = true;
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
    bool _lockUpdate = false;
    int _cacheFrameIndex = -1;
    // Whether this tick may use the frame cache of the animation at that rate; hands the animation's cache-frame
    // lists to the bones and slots when the animation changed.
    bool _prepareCache(AnimationData* animation, float cacheFrameRate);
    // Every bone has the given cache frame stored (its timelines need not run).
    bool _isCacheFrameStored(int cacheFrameIndex) const;
    // The bones or slots changed: the lists are handed out again.
    void _invalidateCacheLists()
    {
        _cacheAnimation = nullptr;
        _cacheUsable = false;
    }

protected:
    void _onClear() override;

private:
    void updateBonesAndConstraints();
    // After a change of the bone or slot lists (when changed): slots re-sorted, timelines rebuilt.
    bool listsChanged(bool changed = true);
    ArmatureData* _armatureData = nullptr;
    Animation* _animation = nullptr;
    IArmatureProxy* _proxy = nullptr;
    void* _display = nullptr;
    DragonBones* _dragonBones = nullptr;
    WorldClock* _clock = nullptr;
    Slot* _parent = nullptr;
    SkinData* _skinData = nullptr;
    std::vector<Bone*> _bones;
    std::vector<Slot*> _slots;
    std::vector<IKConstraint*> _constraints;
    std::vector<Bone*> _unlistedBones;
    std::vector<Slot*> _unlistedSlots;
    std::vector<EventObject*> _actions;
    bool _flipX = false;
    bool _flipY = false;
    bool _slotsDirty = false;
    bool _zOrderDirty = false;
    unsigned _cacheFrameRate = 0;
    AnimationData* _cacheAnimation = nullptr; // whose cache-frame lists the bones and slots hold
    bool _cacheUsable = false;                // every bone got a list (none was added or moved at run time)
};

} // namespace dragonBones
