// GLFW window with a GLEW-initialised OpenGL 2.1 context, or a headless view. GLFW is initialised
// with the first window and terminated with the last, so tests can open and close views freely.
#include <GL/glew.h>

#include "platform/GLView.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "platform/Application.h"

// Last: the X11 headers define macros (None, Bool, Status) that nothing after them should see.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace cocos2d {

// The attributes openWindow turns into window hints. Changing them affects only windows opened
// afterwards, since existing contexts keep the hints they were made with.
GLContextAttrs GLView::s_glContextAttrs;

namespace {

// How many views currently hold GLFW. acquireGlfw and releaseGlfw keep this count, so glfwInit
// runs for the first view and glfwTerminate for the last.
int s_glfwUsers = 0;

// Installed before glfwInit so that errors raised during initialisation are logged too; a null
// description logs as empty text.
void onGlfwError(int code, const char* description) { log("GLFW error %d: %s", code, description ? description : ""); }

// Only the first user initialises GLFW. A failed glfwInit leaves the count at zero, so the next
// call tries again and no releaseGlfw is owed for the failure.
bool acquireGlfw() {
    if (s_glfwUsers == 0) {
        glfwSetErrorCallback(onGlfwError);
        if (glfwInit() != GLFW_TRUE) {
            return false;
        }
    }
    ++s_glfwUsers;
    return true;
}

void releaseGlfw() {
    // The count test keeps an extra release from driving the counter below zero, and GLFW is
    // terminated only when no view is left using it.
    if (s_glfwUsers > 0 && --s_glfwUsers == 0) {
        glfwTerminate();
    }
}

// The view that openWindow stored as the window's user pointer. destroyWindow clears it to null,
// which every callback below checks before dispatching.
GLView* viewOf(GLFWwindow* window) { return static_cast<GLView*>(glfwGetWindowUserPointer(window)); }

void onWindowClose(GLFWwindow* window) {
    // The close is only a request: whoever handles the event decides whether it happens.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    // With no handler installed, defaultWindowEvent answers Close by calling
    // setWindowShouldClose(true), which sets the flag cleared above.
    if (GLView* view = viewOf(window)) {
        view->dispatchWindowEvent(WindowEvent{WindowEvent::Kind::Close, false, {}});
    }
}

void onWindowFocus(GLFWwindow* window, int focused) {
    if (GLView* view = viewOf(window)) {
        // Only Focus events carry the flag; every other kind leaves it false.
        view->dispatchWindowEvent(WindowEvent{WindowEvent::Kind::Focus, focused == GLFW_TRUE, {}});
    }
}

void onWindowIconify(GLFWwindow* window, int iconified) {
    if (GLView* view = viewOf(window)) {
        // GLFW reports both directions through one callback. They are split here so that
        // defaultWindowEvent can send Iconify to the background and Restore to the foreground.
        auto kind = iconified == GLFW_TRUE ? WindowEvent::Kind::Iconify : WindowEvent::Kind::Restore;
        view->dispatchWindowEvent(WindowEvent{kind, false, {}});
    }
}

void onWindowDrop(GLFWwindow* window, int count, const char** paths) {
    GLView* view = viewOf(window);
    // An empty or null list dispatches nothing. Null entries are skipped below, so the event may
    // hold fewer paths than count.
    if (!view || count <= 0 || !paths) {
        return;
    }
    WindowEvent event{WindowEvent::Kind::Drop, false, {}};
    for (int i = 0; i < count; ++i) {
        if (paths[i]) {
            event.paths.emplace_back(paths[i]);
        }
    }
    view->dispatchWindowEvent(event);
}

}  // namespace

// CLIENT_HEADLESS must be exactly "1"; any other value falls through to the DISPLAY test. An unset
// or empty DISPLAY also means headless.
bool GLView::headlessRequested() {
    const char* headless = getenv("CLIENT_HEADLESS");
    if (headless && strcmp(headless, "1") == 0) {
        return true;
    }
    const char* display = getenv("DISPLAY");
    return display == nullptr || display[0] == '\0';
}

// The default frame is 960x640 at zoom 1 and not resizable.
GLView* GLView::create(const std::string& viewName) { return createWithRect(viewName, Rect(0, 0, 960, 640)); }

GLView* GLView::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable) {
    auto* view = new GLView();
    if (!view->initWithRect(viewName, rect, frameZoomFactor, resizable)) {
        delete view;
        return nullptr;
    }
    // The view holds the one reference given by new. autorelease hands that reference to the pool,
    // so a caller that keeps the view must retain it.
    view->autorelease();
    return view;
}

// The attributes are copied, so the caller's struct can change afterwards without effect.
void GLView::setGLContextAttrs(GLContextAttrs& attrs) { s_glContextAttrs = attrs; }

GLContextAttrs GLView::getGLContextAttrs() { return s_glContextAttrs; }

// destroyWindow does nothing for a headless view or one already destroyed. The destructor
// therefore releases GLFW only for a window that is still open.
GLView::~GLView() { destroyWindow(); }

bool GLView::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable) {
    _viewName = viewName;
    _frameZoomFactor = frameZoomFactor;
    // The value is clamped before the int conversion, because converting a float outside int's
    // range is undefined.
    _posX = static_cast<int>(std::clamp(rect.origin.x, -1e9f, 1e9f));
    _posY = static_cast<int>(std::clamp(rect.origin.y, -1e9f, 1e9f));
    // headlessRequested is tested first so that no GLFW call is made when headless mode is asked
    // for. A failed openWindow also ends up headless, and either way the frame below is set.
    _headless = headlessRequested() || !openWindow(rect, resizable);
    // This runs after openWindow so that clampFrameToDisplay sees the context's _maxWindowSide and
    // the screens. A headless view still gets a frame, a design resolution and a view port.
    setFrameSize(rect.size.width, rect.size.height);
    return true;
}

// Worked example with maxSide 4096, frame 8000x2000, zoom 1 and screen 1920x1080. The frame
// becomes 4096x1024. The zoom limits are lowest 1/1024 and highest min(1, 4096/1024, 1920/4096,
// 1080/1024) = 0.46875, so the zoom becomes 0.46875 and the result is true.
bool GLView::clampFrame(Size* frameSize, float* zoom, int maxSide, const Size& screen) {
    const Size askedSize = *frameSize;
    const float askedZoom = *zoom;
    // A maxSide below 1 is treated as 1.
    const float most = static_cast<float>(std::max(1, maxSide));
    // A NaN side becomes 1 before any comparison, since NaN would pass through the max and clamp
    // below unchanged.
    float width = std::isnan(frameSize->width) ? 1.0f : frameSize->width;
    float height = std::isnan(frameSize->height) ? 1.0f : frameSize->height;
    // Shrunk as a whole, so that a frame too large keeps its shape.
    const float longest = std::max(width, height);
    if (longest > most) {
        // An infinite side would make the ratio NaN, so it takes the limit directly. A finite side
        // next to an infinite one gets a ratio of 0, and the clamp below raises it to 1.
        width = std::isinf(width) ? most : std::round(width / longest * most);
        height = std::isinf(height) ? most : std::round(height / longest * most);
    }
    // This also catches zero, negative and tiny sides, and any side that rounding left out of
    // range.
    frameSize->width = std::clamp(width, 1.0f, most);
    frameSize->height = std::clamp(height, 1.0f, most);
    if (!std::isfinite(*zoom) || *zoom <= 0) {
        *zoom = 1.0f;
    }
    // Keeping the zoom at least lowest keeps both window sides at or above 1 pixel; keeping it at
    // most highest keeps both sides within maxSide.
    const float lowest = std::max(1.0f / frameSize->width, 1.0f / frameSize->height);
    float highest = std::min(most / frameSize->width, most / frameSize->height);
    // A screen is used only when both of its sides are at least 1. A headless Size::ZERO therefore
    // sets no screen limit.
    if (screen.width >= 1 && screen.height >= 1) {
        highest = std::min({highest, screen.width / frameSize->width, screen.height / frameSize->height});
    }
    *zoom = std::min(std::max(*zoom, lowest), highest);
    // The comparison is exact, so any change, even one from rounding, reports true.
    return !(askedSize.width == frameSize->width && askedSize.height == frameSize->height && askedZoom == *zoom);
}

// Worked example: work areas (0,0,1920,1080) and (1920,0,1280,1024), an 800x600 window asked at
// (3500,100). The first area gives (1120,100) at distance 2380; the second gives (2400,100) at
// distance 1100, which wins.
bool GLView::clampWindowPosition(int* x, int* y, int width, int height, const std::vector<Rect>& workAreas) {
    const int askedX = *x;
    const int askedY = *y;
    // Without work areas (headless, or no monitor reports one), the position is only kept within
    // range.
    if (workAreas.empty()) {
        *x = std::clamp(*x, -kMaxHeadlessPosition, kMaxHeadlessPosition);
        *y = std::clamp(*y, -kMaxHeadlessPosition, kMaxHeadlessPosition);
        return *x != askedX || *y != askedY;
    }
    // A value of -1 marks that no candidate has been found yet. long long keeps sums of far-apart
    // int coordinates from overflowing.
    long long bestDistance = -1;
    int bestX = askedX;
    int bestY = askedY;
    for (const Rect& area : workAreas) {
        const int left = static_cast<int>(area.origin.x);
        const int top = static_cast<int>(area.origin.y);
        // A window wider than the area gets right equal to left, which pins it to the area's left
        // edge; bottom works the same way.
        const int right = left + std::max(0, static_cast<int>(area.size.width) - width);
        const int bottom = top + std::max(0, static_cast<int>(area.size.height) - height);
        const int cx = std::clamp(askedX, left, right);
        const int cy = std::clamp(askedY, top, bottom);
        const long long distance =
            std::llabs(static_cast<long long>(cx) - askedX) + std::llabs(static_cast<long long>(cy) - askedY);
        // The comparison is strict, so on equal distances the earlier work area wins. A position
        // already inside an area has distance 0 and is kept.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            bestX = cx;
            bestY = cy;
        }
    }
    *x = bestX;
    *y = bestY;
    return *x != askedX || *y != askedY;
}

void GLView::clampFrameToDisplay(Size* frameSize, float* zoom) const {
    const Size askedSize = *frameSize;
    const float askedZoom = *zoom;
    // The message is logged only when clampFrame changed something, and it reports the values both
    // before and after.
    if (clampFrame(frameSize, zoom, _maxWindowSide, _largestScreen)) {
        log("GLView: a %g x %g frame at scale %g does not fit the display (largest side %d, screen %g x %g); "
            "using %g x %g at scale %g",
            askedSize.width, askedSize.height, askedZoom, _maxWindowSide, _largestScreen.width, _largestScreen.height,
            frameSize->width, frameSize->height, *zoom);
    }
}

// Width and height are each the largest over all monitors, so the result may combine two different
// screens. It is zero when no monitor gives a video mode, which clampFrame treats as no limit.
Size GLView::largestScreen() {
    Size largest;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; monitors && i < count; ++i) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i])) {
            largest.width = std::max(largest.width, static_cast<float>(mode->width));
            largest.height = std::max(largest.height, static_cast<float>(mode->height));
        }
    }
    return largest;
}

// The result is empty when headless, so clampWindowPosition falls back to its range clamp.
// Monitors reporting an empty work area are dropped.
std::vector<Rect> GLView::workAreas() const {
    std::vector<Rect> areas;
    if (!_window) {
        return areas;
    }
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; monitors && i < count; ++i) {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        glfwGetMonitorWorkarea(monitors[i], &x, &y, &width, &height);
        if (width > 0 && height > 0) {
            areas.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                               static_cast<float>(height));
        }
    }
    return areas;
}

bool GLView::openWindow(const Rect& rect, bool resizable) {
    // When acquireGlfw fails it has not counted this view, so there is nothing to release.
    if (!acquireGlfw()) {
        log("GLView: no window system, running headless");
        return false;
    }
    const GLContextAttrs& a = s_glContextAttrs;
    // The hints are reset so that values left by an earlier window do not carry over.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, a.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, a.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, a.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, a.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, a.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, a.stencilBits);
    glfwWindowHint(GLFW_SAMPLES, a.multisamplingCount);

    // The window opens within the headless limit and the screens, which the GL context's own
    // limit then joins: a window too large for the display server fails, or costs its memory,
    // before any context exists to ask.
    _largestScreen = largestScreen();
    // These are local copies. setFrameSize later clamps the view's own values again, against the
    // context's texture limit.
    Size opening = rect.size;
    float zoom = _frameZoomFactor;
    clampFrame(&opening, &zoom, kMaxHeadlessWindowSide, _largestScreen);
    // This guards against side times zoom rounding past the limit.
    const int width = std::clamp(static_cast<int>(std::lround(opening.width * zoom)), 1, kMaxHeadlessWindowSide);
    const int height = std::clamp(static_cast<int>(std::lround(opening.height * zoom)), 1, kMaxHeadlessWindowSide);
    _window = glfwCreateWindow(width, height, _viewName.c_str(), nullptr, nullptr);
    if (!_window) {
        log("GLView: cannot create a %dx%d OpenGL 2.1 window, running headless", width, height);
        // Reset so that the headless setFrameSize that follows is not bounded by the screens.
        _largestScreen = Size::ZERO;
        // Gives back the reference taken above, so a failed view does not keep GLFW initialised.
        releaseGlfw();
        return false;
    }
    glfwMakeContextCurrent(_window);
    // GLEW needs the context made current above before glewInit can load entry points.
    glewExperimental = GL_TRUE;
    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        log("GLView: GLEW initialisation failed (%s), running headless",
            reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        glfwDestroyWindow(_window);
        _window = nullptr;
        _largestScreen = Size::ZERO;
        releaseGlfw();
        return false;
    }
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // A context that reports no texture size keeps the headless limit.
    _maxWindowSide = maxTextureSize > 0 ? maxTextureSize : kMaxHeadlessWindowSide;
    // The callbacks are installed only once the context is known to work, and each of them finds
    // the view through this pointer.
    glfwSetWindowUserPointer(_window, this);
    glfwSetWindowCloseCallback(_window, onWindowClose);
    glfwSetWindowFocusCallback(_window, onWindowFocus);
    glfwSetWindowIconifyCallback(_window, onWindowIconify);
    glfwSetDropCallback(_window, onWindowDrop);
    installInputCallbacks();

    int fbWidth = 0;
    int fbHeight = 0;
    glfwGetFramebufferSize(_window, &fbWidth, &fbHeight);
    // For example, a 960-wide window with a 1920-wide framebuffer gives 2. The integer result is
    // kept at least 1.
    _retinaFactor = std::max(1, fbWidth / width);
    return true;
}

void GLView::destroyWindow() {
    if (!_window) {
        return;
    }
    // The pointer is cleared first, so any callback arriving during destruction finds no view.
    // releaseGlfw may then terminate GLFW if this was the last window.
    glfwSetWindowUserPointer(_window, nullptr);
    glfwDestroyWindow(_window);
    _window = nullptr;
    releaseGlfw();
}

// An ended view reports not ready even while its window waits to be destroyed after pollEvents.
bool GLView::isOpenGLReady() const { return _window != nullptr && !_ended; }

void GLView::end() {
    if (_ended) {
        return;
    }
    // The flag is set before the Destroy event, so a handler that calls end again returns at once.
    _ended = true;
    dispatchWindowEvent(WindowEvent{WindowEvent::Kind::Destroy, false, {}});
    // GLFW forbids destroying a window from its own callbacks: pollEvents finishes the job.
    if (!_polling) {
        destroyWindow();
    }
    // release comes last because it may delete the view.
    release();
}

void GLView::swapBuffers() {
    if (_window) {
        glfwSwapBuffers(_window);
    }
}

bool GLView::windowShouldClose() const {
    // _closeRequested lets a headless view, which has no GLFW flag, answer true as well.
    if (_ended || _closeRequested) {
        return true;
    }
    return _window != nullptr && glfwWindowShouldClose(_window) == GLFW_TRUE;
}

void GLView::setWindowShouldClose(bool close) {
    // The flag is kept alongside GLFW's so that headless views follow it too.
    _closeRequested = close;
    if (_window) {
        glfwSetWindowShouldClose(_window, close ? GLFW_TRUE : GLFW_FALSE);
    }
}

void GLView::pollEvents() {
    // A handler may end the view while GLFW is still delivering events.
    retain();
    if (_window) {
        _polling = true;
        glfwPollEvents();
        _polling = false;
        // This finishes a destruction that end deferred because it was called from inside a
        // callback.
        if (_ended) {
            destroyWindow();
        }
    }
    // The handler does not run after end. The retain above keeps the view alive until the release
    // below.
    if (_pollHandler && !_ended) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = _pollHandler;
        handler();
    }
    release();
}

void GLView::setFrameSize(float width, float height) {
    Size frame(width, height);
    // The clamp may change _frameZoomFactor in place as well as the frame.
    clampFrameToDisplay(&frame, &_frameZoomFactor);
    _frameSize = frame;
    // Only a design resolution nobody chose follows the frame.
    if (_designResolutionSize.equals(Size::ZERO)) {
        _designResolutionSize = _frameSize;
    }
    // The window is resized before the scales are recomputed. updateDesignResolution reads only
    // the stored frame and design sizes.
    applyWindowSize();
    updateDesignResolution();
}

void GLView::setFrameZoomFactor(float zoomFactor) {
    // The condition rejects zero, negative and NaN zooms, and changes smaller than 1e-6.
    if (!(zoomFactor > 0) || std::fabs(zoomFactor - _frameZoomFactor) < 1e-6f) {
        return;
    }
    Size frame = _frameSize;
    // Only the zoom is taken from the clamp; the stored frame size and the design resolution stay
    // as they are.
    clampFrameToDisplay(&frame, &zoomFactor);
    _frameZoomFactor = zoomFactor;
    applyWindowSize();
}

void GLView::applyWindowSize() {
    if (!_window) {
        return;
    }
    // For example, a 960x640 frame at zoom 1.5 gives a 1440x960 window. setWindowSize is called
    // only when that differs from the current size.
    int width = std::clamp(static_cast<int>(std::lround(_frameSize.width * _frameZoomFactor)), 1, _maxWindowSide);
    int height = std::clamp(static_cast<int>(std::lround(_frameSize.height * _frameZoomFactor)), 1, _maxWindowSide);
    int current[2] = {0, 0};
    glfwGetWindowSize(_window, &current[0], &current[1]);
    if (current[0] != width || current[1] != height) {
        glfwSetWindowSize(_window, width, height);
    }
}

float GLView::getContentScale() const {
    float x = 1.0f;
    float y = 1.0f;
    if (_window) {
        glfwGetWindowContentScale(_window, &x, &y);
    }
    // Only the horizontal scale is returned, and a value that is not positive becomes 1.
    return x > 0 ? x : 1.0f;
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // Non-positive sizes are ignored, leaving the earlier design size and policy in place.
    if (width <= 0 || height <= 0) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution() {
    // Until both sizes are positive, the earlier scales and view port stay.
    if (_frameSize.width <= 0 || _frameSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    // Worked example with frame 1280x720 and design 960x640. SHOW_ALL gives scale 1.125 and view
    // port (100,0,1080,720). NO_BORDER gives 1.3333, and the view port's y becomes -66.7, cropping
    // the top and bottom. FIXED_HEIGHT keeps 1.125 and widens the design to ceil(1137.8) = 1138.
    _scaleX = _frameSize.width / _designResolutionSize.width;
    _scaleY = _frameSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            _designResolutionSize.width = std::ceil(_frameSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_frameSize.height / _scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::UNKNOWN:
            break;
    }
    float viewW = _designResolutionSize.width * _scaleX;
    float viewH = _designResolutionSize.height * _scaleY;
    _viewPortRect = Rect((_frameSize.width - viewW) / 2, (_frameSize.height - viewH) / 2, viewW, viewH);
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Under NO_BORDER the visible part is smaller than the design. In the example above it is
        // 1280/1.3333 x 720/1.3333 = 960x540, centred at origin (0, 50).
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    }
    // Under the FIXED policies this size already includes the side that updateDesignResolution
    // widened.
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        Size visible = getVisibleSize();
        return Vec2((_designResolutionSize.width - visible.width) / 2,
                    (_designResolutionSize.height - visible.height) / 2);
    }
    return Vec2(0, 0);
}

void GLView::setViewName(const std::string& viewName) {
    _viewName = viewName;
    if (_window) {
        glfwSetWindowTitle(_window, _viewName.c_str());
    }
}

void GLView::setWindowPosition(int x, int y) {
    // A headless view is placed as a 1x1 window.
    int width = 1;
    int height = 1;
    if (_window) {
        glfwGetWindowSize(_window, &width, &height);
    }
    const int askedX = x;
    const int askedY = y;
    if (clampWindowPosition(&x, &y, width, height, workAreas())) {
        log("GLView: window position %d,%d is off every screen; using %d,%d", askedX, askedY, x, y);
    }
    _posX = x;
    _posY = y;
    if (_window) {
        glfwSetWindowPos(_window, x, y);
    }
}

void GLView::getWindowPosition(int* x, int* y) const {
    int px = _posX;
    int py = _posY;
    if (_window) {
        // A live window reports its real position; a headless view reports the stored values.
        // Either pointer may be null.
        glfwGetWindowPos(_window, &px, &py);
    }
    if (x) *x = px;
    if (y) *y = py;
}

void GLView::setWindowVisible(bool visible) {
    // The flag is kept for headless views. For a real window, GLFW's attribute is what
    // isWindowVisible reads back.
    _visible = visible;
    if (_window) {
        visible ? glfwShowWindow(_window) : glfwHideWindow(_window);
    }
}

bool GLView::isWindowVisible() const {
    return _window ? glfwGetWindowAttrib(_window, GLFW_VISIBLE) == GLFW_TRUE : _visible;
}

void GLView::setWindowFloating(bool floating) {
    _floating = floating;
    if (_window) {
        glfwSetWindowAttrib(_window, GLFW_FLOATING, floating ? GLFW_TRUE : GLFW_FALSE);
    }
}

bool GLView::isWindowFloating() const {
    return _window ? glfwGetWindowAttrib(_window, GLFW_FLOATING) == GLFW_TRUE : _floating;
}

unsigned long GLView::getX11Window() const {
    return _window ? static_cast<unsigned long>(glfwGetX11Window(_window)) : 0UL;
}

void GLView::dispatchWindowEvent(const WindowEvent& event) {
    if (_eventHandler) {
        // A copy keeps the handler alive if it replaces itself while running.
        WindowEventHandler handler = _eventHandler;
        handler(event);
    } else {
        defaultWindowEvent(event);
    }
}

void GLView::defaultWindowEvent(const WindowEvent& event) {
    // The Application may not exist, in which case Iconify and Restore change nothing.
    Application* app = Application::getInstance();
    switch (event.kind) {
        case WindowEvent::Kind::Close:
            setWindowShouldClose(true);
            break;
        case WindowEvent::Kind::Iconify:
            if (app) app->applicationDidEnterBackground();
            break;
        case WindowEvent::Kind::Restore:
            if (app) app->applicationWillEnterForeground();
            break;
        case WindowEvent::Kind::Focus:
        case WindowEvent::Kind::Drop:
        case WindowEvent::Kind::Destroy:
            break;
    }
}

}  // namespace cocos2d
