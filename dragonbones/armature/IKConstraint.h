// A one- or two-bone IK constraint that turns its bones towards a target bone.
#pragma once

#include "model/Data.h"

#include <string>

namespace dragonBones {

class Armature;
class Bone;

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
    Bone* getBone() const { return _bone; }
    Bone* getTarget() const { return _target; }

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

}  // namespace dragonBones
