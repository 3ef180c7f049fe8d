// The textured-colour program in GLSL 1.20 (OpenGL 2.1), cached per GL context.
#include "renderer/GLProgramCache.h"

#include <GL/glew.h>

#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

namespace {

// A command drawn on its own passes x, y in its model-view's space (z reads as 0) with u_mvp the
// projection times that model-view; merged runs pass x, y, z in world space with u_mvp the projection.
const char* const kVertexShader = R"(#version 120
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = u_mvp * vec4(a_position, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

const char* const kFragmentShader = R"(#version 120
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(GLuint vs, GLuint fs) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, VERTEX_ATTRIB_POSITION, "a_position");
    glBindAttribLocation(program, VERTEX_ATTRIB_TEX_COORD, "a_texCoord");
    glBindAttribLocation(program, VERTEX_ATTRIB_COLOR, "a_color");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

const TexturedColorProgram* GLProgramCache::texturedColor() {
    static TexturedColorProgram cached;
    static const void* cachedContext = nullptr;
    // The context drawn into is the Director's live view's.
    if (!Texture2D::isGLAvailable()) return nullptr;
    const void* context = Director::getInstance()->getOpenGLView()->getWindow();
    if (context == nullptr) return nullptr;
    // A program name from a context that has gone may be reused by the new one: check both.
    if (cached.program != 0 && cachedContext == context && glIsProgram(cached.program)) return &cached;
    cached = TexturedColorProgram{};
    cachedContext = nullptr;
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    const GLuint program = vs != 0 && fs != 0 ? link(vs, fs) : 0;
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (program == 0) return nullptr;
    cachedContext = context;
    cached.program = program;
    cached.mvpLocation = glGetUniformLocation(program, "u_mvp");
    cached.textureLocation = glGetUniformLocation(program, "u_texture");
    return &cached;
}

Mat4 GLProgramCache::windowProjection() {
    const Size win = Director::getInstance()->getWinSize();
    Mat4 projection;
    if (win.width > 0 && win.height > 0) {
        projection.m[0] = 2.0f / win.width;
        projection.m[5] = 2.0f / win.height;
        projection.m[10] = -1.0f / 1024.0f;
        projection.m[12] = -1.0f;
        projection.m[13] = -1.0f;
    }
    return projection;
}

void GLProgramCache::applyBlend(unsigned int src, unsigned int dst) {
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
}

}  // namespace cocos2d
