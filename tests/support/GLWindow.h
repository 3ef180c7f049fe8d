// A real window under X as the Director's view, for the GL tests: opened in a test's SetUp, and on
// close the earlier view and CLIENT_HEADLESS (which ctest sets) are put back.
#pragma once

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/GLView.h"

namespace testsupport {

class GLWindow {
public:
    GLWindow() = default;
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;
    ~GLWindow() { close(); }

    // "" once the window is the Director's view; otherwise why a GL test must be skipped
    // (GTEST_SKIP has to run in the test's own function).
    std::string open(const char* title, int width, int height) {
        using namespace cocos2d;
        if (const char* old = std::getenv("CLIENT_HEADLESS")) {
            _oldHeadless = old;
            _hadHeadless = true;
        }
        unsetenv("CLIENT_HEADLESS");
        _envChanged = true;
        if (GLView::headlessRequested()) return "no DISPLAY: run the suite under xvfb-run -a for the GL tests";
        Director* director = Director::getInstance();
        _previousView = director->getOpenGLView();
        CC_SAFE_RETAIN(_previousView);
        _view = GLView::createWithRect(title, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
        _view->retain();
        if (_view->isHeadless()) return "DISPLAY is set but no OpenGL window could be opened";
        director->setOpenGLView(_view);
        keepDriverLoaded();
        return std::string();
    }

    // Safe to call twice, and after a failed open.
    void close() {
        using namespace cocos2d;
        if (_view != nullptr) {
            if (!_view->isHeadless()) Director::getInstance()->setOpenGLView(_previousView);
            _view->end();  // gives up our reference
            _view = nullptr;
        }
        CC_SAFE_RELEASE_NULL(_previousView);
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (_envChanged && _hadHeadless) setenv("CLIENT_HEADLESS", _oldHeadless.c_str(), 1);
        _envChanged = false;
    }

    // Under the leak checker, the GL driver stays loaded to the end so that what it keeps for the life of the
    // process is reported under its own name (and suppressed by name) instead of an unloaded address.
    static void keepDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                }
                return 0;
            },
            nullptr);
#endif
    }

    // Pixel (x, y) of the frame drawn so far, counted from the bottom left.
    static cocos2d::Color4B readPixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return cocos2d::Color4B(p[0], p[1], p[2], p[3]);
    }

private:
    std::string _oldHeadless;
    bool _hadHeadless = false;
    bool _envChanged = false;
    cocos2d::GLView* _previousView = nullptr;
    cocos2d::GLView* _view = nullptr;
};

}  // namespace testsupport
