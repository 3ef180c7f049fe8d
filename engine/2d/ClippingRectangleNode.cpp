/*
 * Wraps the ordinary node visit in a scissor clip. With clipping on, the region is placed through
 * the node's own model-view and begun before the children are visited, then ended after them. With
 * clipping off, the visit is plain.
 */
#include "2d/ClippingRectangleNode.h"

namespace cocos2d {

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect::ZERO); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* node = new ClippingRectangleNode();
    node->_clippingRegion = clippingRegion;
    node->autorelease();
    return node;
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node returns before any clip begins, so its children are neither clipped nor drawn.
    if (!_visible) return;
    if (!_clippingEnabled) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The node's own model-view is the parent's times its own transform.
    const Mat4 modelView = parentTransform * getNodeToParentTransform();
    _clip.begin(renderer, modelView, _clippingRegion, _globalZOrder);
    Node::visit(renderer, parentTransform, parentFlags);
    _clip.end(renderer, _globalZOrder);
}

}  // namespace cocos2d
