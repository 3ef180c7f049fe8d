// Sprite set-up and its quad: one GLSL 1.20 program (texture times vertex colour), built per GL
// context on first use, and client-side vertex arrays, which OpenGL 2.1 allows.
#include "2d/Sprite.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <utility>

#include "base/Director.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

namespace {

const char* const kVertexShader = R"(#version 120
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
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

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

struct SpriteProgram {
    GLFWwindow* context = nullptr;
    GLuint program = 0;
    GLint mvp = -1;
    GLint texture = -1;
};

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

// The program of the current context; a new context (a new window) gets its own.
const SpriteProgram* spriteProgram() {
    static SpriteProgram cached;
    GLFWwindow* context = glfwGetCurrentContext();
    if (context == nullptr) return nullptr;
    if (cached.program != 0 && cached.context == context && glIsProgram(cached.program)) return &cached;
    cached = SpriteProgram{};
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vs == 0 || fs == 0) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kTexCoord, "a_texCoord");
    glBindAttribLocation(program, kColor, "a_color");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return nullptr;
    }
    cached.context = context;
    cached.program = program;
    cached.mvp = glGetUniformLocation(program, "u_mvp");
    cached.texture = glGetUniformLocation(program, "u_texture");
    return &cached;
}

// Maps the Director's window size in points to clip space, origin at the bottom left.
Mat4 windowProjection() {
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

}  // namespace

Sprite::Sprite() {
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
    _customCommand.func = [this]() { drawQuad(_customCommand.getModelView()); };
}

Sprite::~Sprite() { CC_SAFE_RELEASE_NULL(_texture); }

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    if (sprite->init()) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(filename)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(filename, rect)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* sprite = new Sprite();
    if (sprite->initWithTexture(texture)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* sprite = new Sprite();
    if (sprite->initWithTexture(texture, rect, rotated)) return static_cast<Sprite*>(sprite->autorelease());
    delete sprite;
    return nullptr;
}

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr) return false;
    const Rect whole(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    return initWithTexture(texture, whole, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    _flippedX = _flippedY = false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) return false;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty()) return false;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture, rect, false);
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture != _texture) {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(_texture);
        _texture = texture;
    }
    if (_texture != nullptr) {
        _blendFunc = _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
        if (_rect.equals(Rect::ZERO))
            setTextureRect(Rect(0, 0, static_cast<float>(_texture->getPixelsWide()),
                                static_cast<float>(_texture->getPixelsHigh())));
    }
}

void Sprite::setTexture(const std::string& filename) {
    setTexture(Director::getInstance()->getTextureCache()->addImage(filename));
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rect = rect;
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_texture == nullptr || renderer == nullptr) return;
    _customCommand.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_customCommand);
}

void Sprite::drawQuad(const Mat4& transform) {
    if (_texture == nullptr || _texture->getName() == 0 || !Texture2D::isGLAvailable()) return;
    const SpriteProgram* program = spriteProgram();
    if (program == nullptr) return;

    const float texW = static_cast<float>(_texture->getPixelsWide());
    const float texH = static_cast<float>(_texture->getPixelsHigh());
    float left = _rect.getMinX() / texW, right = _rect.getMaxX() / texW;
    // Texture row 0 is the image's first (top) row.
    float top = _rect.getMinY() / texH, bottom = _rect.getMaxY() / texH;
    if (_flippedX) std::swap(left, right);
    if (_flippedY) std::swap(top, bottom);
    const float w = _rect.size.width, h = _rect.size.height;
    const GLfloat positions[] = {0, 0, w, 0, 0, h, w, h};
    const GLfloat texCoords[] = {left, bottom, right, bottom, left, top, right, top};

    const float alpha = _displayedOpacity / 255.0f;
    const float tint = _texture->hasPremultipliedAlpha() ? alpha : 1.0f;
    const GLubyte r = static_cast<GLubyte>(_displayedColor.r * tint), g = static_cast<GLubyte>(_displayedColor.g * tint),
                  b = static_cast<GLubyte>(_displayedColor.b * tint), a = _displayedOpacity;
    const GLubyte colors[] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};

    const Mat4 mvp = windowProjection() * transform;
    glUseProgram(program->program);
    glUniformMatrix4fv(program->mvp, 1, GL_FALSE, mvp.m);
    glUniform1i(program->texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture->getName());
    if (_blendFunc == BlendFunc::DISABLE) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(_blendFunc.src, _blendFunc.dst);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(kPosition);
    glDisableVertexAttribArray(kTexCoord);
    glDisableVertexAttribArray(kColor);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

std::string Sprite::getDescription() const {
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %u>", _tag, _texture ? _texture->getName() : 0u);
}

}  // namespace cocos2d
