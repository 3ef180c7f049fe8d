// One picture of a sprite sheet: a rectangle of a texture, maybe stored rotated 90 degrees
// clockwise, trimmed of transparent edges (offset: the trimmed centre's shift from the original's
// centre; originalSize: the size before trimming).
#pragma once

#include <string>

#include "base/Ref.h"
#include "base/Types.h"

namespace cocos2d {

class Texture2D;

class SpriteFrame : public Ref {
public:
    // The texture of filename is loaded on first use.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    ~SpriteFrame() override;

    // The frame's size as drawn (not rotated); a rotated frame covers height x width texture pixels.
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    const Rect& getRectInPixels() const { return _rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }
    // Loads the texture named at creation if needed; null when it cannot be loaded.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    SpriteFrame* clone() const;

private:
    SpriteFrame() = default;
    bool init(Texture2D* texture, const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
              const Size& originalSize);

    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

}  // namespace cocos2d
