// Shared helpers of the label tests: the default face, a fresh headless Director per test, and
// what a label queues when it is drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine/EngineTestKit.h"
#include "2d/Label.h"
#include "2d/LabelLetter.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace labeltest {

using namespace cocos2d;

// The face the set-up installs on every machine.
inline const char* defaultFont() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

using enginetest::purgeDirector;

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { purgeDirector(); }
    void TearDown() override { purgeDirector(); }

    static Label* ttf(const std::string& text, float size = 20) {
        Label* label = Label::createWithTTF(text, defaultFont(), size);
        EXPECT_NE(label, nullptr);
        return label;
    }
    // The triangles commands one draw of the label queues (headless: nothing reaches GL).
    static std::vector<TrianglesCommand*> drawCommands(Label* label) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->clean();
        label->draw(renderer, Mat4::IDENTITY, 0);
        std::vector<TrianglesCommand*> commands;
        for (RenderCommand* c : renderer->getQueuedCommands()) {
            if (c->getType() == RenderCommand::Type::TRIANGLES_COMMAND)
                commands.push_back(static_cast<TrianglesCommand*>(c));
        }
        renderer->clean();
        return commands;
    }
};

}  // namespace labeltest
