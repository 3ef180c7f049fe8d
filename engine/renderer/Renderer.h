// Collects render commands during a visit and runs them sorted by global z order (stable, so equal
// orders keep scene order). Consecutive triangle commands of one texture and blend are merged into one
// draw from a vertex buffer filled for the frame; anything else (a custom command, a clip, another
// texture or blend) ends the run, so the order of drawing never changes. Makes no GL call unless a live
// GL view said so.
#pragma once

#include <vector>

#include "base/Types.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class RenderCommand;

class Renderer {
public:
    Renderer() = default;
    // The buffers go with the GL context that made them; a renderer outliving its context cannot delete them.
    ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The caller keeps the command alive until render() has run.
    void addCommand(RenderCommand* command);
    // Runs the queued commands in global z order, then empties the queue. Headless every command still
    // gets its turn (execute(false)), in order.
    void render();
    // Starts a frame: clears the framebuffer (GL only), drops anything still queued and zeroes the count
    // of draws.
    void clear();
    // Copies the rectangle (x, y from the bottom left) of the frame drawn so far into rgba, 4 bytes
    // a pixel with rows packed bottom row first; false, with nothing written, when GL is off or the
    // rectangle is empty or negative.
    bool readPixels(int x, int y, int width, int height, unsigned char* rgba) const;
    // Drops queued commands without running them.
    void clean() { _queue.clear(); }

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    // The Director turns GL on only for a non-headless view whose context is ready.
    void setGLEnabled(bool enabled) { _glEnabled = enabled; }
    bool isGLEnabled() const { return _glEnabled; }
    bool isRendering() const { return _isRendering; }
    // Merging is on by default. Off, every command is drawn on its own as it was queued: the reference
    // that merged drawing must match pixel for pixel.
    void setBatching(bool enabled) { _batching = enabled; }
    bool isBatching() const { return _batching; }

    size_t getQueuedCommandCount() const { return _queue.size(); }
    // What a visit queued, in queue order (not yet sorted); lets a caller inspect it before render().
    const std::vector<RenderCommand*>& getQueuedCommands() const { return _queue; }
    // Draws since the last clear() (or since the renderer was made): one for each merged run of triangle
    // commands and one for each other command. Counted the same headless, where nothing is drawn.
    unsigned int getDrawnBatches() const { return _drawnBatches; }

private:
    // One draw of a frame: a command run on its own, or (command null) a run of merged triangle commands,
    // runCommands[first, first + count), whose vertices and indices sit at the given places in the buffers.
    struct Draw {
        RenderCommand* command = nullptr;
        unsigned first = 0, count = 0;
        unsigned vertexStart = 0, vertexCount = 0;
        unsigned indexStart = 0, indexCount = 0;
    };

    void plan(const std::vector<RenderCommand*>& commands);
    void fillBuffers();
    bool bindBuffers();
    void drawRun(const Draw& draw) const;

    std::vector<RenderCommand*> _queue;
    std::vector<Draw> _draws;
    std::vector<const TrianglesCommand*> _runCommands;
    std::vector<TrianglesCommand::Vertex> _vertices;
    std::vector<unsigned short> _indices;
    unsigned _runVertexTotal = 0, _runIndexTotal = 0;  // what the runs of the plan fill
    unsigned int _vertexBuffer = 0;
    unsigned int _indexBuffer = 0;
    const void* _bufferContext = nullptr;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool _glEnabled = false;
    bool _isRendering = false;
    bool _batching = true;
    unsigned int _drawnBatches = 0;
};

}  // namespace cocos2d
