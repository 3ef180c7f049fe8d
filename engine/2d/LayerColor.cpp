/*
 * LayerColor fills its content box by queueing one textured quad, tinted by the node's displayed
 * colour and opacity. The texture is made on first draw and owned by the layer: one white texel
 * for a plain colour, or for LayerGradient a two-texel strip holding the start and end colours.
 * Each draw rebuilds the four corner positions and texture coordinates, asks the virtual
 * cornerTexCoord where each corner samples, and re-initialises the single TrianglesCommand it
 * hands to the renderer. Gradient colour setters drop the texture so the next draw rebuilds it;
 * the vector only moves the coordinates, so changing it keeps the texture.
 */
#include "2d/LayerColor.h"

#include <algorithm>
#include <cmath>

#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

namespace {

// Builds an RGBA8888 texture from w*h texels; the byte count is widened to ssize_t before
// multiplying. On failure the texture is released and nullptr returned, which makes draw skip the
// frame.
Texture2D* makeTexture(const unsigned char* rgba, int w, int h) {
    auto* texture = new Texture2D();
    if (!texture->initWithData(rgba, static_cast<ssize_t>(w) * h * 4, Texture2D::PixelFormat::RGBA8888, w, h,
                               Size(static_cast<float>(w), static_cast<float>(h)))) {
        texture->release();
        return nullptr;
    }
    texture->setAntiAliasTexParameters();
    return texture;
}

}  // namespace

LayerColor::LayerColor() = default;

// Drops the reference the layer got from makeTexture, if a texture was ever made.
LayerColor::~LayerColor() { CC_SAFE_RELEASE(_texture); }

LayerColor* LayerColor::create() { return create(Color4B(0, 0, 0, 0), 0, 0); }

// Goes through init, which leaves the content size as it is, so the layer draws nothing until a
// width and height are given.
LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    if (layer->init()) {
        layer->setColor(Color3B(color.r, color.g, color.b));
        layer->setOpacity(color.a);
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Positions the layer by its lower left corner: a zero anchor with the anchor ignored for
// position.
bool LayerColor::init() {
    // A layer covers the window unless told otherwise, as the stock one does.
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    return true;
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    setAnchorPoint(Vec2::ZERO);
    setIgnoreAnchorPointForPosition(true);
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

// Every corner samples the centre of the single white texel, so the quad shows exactly the node's
// displayed colour.
void LayerColor::cornerTexCoord(float, float, float* u, float* v) const {
    *u = 0.5f;
    *v = 0.5f;
}

Texture2D* LayerColor::texture() {
    if (_texture == nullptr) {
        static const unsigned char kWhite[4] = {255, 255, 255, 255};
        _texture = makeTexture(kWhite, 1, 1);
    }
    return _texture;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A zero or negative width or height draws nothing, as does a failed texture.
    if (renderer == nullptr || _contentSize.width <= 0 || _contentSize.height <= 0) return;
    Texture2D* tex = texture();
    if (tex == nullptr) return;
    // Two triangles over corners ordered (0,0), (1,0), (0,1), (1,1): 0-1-2 and 2-1-3.
    static const unsigned short kQuadIndices[] = {0, 1, 2, 2, 1, 3};
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        _positions[i * 2] = corners[i][0] * _contentSize.width;
        _positions[i * 2 + 1] = corners[i][1] * _contentSize.height;
        cornerTexCoord(corners[i][0], corners[i][1], &_texCoords[i * 2], &_texCoords[i * 2 + 1]);
    }
    TrianglesCommand::Triangles quad;
    quad.positions = _positions;
    quad.texCoords = _texCoords;
    quad.vertexCount = 4;
    quad.indices = kQuadIndices;
    quad.indexCount = 6;
    // White texels times the displayed colour and opacity give the layer's colour; for a gradient
    // the texels carry the colours instead.
    _command.init(_globalZOrder, tex, _blendFunc, quad, Color4B(_displayedColor, _displayedOpacity), transform, flags);
    renderer->addCommand(&_command);
}

// ---------------------------------------------------------------- gradient

LayerGradient* LayerGradient::create() { return create(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    auto* layer = new LayerGradient();
    if (layer->initWithColor(start, end, vector)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // The node colour is set to white so it does not tint the gradient texels; setColor on a
    // gradient still multiplies over them.
    LayerColor::initWithColor(Color4B(255, 255, 255, 255), 0, 0);
    _startColor = Color3B(start.r, start.g, start.b);
    _endColor = Color3B(end.r, end.g, end.b);
    _startOpacity = start.a;
    _endOpacity = end.a;
    _alongVector = vector;
    return true;
}

// Releases and nulls the texture so texture() rebuilds it from the current colours on the next
// draw.
void LayerGradient::dropTexture() { CC_SAFE_RELEASE_NULL(_texture); }

void LayerGradient::setStartColor(const Color3B& color) {
    _startColor = color;
    dropTexture();
}
void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    dropTexture();
}
void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    dropTexture();
}
void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    dropTexture();
}
// No texture rebuild: the direction only feeds cornerTexCoord, which runs on every draw.
void LayerGradient::setVector(const Vec2& vector) { _alongVector = vector; }

Texture2D* LayerGradient::texture() {
    if (_texture == nullptr) {
        // Two texels, start then end; linear filtering between their centres is the gradient.
        const unsigned char texels[8] = {_startColor.r, _startColor.g, _startColor.b, _startOpacity,
                                         _endColor.r,   _endColor.g,   _endColor.b,   _endOpacity};
        _texture = makeTexture(texels, 2, 1);
    }
    return _texture;
}

void LayerGradient::cornerTexCoord(float fx, float fy, float* u, float* v) const {
    // Position of the corner along the vector, 0 at the start side and 1 at the end side, as the
    // stock layer spreads the colours over the box's extent along the vector.
    float vx = _alongVector.x, vy = _alongVector.y;
    const float len = std::sqrt(vx * vx + vy * vy);
    // A zero vector falls back to (0, -1), the default top-to-bottom direction.
    if (len <= 0.0f) {
        vx = 0.0f;
        vy = -1.0f;
    } else {
        vx /= len;
        vy /= len;
    }
    // Projection of the corner, measured from the box centre, onto the unit vector.
    const float proj = (fx - 0.5f) * vx + (fy - 0.5f) * vy;
    const float extent = 0.5f * (std::fabs(vx) + std::fabs(vy));
    // t maps the projection from -extent..extent onto 0..1, and u then runs from the start texel
    // centre 0.25 to the end texel centre 0.75. Example with (0, -1): corner (0, 0) gives proj
    // 0.5, extent 0.5, t 1, u 0.75 (end colour at the bottom); corner (0, 1) gives t 0, u 0.25.
    const float t = extent > 0.0f ? std::clamp(0.5f + 0.5f * proj / extent, 0.0f, 1.0f) : 0.5f;
    *u = 0.25f + 0.5f * t;
    *v = 0.5f;
}

}  // namespace cocos2d
