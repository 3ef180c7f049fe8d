// IK: one bone points at the target; with two, the chain bends to reach it.
#include "armature/IKConstraint.h"

#include "armature/Armature.h"

#include <cmath>

namespace dragonBones {

// Restores the same defaults the header gives, so an object taken again from the pool starts like
// a new one.
void IKConstraint::_onClear() {
    bendPositive = true;
    weight = 1.0f;
    name.clear();
    _data = nullptr;
    _root = _bone = _target = nullptr;
}

// The three bones are looked up by name in this armature, so any of them may come back null, and
// update() then does nothing; data->root, data->bone and data->target must not be null.
void IKConstraint::init(IKConstraintData* data, Armature* armature) {
    _data = data;
    name = data->name;
    bendPositive = data->bendPositive;
    weight = data->weight;
    _root = armature->getBone(data->root->name);
    _bone = armature->getBone(data->bone->name);
    _target = armature->getBone(data->target->name);
}

void IKConstraint::computeA() {
    const Transform& ikGlobal = _target->global;
    Transform& g = _root->global;
    // One-bone case: the root's world rotation turns toward the line from the root to the target.
    float radian = std::atan2(ikGlobal.y - g.y, ikGlobal.x - g.x);
    // With a negative scaleX the bone's x axis points backwards, so it must face away from the
    // target by half a turn.
    if (g.scaleX < 0.0f) {
        radian += DB_PI;
    }
    // normalizeRadian takes the shorter way round, and weight scales the turn: rotation 0, target
    // at pi/2 and weight 0.5 give pi/4.
    g.rotation += normalizeRadian(radian - g.rotation) * weight;
    g.toMatrix(_root->globalTransformMatrix);
}

void IKConstraint::computeB() {
    const float boneLength = _bone->getBoneData()->length;
    Bone* parent = _root;
    const Transform& ikGlobal = _target->global;
    Transform& parentGlobal = parent->global;
    Transform& g = _bone->global;
    Matrix& m = _bone->globalTransformMatrix;
    // lL is the bone's world length, lP is the distance from the root to the bone's joint, and lT
    // is the distance from the root to the target.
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
    // When no triangle can be made (target out of reach, too close, or on the root), the chain
    // goes straight and the root aims at the target, or away from it when the target is too close
    // and the root's segment is the shorter one.
    if (lL + lP <= lT || lT + lL <= lP || lT + lP <= lL || lT == 0.0f) {
        radianA = std::atan2(ikGlobal.y - parentGlobal.y, ikGlobal.x - parentGlobal.x);
        if (!(lL + lP <= lT) && lP < lL) {
            radianA += DB_PI;
        }
    } else {
        // Law of cosines: h is the joint's foot along the root-to-target line as a fraction of lT,
        // and r is its side offset over lT; lP=3, lL=4, lT=5 give h=0.36 and r=0.48, so the joint
        // sits 1.8 along and 2.4 across.
        const float h = (lPP - lLL + lTT) / (2.0f * lTT);
        const float r = std::sqrt(std::max(0.0f, lPP - h * h * lTT)) / lT;
        const float hX = parentGlobal.x + dX * h, hY = parentGlobal.y + dY * h;
        const float rX = -dY * r, rY = dX * r;
        bool isPPR = false;
        if (Bone* pp = parent->getParent()) {
            const Matrix& ppm = pp->globalTransformMatrix;
            // A grandparent with a negative determinant is mirrored, which flips the side the
            // chain bends to.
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
    // The joint moves by only the weighted part of the root's turn, keeping its original distance
    // lP.
    const float currentRadianA = rawRadianA + dR * weight;
    g.x = parentGlobal.x + std::cos(currentRadianA) * lP;
    g.y = parentGlobal.y + std::sin(currentRadianA) * lP;
    float radianB = std::atan2(ikGlobal.y - g.y, ikGlobal.x - g.x);
    if (g.scaleX < 0.0f) {
        radianB += DB_PI;
    }
    // At weight 1 this reduces to radianB: the bone keeps its angle to the root, plus the weighted
    // rest of its own turn.
    g.rotation =
        parentGlobal.rotation + rawRadian - rawParentRadian + normalizeRadian(radianB - dR - rawRadian) * weight;
    g.toMatrix(m);
}

void IKConstraint::update() {
    if (_root == nullptr || _bone == nullptr || _target == nullptr) {
        return;
    }
    // Root and bone being the same bone means a one-bone chain.
    if (_root == _bone) {
        computeA();
    } else {
        computeB();
    }
}

}  // namespace dragonBones
