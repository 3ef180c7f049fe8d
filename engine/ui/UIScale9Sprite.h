// A nine-slice image: the cap insets cut a texture rectangle into a 3x3 grid; the corners keep
// their size, the edges stretch along one axis and the centre along both. With scale-9 off the
// whole rectangle stretches like a sprite.
#pragma once

#include <string>

#include "2d/Node.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

namespace ui {

class Scale9Sprite : public Node {
public:
    enum class State { NORMAL, GRAY };
    enum class RenderingType { SIMPLE, SLICE };

    static Scale9Sprite* create();
    // Zero insets mean the middle third of each side stretches.
    static Scale9Sprite* create(const std::string& file, const Rect& rect = Rect::ZERO,
                                const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);

    ~Scale9Sprite() override;

    // False (and the image left as it was) when the file or frame cannot be found.
    bool initWithFile(const std::string& file, const Rect& rect = Rect::ZERO, const Rect& capInsets = Rect::ZERO);
    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);
    bool setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    // Keeps the content size, insets and flags; false when there is nothing to show.
    bool updateWithSprite(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets);

    void setCapInsets(const Rect& capInsets) { _capInsets = capInsets; }
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float v);
    void setInsetTop(float v);
    void setInsetRight(float v);
    void setInsetBottom(float v);
    float getInsetLeft() const { return _capInsets.origin.x; }
    float getInsetTop() const { return _capInsets.origin.y; }
    float getInsetRight() const { return _originalSize.width - _capInsets.getMaxX(); }
    float getInsetBottom() const { return _originalSize.height - _capInsets.getMaxY(); }

    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return _contentSize; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setScale9Enabled(bool enabled) { _scale9Enabled = enabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setRenderingType(RenderingType type) { _scale9Enabled = type == RenderingType::SLICE; }
    void setState(State state) { _state = state; }
    State getState() const { return _state; }
    void setFlippedX(bool flipped) { _flippedX = flipped; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedY() const { return _flippedY; }
    Texture2D* getTexture() const { return _texture; }
    const Rect& getTextureRect() const { return _rect; }

    // The x (or y) edges of the drawn columns (rows) for the current size, 4 each; corners stay
    // their texture size unless the box is narrower than both caps, then they shrink together.
    void gridLines(float xs[4], float ys[4]) const;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Scale9Sprite() = default;
    Rect effectiveInsets() const;
    void texCoord(float fx, float fy, float* u, float* v) const;

    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Rect _capInsets;
    Size _originalSize;
    bool _scale9Enabled = true;
    bool _flippedX = false;
    bool _flippedY = false;
    State _state = State::NORMAL;
    TrianglesCommand _command;
    float _positions[32] = {};
    float _texCoords[32] = {};
};

}  // namespace ui
}  // namespace cocos2d
