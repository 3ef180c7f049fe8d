// Slots: the display each shows, its colour, order and world transform; HeadlessSlot for use without an engine.
#pragma once

#include "model/Data.h"

#include <cstddef>
#include <string>
#include <vector>

namespace dragonBones {

class Armature;
class Bone;

// A slot shows one display of its list at a time. Engine adapters subclass it to create and update the nodes.
class Slot : public BaseObject {
    // The fields each tick's update reads come first, in the order it reads them, then those the frame cache
    // reads; names, display lists and colour follow. Updating many slots then touches few cache lines.
private:
    bool _displayDirty = false;
    bool _zOrderDirty = false;
    bool _colorDirty = false;
    bool _blendModeDirty = false;
    bool _localDirty = true;  // _localMatrix must be made whatever _localTransform holds
    bool _localHasOrigin = false;
    bool _globalDirty = false;  // global lags behind globalTransformMatrix
    Bone* _parent = nullptr;
    MeshDisplayData* _meshData = nullptr;
    std::vector<int>* _cachedFrameIndices = nullptr;  // the playing animation's cache frames, of _cacheData

public:
    const Transform* origin = nullptr;
    Transform offset;

private:
    // The offset and origin _localMatrix was made from, to see a change without adding them up.
    Transform _localOffset;
    Transform _localOrigin;
    Matrix _localMatrix;

public:
    Matrix globalTransformMatrix;

private:
    Armature* _armature = nullptr;
    const ArmatureData* _cacheData = nullptr;
    Transform _localTransform;  // origin and offset, as _localMatrix was made from

public:
    // The world transform decomposed; brought up to date from globalTransformMatrix by updateGlobalTransform(),
    // since the per-tick update only needs the matrix.
    Transform global;
    std::string name;
    std::string displayController;
    ColorTransform colorTransform;
    std::vector<float> deformVertices;

    void init(SlotData* data, Armature* armature);
    // Applies changed display, order, blend mode and colour, then places the slot. A cache frame index (-1: none)
    // reads the slot's stored world transform for that frame, or stores the computed one; an index outside the
    // slot's cache is treated as -1.
    void update(int cacheFrameIndex = -1);
    // The slot's world matrix from its display origin, offset and parent bone (unchanged without one).
    void updateTransformAndMatrix();
    // Decomposes the world matrix into global when it changed since.
    void updateGlobalTransform();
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
    void refreshDisplay() {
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
    // Inline: every slot asks every tick, and nearly always nothing is dirty.
    void applyDirtyState() {
        if (_displayDirty || _zOrderDirty || _blendModeDirty || _colorDirty) {
            applyDirtyParts();
        }
    }
    void applyDirtyParts();
    int* cacheEntry(int cacheFrameIndex) const;
    SlotData* _slotData = nullptr;
    int _displayIndex = -1;
    int _zOrder = 0;
    bool _visible = true;
    BlendMode _blendMode = BlendMode::Normal;
    std::vector<DisplayData*> _rawDisplayDatas;
    std::vector<DisplayData*> _displayDatas;
    Point _pivotCorrection;
    std::vector<Armature*> _childArmatures;  // parallel to the display list; null for non-armature displays
    Armature* _childArmature = nullptr;
};

// The slot used when no engine shows the armature (tools, tests, servers).
class HeadlessSlot final : public Slot {
    DRAGONBONES_BIND_CLASS_TYPE(HeadlessSlot)
protected:
    void _onClear() override { clearSlot(); }
};

}  // namespace dragonBones
