// Render queue: commands collected during a visit run in global z order. GL is touched only when
// the Director found a live, non-headless view.
//
// A frame is first planned into draws: each run of consecutive mergeable triangle commands sharing a
// texture and blend becomes one draw; every other command stays a draw of its own. With GL, the runs'
// vertices (moved to world space on the CPU) and indices go into one vertex and one index buffer, uploaded
// once per render(), and each run is one glDrawElements from its part of them.
#include "renderer/Renderer.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstddef>

#include "renderer/GLProgramCache.h"
#include "renderer/RenderCommand.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

namespace {

// Indices are unsigned shorts counted from the run's first vertex.
constexpr unsigned kMaxRunVertices = 65536;

const void* bufferOffset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

void Renderer::addCommand(RenderCommand* command) {
    if (command) _queue.push_back(command);
}

void Renderer::render() {
    // The plan and the buffers belong to the render under way: a command asking for another one waits,
    // with everything queued since, for the next render().
    if (_isRendering) return;
    _isRendering = true;
    // Commands queued by a running command go to the next render().
    std::vector<RenderCommand*> commands;
    commands.swap(_queue);
    std::stable_sort(commands.begin(), commands.end(), [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    });
    plan(commands);
    if (_glEnabled) {
        const bool buffered = !_runCommands.empty() && Texture2D::isGLAvailable() && bindBuffers();
        for (const Draw& draw : _draws) {
            if (draw.command != nullptr) {
                draw.command->execute(true);
            } else if (buffered) {
                drawRun(draw);
            }
        }
    } else {
        for (RenderCommand* command : commands) command->execute(false);
    }
    _drawnBatches += static_cast<unsigned int>(_draws.size());
    _isRendering = false;
}

void Renderer::plan(const std::vector<RenderCommand*>& commands) {
    _draws.clear();
    _runCommands.clear();
    unsigned& vertices = _runVertexTotal;
    unsigned& indices = _runIndexTotal;
    vertices = indices = 0;
    const TrianglesCommand* last = nullptr;  // the latest command of the open run, if one is open
    for (RenderCommand* command : commands) {
        if (_batching && command->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
            const auto* triangles = static_cast<const TrianglesCommand*>(command);
            // Draws nothing, merged or not, so it leaves the run open.
            if (!triangles->isDrawable() || triangles->getTexture() == nullptr) continue;
            if (triangles->isMergeable()) {
                const unsigned count = triangles->getVertexCount();
                if (last == nullptr || !last->sharesMaterialWith(*triangles) ||
                    _draws.back().vertexCount + count > kMaxRunVertices) {
                    Draw run;
                    run.first = static_cast<unsigned>(_runCommands.size());
                    run.vertexStart = vertices;
                    run.indexStart = indices;
                    _draws.push_back(run);
                }
                Draw& run = _draws.back();
                ++run.count;
                run.vertexCount += count;
                run.indexCount += triangles->getIndexCount();
                vertices += count;
                indices += triangles->getIndexCount();
                _runCommands.push_back(triangles);
                last = triangles;
                continue;
            }
        }
        Draw own;
        own.command = command;
        _draws.push_back(own);
        last = nullptr;
    }
}

void Renderer::fillBuffers() {
    _vertices.resize(_runVertexTotal);
    _indices.resize(_runIndexTotal);
    for (const Draw& draw : _draws) {
        if (draw.command != nullptr) continue;
        unsigned vertex = draw.vertexStart, index = draw.indexStart;
        for (unsigned i = draw.first; i < draw.first + draw.count; ++i) {
            const TrianglesCommand* triangles = _runCommands[i];
            triangles->fillVertices(&_vertices[vertex], &_indices[index],
                                    static_cast<unsigned short>(vertex - draw.vertexStart));
            vertex += triangles->getVertexCount();
            index += triangles->getIndexCount();
        }
    }
}

bool Renderer::bindBuffers() {
    // Buffer names live in the context that made them: a new window (a new context) needs its own.
    const void* context = glfwGetCurrentContext();
    if (context == nullptr) return false;
    if (_vertexBuffer == 0 || context != _bufferContext || glIsBuffer(_vertexBuffer) != GL_TRUE ||
        glIsBuffer(_indexBuffer) != GL_TRUE) {
        GLuint names[2] = {0, 0};
        glGenBuffers(2, names);
        _vertexBuffer = names[0];
        _indexBuffer = names[1];
        _bufferContext = context;
    }
    fillBuffers();
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(TrianglesCommand::Vertex)),
                 _vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(unsigned short)),
                 _indices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void Renderer::drawRun(const Draw& draw) const {
    const TrianglesCommand* first = _runCommands[draw.first];
    Texture2D* texture = first->getTexture();
    if (!texture->uploadPendingPixels()) return;
    const TexturedColorProgram* program = GLProgramCache::texturedColor();
    if (program == nullptr) return;

    // Points are in world space already; a custom command run in between may have changed any of this
    // state, so the run sets all it needs and puts the bindings back as a command drawn on its own does.
    const Mat4 projection = GLProgramCache::windowProjection();
    glUseProgram(program->program);
    glUniformMatrix4fv(program->mvpLocation, 1, GL_FALSE, projection.m);
    glUniform1i(program->textureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    const BlendFunc blend = first->getBlendType();
    GLProgramCache::applyBlend(blend.src, blend.dst);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glEnableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    glEnableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    const GLsizei stride = sizeof(TrianglesCommand::Vertex);
    const size_t start = static_cast<size_t>(draw.vertexStart) * stride;
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          bufferOffset(start + offsetof(TrianglesCommand::Vertex, x)));
    glVertexAttribPointer(VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          bufferOffset(start + offsetof(TrianglesCommand::Vertex, u)));
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                          bufferOffset(start + offsetof(TrianglesCommand::Vertex, r)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.indexCount), GL_UNSIGNED_SHORT,
                   bufferOffset(static_cast<size_t>(draw.indexStart) * sizeof(unsigned short)));
    glDisableVertexAttribArray(VERTEX_ATTRIB_POSITION);
    glDisableVertexAttribArray(VERTEX_ATTRIB_TEX_COORD);
    glDisableVertexAttribArray(VERTEX_ATTRIB_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void Renderer::clear() {
    _queue.clear();
    _drawnBatches = 0;
    if (!_glEnabled) return;
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool Renderer::readPixels(int x, int y, int width, int height, unsigned char* rgba) const {
    if (!_glEnabled || rgba == nullptr || width <= 0 || height <= 0) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

}  // namespace cocos2d
