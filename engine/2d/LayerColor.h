// Filled rectangles: LayerColor paints its content box in its colour and opacity; LayerGradient
// blends two colours along a direction. Both draw through a tiny texture of their own, so they
// share the textured-colour program every sprite uses.
#pragma once

#include "2d/Node.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class Texture2D;

class LayerColor : public Node {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    ~LayerColor() override;
    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float w) { setContentSize(Size(w, _contentSize.height)); }
    void changeHeight(float h) { setContentSize(Size(_contentSize.width, h)); }
    void changeWidthAndHeight(float w, float h) { setContentSize(Size(w, h)); }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LayerColor();
    // Texture coordinates for corner (x, y) in 0..1 of the box; a plain colour samples one texel.
    virtual void cornerTexCoord(float fx, float fy, float* u, float* v) const;
    // The texture drawn; made on first use.
    virtual Texture2D* texture();

    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    TrianglesCommand _command;
    float _positions[8] = {};
    float _texCoords[8] = {};
};

class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    // From start (at the vector's tail) to end; the default vector (0, -1) runs top to bottom.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return _startColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }

protected:
    void cornerTexCoord(float fx, float fy, float* u, float* v) const override;
    Texture2D* texture() override;
    void dropTexture();

    Color3B _startColor = Color3B::BLACK;
    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
};

}  // namespace cocos2d
