// The game's view: a GLFW window with an OpenGL 2.1 context (GLEW), or a headless view when no
// display can be had, in which frames still tick but no GL call is ever made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Touch.h"
#include "base/Types.h"
#include "base/Vector.h"

struct GLFWwindow;

namespace cocos2d {

// Bits of the default framebuffer; aggregate so that hosts can write {8, 8, 8, 8, 24, 8, 0}.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

enum class ResolutionPolicy {
    EXACT_FIT,
    NO_BORDER,
    SHOW_ALL,
    FIXED_HEIGHT,
    FIXED_WIDTH,
    UNKNOWN,
};

// What the window tells its owner. The host's window procedure receives these through
// GLView::setWindowEventHandler; without a handler GLView::defaultWindowEvent applies.
struct WindowEvent {
    enum class Kind { Close, Focus, Iconify, Restore, Drop, Destroy };
    Kind kind = Kind::Close;
    bool focused = false;            // Focus: gained (true) or lost (false)
    std::vector<std::string> paths;  // Drop: the dropped files, UTF-8
};

class GLView : public Ref {
public:
    using WindowEventHandler = std::function<void(const WindowEvent&)>;

    // Autoreleased views; a view that cannot open a window falls back to headless.
    static GLView* create(const std::string& viewName);
    static GLView* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f,
                                  bool resizable = false);

    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // True when CLIENT_HEADLESS=1 or there is no DISPLAY: views made now will be headless.
    static bool headlessRequested();

    // The largest window side without a GL context to ask (headless, and before the context
    // exists), and how far a headless window may be placed from the origin.
    static constexpr int kMaxHeadlessWindowSide = 16384;
    static constexpr int kMaxHeadlessPosition = 32767;

    // Brings a frame size and zoom within what a window can be: each frame side (NaN, below 1 or
    // infinite included) within 1..maxSide, shrunk with its shape kept, and a zoom (1 when not
    // finite and positive) that keeps both window sides within 1..maxSide and, when a screen size
    // is given, within that screen; fitting the screen wins over a window side of 1 pixel, which
    // the window's own rounding keeps. True when anything changed.
    static bool clampFrame(Size* frameSize, float* zoom, int maxSide, const Size& screen = Size::ZERO);
    // Moves a width x height window at (x, y) fully onto the nearest of the work areas (to its
    // top-left corner when it is larger); without work areas, keeps each coordinate within
    // +-kMaxHeadlessPosition. True when the position changed.
    static bool clampWindowPosition(int* x, int* y, int width, int height, const std::vector<Rect>& workAreas);

    // The largest window side: the GL context's largest texture, kMaxHeadlessWindowSide when
    // headless.
    int getMaxWindowSide() const { return _maxWindowSide; }
    // The widest and the highest of the screens (zero when headless): no window is made larger.
    const Size& getLargestScreen() const { return _largestScreen; }

    ~GLView() override;

    bool isOpenGLReady() const;
    bool isHeadless() const { return _headless; }

    // Marks the window closed, destroys it (after a Destroy event; from inside a window callback,
    // once pollEvents has returned) and gives up the reference the Director took in
    // setOpenGLView, as the stock engine does. A second call does nothing.
    void end();
    bool isEnded() const { return _ended; }
    void swapBuffers();
    bool windowShouldClose() const;
    // Allows or vetoes closing; the host's default close handling calls it with true.
    void setWindowShouldClose(bool close);
    void pollEvents();

    const Size& getFrameSize() const { return _frameSize; }
    void setFrameSize(float width, float height);
    float getFrameZoomFactor() const { return _frameZoomFactor; }
    void setFrameZoomFactor(float zoomFactor);
    int getRetinaFactor() const { return _retinaFactor; }
    bool isRetinaDisplay() const { return _retinaFactor != 1; }
    // Monitor content scale (1 when headless or unknown); the host derives its DPI from it.
    float getContentScale() const;

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design area lands in the frame, in frame pixels.
    const Rect& getViewPortRect() const { return _viewPortRect; }

    const std::string& getViewName() const { return _viewName; }
    void setViewName(const std::string& viewName);

    // Window placement in screen coordinates; a headless view keeps them as plain values.
    void setWindowPosition(int x, int y);
    void getWindowPosition(int* x, int* y) const;
    void setWindowVisible(bool visible);
    bool isWindowVisible() const;
    void setWindowFloating(bool floating);
    bool isWindowFloating() const;

    GLFWwindow* getWindow() const { return _window; }
    // The GLFWwindow* (nullptr when headless).
    void* getNativeWindowHandle() const { return _window; }
    // The X11 Window id of the window, 0 when headless.
    unsigned long getX11Window() const;

    void setWindowEventHandler(WindowEventHandler handler) { _eventHandler = std::move(handler); }
    // Runs at the end of every pollEvents, headless views too: the platform's other sources of
    // window messages (copy-data sent by other processes).
    void setPollHandler(std::function<void()> handler) { _pollHandler = std::move(handler); }
    bool hasWindowEventHandler() const { return static_cast<bool>(_eventHandler); }
    // Routes one event to the installed handler, or to defaultWindowEvent when there is none.
    void dispatchWindowEvent(const WindowEvent& event);
    // What happens to an event nobody handled: Close allows the close, Iconify/Restore reach the
    // Application (background/foreground), the rest is ignored.
    void defaultWindowEvent(const WindowEvent& event);

    // --- input. Touch points are frame coordinates (origin top-left, the window's size divided by
    // the zoom factor), as a touch screen reports them; ids are the platform's. Each becomes a Touch
    // in design-resolution points and an EventTouch on the Director's dispatcher. Headless views
    // take them too, so tests and scripted runs can inject input without a window.
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);
    // What the window's mouse and key callbacks feed: the left button and motion drive touch 0, and
    // every button, motion and wheel step is also an EventMouse; keys become EventKeyboard with the
    // engine's key codes. glfwButton/glfwKey/action are GLFW's values; x, y are frame coordinates.
    void handleMouseButton(int glfwButton, int action);
    void handleMouseMove(float x, float y);
    void handleMouseScroll(float offsetX, float offsetY);
    void handleKey(int glfwKey, int action);

protected:
    GLView() = default;
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable);

private:
    bool openWindow(const Rect& rect, bool resizable);
    void applyWindowSize();
    // clampFrame on the view's own values, logged once when it changes them.
    void clampFrameToDisplay(Size* frameSize, float* zoom) const;
    std::vector<Rect> workAreas() const;
    // Needs GLFW initialised.
    static Size largestScreen();
    void updateDesignResolution();
    void destroyWindow();
    void installInputCallbacks();
    void handleTouchesEndOrCancel(bool cancel, int num, intptr_t ids[], float xs[], float ys[]);
    void dispatchMouse(int type, int button);

    GLFWwindow* _window = nullptr;
    std::string _viewName;
    Size _frameSize;
    Size _designResolutionSize;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    Rect _viewPortRect;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _frameZoomFactor = 1.0f;
    int _retinaFactor = 1;
    int _maxWindowSide = kMaxHeadlessWindowSide;
    Size _largestScreen;
    bool _headless = true;
    bool _ended = false;
    bool _polling = false;
    bool _closeRequested = false;
    // Placement of a headless view.
    int _posX = 0;
    int _posY = 0;
    bool _visible = true;
    bool _floating = false;
    // Input: touches in progress (parallel to their platform ids), the mouse in frame coordinates,
    // whether the left button holds touch 0, and the buttons held (bit per GLFW button).
    Vector<Touch*> _activeTouches;
    std::vector<intptr_t> _activeTouchIds;
    float _mouseX = 0.0f;
    float _mouseY = 0.0f;
    bool _captured = false;
    unsigned _buttonsDown = 0;
    WindowEventHandler _eventHandler;
    std::function<void()> _pollHandler;

    static GLContextAttrs s_glContextAttrs;
};

// The stock engine creates its desktop view through this name.
using GLViewImpl = GLView;

}  // namespace cocos2d
