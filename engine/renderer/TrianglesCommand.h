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
        const float* positions = nullptr;  // x, y per vertex, in the model-view's space
        const float* texCoords = nullptr;  // u, v per vertex; v = 0 is the image's top row
        unsigned int vertexCount = 0;
        const unsigned short* indices = nullptr;  // three per triangle
        unsigned int indexCount = 0;
        const unsigned char* tints = nullptr;  // r, g, b, a per vertex, multiplied into the colour; or none
    };

    // One vertex as the renderer's shared vertex buffer holds it: a point already moved to world space by the
    // command's model-view, its texture coordinates, and its colour as the program takes it (premultiplied like
    // the texture). The colour stays in floats so that merged drawing gives the program the very values a
    // command drawn on its own gives it.
    struct Vertex {
        float x, y, z;
        float u, v;
        float r, g, b, a;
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
    // True when the renderer may draw this command together with its neighbours from its vertex buffer: it is
    // drawable, has a texture, and its model-view keeps w at 1, so its points can be moved to world space on the CPU.
    bool isMergeable() const { return _mergeable; }
    // Same texture and blend: the GL state two mergeable commands need to be drawn in one call.
    bool sharesMaterialWith(const TrianglesCommand& other) const {
        return _texture == other._texture && _blendSrc == other._blendSrc && _blendDst == other._blendDst;
    }
    // Writes getVertexCount() vertices and getIndexCount() indices, the indices moved on by base (the place of
    // this command's first vertex among those drawn with it). Only for a mergeable command.
    void fillVertices(Vertex* vertices, unsigned short* indices, unsigned short base) const;

    void execute(bool glEnabled) override;

private:
    void draw() const;
    // The one colour of an untinted list, and the colour of a vertex with tint t (r, g, b, a).
    void plainColor(float out[4]) const;
    void tintedColor(const unsigned char* t, unsigned char out[4]) const;

    Texture2D* _texture = nullptr;
    unsigned int _blendSrc = 0;
    unsigned int _blendDst = 0;
    Triangles _triangles;
    Color4B _color;
    bool _drawable = false;
    bool _mergeable = false;
    mutable std::vector<unsigned char> _vertexColors;  // the colour times each vertex's tint, when tinted
};

}  // namespace cocos2d
