// Bone world transforms, with the armature's flip applied where no parent carries it.
#include "armature/Bone.h"

#include "armature/Armature.h"
#include "core/DragonBones.h"

#include <cmath>
#include <cstring>

namespace dragonBones {

// Clearing _turnKnown and _shapeKnown makes a pooled bone recompute its cached rotation and shape
// rather than reuse another bone's values.
void Bone::_onClear() {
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
    _turnKnown = false;
    _shapeKnown = false;
}

void Bone::init(BoneData* data, Armature* armature) {
    _boneData = data;
    _armature = armature;
    name = data->name;
    origin = &data->transform;
    // The parent is looked up among the armature's listed bones by name, so a parent bone must be
    // added before its children.
    _parent = data->parent != nullptr ? armature->getBone(data->parent->name) : nullptr;
}

// Strict ancestry: false for the bone itself, true when this bone is found on value's parent
// chain.
bool Bone::contains(const Bone* value) const {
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

void Bone::setVisible(bool value) {
    // Shows or hides every slot of the armature that hangs on this bone.
    _visible = value;
    for (Slot* slot : _armature->getSlots()) {
        if (slot->getParent() == this) {
            slot->setVisible(value);
        }
    }
}

namespace {

// The armature's flip applied to a bone's own position, where no parent transform carries it.
void flipPosition(Transform& global, bool flipX, bool flipY) {
    if (flipX) {
        global.x = -global.x;
    }
    if (flipY) {
        global.y = -global.y;
    }
}

// The armature's flip applied to a bone's own rotation: both axes turn it half way round; one axis mirrors it,
// which the skew takes up as a half turn.
void flipRotation(Transform& global, bool flipX, bool flipY) {
    // Example with rotation 0.3: flipX alone gives π−0.3 and skew +π; flipY alone gives −0.3 and
    // skew +π; both give 0.3+π with skew unchanged.
    if (flipX && flipY) {
        global.rotation = global.rotation + DB_PI;
    } else {
        global.rotation = flipX ? DB_PI - global.rotation : -global.rotation;
        global.skew += DB_PI;
    }
}

}  // namespace

void Bone::placeMatrix() {
    // The byte comparison means _turn is recomputed only when the rotation or skew bits change
    // since the last call.
    const float key[2] = {global.rotation, global.skew};
    if (!_turnKnown || std::memcmp(key, _turnKey, sizeof key) != 0) {
        _turnKnown = true;
        std::memcpy(_turnKey, key, sizeof key);
        _turn = Transform::turnOf(global.rotation, global.skew);
    }
    global.toMatrix(globalTransformMatrix, _turn);
}

void Bone::updateWorld() {
    blendState.dirty = false;
    const bool flipX = _armature->getFlipX();
    // flipY is true when the armature's Y flip equals DragonBones::yDown, so with y-up coordinates
    // an unflipped armature counts as flipped on y.
    const bool flipY = _armature->getFlipY() == DragonBones::yDown;
    bool inherit = _parent != nullptr;
    float rotation = 0.0f;
    // In Additive mode offset and pose are added on the data pose, with scales multiplied. None
    // ignores the offset. Any other mode uses the offset alone and drops the parent, so the bone
    // is placed as a root.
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
            // Takes the parent's rotation out so the bone keeps its own rotation in world space,
            // with the sign and half turn set by the flip.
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
            // The world shape depends on the local shape and the parent's; only the position moves otherwise.
            const float key[8] = {global.rotation, global.skew,    global.scaleX,  global.scaleY,
                                  parentMatrix.a,  parentMatrix.b, parentMatrix.c, parentMatrix.d};
            Matrix& m = globalTransformMatrix;
            if (_shapeKnown && std::memcmp(key, _shapeKey, sizeof key) == 0) {
                m.a = _shapeMatrix[0];
                m.b = _shapeMatrix[1];
                m.c = _shapeMatrix[2];
                m.d = _shapeMatrix[3];
                if (_boneData->inheritTranslation) {
                    Point p;
                    parentMatrix.transformPoint(global.x, global.y, p);
                    global.x = p.x;
                    global.y = p.y;
                }
                m.tx = global.x;
                m.ty = global.y;
                global.rotation = _shapeGlobal[0];
                global.skew = _shapeGlobal[1];
                global.scaleX = _shapeGlobal[2];
                global.scaleY = _shapeGlobal[3];
            } else {
                placeMatrix();
                m.concat(parentMatrix);
                if (_boneData->inheritTranslation) {
                    global.x = m.tx;
                    global.y = m.ty;
                } else {
                    m.tx = global.x;
                    m.ty = global.y;
                }
                global.fromMatrix(m);
                _shapeKnown = true;
                std::memcpy(_shapeKey, key, sizeof key);
                _shapeMatrix[0] = m.a;
                _shapeMatrix[1] = m.b;
                _shapeMatrix[2] = m.c;
                _shapeMatrix[3] = m.d;
                _shapeGlobal[0] = global.rotation;
                _shapeGlobal[1] = global.skew;
                _shapeGlobal[2] = global.scaleX;
                _shapeGlobal[3] = global.scaleY;
            }
        } else {
            // Without scale inheritance the position goes through the parent matrix or, when
            // translation is not inherited, only takes the flip.
            if (_boneData->inheritTranslation) {
                Point p;
                parentMatrix.transformPoint(global.x, global.y, p);
                global.x = p.x;
                global.y = p.y;
            } else {
                flipPosition(global, flipX, flipY);
            }
            if (_boneData->inheritRotation) {
                // The rotation adds the parent's, plus a half turn when the parent's X scale is
                // negative. A negative parent determinant mirrors the bone's own rotation, and the
                // skew turns half when exactly one axis is flipped or the data inherits
                // reflection.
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
            placeMatrix();
        }
    } else {
        // A root bone, or one in a mode that drops the parent, takes the armature's flip directly
        // on its position and rotation.
        if (flipX || flipY) {
            flipPosition(global, flipX, flipY);
            flipRotation(global, flipX, flipY);
        }
        placeMatrix();
    }
}

}  // namespace dragonBones
