// Render queue: commands collected during a visit run in global z order. GL is touched only when
// the Director found a live, non-headless view.
#include "renderer/Renderer.h"

#include <GL/glew.h>

#include <algorithm>

#include "renderer/RenderCommand.h"

namespace cocos2d {

void Renderer::addCommand(RenderCommand* command) {
    if (command) _queue.push_back(command);
}

void Renderer::render() {
    _isRendering = true;
    // Commands queued by a running command go to the next render().
    std::vector<RenderCommand*> commands;
    commands.swap(_queue);
    std::stable_sort(commands.begin(), commands.end(), [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    });
    _drawnBatches = 0;
    for (RenderCommand* command : commands) {
        command->execute(_glEnabled);
        ++_drawnBatches;
    }
    _isRendering = false;
}

void Renderer::clear() {
    _queue.clear();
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
