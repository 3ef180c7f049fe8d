// Shared set-up of the ui tests: a Director with a headless 480x320 view (frame = design, so scene
// points map 1:1, y flipped), a running scene, and touches given in scene points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../engine/EngineTestKit.h"
#include "cocos2d.h"

namespace uitest {

using namespace cocos2d;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::purgeDirector();
        director = Director::getInstance();
        view = GLView::createWithRect("ui", Rect(0, 0, 480, 320));
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(view);
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop(0.0f);
    }
    void TearDown() override { enginetest::purgeDirector(); }

public:
    void frame(float dt = 1.0f / 60.0f) { director->mainLoop(dt); }

    // One finger, in scene points.
    void touchBegin(float x, float y) { call(&GLView::handleTouchesBegin, x, y); }
    void touchMove(float x, float y) { call(&GLView::handleTouchesMove, x, y); }
    void touchEnd(float x, float y) { call(&GLView::handleTouchesEnd, x, y); }
    void touchCancel(float x, float y) { call(&GLView::handleTouchesCancel, x, y); }

    Director* director = nullptr;
    GLView* view = nullptr;
    Scene* scene = nullptr;

private:
    void call(void (GLView::*fn)(int, intptr_t[], float[], float[]), float x, float y) {
        intptr_t id = 1;
        float fx = x, fy = 320.0f - y;
        (view->*fn)(1, &id, &fx, &fy);
    }
};

// A texture of w x h pixels under key, each pixel coloured by paint(x, y) (y = 0 is the top row).
template <class Paint>
Texture2D* makeTexture(const std::string& key, int w, int h, Paint paint) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color4B c = paint(x, y);
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), w, h, 8);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

}  // namespace uitest
