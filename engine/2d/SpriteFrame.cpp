// Sprite frames: a retained texture (or the name of one still to load) and the frame geometry.
#include "2d/SpriteFrame.h"

#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

// Delegates with no rotation, a zero offset and the rect's own size as the untrimmed size, so the
// frame counts as untrimmed.
SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return create(filename, rect, false, Vec2(), rect.size);
}

// The frame keeps only the file name, and getTexture loads it on first call; an empty filename
// makes init fail, so this returns nullptr.
SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new SpriteFrame();
    if (frame->init(nullptr, filename, rect, rotated, offset, originalSize))
        return static_cast<SpriteFrame*>(frame->autorelease());
    delete frame;
    return nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new SpriteFrame();
    // With an empty name the given texture is the only source, so a null texture makes init fail
    // and this returns nullptr.
    if (frame->init(texture, std::string(), rect, rotated, offset, originalSize))
        return static_cast<SpriteFrame*>(frame->autorelease());
    delete frame;
    return nullptr;
}

SpriteFrame::~SpriteFrame() { CC_SAFE_RELEASE_NULL(_texture); }

bool SpriteFrame::init(Texture2D* texture, const std::string& filename, const Rect& rect, bool rotated,
                       const Vec2& offset, const Size& originalSize) {
    // A frame needs a texture or a name to load one from; with neither nothing is set.
    if (texture == nullptr && filename.empty()) return false;
    setTexture(texture);
    _textureFilename = filename;
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

Texture2D* SpriteFrame::getTexture() {
    // Loads only while no texture is held and a name exists; a failed load leaves _texture null,
    // so the next call tries again.
    if (_texture == nullptr && !_textureFilename.empty())
        setTexture(Director::getInstance()->getTextureCache()->addImage(_textureFilename));
    return _texture;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, and a null on either side is
    // skipped.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(_texture);
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new SpriteFrame();
    // Copies the texture if loaded, otherwise just the name, so a copy of an unloaded frame loads
    // it on its own first call.
    copy->init(_texture, _textureFilename, _rect, _rotated, _offset, _originalSize);
    return static_cast<SpriteFrame*>(copy->autorelease());
}

}  // namespace cocos2d
