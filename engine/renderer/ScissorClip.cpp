/*
 * Works out each clip's scissor rectangle during the visit and queues two custom commands that
 * only apply it when the renderer runs them. begin() reads the innermost enclosing clip from a
 * static stack shared by all clips, cuts its own world bounds by it and pushes the result; end()
 * pops it. The begin command sets the scissor to that rectangle, and the end command puts back the
 * enclosing one or switches the scissor test off. begin() and end() calls must nest, or later
 * clips read the wrong enclosing rectangle.
 */
#include "renderer/ScissorClip.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "base/Director.h"
#include "renderer/Renderer.h"

namespace cocos2d {

namespace {
// Clips of the visit under way, outermost first.
std::vector<Rect>& visitStack() {
    static std::vector<Rect> stack;
    return stack;
}
}  // namespace

ScissorClip::ScissorClip() {
    // Both lambdas capture this, so the clip must live until the render() that runs its commands.
    _beginCommand.func = [this] { apply(_rect); };
    _endCommand.func = [this] {
        if (!Director::getInstance()->getRenderer()->isGLEnabled()) return;
        if (_hasOuter) {
            apply(_outer);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    };
}

Rect ScissorClip::boundsOf(const Mat4& transform, const Rect& localRect) {
    return RectApplyTransform(localRect, transform);
}

Rect ScissorClip::intersect(const Rect& a, const Rect& b) {
    const float minX = std::max(a.getMinX(), b.getMinX()), maxX = std::min(a.getMaxX(), b.getMaxX());
    const float minY = std::max(a.getMinY(), b.getMinY()), maxY = std::min(a.getMaxY(), b.getMaxY());
    // For example, a spanning x 0 to 10 and b spanning x 20 to 30 give maxX 10, below minX 20.
    if (maxX <= minX || maxY <= minY) return Rect(a.getMinX(), a.getMinY(), 0, 0);
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool ScissorClip::currentClip(Rect* out) {
    if (visitStack().empty()) return false;
    if (out) *out = visitStack().back();
    return true;
}

void ScissorClip::begin(Renderer* renderer, const Mat4& modelView, const Rect& localRect, float globalZOrder) {
    _hasOuter = currentClip(&_outer);
    _rect = boundsOf(modelView, localRect);
    if (_hasOuter) _rect = intersect(_rect, _outer);
    visitStack().push_back(_rect);
    _open = true;
    if (renderer) {
        _beginCommand.init(globalZOrder);
        renderer->addCommand(&_beginCommand);
    }
}

void ScissorClip::end(Renderer* renderer, float globalZOrder) {
    // Keeps a second end() from popping the enclosing clip's entry.
    if (!_open) return;
    _open = false;
    if (!visitStack().empty()) visitStack().pop_back();
    if (renderer) {
        _endCommand.init(globalZOrder);
        renderer->addCommand(&_endCommand);
    }
}

void ScissorClip::apply(const Rect& worldRect) {
    Director* director = Director::getInstance();
    if (!director->getRenderer()->isGLEnabled()) return;
    // World points map onto the GL viewport the way the projection maps the window size.
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const Size win = director->getWinSize();
    if (win.width <= 0 || win.height <= 0) return;
    // Points scale to viewport pixels and round: a 480-point window in a 960-pixel viewport gives
    // sx 2, so x 10.3 maps to floor(20.6 + 0.5) = 21.
    const float sx = static_cast<float>(vp[2]) / win.width, sy = static_cast<float>(vp[3]) / win.height;
    const float x0 = std::floor(vp[0] + worldRect.getMinX() * sx + 0.5f);
    const float y0 = std::floor(vp[1] + worldRect.getMinY() * sy + 0.5f);
    const float x1 = std::floor(vp[0] + worldRect.getMaxX() * sx + 0.5f);
    const float y1 = std::floor(vp[1] + worldRect.getMaxY() * sy + 0.5f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(std::max(0.0f, x1 - x0)),
              static_cast<GLsizei>(std::max(0.0f, y1 - y0)));
}

}  // namespace cocos2d
