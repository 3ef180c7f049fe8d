// Shared set-up of the input tests: a Director with a headless view (960x640 frame, 480x320 design
// area, so frame points are halved) and a running scene, and helpers that inject a touch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../engine/EngineTestKit.h"
#include "cocos2d.h"

namespace inputtest {

using namespace cocos2d;
using enginetest::purgeDirector;

// Makes the Director's view a headless 960x640 frame showing a 480x320 design area and runs a scene.
inline Scene* startHeadless(GLView** viewOut, float designW = 480, float designH = 320) {
    purgeDirector();
    Director* director = Director::getInstance();
    GLView* view = GLView::createWithRect("input", Rect(0, 0, 960, 640));
    view->setDesignResolutionSize(designW, designH, ResolutionPolicy::SHOW_ALL);
    director->setOpenGLView(view);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop(0.0f);
    *viewOut = view;
    return scene;
}

// One finger through the view's entry points, in frame coordinates.
struct Finger {
    GLView* view;
    intptr_t id;
    void begin(float x, float y) { view->handleTouchesBegin(1, &id, &x, &y); }
    void move(float x, float y) { view->handleTouchesMove(1, &id, &x, &y); }
    void end(float x, float y) { view->handleTouchesEnd(1, &id, &x, &y); }
    void cancel(float x, float y) { view->handleTouchesCancel(1, &id, &x, &y); }
    void tap(float x, float y) {
        begin(x, y);
        move(x + 10, y + 10);
        end(x + 10, y + 10);
    }
};

}  // namespace inputtest
