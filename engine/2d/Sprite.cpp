// Sprite set-up and its quad, handed to the renderer as two textured triangles.
#include "2d/Sprite.h"

#include <algorithm>
#include <utility>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

// `initWithTexture` sets the middle anchor again through `setAnchorPoint`, so every init path ends
// with it.
Sprite::Sprite() { _anchorPoint = Vec2::ANCHOR_MIDDLE; }

Sprite::~Sprite() {
    CC_SAFE_RELEASE_NULL(_spriteFrame);
    CC_SAFE_RELEASE_NULL(_texture);
}

// On a failed init the sprite is deleted outright instead of autoreleased, and the factory returns
// nullptr; every factory below follows the same pattern.
Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    if (sprite->init()) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(filename)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(filename, rect)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* sprite = new Sprite();
    if (sprite->initWithTexture(texture)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* sprite = new Sprite();
    if (sprite->initWithTexture(texture, rect, rotated)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    if (sprite->initWithSpriteFrame(frame)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    auto* sprite = new Sprite();
    if (sprite->initWithSpriteFrameName(name)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

// Initialises with the frame's rectangle via the three-argument `setTextureRect`, which leaves
// `_spriteFrame` alone; only then does `setSpriteFrame` record the frame itself.
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr || frame->getTexture() == nullptr) return false;
    if (!initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
    setSpriteFrame(frame);
    return true;
}

// An empty name fails before the cache is asked; a name the cache cannot resolve fails in
// `initWithSpriteFrame` if the lookup yields null.
bool Sprite::initWithSpriteFrameName(const std::string& name) {
    if (name.empty()) return false;
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) return;
    frame->retain();  // the texture change below may drop the frame shown so far
    Texture2D* texture = frame->getTexture();
    if (texture != _texture) setTexture(texture);
    // Because the new frame was retained first, passing the frame already shown leaves its count
    // unchanged (+1 then -1) instead of freeing it.
    CC_SAFE_RELEASE(_spriteFrame);
    _spriteFrame = frame;
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& name) {
    if (name.empty()) return;
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

// Builds a frame lazily from the current texture, rectangle, rotation, offset and content size,
// and retains it so it outlives the autorelease pool; with no texture it returns nullptr.
SpriteFrame* Sprite::getSpriteFrame() {
    if (_spriteFrame == nullptr && _texture != nullptr) {
        _spriteFrame = SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffsetPositionFromCenter,
                                                      getContentSize());
        _spriteFrame->retain();
    }
    return _spriteFrame;
}

// Only texture, rectangle and rotation are compared; offset, flips and content size are ignored.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) {
    return frame != nullptr && frame->getTexture() == _texture && frame->getRect().equals(_rect) &&
           frame->isRotated() == _rectRotated;
}

// Example: content 100x80, rect 60x40, stored offset (5, -3) and flipped on X give (-5 + 20, -3 +
// 20) = (15, 17).
Vec2 Sprite::getOffsetPosition() const {
    Vec2 relative = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relative.x = -relative.x;
    if (_flippedY) relative.y = -relative.y;
    const Size& content = getContentSize();
    return Vec2(relative.x + (content.width - _rect.size.width) / 2,
                relative.y + (content.height - _rect.size.height) / 2);
}

// With a null texture, `setTexture` keeps `_texture` null, the rectangle stays zero, and `draw`
// returns without drawing.
bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr) return false;
    // The whole texture, measured in pixels, unrotated.
    const Rect whole(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    return initWithTexture(texture, whole, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    _flippedX = _flippedY = false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setTexture(texture);
    // Passing `rect.size` as the untrimmed size makes the content size equal the rectangle.
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) return false;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty()) return false;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture, rect, false);
}

// Retaining the new texture before releasing the old keeps both valid during the swap.
void Sprite::setTexture(Texture2D* texture) {
    if (texture != _texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(_texture);
        _texture = texture;
    }
    if (_texture != nullptr) {
        // The blend function follows whether the texture's alpha is premultiplied.
        _blendFunc =
            _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
        // A zero rectangle becomes the whole texture through the one-argument overload, which also
        // drops `_spriteFrame`.
        if (_rect.equals(Rect::ZERO))
            setTextureRect(Rect(0, 0, static_cast<float>(_texture->getPixelsWide()),
                                static_cast<float>(_texture->getPixelsHigh())));
    }
}

void Sprite::setTexture(const std::string& filename) {
    setTexture(Director::getInstance()->getTextureCache()->addImage(filename));
}

void Sprite::setTextureRect(const Rect& rect) {
    // A rectangle set by hand is no longer the frame's: getSpriteFrame describes what is shown.
    CC_SAFE_RELEASE_NULL(_spriteFrame);
    _unflippedOffsetPositionFromCenter = Vec2();
    setTextureRect(rect, false, rect.size);
}

// Texture coordinates are not computed here; `updateQuad` derives them from `_rect` on each draw.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rect = rect;
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_texture == nullptr || renderer == nullptr) return;
    // Two triangles over the corners bottom-left (0), bottom-right (1), top-left (2) and top-right
    // (3), sharing the edge between 1 and 2.
    static const unsigned short kQuadIndices[] = {0, 1, 2, 2, 1, 3};
    // Rebuilt on every draw, so rectangle, flip and offset changes show up on the next frame.
    updateQuad();
    TrianglesCommand::Triangles quad;
    quad.positions = _quadPositions;
    quad.texCoords = _quadTexCoords;
    quad.vertexCount = 4;
    quad.indices = kQuadIndices;
    quad.indexCount = 6;
    // Uses the displayed colour and opacity, not the real ones.
    _trianglesCommand.init(_globalZOrder, _texture, _blendFunc, quad, Color4B(_displayedColor, _displayedOpacity),
                           transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

void Sprite::updateQuad() {
    const float texW = static_cast<float>(_texture->getPixelsWide());
    const float texH = static_cast<float>(_texture->getPixelsHigh());
    // A rotated frame is stored turned a quarter clockwise: it covers height x width texels.
    const float spanX = _rectRotated ? _rect.size.height : _rect.size.width;
    const float spanY = _rectRotated ? _rect.size.width : _rect.size.height;
    float left = texW > 0 ? _rect.getMinX() / texW : 0.0f, right = texW > 0 ? (_rect.getMinX() + spanX) / texW : 0.0f;
    // Texture row 0 is the image's first (top) row.
    float top = texH > 0 ? _rect.getMinY() / texH : 0.0f, bottom = texH > 0 ? (_rect.getMinY() + spanY) / texH : 0.0f;
    const Vec2 offset = getOffsetPosition();
    // The on-screen quad keeps the unrotated rectangle size even when the texels are stored
    // rotated.
    const float x0 = offset.x, y0 = offset.y, x1 = x0 + _rect.size.width, y1 = y0 + _rect.size.height;
    const float positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    if (_rectRotated) {
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        // Each corner takes the texel a quarter turn away; because the texture's axes are swapped
        // here, horizontal flipping swaps `top` and `bottom`.
        const float texCoords[] = {left, top, left, bottom, right, top, right, bottom};
        std::copy(texCoords, texCoords + 8, _quadTexCoords);
    } else {
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // The bottom vertices (0 and 1) take the `bottom` texture row, since texture row 0 is the
        // image's top.
        const float texCoords[] = {left, bottom, right, bottom, left, top, right, top};
        std::copy(texCoords, texCoords + 8, _quadTexCoords);
    }
    std::copy(positions, positions + 8, _quadPositions);
}

std::string Sprite::getDescription() const {
    // Reports texture name 0 when the sprite has no texture.
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %u>", _tag, _texture ? _texture->getName() : 0u);
}

}  // namespace cocos2d
