/*
 * Draws a texture region as a nine-slice panel whose corner caps keep their size while the edges
 * and centre stretch to the content size. Construction loads a texture from a file or sprite frame
 * and records the source rect, rotation and cap insets through updateWithSprite. The inset setters
 * edit the insets, which effectiveInsets normalises. Each draw turns the insets into a 4x4 vertex
 * grid, using gridLines for positions and texCoord for texture coordinates, or into a single quad
 * when nine-slicing is off. It then submits one triangles command.
 */
#include "ui/UIScale9Sprite.h"

#include <algorithm>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "base/Log.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {
namespace ui {

namespace {
// Runs the given init on a fresh sprite. Success autoreleases it; failure deletes it and yields
// null.
template <class Init>
Scale9Sprite* made(Scale9Sprite* sprite, Init init) {
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}
}  // namespace

// Releases the reference that updateWithSprite took on the texture.
Scale9Sprite::~Scale9Sprite() { CC_SAFE_RELEASE(_texture); }

Scale9Sprite* Scale9Sprite::create() {
    // Makes an empty sprite with no texture, and draw returns early until a texture is set.
    auto* sprite = new Scale9Sprite();
    sprite->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    sprite->autorelease();
    return sprite;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return made(new Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return create(file, Rect::ZERO, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return made(new Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return made(new Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // An empty path skips the texture cache and fails like a missing image.
    Texture2D* texture = file.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(file);
    if (texture == nullptr) {
        log("Scale9Sprite: cannot load image \"%s\"", file.c_str());
        return false;
    }
    // A rect with zero or negative size means the whole texture.
    const Rect r = rect.size.width > 0 && rect.size.height > 0 ? rect : Rect(Vec2::ZERO, texture->getContentSize());
    const bool ok = updateWithSprite(texture, r, false, capInsets);
    // The content size is reset to the source size even if updateWithSprite kept an earlier one.
    setContentSize(_originalSize);
    return ok;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    if (!setSpriteFrame(frame, capInsets)) return false;
    setContentSize(_originalSize);
    return true;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        log("Scale9Sprite: no sprite frame \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // A frame without a texture fails before any state changes.
    if (frame == nullptr || frame->getTexture() == nullptr) return false;
    return updateWithSprite(frame->getTexture(), frame->getRect(), frame->isRotated(), capInsets);
}

bool Scale9Sprite::updateWithSprite(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets) {
    if (texture == nullptr) return false;
    // Retaining the new texture before releasing the old one keeps it alive when the same texture
    // is set again.
    texture->retain();
    CC_SAFE_RELEASE(_texture);
    _texture = texture;
    _rect = rect;
    _rotated = rotated;
    _capInsets = capInsets;
    _originalSize = rect.size;
    // Only a sprite with no size yet takes the source size; a sprite that is already sized keeps
    // its size.
    if (_contentSize.width <= 0 && _contentSize.height <= 0) setContentSize(_originalSize);
    return true;
}

void Scale9Sprite::setInsetLeft(float v) {
    const Rect r = effectiveInsets();
    // Insets are a rect whose origin holds the left and top caps and whose size is the centre.
    // Moving the left edge keeps the right edge at getMaxX. With a 90x90 image and default insets
    // (30,30,30,30), setInsetLeft(10) gives (10,30,50,30), and the right cap stays 30.
    _capInsets = Rect(v, r.origin.y, r.getMaxX() - v, r.size.height);
}
void Scale9Sprite::setInsetTop(float v) {
    const Rect r = effectiveInsets();
    _capInsets = Rect(r.origin.x, v, r.size.width, r.getMaxY() - v);
}
void Scale9Sprite::setInsetRight(float v) {
    const Rect r = effectiveInsets();
    // The right cap is measured from the image's right edge, so the centre width is the original
    // width minus v minus the left cap.
    _capInsets = Rect(r.origin.x, r.origin.y, _originalSize.width - v - r.origin.x, r.size.height);
}
void Scale9Sprite::setInsetBottom(float v) {
    const Rect r = effectiveInsets();
    _capInsets = Rect(r.origin.x, r.origin.y, r.size.width, _originalSize.height - v - r.origin.y);
}

Rect Scale9Sprite::effectiveInsets() const {
    // Insets are given from the image's top left (origin.y is the top cap), as the stock ones are.
    if (_capInsets.equals(Rect::ZERO))
        return Rect(_originalSize.width / 3, _originalSize.height / 3, _originalSize.width / 3,
                    _originalSize.height / 3);
    // Zero insets select thirds. Otherwise each inset is clamped so the centre stays inside the
    // image; for example, origin.x of 100 on a 90-wide image becomes 90 with width 0.
    const float x = std::clamp(_capInsets.origin.x, 0.0f, _originalSize.width);
    const float y = std::clamp(_capInsets.origin.y, 0.0f, _originalSize.height);
    const float w = std::clamp(_capInsets.size.width, 0.0f, _originalSize.width - x);
    const float h = std::clamp(_capInsets.size.height, 0.0f, _originalSize.height - y);
    return Rect(x, y, w, h);
}

void Scale9Sprite::gridLines(float xs[4], float ys[4]) const {
    const Rect in = effectiveInsets();
    float left = in.origin.x, right = _originalSize.width - in.getMaxX();
    float top = in.origin.y, bottom = _originalSize.height - in.getMaxY();
    const float w = _contentSize.width, h = _contentSize.height;
    if (left + right > w && left + right > 0) {
        const float k = w / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > h && top + bottom > 0) {
        const float k = h / (top + bottom);
        top *= k;
        bottom *= k;
    }
    xs[0] = 0;
    xs[1] = left;
    xs[2] = w - right;
    xs[3] = w;
    ys[0] = 0;
    // Rows run upward: the bottom cap is the first band, and the top cap, taken from the inset
    // origin, is the last.
    ys[1] = bottom;
    ys[2] = h - top;
    ys[3] = h;
}

void Scale9Sprite::texCoord(float fx, float fy, float* u, float* v) const {
    const float texW = static_cast<float>(_texture->getPixelsWide());
    const float texH = static_cast<float>(_texture->getPixelsHigh());
    // Flipping mirrors the fraction inside the source rect rather than the geometry.
    if (_flippedX) fx = 1 - fx;
    if (_flippedY) fy = 1 - fy;
    // A rotated region lies with its height along the texture's x and its width along its y.
    const float spanX = _rotated ? _rect.size.height : _rect.size.width;
    const float spanY = _rotated ? _rect.size.width : _rect.size.height;
    // Edges are normalised to 0..1 by the texture's pixel size; a zero-sized texture collapses
    // them to 0.
    const float left = texW > 0 ? _rect.getMinX() / texW : 0, right = texW > 0 ? (_rect.getMinX() + spanX) / texW : 0;
    const float top = texH > 0 ? _rect.getMinY() / texH : 0, bottom = texH > 0 ? (_rect.getMinY() + spanY) / texH : 0;
    // Unrotated, v runs from the rect's bottom at fy = 0 to its top at fy = 1, because texture
    // rows grow downward while fy grows upward.
    if (_rotated) {
        // Stored a quarter turn clockwise: the image's x runs down the texture, its y across.
        *u = left + fy * (right - left);
        *v = top + fx * (bottom - top);
    } else {
        *u = left + fx * (right - left);
        *v = bottom + fy * (top - bottom);
    }
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Zero-sized source images stop here, which also keeps the fraction divisions below from
    // dividing by zero.
    if (_texture == nullptr || renderer == nullptr || _originalSize.width <= 0 || _originalSize.height <= 0) return;
    // Vertex i sits at row i / 4, column i % 4. The 54 indices cover nine cells with two triangles
    // each, and the quad list uses only vertices 0, 1, 4 and 5.
    static const unsigned short kGridIndices[54] = {0, 1, 4,  4,  1, 5,  1, 2,  5,  5,  2,  6,  2,  3,  6,  6,  3,  7,
                                                    4, 5, 8,  8,  5, 9,  5, 6,  9,  9,  6,  10, 6,  7,  10, 10, 7,  11,
                                                    8, 9, 12, 12, 9, 13, 9, 10, 13, 13, 10, 14, 10, 11, 14, 14, 11, 15};
    static const unsigned short kQuadIndices[6] = {0, 1, 4, 4, 1, 5};
    float xs[4], ys[4], fxs[4], fys[4];
    if (_scale9Enabled) {
        gridLines(xs, ys);
        const Rect in = effectiveInsets();
        fxs[0] = 0;
        fxs[1] = in.origin.x / _originalSize.width;
        fxs[2] = in.getMaxX() / _originalSize.width;
        fxs[3] = 1;
        fys[0] = 0;
        // Texture fractions for the rows count from the bottom, so the bottom cap ends at 1 - maxY
        // / height and the top cap starts at 1 - origin.y / height.
        fys[1] = (_originalSize.height - in.getMaxY()) / _originalSize.height;
        fys[2] = (_originalSize.height - in.origin.y) / _originalSize.height;
        fys[3] = 1;
    } else {
        // A plain stretch: a 2x2 grid in the first cells of the arrays.
        xs[0] = 0;
        xs[1] = _contentSize.width;
        ys[0] = 0;
        ys[1] = _contentSize.height;
        fxs[0] = fys[0] = 0;
        fxs[1] = fys[1] = 1;
    }
    const int cols = _scale9Enabled ? 4 : 2;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const int i = row * 4 + col;
            // Clamping column and row to cols - 1 lets the unscaled case fill all 16 vertices;
            // those beyond the first 2x2 repeat the far edges.
            const int c = std::min(col, cols - 1), r = std::min(row, cols - 1);
            _positions[i * 2] = xs[c];
            _positions[i * 2 + 1] = ys[r];
            texCoord(fxs[c], fys[r], &_texCoords[i * 2], &_texCoords[i * 2 + 1]);
        }
    }
    TrianglesCommand::Triangles grid;
    grid.positions = _positions;
    grid.texCoords = _texCoords;
    grid.vertexCount = 16;
    grid.indices = _scale9Enabled ? kGridIndices : kQuadIndices;
    grid.indexCount = _scale9Enabled ? 54 : 6;
    Color4B color(_displayedColor, _displayedOpacity);
    if (_state == State::GRAY) {
        // The weights sum to 256, so the shift divides by 256 and pure white stays 255.
        const uint8_t g = static_cast<uint8_t>((color.r * 77 + color.g * 150 + color.b * 29) >> 8);
        color = Color4B(g, g, g, color.a);
    }
    // The blend function follows whether the texture's alpha is premultiplied.
    const BlendFunc blend =
        _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // One command carries the whole panel, so all nine slices are submitted together.
    _command.init(_globalZOrder, _texture, blend, grid, color, transform, flags);
    renderer->addCommand(&_command);
}

}  // namespace ui
}  // namespace cocos2d
