// Triangle drawing: client-side vertex arrays (OpenGL 2.1 allows them) and one constant colour
// attribute for the whole list.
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

    const float tint = _texture->hasPremultipliedAlpha() ? _color.a / 255.0f : 1.0f;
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
        // Each vertex gets the colour times its tint, premultiplied like the one colour would be.
        const bool premultiply = _texture->hasPremultipliedAlpha();
        _vertexColors.resize(static_cast<size_t>(_triangles.vertexCount) * 4);
        for (size_t v = 0; v < _triangles.vertexCount; ++v) {
            const unsigned char* t = _triangles.tints + v * 4;
            unsigned char* out = &_vertexColors[v * 4];
            const unsigned a = _color.a * t[3] / 255u;
            const unsigned scale = premultiply ? a : 255u;
            out[0] = static_cast<unsigned char>(_color.r * t[0] / 255u * scale / 255u);
            out[1] = static_cast<unsigned char>(_color.g * t[1] / 255u * scale / 255u);
            out[2] = static_cast<unsigned char>(_color.b * t[2] / 255u * scale / 255u);
            out[3] = static_cast<unsigned char>(a);
        }
        glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
        glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _vertexColors.data());
    } else {
        // With its array off, the colour attribute holds this one value for every vertex.
        glDisableVertexAttribArray(VERTEX_ATTRIB_COLOR);
        glVertexAttrib4f(VERTEX_ATTRIB_COLOR, _color.r / 255.0f * tint, _color.g / 255.0f * tint,
                         _color.b / 255.0f * tint, _color.a / 255.0f);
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

}  // namespace cocos2d
