// A bone: its local pose from setup, offset and animation, and the world transform derived from its parent.
#pragma once

#include "armature/BlendState.h"
#include "model/Data.h"

#include <string>
#include <vector>

namespace dragonBones {

class Armature;

enum class OffsetMode { None = 0, Additive = 1, Override = 2 };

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

    // Sine, cosine and arctangent are most of a bone's update, and many bones keep their rotation, or their
    // whole shape, from one tick to the next. Both are pure functions of the keys, compared bit for bit.
    void placeMatrix();
    bool _turnKnown = false;
    float _turnKey[2] = {}; // rotation, skew
    Transform::Turn _turn{};
    bool _shapeKnown = false;
    float _shapeKey[8] = {}; // local rotation, skew, scaleX, scaleY; parent matrix a, b, c, d
    float _shapeMatrix[4] = {}; // world matrix a, b, c, d
    float _shapeGlobal[4] = {}; // world rotation, skew, scaleX, scaleY
};

} // namespace dragonBones
