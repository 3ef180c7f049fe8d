// Collects render commands during a visit and runs them sorted by global z order (stable, so equal
// orders keep scene order). Makes no GL call unless a live GL view said so.
#pragma once

#include <vector>

#include "base/Types.h"

namespace cocos2d {

class RenderCommand;

class Renderer {
public:
    Renderer() = default;
    ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The caller keeps the command alive until render() has run.
    void addCommand(RenderCommand* command);
    // Runs the queued commands in global z order, then empties the queue.
    void render();
    // Clears the framebuffer (GL only) and drops anything still queued.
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

    size_t getQueuedCommandCount() const { return _queue.size(); }
    // What a visit queued, in queue order (not yet sorted); lets a caller inspect it before render().
    const std::vector<RenderCommand*>& getQueuedCommands() const { return _queue; }
    unsigned int getDrawnBatches() const { return _drawnBatches; }

private:
    std::vector<RenderCommand*> _queue;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool _glEnabled = false;
    bool _isRendering = false;
    unsigned int _drawnBatches = 0;
};

}  // namespace cocos2d
