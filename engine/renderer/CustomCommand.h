// A render command that runs a caller-supplied function when the renderer reaches it.
#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace cocos2d {

class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalZOrder);
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    // Runs func; it decides itself whether it may touch GL (see Renderer::isGLEnabled).
    void execute(bool glEnabled) override;

    std::function<void()> func;
};

}  // namespace cocos2d
