// Slots: display choice, replaced displays, child armatures, colour, order and the slot's world transform.
#include "armature/Slot.h"

#include "animation/Animation.h"
#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "core/Lookup.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

// Releases each child armature still listed, then puts every field back to its declared default,
// so a pooled slot starts empty.
void Slot::clearSlot() {
    for (Armature* child : _childArmatures) {
        // A child already returned to the pool is skipped, so it is not released twice.
        if (child == nullptr || child->isInPool()) {
            continue;
        }
        child->_setParent(nullptr);
        // Null armature data marks a child that was already cleared when it left its clock.
        if (child->getArmatureData() != nullptr) {
            child->dispose();
        } else {
            child->returnToPool();  // cleared when it left its clock: only this list still refers to it
        }
    }
    // The adapter's hook runs while the display lists still hold their entries.
    _disposeChildren();
    name.clear();
    displayController.clear();
    offset.identity();
    global.identity();
    globalTransformMatrix.identity();
    colorTransform.identity();
    deformVertices.clear();
    origin = nullptr;
    _slotData = nullptr;
    _parent = nullptr;
    _armature = nullptr;
    _displayIndex = -1;
    _zOrder = 0;
    _visible = true;
    _displayDirty = _zOrderDirty = _colorDirty = _blendModeDirty = false;
    _blendMode = BlendMode::Normal;
    _meshData = nullptr;
    _rawDisplayDatas.clear();
    _displayDatas.clear();
    _pivotCorrection = Point();
    _childArmatures.clear();
    _childArmature = nullptr;
    _localMatrix.identity();
    _localTransform.identity();
    // Forces the next placement to remake _localMatrix, since _localOffset, _localOrigin and
    // _localHasOrigin are not reset here.
    _localDirty = true;
    _globalDirty = false;
    _cachedFrameIndices = nullptr;
    _cacheData = nullptr;
}

void Slot::init(SlotData* data, Armature* armature) {
    _slotData = data;
    _armature = armature;
    name = data->name;
    // data->parent must not be null; a parent bone missing from the armature leaves _parent null,
    // and placement then does nothing.
    _parent = armature->getBone(data->parent->name);
    _zOrder = data->zOrder;
    _blendMode = data->blendMode;
    _blendModeDirty = true;
    colorTransform = data->color;
    _colorDirty = true;
    // The current skin's displays are used first, then the default skin's when the current skin
    // has none for this slot; with neither, the lists stay empty.
    if (SkinData* skin = armature->getSkinData()) {
        const auto* displays = skin->getDisplays(data->name);
        if (displays == nullptr && armature->getArmatureData()->defaultSkin != nullptr) {
            displays = armature->getArmatureData()->defaultSkin->getDisplays(data->name);
        }
        if (displays != nullptr) {
            _rawDisplayDatas = *displays;
        }
    }
    // Both lists start out equal; a replacement changes only _displayDatas, which is how
    // updateDisplay tells that a display was replaced.
    _displayDatas = _rawDisplayDatas;
    _childArmatures.assign(_rawDisplayDatas.size(), nullptr);
    // Starting from -1 makes any other index count as a change, so updateDisplay runs; with -1
    // from the data, nothing is shown.
    _displayIndex = -1;
    _setDisplayIndex(data->displayIndex, false);
}

namespace {

DisplayData* displayAt(const std::vector<DisplayData*>& list, int index) {
    // A negative index or one past the end gives nullptr, so -1 means no display.
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

// Where a display transform puts the display's own origin, seen from the slot.
Point inverseOrigin(const Transform& transform) {
    // A transform that only moves by (10, 0) gives (-10, 0).
    Matrix m;
    transform.toMatrix(m);
    m.invert();
    Point p;
    m.transformPoint(0.0f, 0.0f, p);
    return p;
}

}  // namespace

DisplayData* Slot::getDisplayData() const { return displayAt(_displayDatas, _displayIndex); }

BoundingBoxData* Slot::getBoundingBoxData() const {
    DisplayData* display = getDisplayData();
    return display != nullptr && display->type == DisplayType::BoundingBox
               ? static_cast<BoundingBoxDisplayData*>(display)->boundingBox
               : nullptr;
}

Armature* Slot::getChildArmature() const { return _childArmature; }

// Growing here resizes only the child list. A different armature already at that place is detached
// and disposed; setting the same one again keeps it.
void Slot::setChildArmatureAt(unsigned index, Armature* child) {
    if (index >= _childArmatures.size()) {
        _childArmatures.resize(index + 1, nullptr);
    }
    if (_childArmatures[index] != nullptr && _childArmatures[index] != child) {
        _childArmatures[index]->_setParent(nullptr);
        _childArmatures[index]->dispose();
    }
    _childArmatures[index] = child;
    if (child != nullptr) {
        child->_setParent(this);
    }
    // Only the place being shown refreshes the display now; the others take effect once they are
    // chosen.
    if (static_cast<int>(index) == _displayIndex) {
        _displayDirty = true;
        updateDisplay();
    }
}

void Slot::replaceRawDisplayDatas(const std::vector<DisplayData*>& value) {
    // Copied before it is overwritten, so each place can compare its old and new display. A child
    // is kept only where the same pointer stays at the same index: old [A, B] and new [A, C] keep
    // the child at 0 and dispose the one at 1.
    const std::vector<DisplayData*> previous = _displayDatas;
    _rawDisplayDatas = value;
    _displayDatas = value;
    const std::size_t count = std::max(value.size(), _childArmatures.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i < _childArmatures.size() && _childArmatures[i] != nullptr &&
            (i >= value.size() || i >= previous.size() || previous[i] != value[i])) {
            setChildArmatureAt(static_cast<unsigned>(i), nullptr);
        }
    }
    // Places past the new end were already emptied by the loop, so shrinking drops only nulls.
    _childArmatures.resize(value.size(), nullptr);
    _displayDirty = true;
    updateDisplay();
}

int Slot::replaceDisplayData(DisplayData* value, int index) {
    // Any negative index means the current place: display index 2 gives 2, and no display shown
    // gives 0.
    if (index < 0) {
        index = _displayIndex < 0 ? 0 : _displayIndex;
    }
    const std::size_t at = static_cast<std::size_t>(index);
    if (!makePlace(at)) {
        return -1;
    }
    if (_displayDatas[at] == value) {
        return index;
    }
    _displayDatas[at] = value;
    // The armature shown at that place belonged to the display that was just replaced, so it is
    // disposed.
    if (_childArmatures[at] != nullptr) {
        setChildArmatureAt(static_cast<unsigned>(at), nullptr);
    }
    if (index == _displayIndex) {
        _displayDirty = true;
        updateDisplay();
    }
    return index;
}

void Slot::setChildArmature(Armature* value) {
    // A null value takes the path to setChildArmatureAt, which disposes whatever is at the current
    // place.
    if (value != nullptr) {
        // Only a slot of an armature has a clock to give the armature it shows.
        if (_armature == nullptr || (value->getParent() != nullptr && value->getParent() != this) ||
            !_canShowArmature(value)) {
            return;
        }
        // For example, if this slot's armature A is itself shown in a slot of B, then showing B
        // here is refused, as it would make a loop.
        for (Armature* a = _armature; a != nullptr; a = a->getParentArmature()) {
            if (a == value) {
                return;  // an armature cannot show itself or an armature it is shown in
            }
        }
    }
    const int index = _displayIndex < 0 ? 0 : _displayIndex;
    const std::size_t at = static_cast<std::size_t>(index);
    // Nothing happens when the armature is already in place, or when the current index lies more
    // than one past the end of the list.
    if ((at < _childArmatures.size() && _childArmatures[at] == value) || !makePlace(at)) {
        return;
    }
    // Moving within this slot: the old place lets it go without disposing it.
    for (Armature*& child : _childArmatures) {
        if (child == value && value != nullptr) {
            child = nullptr;
        }
    }
    setChildArmatureAt(static_cast<unsigned>(at), value);
    // With no display chosen, the armature goes to place 0 and that place is then shown.
    if (_displayIndex < 0 && value != nullptr) {
        _setDisplayIndex(index, false);
    }
}

// With 3 displays, place 3 adds a fourth empty place to both display lists; place 4 is refused.
// The child list is always resized to match.
bool Slot::makePlace(std::size_t at) {
    if (at > _displayDatas.size()) {
        return false;
    }
    if (at == _displayDatas.size()) {
        _displayDatas.push_back(nullptr);
        _rawDisplayDatas.push_back(nullptr);
    }
    _childArmatures.resize(_displayDatas.size(), nullptr);
    return true;
}

void Slot::_setArmature(Armature* armature, Bone* parent) {
    // Within the same armature only the bone changes; the display nodes and the clock stay as they
    // are.
    if (_armature == armature) {
        _parent = parent;
        return;
    }
    if (_armature != nullptr) {
        _removeDisplay();
        // Nothing updates an armature shown by a slot that left its armature.
        if (_childArmature != nullptr && _childArmature->getArmatureData() != nullptr) {
            _childArmature->setClock(nullptr);
        }
    }
    _armature = armature;
    _parent = parent;
    if (_armature != nullptr) {
        _addDisplay();
        if (_childArmature != nullptr && _childArmature->getArmatureData() != nullptr) {
            _childArmature->setClock(_armature->getClock());
        }
        // Everything is marked dirty, so the next update pushes every state to the newly joined
        // display.
        _displayDirty = _zOrderDirty = _colorDirty = _blendModeDirty = true;
    }
}

void Slot::_forgetChildArmature(Armature* child) {
    // Marking the display dirty makes the next update choose _childArmature again, from the list
    // that no longer holds this child.
    for (Armature*& listed : _childArmatures) {
        if (listed == child) {
            listed = nullptr;
        }
    }
    if (_childArmature == child) {
        _childArmature = nullptr;
        _displayDirty = true;
    }
}

void Slot::setDisplayIndex(int value) { _setDisplayIndex(value, false); }

// The animation flag is unused, and an unchanged index does no work.
void Slot::_setDisplayIndex(int value, bool) {
    if (_displayIndex == value) {
        return;
    }
    _displayIndex = value;
    _displayDirty = true;
    updateDisplay();
}

// Steps in order: origin and pivot correction, then mesh, then the switch of child armature, then
// the adapter hooks once all of that is settled.
void Slot::updateDisplay() {
    if (!_displayDirty) {
        return;
    }
    _displayDirty = false;
    DisplayData* display = getDisplayData();
    DisplayData* raw = displayAt(_rawDisplayDatas, _displayIndex);
    // A replaced display sits where the skin's display sat: it keeps the skin's origin, and its image moves by
    // the difference between where the two transforms put the display's own origin.
    origin = raw != nullptr ? &raw->transform : (display != nullptr ? &display->transform : nullptr);
    // Stays zero unless the display was replaced. A skin display moved by (10, 0) and a
    // replacement moved by (4, 0) give origins (-10, 0) and (-4, 0), so the correction is (6, 0).
    _pivotCorrection = Point();
    if (raw != nullptr && display != nullptr && raw != display) {
        const Point rawOrigin = inverseOrigin(raw->transform);
        const Point displayOrigin = inverseOrigin(display->transform);
        _pivotCorrection.x = displayOrigin.x - rawOrigin.x;
        _pivotCorrection.y = displayOrigin.y - rawOrigin.y;
    }
    MeshDisplayData* mesh =
        display != nullptr && display->type == DisplayType::Mesh ? static_cast<MeshDisplayData*>(display) : nullptr;
    // Deformation is zeroed and resized only when the mesh changes; showing the same mesh again
    // keeps it.
    if (mesh != _meshData) {
        _meshData = mesh;
        deformVertices.assign(mesh != nullptr ? mesh->deformCount() : 0u, 0.0f);
    }
    Armature* previous = _childArmature;
    _childArmature = _displayIndex >= 0 && static_cast<std::size_t>(_displayIndex) < _childArmatures.size()
                         ? _childArmatures[static_cast<std::size_t>(_displayIndex)]
                         : nullptr;
    if (previous != nullptr && previous != _childArmature) {
        // Leaving its clock clears the child; the list above keeps it until this slot is cleared.
        previous->setClock(nullptr);
        previous->_setParent(nullptr);
    }
    // A child cleared when it was swapped out earlier has nothing left to play.
    if (_childArmature != nullptr && _childArmature != previous && _childArmature->getArmatureData() != nullptr &&
        _armature != nullptr) {
        _childArmature->setClock(_armature->getClock());
        // A child that inherits animation takes the parent's cache frame rate only if it has none
        // of its own. The armature display's actions are buffered as events; with no actions, the
        // default animation plays.
        if (_childArmature->inheritAnimation) {
            if (_childArmature->getCacheFrameRate() == 0 && _armature->getCacheFrameRate() != 0) {
                _childArmature->setCacheFrameRate(_armature->getCacheFrameRate());
            }
            const std::vector<ActionData*>* actions = nullptr;
            if (display != nullptr && display->type == DisplayType::Armature) {
                actions = &static_cast<ArmatureDisplayData*>(display)->actions;
            }
            if (actions != nullptr && !actions->empty()) {
                for (ActionData* action : *actions) {
                    EventObject* event = BaseObject::borrowObject<EventObject>();
                    EventObject::actionDataToInstance(action, event, _armature);
                    _childArmature->_bufferAction(event, false);
                }
            } else {
                _childArmature->getAnimation()->play();
            }
        }
    }
    _onUpdateDisplay();
    _updateFrame();
}

// Only marks the change; the adapter hook runs in applyDirtyParts.
void Slot::_setZorder(int value) {
    if (_zOrder == value) {
        return;
    }
    _zOrder = value;
    _zOrderDirty = true;
}

// Visibility goes to the adapter at once rather than waiting for the next update.
void Slot::setVisible(bool value) {
    if (_visible == value) {
        return;
    }
    _visible = value;
    _updateVisible();
}

// The colour is not compared, so every call marks it dirty.
void Slot::setColor(const ColorTransform& value) {
    colorTransform = value;
    _colorDirty = true;
}

// The display is chosen first, so the order, blend and colour hooks act on the new display nodes.
// Each flag is cleared before its hook runs, so a hook that sets it again is handled on the next
// update.
void Slot::applyDirtyParts() {
    if (_displayDirty) {
        updateDisplay();
    }
    if (_zOrderDirty) {
        _zOrderDirty = false;
        _updateZOrder();
    }
    if (_blendModeDirty) {
        _blendModeDirty = false;
        _updateBlendMode();
    }
    if (_colorDirty) {
        _colorDirty = false;
        _updateColor();
    }
}

void Slot::updateTransformAndMatrix() {
    if (_parent == nullptr) {
        return;
    }
    // The local matrix changes only with the display or the offset, not every tick.
    const bool hasOrigin = origin != nullptr;
    // The cached copies are values, so an origin changed in place is still noticed; the matrix is
    // remade when forced, when an origin appears or disappears, or when the bits differ.
    if (_localDirty || hasOrigin != _localHasOrigin || !sameBits(offset, _localOffset) ||
        (hasOrigin && !sameBits(*origin, _localOrigin))) {
        _localDirty = false;
        _localHasOrigin = hasOrigin;
        _localOffset = offset;
        Transform local = offset;
        if (hasOrigin) {
            _localOrigin = *origin;
            // The origin comes first and the offset is added on top of it.
            local = *origin;
            local.add(offset);
        }
        _localTransform = local;
        local.toMatrix(_localMatrix);
    }
    globalTransformMatrix = _localMatrix;
    // The local matrix is applied first, then the parent bone's. global is only marked stale here
    // and is decomposed later, when asked for.
    globalTransformMatrix.concat(_parent->globalTransformMatrix);
    _globalDirty = true;
}

void Slot::updateGlobalTransform() {
    if (_globalDirty) {
        _globalDirty = false;
        // The decomposition keeps the scale signs of the transform it starts from: the local one.
        global = _localTransform;
        global.fromMatrix(globalTransformMatrix);
    }
}

// The slot's place for that cache frame, or nullptr when the frame is not one of its current armature's.
// Inline: asked by every slot whenever a cached armature's frame changes.
inline int* Slot::cacheEntry(int cacheFrameIndex) const {
    // Cache indices belong to one ArmatureData, so they are not used once the armature runs on
    // other data. A slot without a parent bone is not cached.
    if (cacheFrameIndex < 0 || _cachedFrameIndices == nullptr || _armature == nullptr || _parent == nullptr ||
        _armature->getArmatureData() != _cacheData ||
        static_cast<std::size_t>(cacheFrameIndex) >= _cachedFrameIndices->size()) {
        return nullptr;
    }
    return &(*_cachedFrameIndices)[static_cast<std::size_t>(cacheFrameIndex)];
}

void Slot::update(int cacheFrameIndex) {
    applyDirtyState();
    int* entry = cacheEntry(cacheFrameIndex);
    ArmatureData* data = entry != nullptr ? _armature->getArmatureData() : nullptr;
    // A stored frame fills both the matrix and global, so global is already current. Otherwise the
    // slot is computed, and when it can be cached, global is decomposed and its stored index
    // written into the entry.
    if (entry != nullptr && data->getCacheFrame(globalTransformMatrix, global, *entry)) {
        _globalDirty = false;
    } else {
        updateTransformAndMatrix();
        if (entry != nullptr) {
            updateGlobalTransform();
            *entry = data->setCacheFrame(globalTransformMatrix, global);
        }
    }
    // The mesh hook runs before the transform hook.
    if (_meshData != nullptr) {
        _updateMesh();
    }
    _updateTransform();
}

void Slot::getMeshVertices(std::vector<float>& out) const {
    out.clear();
    if (_meshData == nullptr || _armature == nullptr) {
        return;
    }
    // Raw vertices are scaled by the armature data's scale before deformation is added, so
    // deformation is in scaled units. Unweighted vertices are then mapped by the slot's world
    // matrix.
    const float scale = _armature->getArmatureData()->scale;
    const MeshDisplayData& mesh = *_meshData;
    const unsigned vertexCount = mesh.vertexCount();
    out.reserve(vertexCount * 2);
    if (mesh.weight == nullptr) {
        for (unsigned i = 0; i < vertexCount; ++i) {
            float x = mesh.vertices[i * 2] * scale, y = mesh.vertices[i * 2 + 1] * scale;
            if (i * 2 + 1 < deformVertices.size()) {
                x += deformVertices[i * 2];
                y += deformVertices[i * 2 + 1];
            }
            Point p;
            globalTransformMatrix.transformPoint(x, y, p);
            out.push_back(p.x);
            out.push_back(p.y);
        }
        return;
    }
    const WeightData& weight = *mesh.weight;
    const auto& armatureBones = _armature->getArmatureData()->bones;
    std::size_t iF = 0;
    // Each vertex sums counts[i] influences, each a triple of weight, x and y in bone space,
    // mapped by that bone's world matrix. Weights 0.5 and 0.5, with bones placing the point at
    // (10, 0) and (20, 0), give (15, 0). Deformation is indexed by influence, not by vertex.
    for (unsigned i = 0; i < vertexCount && i < weight.counts.size(); ++i) {
        float xG = 0.0f, yG = 0.0f;
        for (unsigned j = 0; j < weight.counts[i]; ++j, ++iF) {
            const unsigned rawBone = weight.bones[weight.influences[iF]];
            const Bone* bone =
                rawBone < armatureBones.size() ? _armature->getBone(armatureBones[rawBone]->name) : nullptr;
            float xL = weight.values[iF * 3 + 1] * scale, yL = weight.values[iF * 3 + 2] * scale;
            if (iF * 2 + 1 < deformVertices.size()) {
                xL += deformVertices[iF * 2];
                yL += deformVertices[iF * 2 + 1];
            }
            if (bone == nullptr) {
                // The continue still advances iF through the loop step, so later influences stay
                // aligned.
                continue;
            }
            const Matrix& m = bone->globalTransformMatrix;
            const float w = weight.values[iF * 3];
            xG += (m.a * xL + m.c * yL + m.tx) * w;
            yG += (m.b * xL + m.d * yL + m.ty) * w;
        }
        out.push_back(xG);
        out.push_back(yG);
    }
}

bool Slot::containsPoint(float x, float y) {
    BoundingBoxData* box = getBoundingBoxData();
    if (box == nullptr) {
        return false;
    }
    // The point is taken into slot space, where the bounding box is defined.
    Matrix inverse = globalTransformMatrix;
    inverse.invert();
    Point p;
    inverse.transformPoint(x, y, p);
    return box->containsPoint(p.x, p.y);
}

int Slot::intersectsSegment(float xA, float yA, float xB, float yB, Point* a, Point* b) {
    BoundingBoxData* box = getBoundingBoxData();
    if (box == nullptr) {
        return 0;
    }
    Matrix inverse = globalTransformMatrix;
    inverse.invert();
    Point pA, pB;
    inverse.transformPoint(xA, yA, pA);
    inverse.transformPoint(xB, yB, pB);
    Point hitA, hitB;
    // The hit points come back in slot space and are mapped back to world space; a is written only
    // when there is at least one hit, and b only when there are two.
    const int count = box->intersectsSegment(pA.x, pA.y, pB.x, pB.y, &hitA, &hitB);
    if (count > 0 && a != nullptr) {
        globalTransformMatrix.transformPoint(hitA.x, hitA.y, *a);
    }
    if (count > 1 && b != nullptr) {
        globalTransformMatrix.transformPoint(hitB.x, hitB.y, *b);
    }
    return count;
}

}  // namespace dragonBones
