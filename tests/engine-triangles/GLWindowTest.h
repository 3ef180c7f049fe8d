// A real 64 x 48 window under X for the GL tests of this folder: the Director draws into it and a test reads the
// pixels back before any swap. Skipped, with a message, where no display can be had.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "GLWindow.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace trianglestest {

class GLWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override {
        const std::string skip = _window.open("triangles", kWidth, kHeight);
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(cocos2d::Texture2D::isGLAvailable());
    }
    void TearDown() override { _window.close(); }

    // Clears to blue, lets queue add commands to the Director's renderer, runs them and waits for GL.
    template <class Queue>
    void drawFrame(Queue queue) {
        cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
        renderer->setClearColor(cocos2d::Color4F(0, 0, 1, 1));
        renderer->clear();
        queue(renderer);
        renderer->render();
        glFinish();
    }
    static cocos2d::Color4B readPixel(int x, int y) { return testsupport::GLWindow::readPixel(x, y); }
    // How many pixels of the frame are not the clear colour.
    static int paintedPixels() {
        unsigned char p[kWidth * kHeight * 4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p);
        int painted = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            painted += p[i * 4] != 0 || p[i * 4 + 1] != 0 || p[i * 4 + 2] != 255;
        }
        return painted;
    }

    testsupport::GLWindow _window;
};

}  // namespace trianglestest
