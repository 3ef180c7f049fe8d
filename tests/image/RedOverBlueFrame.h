// A real window under X whose frame is red in its top half over a blue clear colour: the scene
// of the tests that read a drawn frame back (blurred screenshots, screen capture).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "GLWindow.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"

class RedOverBlueFrame : public ::testing::Test {
protected:
    // The window is 64 x 48; the red half covers rows 0-23 from the top.
    void SetUp() override {
        using namespace cocos2d;
        const std::string skip = _window.open("frame", 64, 48);
        if (!skip.empty()) GTEST_SKIP() << skip;
        Director* director = Director::getInstance();
        director->setClearColor(Color4F(0, 0, 1, 1));

        const unsigned char red[4] = {255, 0, 0, 255};
        _texture = new Texture2D();
        ASSERT_TRUE(_texture->initWithData(red, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        ASSERT_NE(_texture->getName(), 0u);
        Scene* scene = Scene::create();
        Sprite* top = Sprite::createWithTexture(_texture);
        top->setScale(64, 24);
        top->setPosition(32, 36);
        scene->addChild(top);
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
    }
    void TearDown() override {
        using namespace cocos2d;
        CC_SAFE_RELEASE_NULL(_texture);
        if (Texture2D::isGLAvailable()) {
            Director* director = Director::getInstance();
            director->replaceScene(Scene::create());
            director->drawScene();
        }
        _window.close();
    }

    testsupport::GLWindow _window;
    cocos2d::Texture2D* _texture = nullptr;
};
