// Layer blending: the first state of a layer writes, later layers share what weight the earlier left over.
#include "armature/BlendState.h"

namespace dragonBones {

int BlendState::update(float weight, int p_layer) {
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

}  // namespace dragonBones
