// Rectangle clipping through the GL scissor. A clipping node brackets its children's commands with
// begin() and end(); the rectangle is worked out during the visit (in world points, intersected with
// every clip that encloses it), so it is known headless too, and the commands only apply it.
#pragma once

#include <vector>

#include "base/Types.h"
#include "renderer/CustomCommand.h"

namespace cocos2d {

class Renderer;

class ScissorClip {
public:
    ScissorClip();
    ScissorClip(const ScissorClip&) = delete;
    ScissorClip& operator=(const ScissorClip&) = delete;

    // Queues the command that switches the scissor to localRect (in the node's space, transformed
    // by modelView) cut by the enclosing clips; the children queued next are clipped by it.
    void begin(Renderer* renderer, const Mat4& modelView, const Rect& localRect, float globalZOrder);
    // Queues the command that puts back the enclosing clip (or switches the scissor off).
    void end(Renderer* renderer, float globalZOrder);

    // The rectangle of the latest begin(), in world points (zero size when nothing shows).
    const Rect& getClipRect() const { return _rect; }

    // The innermost clip of the visit under way, if any.
    static bool currentClip(Rect* out);
    // The axis-aligned bounds of localRect under a transform.
    static Rect boundsOf(const Mat4& transform, const Rect& localRect);
    // a cut by b; zero size (at a's origin) when they do not overlap.
    static Rect intersect(const Rect& a, const Rect& b);

private:
    static void apply(const Rect& worldRect);

    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    Rect _rect;
    Rect _outer;
    bool _hasOuter = false;
    bool _open = false;
};

}  // namespace cocos2d
