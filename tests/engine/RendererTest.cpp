// Renderer: commands run sorted by global z (stable), the queue empties per render, and nothing
// needs GL when the view is headless.
#include "EngineTestKit.h"

namespace enginetest {
namespace {

// One table row: commands pairs each name with its global z in queue order, and expected is the
// order the commands must run in.
struct ZCase {
    const char* name;
    std::vector<std::pair<std::string, float>> commands;  // queued in this order
    std::vector<std::string> expected;
};

TEST(RendererTest, RunsCommandsSortedByGlobalZKeepingQueueOrderForTies) {
    const ZCase cases[] = {
        {"already sorted", {{"a", 0}, {"b", 1}}, {"a", "b"}},
        {"reversed", {{"a", 2}, {"b", 1}, {"c", -1}}, {"c", "b", "a"}},
        {"ties keep queue order", {{"a", 0}, {"b", -1}, {"c", 0}, {"d", -1}, {"e", 0}}, {"b", "d", "a", "c", "e"}},
        {"empty", {}, {}},
    };
    // A fresh Renderer for each case. In the ties case, the two commands at z -1 run first in
    // queue order (b, d), then the three at z 0 in queue order (a, c, e).
    for (const auto& tc : cases) {
        Renderer renderer;
        std::vector<std::string> ran;
        // The vector is sized once and never grows, so the addresses handed to addCommand stay
        // valid until render.
        std::vector<CustomCommand> commands(tc.commands.size());
        for (size_t i = 0; i < tc.commands.size(); ++i) {
            commands[i].init(tc.commands[i].second);
            // The name is copied into the closure because tc is only borrowed; ran is shared by
            // reference.
            const std::string name = tc.commands[i].first;
            commands[i].func = [&ran, name] { ran.push_back(name); };
            renderer.addCommand(&commands[i]);
        }
        renderer.render();
        EXPECT_EQ(ran, tc.expected) << tc.name;
        EXPECT_EQ(renderer.getQueuedCommandCount(), 0u) << tc.name;
    }
}

// late has the lowest z (-100) but is queued while first is running, so it waits for the second
// render. The null command is dropped without stopping the pass.
TEST(RendererTest, CommandsQueuedWhileRenderingWaitForTheNextRender) {
    Renderer renderer;
    std::vector<std::string> ran;
    CustomCommand late;
    late.init(-100);
    late.func = [&ran] { ran.push_back("late"); };
    CustomCommand first;
    first.init(0);
    first.func = [&] {
        ran.push_back("first");
        renderer.addCommand(&late);
    };
    renderer.addCommand(&first);
    renderer.addCommand(nullptr);
    renderer.render();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    renderer.render();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "late"}));
}

TEST(RendererTest, ClearDropsQueuedCommandsAndNeedsNoGLByDefault) {
    Renderer renderer;
    // A default Renderer reports GL as off. clear then drops the queued command, so the following
    // render runs nothing.
    EXPECT_FALSE(renderer.isGLEnabled());
    bool ran = false;
    CustomCommand cmd;
    cmd.init(0);
    cmd.func = [&ran] { ran = true; };
    renderer.addCommand(&cmd);
    renderer.clear();  // no GL context exists here: must not touch GL
    renderer.render();
    EXPECT_FALSE(ran);
}

using RendererSceneTest = EngineTest;

// raised has local z -1 under parent but global z 5. drawn follows the tree order: raised, then
// parent, then child at local z 1. rendered sorts by global z, so raised, at 5, runs after the two
// nodes at 0.
TEST_F(RendererSceneTest, GlobalZOverridesTreeOrderWhenRendering) {
    std::vector<std::string> drawn, rendered;
    Scene* scene = runScene();
    RecordingNode* parent = RecordingNode::create("parent", &drawn, &rendered);
    RecordingNode* raised = RecordingNode::create("raised", &drawn, &rendered);
    RecordingNode* child = RecordingNode::create("child", &drawn, &rendered);
    raised->setGlobalZOrder(5);
    scene->addChild(parent);
    parent->addChild(raised, -1);
    parent->addChild(child, 1);
    director->mainLoop(0.0f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"raised", "parent", "child"}));
    EXPECT_EQ(rendered, (std::vector<std::string>{"parent", "child", "raised"}));
}

}  // namespace
}  // namespace enginetest
