// A render command that draws an indexed list of textured triangles in one colour, through the
// shared textured-colour program. Headless it is queued and sorted like any command but draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "renderer/RenderCommand.h"

namespace cocos2d {

class Texture2D;

class TrianglesCommand : public RenderCommand {
public:
    // The caller owns the arrays and keeps them unchanged until the renderer has run the command.
    struct Triangles {
        const float* positions = nullptr;        // x, y per vertex, in the model-view's space
        const float* texCoords = nullptr;        // u, v per vertex; v = 0 is the image's top row
        unsigned int vertexCount = 0;
        const unsigned short* indices = nullptr; // three per triangle
        unsigned int indexCount = 0;
        const unsigned char* tints = nullptr;    // r, g, b, a per vertex, multiplied into the colour; or none
    };

    TrianglesCommand() { _type = Type::TRIANGLES_COMMAND; }

    // color is straight (not premultiplied); it is premultiplied at draw time when the texture is.
    void init(float globalOrder, Texture2D* texture, const BlendFunc& blendType, const Triangles& triangles,
              const Color4B& color, const Mat4& modelViewTransform, uint32_t flags);

    Texture2D* getTexture() const { return _texture; }
    BlendFunc getBlendType() const;
    const Triangles& getTriangles() const { return _triangles; }
    const Color4B& getColor() const { return _color; }
    unsigned int getVertexCount() const { return _triangles.vertexCount; }
    unsigned int getIndexCount() const { return _triangles.indexCount; }
    // False when the arrays cannot be drawn safely: missing, an incomplete triangle, or an index
    // past the last vertex. Such a command is skipped rather than let GL read outside the arrays.
    bool isDrawable() const { return _drawable; }

    void execute(bool glEnabled) override;

private:
    void draw() const;

    Texture2D* _texture = nullptr;
    unsigned int _blendSrc = 0;
    unsigned int _blendDst = 0;
    Triangles _triangles;
    Color4B _color;
    bool _drawable = false;
    mutable std::vector<unsigned char> _vertexColors;  // the colour times each vertex's tint, when tinted
};

}  // namespace cocos2d
