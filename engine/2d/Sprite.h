// A node that shows a rectangle of a texture as one quad, tinted by its colour and opacity.
// The quad is drawn as two triangles by a triangles command; headless it is queued but touches no GL.
#pragma once

#include <string>

#include "2d/Node.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    static Sprite* create();
    // The file's texture from the Director's texture cache; nullptr when it cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the SpriteFrameCache; nullptr when there is no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    ~Sprite() override;

    bool init() override;
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    bool initWithFile(const std::string& filename);
    bool initWithFile(const std::string& filename, const Rect& rect);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);

    // Shows the frame: its texture, rectangle, rotation and trimmed offset; the content size
    // becomes the frame's untrimmed size.
    virtual void setSpriteFrame(SpriteFrame* frame);
    // A frame of the SpriteFrameCache; an unknown name changes nothing.
    virtual void setSpriteFrame(const std::string& name);
    // The frame shown (one made from the texture and rectangle when none was set).
    virtual SpriteFrame* getSpriteFrame();
    bool isFrameDisplayed(SpriteFrame* frame);
    // Where the drawn rectangle sits inside the content box (trimmed frames, flips applied).
    Vec2 getOffsetPosition() const;

    // Retains the texture; the whole texture becomes the rect when none was set.
    virtual void setTexture(Texture2D* texture);
    virtual void setTexture(const std::string& filename);
    virtual Texture2D* getTexture() const { return _texture; }
    // The part of the texture shown, in pixels; also the content size.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    void setFlippedX(bool flippedX) { _flippedX = flippedX; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY) { _flippedY = flippedY; }
    bool isFlippedY() const { return _flippedY; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getDescription() const override;

protected:
    Sprite();
    // The quad's corners and texture coordinates for the current rect and flips.
    void updateQuad();

    Texture2D* _texture = nullptr;
    SpriteFrame* _spriteFrame = nullptr;
    Vec2 _unflippedOffsetPositionFromCenter;
    Rect _rect;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    float _quadPositions[8] = {};
    float _quadTexCoords[8] = {};
    TrianglesCommand _trianglesCommand;
};

}  // namespace cocos2d
