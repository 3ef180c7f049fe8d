// A node whose children show only inside a rectangle of its own space (the GL scissor).
#pragma once

#include "2d/Node.h"
#include "renderer/ScissorClip.h"

namespace cocos2d {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    // The world rectangle the latest visit clipped to.
    const Rect& getClipRect() const { return _clip.getClipRect(); }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingRectangleNode() = default;

    Rect _clippingRegion;
    bool _clippingEnabled = true;
    ScissorClip _clip;
};

}  // namespace cocos2d
