// Bones, slots, IK constraints and armatures: the per-tick pose update and the actions animations produce.
#include "armature/Armature.h"

#include "animation/Animation.h"
#include "core/DragonBones.h"
#include "core/Lookup.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

int BlendState::update(float weight, int p_layer)
{
    if (dirty) {
        if (leftWeight > 0.0f) {
            if (layer != p_layer) {
                if (layerWeight >= leftWeight) {
                    leftWeight = 0.0f;
                    return 0;
                }
                layer = p_layer;
                leftWeight -= layerWeight;
                layerWeight = 0.0f;
            }
        } else {
            return 0;
        }
        weight *= leftWeight;
        layerWeight += weight;
        blendWeight = weight;
        return 2;
    }
    dirty = true;
    layer = p_layer;
    layerWeight = weight;
    leftWeight = 1.0f;
    blendWeight = weight;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------------
void Bone::_onClear()
{
    offsetMode = OffsetMode::Additive;
    offset.identity();
    animationPose.identity();
    global.identity();
    globalTransformMatrix.identity();
    blendState = BlendState();
    name.clear();
    origin = nullptr;
    _boneData = nullptr;
    _parent = nullptr;
    _armature = nullptr;
    _visible = true;
    _cachedFrameIndices = nullptr;
}

void Bone::init(BoneData* data, Armature* armature)
{
    _boneData = data;
    _armature = armature;
    name = data->name;
    origin = &data->transform;
    _parent = data->parent != nullptr ? armature->getBone(data->parent->name) : nullptr;
}

bool Bone::contains(const Bone* value) const
{
    if (value == this) {
        return false;
    }
    for (const Bone* ancestor = value; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == this) {
            return true;
        }
    }
    return false;
}

void Bone::setVisible(bool value)
{
    _visible = value;
    for (Slot* slot : _armature->getSlots()) {
        if (slot->getParent() == this) {
            slot->setVisible(value);
        }
    }
}

namespace {

// The armature's flip applied to a bone's own position, where no parent transform carries it.
void flipPosition(Transform& global, bool flipX, bool flipY)
{
    if (flipX) {
        global.x = -global.x;
    }
    if (flipY) {
        global.y = -global.y;
    }
}

// The armature's flip applied to a bone's own rotation: both axes turn it half way round; one axis mirrors it,
// which the skew takes up as a half turn.
void flipRotation(Transform& global, bool flipX, bool flipY)
{
    if (flipX && flipY) {
        global.rotation = global.rotation + DB_PI;
    } else {
        global.rotation = flipX ? DB_PI - global.rotation : -global.rotation;
        global.skew += DB_PI;
    }
}

} // namespace

void Bone::updateWorld()
{
    blendState.dirty = false;
    const bool flipX = _armature->getFlipX();
    const bool flipY = _armature->getFlipY() == DragonBones::yDown;
    bool inherit = _parent != nullptr;
    float rotation = 0.0f;
    if (offsetMode == OffsetMode::Additive) {
        global.x = origin->x + offset.x + animationPose.x;
        global.y = origin->y + offset.y + animationPose.y;
        global.skew = origin->skew + offset.skew + animationPose.skew;
        global.rotation = origin->rotation + offset.rotation + animationPose.rotation;
        global.scaleX = origin->scaleX * offset.scaleX * animationPose.scaleX;
        global.scaleY = origin->scaleY * offset.scaleY * animationPose.scaleY;
    } else if (offsetMode == OffsetMode::None) {
        global = *origin;
        global.add(animationPose);
    } else {
        inherit = false;
        global = offset;
    }
    if (inherit) {
        const Matrix& parentMatrix = _parent->globalTransformMatrix;
        if (_boneData->inheritScale) {
            if (!_boneData->inheritRotation) {
                const float parentRotation = _parent->global.rotation;
                if (flipX && flipY) {
                    rotation = global.rotation - (parentRotation + DB_PI);
                } else if (flipX) {
                    rotation = global.rotation + parentRotation + DB_PI;
                } else if (flipY) {
                    rotation = global.rotation + parentRotation;
                } else {
                    rotation = global.rotation - parentRotation;
                }
                global.rotation = rotation;
            }
            global.toMatrix(globalTransformMatrix);
            globalTransformMatrix.concat(parentMatrix);
            if (_boneData->inheritTranslation) {
                global.x = globalTransformMatrix.tx;
                global.y = globalTransformMatrix.ty;
            } else {
                globalTransformMatrix.tx = global.x;
                globalTransformMatrix.ty = global.y;
            }
            global.fromMatrix(globalTransformMatrix);
        } else {
            if (_boneData->inheritTranslation) {
                const float x = global.x, y = global.y;
                global.x = parentMatrix.a * x + parentMatrix.c * y + parentMatrix.tx;
                global.y = parentMatrix.b * x + parentMatrix.d * y + parentMatrix.ty;
            } else {
                flipPosition(global, flipX, flipY);
            }
            if (_boneData->inheritRotation) {
                rotation = _parent->global.scaleX < 0.0f ? global.rotation + _parent->global.rotation + DB_PI
                                                         : global.rotation + _parent->global.rotation;
                if (parentMatrix.a * parentMatrix.d - parentMatrix.b * parentMatrix.c < 0.0f) {
                    rotation -= global.rotation * 2.0f;
                    if (flipX != flipY || _boneData->inheritReflection) {
                        global.skew += DB_PI;
                    }
                }
                global.rotation = rotation;
            } else if (flipX || flipY) {
                flipRotation(global, flipX, flipY);
            }
            global.toMatrix(globalTransformMatrix);
        }
    } else {
        if (flipX || flipY) {
            flipPosition(global, flipX, flipY);
            flipRotation(global, flipX, flipY);
        }
        global.toMatrix(globalTransformMatrix);
    }
}

// ---------------------------------------------------------------------------------------------------------------
void IKConstraint::_onClear()
{
    bendPositive = true;
    weight = 1.0f;
    name.clear();
    _data = nullptr;
    _root = _bone = _target = nullptr;
}

void IKConstraint::init(IKConstraintData* data, Armature* armature)
{
    _data = data;
    name = data->name;
    bendPositive = data->bendPositive;
    weight = data->weight;
    _root = armature->getBone(data->root->name);
    _bone = armature->getBone(data->bone->name);
    _target = armature->getBone(data->target->name);
}

void IKConstraint::computeA()
{
    const Transform& ikGlobal = _target->global;
    Transform& g = _root->global;
    float radian = std::atan2(ikGlobal.y - g.y, ikGlobal.x - g.x);
    if (g.scaleX < 0.0f) {
        radian += DB_PI;
    }
    g.rotation += normalizeRadian(radian - g.rotation) * weight;
    g.toMatrix(_root->globalTransformMatrix);
}

void IKConstraint::computeB()
{
    const float boneLength = _bone->getBoneData()->length;
    Bone* parent = _root;
    const Transform& ikGlobal = _target->global;
    Transform& parentGlobal = parent->global;
    Transform& g = _bone->global;
    Matrix& m = _bone->globalTransformMatrix;
    const float x = m.a * boneLength, y = m.b * boneLength;
    const float lLL = x * x + y * y;
    const float lL = std::sqrt(lLL);
    float dX = g.x - parentGlobal.x, dY = g.y - parentGlobal.y;
    const float lPP = dX * dX + dY * dY;
    const float lP = std::sqrt(lPP);
    const float rawRadian = g.rotation;
    const float rawParentRadian = parentGlobal.rotation;
    const float rawRadianA = std::atan2(dY, dX);
    dX = ikGlobal.x - parentGlobal.x;
    dY = ikGlobal.y - parentGlobal.y;
    const float lTT = dX * dX + dY * dY;
    const float lT = std::sqrt(lTT);
    float radianA = 0.0f;
    if (lL + lP <= lT || lT + lL <= lP || lT + lP <= lL || lT == 0.0f) {
        radianA = std::atan2(ikGlobal.y - parentGlobal.y, ikGlobal.x - parentGlobal.x);
        if (!(lL + lP <= lT) && lP < lL) {
            radianA += DB_PI;
        }
    } else {
        const float h = (lPP - lLL + lTT) / (2.0f * lTT);
        const float r = std::sqrt(std::max(0.0f, lPP - h * h * lTT)) / lT;
        const float hX = parentGlobal.x + dX * h, hY = parentGlobal.y + dY * h;
        const float rX = -dY * r, rY = dX * r;
        bool isPPR = false;
        if (Bone* pp = parent->getParent()) {
            const Matrix& ppm = pp->globalTransformMatrix;
            isPPR = ppm.a * ppm.d - ppm.b * ppm.c < 0.0f;
        }
        if (isPPR != bendPositive) {
            g.x = hX - rX;
            g.y = hY - rY;
        } else {
            g.x = hX + rX;
            g.y = hY + rY;
        }
        radianA = std::atan2(g.y - parentGlobal.y, g.x - parentGlobal.x);
    }
    const float dR = normalizeRadian(radianA - rawRadianA);
    parentGlobal.rotation = rawParentRadian + dR * weight;
    parentGlobal.toMatrix(parent->globalTransformMatrix);
    const float currentRadianA = rawRadianA + dR * weight;
    g.x = parentGlobal.x + std::cos(currentRadianA) * lP;
    g.y = parentGlobal.y + std::sin(currentRadianA) * lP;
    float radianB = std::atan2(ikGlobal.y - g.y, ikGlobal.x - g.x);
    if (g.scaleX < 0.0f) {
        radianB += DB_PI;
    }
    g.rotation = parentGlobal.rotation + rawRadian - rawParentRadian + normalizeRadian(radianB - dR - rawRadian) * weight;
    g.toMatrix(m);
}

void IKConstraint::update()
{
    if (_root == nullptr || _bone == nullptr || _target == nullptr) {
        return;
    }
    if (_root == _bone) {
        computeA();
    } else {
        computeB();
    }
}

// ---------------------------------------------------------------------------------------------------------------
void Slot::clearSlot()
{
    for (Armature* child : _childArmatures) {
        if (child == nullptr || child->isInPool()) {
            continue;
        }
        child->_setParent(nullptr);
        if (child->getArmatureData() != nullptr) {
            child->dispose();
        } else {
            child->returnToPool(); // cleared when it left its clock: only this list still refers to it
        }
    }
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
    _cachedFrameIndices = nullptr;
    _cacheData = nullptr;
}

void Slot::init(SlotData* data, Armature* armature)
{
    _slotData = data;
    _armature = armature;
    name = data->name;
    _parent = armature->getBone(data->parent->name);
    _zOrder = data->zOrder;
    _blendMode = data->blendMode;
    _blendModeDirty = true;
    colorTransform = data->color;
    _colorDirty = true;
    if (SkinData* skin = armature->getSkinData()) {
        const auto* displays = skin->getDisplays(data->name);
        if (displays == nullptr && armature->getArmatureData()->defaultSkin != nullptr) {
            displays = armature->getArmatureData()->defaultSkin->getDisplays(data->name);
        }
        if (displays != nullptr) {
            _rawDisplayDatas = *displays;
        }
    }
    _displayDatas = _rawDisplayDatas;
    _childArmatures.assign(_rawDisplayDatas.size(), nullptr);
    _displayIndex = -1;
    _setDisplayIndex(data->displayIndex, false);
}

namespace {

DisplayData* displayAt(const std::vector<DisplayData*>& list, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : nullptr;
}

// Where a display transform puts the display's own origin, seen from the slot.
Point inverseOrigin(const Transform& transform)
{
    Matrix m;
    transform.toMatrix(m);
    m.invert();
    Point p;
    m.transformPoint(0.0f, 0.0f, p);
    return p;
}

} // namespace

DisplayData* Slot::getDisplayData() const { return displayAt(_displayDatas, _displayIndex); }

BoundingBoxData* Slot::getBoundingBoxData() const
{
    DisplayData* display = getDisplayData();
    return display != nullptr && display->type == DisplayType::BoundingBox
               ? static_cast<BoundingBoxDisplayData*>(display)->boundingBox
               : nullptr;
}

Armature* Slot::getChildArmature() const { return _childArmature; }

void Slot::setChildArmatureAt(unsigned index, Armature* child)
{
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
    if (static_cast<int>(index) == _displayIndex) {
        _displayDirty = true;
        updateDisplay();
    }
}

void Slot::replaceRawDisplayDatas(const std::vector<DisplayData*>& value)
{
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
    _childArmatures.resize(value.size(), nullptr);
    _displayDirty = true;
    updateDisplay();
}

int Slot::replaceDisplayData(DisplayData* value, int index)
{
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
    if (_childArmatures[at] != nullptr) {
        setChildArmatureAt(static_cast<unsigned>(at), nullptr);
    }
    if (index == _displayIndex) {
        _displayDirty = true;
        updateDisplay();
    }
    return index;
}

void Slot::setChildArmature(Armature* value)
{
    if (value != nullptr) {
        // Only a slot of an armature has a clock to give the armature it shows.
        if (_armature == nullptr || (value->getParent() != nullptr && value->getParent() != this) ||
            !_canShowArmature(value)) {
            return;
        }
        for (Armature* a = _armature; a != nullptr; a = a->getParentArmature()) {
            if (a == value) {
                return; // an armature cannot show itself or an armature it is shown in
            }
        }
    }
    const int index = _displayIndex < 0 ? 0 : _displayIndex;
    const std::size_t at = static_cast<std::size_t>(index);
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
    if (_displayIndex < 0 && value != nullptr) {
        _setDisplayIndex(index, false);
    }
}

bool Slot::makePlace(std::size_t at)
{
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

void Slot::_setArmature(Armature* armature, Bone* parent)
{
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
        _displayDirty = _zOrderDirty = _colorDirty = _blendModeDirty = true;
    }
}

void Slot::_forgetChildArmature(Armature* child)
{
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

void Slot::_setDisplayIndex(int value, bool)
{
    if (_displayIndex == value) {
        return;
    }
    _displayIndex = value;
    _displayDirty = true;
    updateDisplay();
}

void Slot::updateDisplay()
{
    if (!_displayDirty) {
        return;
    }
    _displayDirty = false;
    DisplayData* display = getDisplayData();
    DisplayData* raw = displayAt(_rawDisplayDatas, _displayIndex);
    // A replaced display sits where the skin's display sat: it keeps the skin's origin, and its image moves by
    // the difference between where the two transforms put the display's own origin.
    origin = raw != nullptr ? &raw->transform : (display != nullptr ? &display->transform : nullptr);
    _pivotCorrection = Point();
    if (raw != nullptr && display != nullptr && raw != display) {
        const Point rawOrigin = inverseOrigin(raw->transform);
        const Point displayOrigin = inverseOrigin(display->transform);
        _pivotCorrection.x = displayOrigin.x - rawOrigin.x;
        _pivotCorrection.y = displayOrigin.y - rawOrigin.y;
    }
    MeshDisplayData* mesh = display != nullptr && display->type == DisplayType::Mesh ? static_cast<MeshDisplayData*>(display) : nullptr;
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

void Slot::_setZorder(int value)
{
    if (_zOrder == value) {
        return;
    }
    _zOrder = value;
    _zOrderDirty = true;
}

void Slot::setVisible(bool value)
{
    if (_visible == value) {
        return;
    }
    _visible = value;
    _updateVisible();
}

void Slot::setColor(const ColorTransform& value)
{
    colorTransform = value;
    _colorDirty = true;
}

void Slot::applyDirtyState()
{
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

void Slot::updateTransformAndMatrix()
{
    if (_parent == nullptr) {
        return;
    }
    if (origin != nullptr) {
        global = *origin;
        global.add(offset);
    } else {
        global = offset;
    }
    global.toMatrix(_localMatrix);
    globalTransformMatrix = _localMatrix;
    globalTransformMatrix.concat(_parent->globalTransformMatrix);
    global.fromMatrix(globalTransformMatrix);
}

// The slot's place for that cache frame, or nullptr when the frame is not one of its current armature's.
int* Slot::cacheEntry(int cacheFrameIndex) const
{
    if (cacheFrameIndex < 0 || _cachedFrameIndices == nullptr || _armature == nullptr || _parent == nullptr ||
        _armature->getArmatureData() != _cacheData ||
        static_cast<std::size_t>(cacheFrameIndex) >= _cachedFrameIndices->size()) {
        return nullptr;
    }
    return &(*_cachedFrameIndices)[static_cast<std::size_t>(cacheFrameIndex)];
}

void Slot::update(int cacheFrameIndex)
{
    applyDirtyState();
    int* entry = cacheEntry(cacheFrameIndex);
    ArmatureData* data = entry != nullptr ? _armature->getArmatureData() : nullptr;
    if (entry == nullptr || !data->getCacheFrame(globalTransformMatrix, global, *entry)) {
        updateTransformAndMatrix();
        if (entry != nullptr) {
            *entry = data->setCacheFrame(globalTransformMatrix, global);
        }
    }
    if (_meshData != nullptr) {
        _updateMesh();
    }
    _updateTransform();
}

void Slot::getMeshVertices(std::vector<float>& out) const
{
    out.clear();
    if (_meshData == nullptr || _armature == nullptr) {
        return;
    }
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
    for (unsigned i = 0; i < vertexCount && i < weight.counts.size(); ++i) {
        float xG = 0.0f, yG = 0.0f;
        for (unsigned j = 0; j < weight.counts[i]; ++j, ++iF) {
            const unsigned rawBone = weight.bones[weight.influences[iF]];
            const Bone* bone = rawBone < armatureBones.size() ? _armature->getBone(armatureBones[rawBone]->name) : nullptr;
            float xL = weight.values[iF * 3 + 1] * scale, yL = weight.values[iF * 3 + 2] * scale;
            if (iF * 2 + 1 < deformVertices.size()) {
                xL += deformVertices[iF * 2];
                yL += deformVertices[iF * 2 + 1];
            }
            if (bone == nullptr) {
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

bool Slot::containsPoint(float x, float y)
{
    BoundingBoxData* box = getBoundingBoxData();
    if (box == nullptr) {
        return false;
    }
    Matrix inverse = globalTransformMatrix;
    inverse.invert();
    Point p;
    inverse.transformPoint(x, y, p);
    return box->containsPoint(p.x, p.y);
}

int Slot::intersectsSegment(float xA, float yA, float xB, float yB, Point* a, Point* b)
{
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
    const int count = box->intersectsSegment(pA.x, pA.y, pB.x, pB.y, &hitA, &hitB);
    if (count > 0 && a != nullptr) {
        globalTransformMatrix.transformPoint(hitA.x, hitA.y, *a);
    }
    if (count > 1 && b != nullptr) {
        globalTransformMatrix.transformPoint(hitB.x, hitB.y, *b);
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
Armature::Armature() = default;
Armature::~Armature() = default;

void Armature::_onClear()
{
    if (_clock != nullptr) {
        WorldClock* clock = _clock;
        _clock = nullptr;
        clock->remove(this);
    }
    for (auto* list : {&_bones, &_unlistedBones}) {
        for (Bone* bone : *list) {
            bone->returnToPool();
        }
    }
    for (auto* list : {&_slots, &_unlistedSlots}) {
        for (Slot* slot : *list) {
            slot->returnToPool();
        }
    }
    for (IKConstraint* constraint : _constraints) {
        constraint->returnToPool();
    }
    for (EventObject* action : _actions) {
        action->returnToPool();
    }
    if (_animation != nullptr) {
        _animation->returnToPool();
    }
    if (_proxy != nullptr) {
        IArmatureProxy* proxy = _proxy;
        _proxy = nullptr;
        proxy->dbClear();
    }
    inheritAnimation = true;
    userData = nullptr;
    _lockUpdate = false;
    _cacheFrameIndex = -1;
    _armatureData = nullptr;
    _animation = nullptr;
    _display = nullptr;
    _dragonBones = nullptr;
    _parent = nullptr;
    _skinData = nullptr;
    _bones.clear();
    _slots.clear();
    _unlistedBones.clear();
    _unlistedSlots.clear();
    _constraints.clear();
    _actions.clear();
    _flipX = _flipY = false;
    _slotsDirty = _zOrderDirty = false;
    _cacheFrameRate = 0;
    _cacheAnimation = nullptr;
    _cacheUsable = false;
}

void Armature::init(ArmatureData* data, IArmatureProxy* proxy, void* display, DragonBones* dragonBones)
{
    if (_armatureData != nullptr) {
        return;
    }
    _armatureData = data;
    _animation = BaseObject::borrowObject<Animation>();
    _proxy = proxy;
    _display = display;
    _dragonBones = dragonBones;
    _animation->init(this);
    if (_proxy != nullptr) {
        _proxy->dbInit(this);
    }
}

const std::string& Armature::getName() const
{
    static const std::string empty;
    return _armatureData != nullptr ? _armatureData->name : empty;
}

void Armature::addBone(Bone* value) { _bones.push_back(value); }
void Armature::addSlot(Slot* value)
{
    _slots.push_back(value);
    _slotsDirty = true;
}
void Armature::addConstraint(IKConstraint* value) { _constraints.push_back(value); }

namespace {

template <class T>
bool moveBetween(std::vector<T*>& from, std::vector<T*>& to, T* value)
{
    auto it = std::find(from.begin(), from.end(), value);
    if (it == from.end()) {
        return false;
    }
    from.erase(it);
    to.push_back(value);
    return true;
}

template <class T>
bool eraseFrom(std::vector<T*>& list, T* value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

} // namespace

bool Armature::listsChanged(bool changed)
{
    if (!changed) {
        return false;
    }
    _slotsDirty = true;
    _cacheFrameIndex = -1;
    if (_animation != nullptr) {
        for (AnimationState* state : _animation->getStates()) {
            state->invalidateTimelines();
        }
    }
    return true;
}

bool Armature::addBone(Bone* value, const std::string& parentName)
{
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (value == nullptr || value->_armature != nullptr || value->origin == nullptr ||
        (parent == nullptr && !parentName.empty())) {
        return false;
    }
    value->_armature = this;
    value->_parent = parent;
    _bones.push_back(value);
    return listsChanged();
}

bool Armature::removeBone(Bone* value)
{
    if (value == nullptr || value->_armature != this) {
        return false;
    }
    for (const auto* list : {&_bones, &_unlistedBones}) {
        for (const Bone* bone : *list) {
            if (bone->_parent == value) {
                return false;
            }
        }
    }
    for (const auto* list : {&_slots, &_unlistedSlots}) {
        for (const Slot* slot : *list) {
            if (slot->getParent() == value) {
                return false;
            }
        }
    }
    for (IKConstraint* constraint : _constraints) {
        const IKConstraintData* data = constraint->getData();
        if (data != nullptr && (data->root == value->_boneData || data->bone == value->_boneData || data->target == value->_boneData)) {
            return false;
        }
    }
    if (!eraseFrom(_bones, value) && !eraseFrom(_unlistedBones, value)) {
        return false;
    }
    value->_armature = nullptr;
    value->_parent = nullptr;
    return listsChanged();
}

bool Armature::_addBoneToBoneList(Bone* value)
{
    if (value == nullptr || value->_armature != this || !eraseFrom(_unlistedBones, value)) {
        return false;
    }
    // Parents update before their children.
    auto child = std::find_if(_bones.begin(), _bones.end(), [value](const Bone* bone) { return value->contains(bone); });
    _bones.insert(child, value);
    return listsChanged();
}

bool Armature::_removeBoneFromBoneList(Bone* value)
{
    return listsChanged(value != nullptr && moveBetween(_bones, _unlistedBones, value));
}

bool Armature::addSlot(Slot* value, const std::string& parentName)
{
    Bone* parent = getBone(parentName);
    if (value == nullptr || parent == nullptr || value->getArmature() != nullptr) {
        return false;
    }
    value->_setArmature(this, parent);
    _slots.push_back(value);
    return listsChanged();
}

bool Armature::removeSlot(Slot* value)
{
    if (value == nullptr || value->getArmature() != this ||
        (!eraseFrom(_slots, value) && !eraseFrom(_unlistedSlots, value))) {
        return false;
    }
    // Actions waiting to drive this slot's armature go with it.
    _actions.erase(std::remove_if(_actions.begin(), _actions.end(),
                                  [value](EventObject* action) {
                                      if (action->slot != value) {
                                          return false;
                                      }
                                      action->returnToPool();
                                      return true;
                                  }),
                   _actions.end());
    value->_setArmature(nullptr, nullptr);
    return listsChanged();
}

bool Armature::_addSlotToSlotList(Slot* value)
{
    return listsChanged(value != nullptr && value->getArmature() == this && moveBetween(_unlistedSlots, _slots, value));
}

bool Armature::_removeSlotFromSlotList(Slot* value)
{
    return listsChanged(value != nullptr && moveBetween(_slots, _unlistedSlots, value));
}

Armature* Armature::getParentArmature() const { return _parent != nullptr ? _parent->getArmature() : nullptr; }

void Armature::clearProxy(IArmatureProxy* proxy)
{
    if (_proxy == proxy) {
        _proxy = nullptr;
    }
}

void Armature::dispose()
{
    if (_armatureData == nullptr) {
        return;
    }
    // A slot showing this armature lets it go now: once pooled, the armature may be built again for another.
    if (_parent != nullptr) {
        Slot* slot = _parent;
        _parent = nullptr;
        slot->_forgetChildArmature(this);
    }
    _lockUpdate = true;
    if (_dragonBones != nullptr) {
        _dragonBones->bufferObject(this);
    } else {
        returnToPool();
    }
}

void Armature::setClock(WorldClock* value)
{
    // The old clock's remove re-enters here with none and finds nothing to do, so a move between clocks never
    // clears the armature.
    if (!WorldClock::moveItem(this, _clock, value)) {
        return;
    }
    for (Slot* slot : _slots) {
        if (Armature* child = slot->getChildArmature()) {
            child->setClock(_clock);
        }
    }
    // Left with no clock (not moved to another one): nothing will update it, so clear it now. A top-level
    // armature is then referred to by nothing (its display let it go), so it goes to its pool at the next step;
    // a child stays listed by its slot, which returns it when the slot is cleared.
    if (_clock == nullptr && _armatureData != nullptr) {
        DragonBones* instance = _dragonBones;
        const bool topLevel = _parent == nullptr;
        _onClear();
        if (topLevel && instance != nullptr) {
            instance->bufferObject(this);
        }
    }
}

void Armature::setCacheFrameRate(unsigned value)
{
    if (_cacheFrameRate == value) {
        return;
    }
    _cacheFrameRate = value;
    _cacheFrameIndex = -1;
    if (_armatureData != nullptr) {
        _armatureData->cacheFrames(value);
    }
    for (Slot* slot : _slots) {
        if (Armature* child = slot->getChildArmature()) {
            if (child->getCacheFrameRate() == 0) {
                child->setCacheFrameRate(value);
            }
        }
    }
}

void Armature::_sortZOrder(const std::vector<int>* slotIndices)
{
    const auto& slotDatas = _armatureData->sortedSlots;
    const bool isOriginal = slotIndices == nullptr;
    if (!_zOrderDirty && isOriginal) {
        return;
    }
    for (std::size_t i = 0; i < slotDatas.size(); ++i) {
        const int slotIndex = isOriginal ? static_cast<int>(i) : (i < slotIndices->size() ? (*slotIndices)[i] : -1);
        if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slotDatas.size()) {
            continue;
        }
        if (Slot* slot = getSlot(slotDatas[static_cast<std::size_t>(slotIndex)]->name)) {
            slot->_setZorder(static_cast<int>(i));
        }
    }
    _slotsDirty = true;
    _zOrderDirty = !isOriginal;
}

void Armature::_bufferAction(EventObject* action, bool append)
{
    if (std::find(_actions.begin(), _actions.end(), action) != _actions.end()) {
        return;
    }
    if (append) {
        _actions.push_back(action);
    } else {
        _actions.insert(_actions.begin(), action);
    }
}

bool Armature::_prepareCache(AnimationData* animation, float cacheFrameRate)
{
    // A flip changes every world transform, which the frames other armatures share do not have.
    if (_cacheFrameRate == 0 || _flipX || _flipY || _armatureData == nullptr || animation == nullptr ||
        animation->parent != _armatureData || cacheFrameRate <= 0.0f || cacheFrameRate != animation->cacheFrameRate) {
        return false;
    }
    if (_cacheAnimation != animation) {
        _cacheAnimation = animation;
        // A bone shares the stored frames only when it and all its ancestors sit where the data has them.
        _cacheUsable = true;
        for (Bone* bone : _bones) {
            bone->_cachedFrameIndices = animation->getBoneCachedFrameIndices(bone->_boneData);
            for (const Bone* b = bone; b != nullptr && bone->_cachedFrameIndices != nullptr; b = b->_parent) {
                const BoneData* parentData = b->_parent != nullptr ? b->_parent->_boneData : nullptr;
                if (b->_boneData == nullptr || b->_boneData->parent != parentData) {
                    bone->_cachedFrameIndices = nullptr;
                }
            }
            _cacheUsable = _cacheUsable && bone->_cachedFrameIndices != nullptr;
        }
        for (Slot* slot : _slots) {
            SlotData* data = slot->_slotData;
            const bool placed = data != nullptr && slot->_parent != nullptr && slot->_parent->_boneData == data->parent &&
                                slot->_parent->_cachedFrameIndices != nullptr;
            slot->_cachedFrameIndices = placed ? animation->getSlotCachedFrameIndices(data) : nullptr;
            slot->_cacheData = _armatureData;
        }
    }
    return _cacheUsable;
}

bool Armature::_isCacheFrameStored(int cacheFrameIndex) const
{
    if (!_cacheUsable || cacheFrameIndex < 0 || _bones.empty()) {
        return false;
    }
    const auto index = static_cast<std::size_t>(cacheFrameIndex);
    for (const Bone* bone : _bones) {
        const std::vector<int>* list = bone->_cachedFrameIndices;
        if (list == nullptr || index >= list->size() || (*list)[index] < 0) {
            return false;
        }
    }
    return true;
}

void Armature::updateBonesAndConstraints()
{
    const int cacheFrameIndex = _cacheFrameIndex;
    if (_isCacheFrameStored(cacheFrameIndex)) {
        // The stored frames already hold the constraints' effect.
        for (Bone* bone : _bones) {
            bone->blendState.dirty = false;
            _armatureData->getCacheFrame(bone->globalTransformMatrix, bone->global,
                                         (*bone->_cachedFrameIndices)[static_cast<std::size_t>(cacheFrameIndex)]);
        }
        return;
    }
    for (Bone* bone : _bones) {
        bone->updateWorld();
    }
    for (IKConstraint* constraint : _constraints) {
        constraint->update();
        // Bones below the constraint's root follow the changed chain.
        Bone* root = constraint->getRoot();
        for (Bone* bone : _bones) {
            if (root != nullptr && root->contains(bone) && bone->getBoneData() != constraint->getData()->bone) {
                bone->updateWorld();
            }
        }
    }
    if (!_cacheUsable || cacheFrameIndex < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(cacheFrameIndex);
    for (Bone* bone : _bones) {
        std::vector<int>& list = *bone->_cachedFrameIndices;
        if (index < list.size() && list[index] < 0) {
            list[index] = _armatureData->setCacheFrame(bone->globalTransformMatrix, bone->global);
        }
    }
}

void Armature::advanceTime(float passedTime)
{
    // Armatures whose data is gone (disposed, waiting for their pool) are not updated.
    if (_lockUpdate || _armatureData == nullptr || _armatureData->parent == nullptr) {
        return;
    }
    const int previousCacheFrameIndex = _cacheFrameIndex;
    _animation->advanceTime(passedTime);
    if (_slotsDirty) {
        _slotsDirty = false;
        std::stable_sort(_slots.begin(), _slots.end(), [](const Slot* a, const Slot* b) { return a->getZOrder() < b->getZOrder(); });
    }
    if (_cacheFrameIndex < 0 || _cacheFrameIndex != previousCacheFrameIndex) {
        updateBonesAndConstraints();
        for (Slot* slot : _slots) {
            slot->update(_cacheFrameIndex);
        }
    } else {
        // Still the same cache frame: the pose is the one placed last tick.
        for (Bone* bone : _bones) {
            bone->blendState.dirty = false;
        }
        for (Slot* slot : _slots) {
            slot->applyDirtyState();
        }
    }
    if (!_actions.empty()) {
        _lockUpdate = true;
        std::vector<EventObject*> actions;
        actions.swap(_actions);
        for (EventObject* action : actions) {
            const ActionData* data = action->actionData;
            if (data != nullptr && data->type == ActionType::Play) {
                if (action->slot != nullptr) {
                    if (Armature* child = action->slot->getChildArmature()) {
                        child->getAnimation()->fadeIn(data->name);
                    }
                } else if (action->bone != nullptr) {
                    for (Slot* slot : _slots) {
                        if (slot->getParent() == action->bone && slot->getChildArmature() != nullptr) {
                            slot->getChildArmature()->getAnimation()->fadeIn(data->name);
                        }
                    }
                } else {
                    _animation->fadeIn(data->name);
                }
            }
            action->returnToPool();
        }
        _lockUpdate = false;
    }
    if (_proxy != nullptr) {
        _proxy->dbUpdate();
    }
}

void Armature::invalidUpdate(const std::string&, bool) { _cacheFrameIndex = -1; }

Slot* Armature::containsPoint(float x, float y) const
{
    for (Slot* slot : _slots) {
        if (slot->containsPoint(x, y)) {
            return slot;
        }
    }
    return nullptr;
}

Slot* Armature::intersectsSegment(float xA, float yA, float xB, float yB, Point* a, Point* b) const
{
    for (Slot* slot : _slots) {
        if (slot->intersectsSegment(xA, yA, xB, yB, a, b) > 0) {
            return slot;
        }
    }
    return nullptr;
}

Bone* Armature::getBone(const std::string& n) const { return findByName(_bones, n); }

Slot* Armature::getSlot(const std::string& n) const { return findByName(_slots, n); }

IKConstraint* Armature::getConstraint(const std::string& n) const { return findByName(_constraints, n); }

// ---------------------------------------------------------------------------------------------------------------
const char* const EventObject::START = "start";
const char* const EventObject::LOOP_COMPLETE = "loopComplete";
const char* const EventObject::COMPLETE = "complete";
const char* const EventObject::FADE_IN = "fadeIn";
const char* const EventObject::FADE_IN_COMPLETE = "fadeInComplete";
const char* const EventObject::FADE_OUT = "fadeOut";
const char* const EventObject::FADE_OUT_COMPLETE = "fadeOutComplete";
const char* const EventObject::FRAME_EVENT = "frameEvent";
const char* const EventObject::SOUND_EVENT = "soundEvent";

void EventObject::actionDataToInstance(const ActionData* data, EventObject* instance, Armature* armature)
{
    instance->actionData = data;
    instance->name = data->name;
    instance->data = data->data;
    instance->bone = data->bone != nullptr ? armature->getBone(data->bone->name) : nullptr;
    instance->slot = data->slot != nullptr ? armature->getSlot(data->slot->name) : nullptr;
}

void EventObject::_onClear()
{
    time = 0.0f;
    type.clear();
    name.clear();
    armature = nullptr;
    bone = nullptr;
    slot = nullptr;
    animationState = nullptr;
    actionData = nullptr;
    data = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
const char* const DragonBones::VERSION = "5.6.300";
bool DragonBones::yDown = true;
bool DragonBones::debug = false;

DragonBones::DragonBones(IArmatureProxy* eventManager) : _eventManager(eventManager) {}

DragonBones::~DragonBones()
{
    // Armatures still on the clock are cleared now, while the buffer that takes them back exists.
    _clock.clear();
    for (EventObject* event : _events) {
        event->returnToPool();
    }
    for (BaseObject* object : _objects) {
        object->returnToPool();
    }
}

bool DragonBones::advanceTime(float passedTime)
{
    bool returned = false;
    if (!_objects.empty()) {
        std::vector<BaseObject*> objects;
        objects.swap(_objects);
        for (BaseObject* object : objects) {
            // A child armature may already have gone back with its parent's slot, or sit here twice.
            if (!object->isInPool()) {
                object->returnToPool();
            }
        }
        returned = true;
    }
    _clock.advanceTime(passedTime);
    if (!_events.empty()) {
        std::vector<EventObject*> events;
        events.swap(_events);
        for (EventObject* event : events) {
            Armature* armature = event->armature;
            if (armature != nullptr && armature->getArmatureData() != nullptr && armature->getProxy() != nullptr) {
                armature->getProxy()->dispatchDBEvent(event->type, event);
                if (event->type == EventObject::SOUND_EVENT && _eventManager != nullptr) {
                    _eventManager->dispatchDBEvent(event->type, event);
                }
            }
            bufferObject(event);
        }
    }
    return returned;
}

void DragonBones::bufferEvent(EventObject* value) { _events.push_back(value); }

void DragonBones::bufferObject(BaseObject* object)
{
    if (object != nullptr && std::find(_objects.begin(), _objects.end(), object) == _objects.end()) {
        _objects.push_back(object);
    }
}

} // namespace dragonBones
