// Triangle drawing on its own: client-side vertex arrays (OpenGL 2.1 allows them) and one constant colour
// attribute for the whole list. The renderer draws mergeable commands itself, from vertices this file fills.
#include "renderer/TrianglesCommand.h"

#include <GL/glew.h>

#include <algorithm>

#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

namespace {

bool drawable(const TrianglesCommand::Triangles& t) {
    if (t.positions == nullptr || t.texCoords == nullptr || t.indices == nullptr) return false;
    if (t.vertexCount == 0 || t.indexCount == 0 || t.indexCount % 3 != 0) return false;
    return *std::max_element(t.indices, t.indices + t.indexCount) < t.vertexCount;
}

// No perspective: w stays 1 for every point, as a point moved on the CPU (x, y, z only) needs.
bool keepsW(const Mat4& m) { return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[11] == 0.0f && m.m[15] == 1.0f; }

}  // namespace

void TrianglesCommand::init(float globalOrder, Texture2D* texture, const BlendFunc& blendType,
                            const Triangles& triangles, const Color4B& color, const Mat4& modelViewTransform,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _texture = texture;
    if (texture != nullptr) texture->markDrawn();
    _blendSrc = blendType.src;
    _blendDst = blendType.dst;
    _triangles = triangles;
    _color = color;
    _drawable = drawable(triangles);
    _mergeable = _drawable && texture != nullptr && keepsW(modelViewTransform);
}

BlendFunc TrianglesCommand::getBlendType() const { return {_blendSrc, _blendDst}; }

void TrianglesCommand::execute(bool glEnabled) {
    if (!glEnabled || !_drawable || _texture == nullptr || !Texture2D::isGLAvailable()) return;
    if (!_texture->uploadPendingPixels()) return;
    draw();
}

void TrianglesCommand::draw() const {
    const TexturedColorProgram* program = GLProgramCache::texturedColor();
    if (program == nullptr) return;

    const Mat4 mvp = GLProgramCache::windowProjection() * _mv;
    glUseProgram(program->program);
    glUniformMatrix4fv(program->mvpLocation, 1, GL_FALSE, mvp.m);
    glUniform1i(program->textureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture->getName());
    GLProgramCache::applyBlend(_blendSrc, _blendDst);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    if (_triangles.tints != nullptr) {
        _vertexColors.resize(static_cast<size_t>(_triangles.vertexCount) * 4);
        for (size_t v = 0; v < _triangles.vertexCount; ++v)
            tintedColor(_triangles.tints + v * 4, &_vertexColors[v * 4]);
        glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
        glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _vertexColors.data());
    } else {
        // With its array off, the colour attribute holds this one value for every vertex.
        float color[4];
        plainColor(color);
        glDisableVertexAttribArray(VERTEX_ATTRIB_COLOR);
        glVertexAttrib4f(VERTEX_ATTRIB_COLOR, color[0], color[1], color[2], color[3]);
    }
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _triangles.positions);
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _triangles.texCoords);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_triangles.indexCount), GL_UNSIGNED_SHORT, _triangles.indices);
    glDisableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glDisableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    glDisableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void TrianglesCommand::plainColor(float out[4]) const {
    const float tint = _texture->hasPremultipliedAlpha() ? _color.a / 255.0f : 1.0f;
    out[0] = _color.r / 255.0f * tint;
    out[1] = _color.g / 255.0f * tint;
    out[2] = _color.b / 255.0f * tint;
    out[3] = _color.a / 255.0f;
}

// Each vertex gets the colour times its tint, premultiplied like the one colour would be.
void TrianglesCommand::tintedColor(const unsigned char* t, unsigned char out[4]) const {
    const unsigned a = _color.a * t[3] / 255u;
    const unsigned scale = _texture->hasPremultipliedAlpha() ? a : 255u;
    out[0] = static_cast<unsigned char>(_color.r * t[0] / 255u * scale / 255u);
    out[1] = static_cast<unsigned char>(_color.g * t[1] / 255u * scale / 255u);
    out[2] = static_cast<unsigned char>(_color.b * t[2] / 255u * scale / 255u);
    out[3] = static_cast<unsigned char>(a);
}

void TrianglesCommand::fillVertices(Vertex* vertices, unsigned short* indices, unsigned short base) const {
    const float* m = _mv.m;
    const float* p = _triangles.positions;
    const float* uv = _triangles.texCoords;
    float color[4];
    plainColor(color);
    for (unsigned i = 0; i < _triangles.vertexCount; ++i, p += 2, uv += 2) {
        Vertex& out = vertices[i];
        // The model-view's part of what the program works out for a command drawn on its own (z = 0, w = 1).
        out.x = m[0] * p[0] + m[4] * p[1] + m[12];
        out.y = m[1] * p[0] + m[5] * p[1] + m[13];
        out.z = m[2] * p[0] + m[6] * p[1] + m[14];
        out.u = uv[0];
        out.v = uv[1];
        if (_triangles.tints != nullptr) {
            // Bytes first, as a command drawn on its own hands them to GL, which reads them as byte / 255.
            unsigned char tinted[4];
            tintedColor(_triangles.tints + static_cast<size_t>(i) * 4, tinted);
            for (int c = 0; c < 4; ++c) color[c] = tinted[c] / 255.0f;
        }
        out.r = color[0];
        out.g = color[1];
        out.b = color[2];
        out.a = color[3];
    }
    for (unsigned i = 0; i < _triangles.indexCount; ++i) {
        indices[i] = static_cast<unsigned short>(_triangles.indices[i] + base);
    }
}

}  // namespace cocos2d
