// Per-tick layer blending of the animation states that reach one bone.
#pragma once

namespace dragonBones {

struct BlendState {
    bool dirty = false;
    int layer = 0;
    float leftWeight = 0.0f;
    float layerWeight = 0.0f;
    float blendWeight = 0.0f;
    // 0: no effect, 1: first writer, 2: add to what is there.
    int update(float weight, int layer);
};

}  // namespace dragonBones
