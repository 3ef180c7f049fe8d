// A slot shown by the engine: a sprite for an image, a triangle mesh for a mesh, or the child armature's display,
// placed in the armature display with the slot's z order, colour, blend mode and transform.
#pragma once

#include "armature/Armature.h"

#include <vector>

namespace cocos2d {
class Node;
class Sprite;
class Texture2D;
}  // namespace cocos2d

namespace dragonBones {

// A mesh as the engine draws it: node-space positions (y up), texture coordinates and triangle indices.
struct CCMeshGeometry {
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<unsigned short> indices;
    cocos2d::Texture2D* texture = nullptr;
};

class CCSlot final : public Slot {
    DRAGONBONES_BIND_CLASS_TYPE(CCSlot)
public:
    // The node the slot shows now (sprite, mesh node, child armature display or a script's node), or nullptr.
    cocos2d::Node* getCCDisplay() const { return _shown; }
    // Shows an engine node at the current display index in place of the data's display; nullptr shows nothing
    // there. The slot keeps the node until the place is given another one or the slot is cleared. Refused (false)
    // for the armature's own display node or a node that holds it.
    bool setCCDisplay(cocos2d::Node* value);
    cocos2d::Sprite* getSprite() const;
    const CCMeshGeometry& getMeshGeometry() const { return _mesh; }

protected:
    void _onClear() override;
    void _onUpdateDisplay() override;
    void _updateZOrder() override;
    void _updateVisible() override;
    void _updateBlendMode() override;
    void _updateColor() override;
    void _updateFrame() override;
    void _updateMesh() override;
    void _updateTransform() override;
    void _disposeChildren() override;
    void _addDisplay() override;
    void _removeDisplay() override;
    bool _canShowArmature(const Armature* child) const override;

private:
    struct CustomDisplay {
        bool set = false;
        cocos2d::Node* node = nullptr;  // retained
    };
    // The node set for the current display index, if one was set.
    const CustomDisplay* customDisplay() const;
    cocos2d::Node* armatureNode() const;
    // Whether node is the armature's display node or holds it (it cannot be shown inside it).
    bool holdsArmatureNode(const cocos2d::Node* node) const;
    cocos2d::Node* imageNode();
    cocos2d::Node* meshNode();
    void keepChildDisplays();

    // What placing the node each tick reads comes first.
    cocos2d::Node* _shown = nullptr;
    cocos2d::Node* _image = nullptr;             // retained sprite
    std::vector<CustomDisplay> _customDisplays;  // by display index
    float _offsetX = 0.0f, _offsetY = 0.0f, _textureScale = 1.0f, _height = 0.0f;
    cocos2d::Node* _meshNode = nullptr;          // retained mesh node
    std::vector<cocos2d::Node*> _childDisplays;  // retained while the display list holds their armatures
    CCMeshGeometry _mesh;
    std::vector<float> _vertices;
};

}  // namespace dragonBones
