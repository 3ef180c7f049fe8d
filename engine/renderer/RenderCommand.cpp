// Render command set-up and the custom command.
#include "renderer/RenderCommand.h"

#include "renderer/CustomCommand.h"

namespace cocos2d {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    (void)flags;
    _globalOrder = globalZOrder;
    _mv = modelViewTransform;
}

// Sets only the order; the model-view keeps whatever an earlier init left in it.
void CustomCommand::init(float globalZOrder) { _globalOrder = globalZOrder; }

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

// glEnabled is not passed on: func runs either way, and an empty func makes the command do
// nothing.
void CustomCommand::execute(bool glEnabled) {
    (void)glEnabled;
    if (func) func();
}

}  // namespace cocos2d
