// One unit of drawing queued on the Renderer during a visit, ordered by its global z.
#pragma once

#include "base/Types.h"

namespace cocos2d {

class RenderCommand {
public:
    enum class Type {
        UNKNOWN_COMMAND,
        QUAD_COMMAND,
        CUSTOM_COMMAND,
        BATCH_COMMAND,
        GROUP_COMMAND,
        MESH_COMMAND,
        PRIMITIVE_COMMAND,
        TRIANGLES_COMMAND
    };

    virtual ~RenderCommand() = default;

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    float getGlobalOrder() const { return _globalOrder; }
    Type getType() const { return _type; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    const Mat4& getModelView() const { return _mv; }

    // Performs the command; GL work only when the renderer says GL is live.
    virtual void execute(bool glEnabled) = 0;

protected:
    RenderCommand() = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    Mat4 _mv;
};

}  // namespace cocos2d
