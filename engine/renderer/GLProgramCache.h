// The engine's shared GL program: texture times vertex colour, with the window projection that
// maps points to clip space. Every textured draw uses it, so there is one shader to keep right.
#pragma once

#include "base/Types.h"

namespace cocos2d {

// Attribute slots bound before linking, so callers need no lookup.
enum VertexAttrib : unsigned int {
    VERTEX_ATTRIB_POSITION = 0,
    VERTEX_ATTRIB_TEX_COORD = 1,
    VERTEX_ATTRIB_COLOR = 2,
};

struct TexturedColorProgram {
    unsigned int program = 0;
    int mvpLocation = -1;
    int textureLocation = -1;
};

class GLProgramCache {
public:
    // The program of the current GL context, built on first use there (a new window gets its
    // own); nullptr with no current context or when the driver rejects it. GL must be live.
    static const TexturedColorProgram* texturedColor();
    // Points of the Director's window to clip space, origin at the bottom left.
    static Mat4 windowProjection();
    // The blend factors (GLenum values); src ONE with dst ZERO switches blending off.
    static void applyBlend(unsigned int src, unsigned int dst);
};

}  // namespace cocos2d
