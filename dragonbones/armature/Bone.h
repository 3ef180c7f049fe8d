// A bone: its local pose from setup, offset and animation, and the world transform derived from its parent.
#pragma once

#include "armature/BlendState.h"
#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;

enum class OffsetMode { None = 0, Additive = 1, Override = 2 };

// The fields one tick reads come first: the blend state and animation pose the animation writes, then what the
// world transform is made from and the caches beside it; the name and the rest last. A tick over many bones then
// touches few cache lines.
class Bone final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(Bone)
private:
    bool _turnKnown = false;
    bool _shapeKnown = false;
    bool _visible = true;

public:
    BlendState blendState;
    OffsetMode offsetMode = OffsetMode::Additive;
    Transform animationPose;
    const Transform* origin = nullptr;

private:
    Bone* _parent = nullptr;
    Armature* _armature = nullptr;
    BoneData* _boneData = nullptr;

public:
    Transform offset;
    Transform global;
    Matrix globalTransformMatrix;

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
    // Sine, cosine and arctangent are most of a bone's update, and many bones keep their rotation, or their
    // whole shape, from one tick to the next. Both are pure functions of the keys, compared bit for bit.
    void placeMatrix();
    float _turnKey[2] = {};  // rotation, skew
    Transform::Turn _turn{};
    float _shapeKey[8] = {};                          // local rotation, skew, scaleX, scaleY; parent matrix a, b, c, d
    float _shapeMatrix[4] = {};                       // world matrix a, b, c, d
    float _shapeGlobal[4] = {};                       // world rotation, skew, scaleX, scaleY
    std::vector<int>* _cachedFrameIndices = nullptr;  // the playing animation's, while its frames are cached

public:
    std::string name;
};

}  // namespace dragonBones
