// A real 64 x 48 window under X for the GL tests of this folder: the Director draws into it and a test reads the
// pixels back before any swap. Skipped, with a message, where no display can be had.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace trianglestest {

class GLWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override
    {
        using namespace cocos2d;
        if (const char* old = std::getenv("CLIENT_HEADLESS")) _oldHeadless = old;
        unsetenv("CLIENT_HEADLESS");
        if (GLView::headlessRequested()) GTEST_SKIP() << "no DISPLAY: run the suite under xvfb-run -a for the GL tests";
        Director* director = Director::getInstance();
        _previousView = director->getOpenGLView();
        CC_SAFE_RETAIN(_previousView);
        _view = GLView::createWithRect("triangles", Rect(0, 0, kWidth, kHeight));
        _view->retain();
        if (_view->isHeadless()) GTEST_SKIP() << "DISPLAY is set but no OpenGL window could be opened";
        director->setOpenGLView(_view);
        ASSERT_TRUE(Texture2D::isGLAvailable());
    }
    void TearDown() override
    {
        using namespace cocos2d;
        if (_view != nullptr) {
            if (!_view->isHeadless()) Director::getInstance()->setOpenGLView(_previousView);
            _view->end(); // gives up the test's reference
        }
        CC_SAFE_RELEASE(_previousView);
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (!_oldHeadless.empty()) setenv("CLIENT_HEADLESS", _oldHeadless.c_str(), 1);
    }

    // Clears to blue, lets queue add commands to the Director's renderer, runs them and waits for GL.
    template <class Queue>
    void drawFrame(Queue queue)
    {
        cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
        renderer->setClearColor(cocos2d::Color4F(0, 0, 1, 1));
        renderer->clear();
        queue(renderer);
        renderer->render();
        glFinish();
    }
    // Pixel (x, y) of the frame, counted from the bottom left.
    static cocos2d::Color4B readPixel(int x, int y)
    {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return cocos2d::Color4B(p[0], p[1], p[2], p[3]);
    }
    // How many pixels of the frame are not the clear colour.
    static int paintedPixels()
    {
        unsigned char p[kWidth * kHeight * 4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p);
        int painted = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            painted += p[i * 4] != 0 || p[i * 4 + 1] != 0 || p[i * 4 + 2] != 255;
        }
        return painted;
    }

    std::string _oldHeadless;
    cocos2d::GLView* _previousView = nullptr;
    cocos2d::GLView* _view = nullptr;
};

} // namespace trianglestest
