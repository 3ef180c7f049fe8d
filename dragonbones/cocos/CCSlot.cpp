// Engine slots. The armature computes in y-down space; the display node is y-up, so every transform is mirrored
// in y on the way out.
#include "cocos/CCSlot.h"

#include "cocos/CCArmatureDisplay.h"
#include "cocos/CCFactory.h"
#include "cocos/CCNodeCreate.h"

#include "2d/Sprite.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"

#include <algorithm>
#include <new>

namespace dragonBones {

namespace {

// The engine matrix of a 2D affine transform.
cocos2d::Mat4 affine(float a, float b, float c, float d, float tx, float ty) {
    // Mat4 starts as identity and is column-major, so x' = a*x + c*y + tx and y' = b*x + d*y + ty.
    cocos2d::Mat4 m;
    m.m[0] = a;
    m.m[1] = b;
    m.m[4] = c;
    m.m[5] = d;
    m.m[12] = tx;
    m.m[13] = ty;
    return m;
}

// A sprite whose node-to-parent transform is set whole by its slot.
class SlotSprite final : public cocos2d::Sprite {
public:
    static SlotSprite* create() { return createNode<SlotSprite>(); }
    void setTransform(const cocos2d::Mat4& transform) {
        _slotTransform = transform;
        markTransformDirty();
    }
    // Replaces the matrix the engine builds from position, rotation and scale, so those properties
    // no longer move the sprite; markTransformDirty in setTransform makes each new matrix take
    // effect.
    const cocos2d::Mat4& getNodeToParentTransform() const override { return _slotTransform; }

private:
    cocos2d::Mat4 _slotTransform;
};

// Draws its slot's mesh geometry, which is already in the armature display's space (identity transform).
class MeshNode final : public cocos2d::Node {
public:
    static MeshNode* create() { return createNode<MeshNode>(); }
    // The slot sets none before its geometry goes, so a node still held elsewhere draws nothing.
    void setGeometry(const CCMeshGeometry* geometry) { _geometry = geometry; }
    void setBlendFunc(const cocos2d::BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    // The command is a member because the renderer keeps its pointer until the frame is drawn; the
    // color comes from the cascaded displayed color and opacity.
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override {
        if (renderer == nullptr || _geometry == nullptr || _geometry->texture == nullptr ||
            _geometry->indices.empty()) {
            return;
        }
        // Deformed positions may lag the texture coordinates by a frame while a new mesh is set up.
        cocos2d::TrianglesCommand::Triangles triangles;
        triangles.positions = _geometry->positions.data();
        triangles.texCoords = _geometry->texCoords.data();
        // Both lists are flat x, y pairs: 10 position floats and 8 coordinate floats give 4
        // vertices.
        triangles.vertexCount =
            static_cast<unsigned>(std::min(_geometry->positions.size(), _geometry->texCoords.size()) / 2);
        triangles.indices = _geometry->indices.data();
        triangles.indexCount = static_cast<unsigned>(_geometry->indices.size());
        _command.init(_globalZOrder, _geometry->texture, _blendFunc, triangles,
                      cocos2d::Color4B(_displayedColor, _displayedOpacity), transform, flags);
        renderer->addCommand(&_command);
    }

private:
    const CCMeshGeometry* _geometry = nullptr;
    cocos2d::BlendFunc _blendFunc = cocos2d::BlendFunc::ALPHA_PREMULTIPLIED;
    cocos2d::TrianglesCommand _command;
};

// Null when the texture or its atlas is missing; the atlas is cast to CCTextureAtlasData.
cocos2d::Texture2D* renderTextureOf(const TextureData* texture) {
    return texture != nullptr && texture->parent != nullptr
               ? static_cast<const CCTextureAtlasData*>(texture->parent)->getRenderTexture()
               : nullptr;
}

const TextureData* textureOf(const DisplayData* display) {
    if (display == nullptr) {
        return nullptr;
    }
    if (display->type == DisplayType::Image) {
        return static_cast<const ImageDisplayData*>(display)->texture;
    }
    if (display->type == DisplayType::Mesh) {
        return static_cast<const MeshDisplayData*>(display)->texture;
    }
    return nullptr;
}

}  // namespace

cocos2d::Sprite* CCSlot::getSprite() const { return static_cast<cocos2d::Sprite*>(_image); }

cocos2d::Node* CCSlot::armatureNode() const {
    return getArmature() != nullptr ? static_cast<CCArmatureDisplay*>(getArmature()->getDisplay()) : nullptr;
}

// Created on first use and retained because createNode autoreleases it; _onClear gives that
// reference back.
cocos2d::Node* CCSlot::imageNode() {
    if (_image == nullptr) {
        _image = SlotSprite::create();
        _image->retain();
    }
    return _image;
}

cocos2d::Node* CCSlot::meshNode() {
    if (_meshNode == nullptr) {
        auto* node = MeshNode::create();
        // The node reads _mesh in place on every draw, so geometry changes show without telling
        // the node.
        node->setGeometry(&_mesh);
        node->retain();
        _meshNode = node;
    }
    return _meshNode;
}

// Retains each child armature's display once, skipping ones already kept, so removing it from its
// parent node does not free it.
void CCSlot::keepChildDisplays() {
    for (Armature* child : getChildArmatures()) {
        auto* node = child != nullptr ? static_cast<CCArmatureDisplay*>(child->getDisplay()) : nullptr;
        if (node != nullptr && std::find(_childDisplays.begin(), _childDisplays.end(), node) == _childDisplays.end()) {
            node->retain();
            _childDisplays.push_back(node);
        }
    }
}

// Null when no display is selected, the index lies past the places set so far, or that place was
// never set.
const CCSlot::CustomDisplay* CCSlot::customDisplay() const {
    const int index = getDisplayIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= _customDisplays.size() ||
        !_customDisplays[static_cast<std::size_t>(index)].set) {
        return nullptr;
    }
    return &_customDisplays[static_cast<std::size_t>(index)];
}

// Walks from this slot's armature node up through its parents: true when node is that node or an
// ancestor, false for null.
bool CCSlot::holdsArmatureNode(const cocos2d::Node* node) const {
    for (const cocos2d::Node* n = armatureNode(); n != nullptr && node != nullptr; n = n->getParent()) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

bool CCSlot::setCCDisplay(cocos2d::Node* value) {
    if (holdsArmatureNode(value)) {
        return false;  // it would have to become its own child
    }
    const int index = getDisplayIndex() < 0 ? 0 : getDisplayIndex();
    const std::size_t at = static_cast<std::size_t>(index);
    // Places exist for the display list and one more; further out there is nothing to show.
    if (at > getDisplayDatas().size()) {
        return false;
    }
    // Example: with two display datas, index 2 is accepted and grows the list to three places,
    // while index 3 was refused above.
    if (at >= _customDisplays.size()) {
        _customDisplays.resize(at + 1);
    }
    CustomDisplay& place = _customDisplays[at];
    // The new node is retained before the previous one is released, so setting the node already
    // set never drops its count to zero.
    if (value != nullptr) {
        value->retain();
    }
    cocos2d::Node* previous = place.node;
    place.set = true;
    place.node = value;
    if (getDisplayIndex() < 0) {
        _setDisplayIndex(index, false);
    }
    refreshDisplay();
    if (previous != nullptr) {
        // refreshDisplay has already switched _shown, so a previous node still shown keeps its
        // transform and parent; otherwise it is removed only while it sits under this armature's
        // node, leaving a node moved elsewhere where it is.
        if (previous != _shown) {
            previous->setAdditionalTransform(nullptr);
            if (previous->getParent() != nullptr && previous->getParent() == armatureNode()) {
                previous->removeFromParent();
            }
        }
        previous->release();
    }
    return true;
}

bool CCSlot::_canShowArmature(const Armature* child) const {
    return !holdsArmatureNode(static_cast<CCArmatureDisplay*>(child->getDisplay()));
}

// Moves _shown under the armature node at the slot's z-order, taking it from any other parent
// first; a node already there is left alone.
void CCSlot::_addDisplay() {
    cocos2d::Node* parent = armatureNode();
    if (_shown != nullptr && parent != nullptr && _shown->getParent() != parent) {
        // A node shown elsewhere (a script's node, an armature that was top-level) moves here.
        if (_shown->getParent() != nullptr) {
            _shown->removeFromParent();
        }
        parent->addChild(_shown, getZOrder());
    }
}

void CCSlot::_removeDisplay() {
    if (_shown != nullptr && _shown->getParent() != nullptr) {
        _shown->removeFromParent();
    }
}

// Chooses the node to show in priority order: a custom node for the current index, then a child
// armature's display, then the image sprite or the mesh node by display type, else none.
void CCSlot::_onUpdateDisplay() {
    // Runs first so a child display about to leave its parent is already retained.
    keepChildDisplays();
    const DisplayData* display = getDisplayData();
    cocos2d::Node* next = nullptr;
    if (const CustomDisplay* custom = customDisplay()) {
        next = custom->node;
    } else if (Armature* child = getChildArmature()) {
        next = static_cast<CCArmatureDisplay*>(child->getDisplay());
    } else if (display != nullptr && display->type == DisplayType::Image) {
        next = imageNode();
    } else if (display != nullptr && display->type == DisplayType::Mesh) {
        next = meshNode();
    }
    if (next == _shown) {
        return;
    }
    if (_shown != nullptr && _shown->getParent() != nullptr) {
        _shown->removeFromParent();
    }
    _shown = next;
    if (_shown != nullptr && armatureNode() != nullptr) {
        _addDisplay();
        _shown->setVisible(getVisible());
    }
}

void CCSlot::_updateZOrder() {
    if (_shown != nullptr && _shown->getParent() != nullptr) {
        _shown->getParent()->reorderChild(_shown, getZOrder());
    }
}

void CCSlot::_updateVisible() {
    if (_shown != nullptr) {
        _shown->setVisible(getVisible());
    }
}

void CCSlot::_updateBlendMode() {
    // Only additive blending is carried over to the engine, as the reference adapter does.
    auto blendFor = [this](const cocos2d::Texture2D* texture) {
        // Additive uses source one with premultiplied alpha or no texture, source alpha otherwise,
        // and destination one; every other mode uses premultiplied alpha.
        constexpr unsigned kOne = 1, kSrcAlpha = 0x0302;
        if (getBlendMode() != BlendMode::Add) {
            return cocos2d::BlendFunc::ALPHA_PREMULTIPLIED;
        }
        return cocos2d::BlendFunc{texture == nullptr || texture->hasPremultipliedAlpha() ? kOne : kSrcAlpha, kOne};
    };
    if (_image != nullptr) {
        auto* sprite = static_cast<cocos2d::Sprite*>(_image);
        sprite->setBlendFunc(blendFor(sprite->getTexture()));
    }
    if (_meshNode != nullptr) {
        static_cast<MeshNode*>(_meshNode)->setBlendFunc(blendFor(_mesh.texture));
    }
}

void CCSlot::_updateColor() {
    // Multipliers scale to 0..255 and are cut at both ends: 0.5 gives 127 (127.5 truncated), 1.2
    // gives 255, -0.1 gives 0.
    auto clamp = [](float v) { return static_cast<uint8_t>(std::max(0.0f, std::min(255.0f, v * 255.0f))); };
    for (cocos2d::Node* node : {_image, _meshNode}) {
        if (node != nullptr) {
            node->setOpacity(clamp(colorTransform.alphaMultiplier));
            node->setColor(cocos2d::Color3B(clamp(colorTransform.redMultiplier), clamp(colorTransform.greenMultiplier),
                                            clamp(colorTransform.blueMultiplier)));
        }
    }
}

void CCSlot::_updateFrame() {
    const DisplayData* display = getDisplayData();
    const TextureData* texture = textureOf(display);
    cocos2d::Texture2D* renderTexture = renderTextureOf(texture);
    // A new display may be another mesh: its texture coordinates and triangles are built afresh.
    _mesh.texCoords.clear();
    _mesh.indices.clear();
    // A custom node draws itself, so the mesh loses its texture and the sprite is left untouched.
    if (customDisplay() != nullptr) {
        _mesh.texture = nullptr;
        return;
    }
    if (display == nullptr || texture == nullptr || renderTexture == nullptr || getArmature() == nullptr) {
        // The sprite is hidden only while it is the shown node; the mesh node draws nothing once
        // its texture is null.
        if (_image != nullptr && _shown == _image) {
            _image->setVisible(false);
        }
        _mesh.texture = nullptr;
        return;
    }
    // The combined scale multiplies the sprite offsets and height in _updateTransform.
    _textureScale = getArmature()->getArmatureData()->scale * texture->parent->scale;
    if (display->type == DisplayType::Mesh) {
        _mesh.texture = renderTexture;
        _updateBlendMode();
        _updateColor();
        return;
    }
    auto* sprite = static_cast<SlotSprite*>(imageNode());
    const Rectangle& r = texture->region;
    sprite->setTexture(renderTexture);
    sprite->setTextureRect(cocos2d::Rect(r.x, r.y, r.width, r.height), texture->rotated,
                           cocos2d::Size(r.width, r.height));
    sprite->setVisible(getVisible());
    // Where the region sits in the untrimmed image, and the pivot inside that image.
    const auto* image = static_cast<const ImageDisplayData*>(display);
    // A rotated region without a frame is stored on its side, so its width and height swap back.
    const bool swap = texture->rotated && !texture->hasFrame;
    const float width = texture->hasFrame ? texture->frame.width : (swap ? r.height : r.width);
    const float height = texture->hasFrame ? texture->frame.height : (swap ? r.width : r.height);
    // Example: no frame, an unrotated 100 x 50 region and pivot (0.5, 0.5) give _offsetX = -50 and
    // _offsetY = -25, putting the pivot at the image centre.
    _offsetX = (texture->hasFrame ? -texture->frame.x : 0.0f) - image->pivot.x * width;
    _offsetY = (texture->hasFrame ? -texture->frame.y : 0.0f) - image->pivot.y * height;
    // A replaced display keeps the skin display's origin; the correction is in armature units.
    if (_textureScale != 0.0f) {
        _offsetX += getPivotCorrection().x / _textureScale;
        _offsetY += getPivotCorrection().y / _textureScale;
    }
    _height = r.height;
    _updateBlendMode();
    _updateColor();
}

void CCSlot::_updateMesh() {
    const MeshDisplayData* mesh = getMeshData();
    const TextureData* texture = textureOf(mesh);
    getMeshVertices(_vertices);
    // Armature vertices are y-down; negating each y puts them in the display's y-up space.
    _mesh.positions.resize(_vertices.size());
    for (std::size_t i = 0; i + 1 < _vertices.size(); i += 2) {
        _mesh.positions[i] = _vertices[i];
        _mesh.positions[i + 1] = -_vertices[i + 1];
    }
    // Coordinates are built only while the lists are empty, which _updateFrame ensures for each
    // newly shown mesh; with no texture they stay empty and nothing is drawn.
    if (texture == nullptr || _mesh.texture == nullptr || !_mesh.texCoords.empty()) {
        return;
    }
    // Texture coordinates and indices depend only on the data; built once per shown mesh.
    const float texW = static_cast<float>(_mesh.texture->getPixelsWide());
    const float texH = static_cast<float>(_mesh.texture->getPixelsHigh());
    const Rectangle& r = texture->region;
    for (std::size_t i = 0; i + 1 < mesh->uvs.size(); i += 2) {
        const float u = mesh->uvs[i], v = mesh->uvs[i + 1];
        // UVs map into the region in pixels, turned a quarter when it is rotated, then divide by
        // the texture size. Example: a 64 x 32 region at (100, 200) in a 512 x 512 texture with u
        // = 0.5, v = 0.25 unrotated gives pixel (132, 208), coordinates (0.2578, 0.40625).
        const float x = texture->rotated ? r.x + (1.0f - v) * r.width : r.x + u * r.width;
        const float y = texture->rotated ? r.y + u * r.height : r.y + v * r.height;
        // A texture reporting zero size gives coordinates of 0 instead of a division by zero.
        _mesh.texCoords.push_back(texW > 0.0f ? x / texW : 0.0f);
        _mesh.texCoords.push_back(texH > 0.0f ? y / texH : 0.0f);
    }
    _mesh.indices.assign(mesh->triangles.begin(), mesh->triangles.end());
}

void CCSlot::_updateTransform() {
    if (_shown != nullptr && customDisplay() != nullptr) {
        // A script's node sits at the slot's origin, in the display's y-up space.
        const Matrix& m = globalTransformMatrix;
        // Flipping y on both sides negates b, c and ty: a slot at (10, 20) in y-down space puts
        // the node at (10, -20).
        const cocos2d::Mat4 t = affine(m.a, -m.b, -m.c, m.d, m.tx, -m.ty);
        _shown->setAdditionalTransform(&t);
        return;
    }
    // Only the image sprite is transformed below; mesh positions already sit in the display's
    // space.
    if (_image == nullptr || _shown != _image) {
        return;
    }
    // Sprite space (y up, origin at the region's bottom left) -> image space (y down, pivot at the origin)
    // -> armature space through the slot matrix -> the display's y-up space.
    const Matrix& m = globalTransformMatrix;
    const float s = _textureScale;
    // Example: identity slot matrix, scale 1, _offsetX = -50, _offsetY = -25 and _height = 50 give
    // ox = -50 and oy = 25, so the sprite's bottom left lands at (-50, -25) and its centre at the
    // slot origin.
    const float ox = s * _offsetX, oy = s * (_height + _offsetY);
    static_cast<SlotSprite*>(_image)->setTransform(
        affine(m.a * s, -m.b * s, -m.c * s, m.d * s, m.a * ox + m.c * oy + m.tx, -(m.b * ox + m.d * oy + m.ty)));
}

void CCSlot::_disposeChildren() {
    for (cocos2d::Node* node : _childDisplays) {
        node->release();
    }
    _childDisplays.clear();
}

void CCSlot::_onClear() {
    // A child armature's display leaves the parent's node; the retain in _childDisplays keeps it until then.
    if (_shown != nullptr && _shown != _image && _shown != _meshNode && _shown->getParent() != nullptr) {
        _shown->removeFromParent();
    }
    clearSlot();
    if (_meshNode != nullptr) {
        static_cast<MeshNode*>(_meshNode)->setGeometry(nullptr);
    }
    for (cocos2d::Node* node : {_image, _meshNode}) {
        if (node != nullptr) {
            if (node->getParent() != nullptr) {
                node->removeFromParent();
            }
            node->release();
        }
    }
    // Custom nodes lose the slot's transform and reference but leave their parent here unless they
    // were the shown node removed above.
    for (CustomDisplay& place : _customDisplays) {
        if (place.node != nullptr) {
            place.node->setAdditionalTransform(nullptr);
            place.node->release();
        }
    }
    _customDisplays.clear();
    _image = _meshNode = _shown = nullptr;
    _mesh = CCMeshGeometry();
    _offsetX = _offsetY = _height = 0.0f;
    _textureScale = 1.0f;
    _vertices.clear();
}

}  // namespace dragonBones
