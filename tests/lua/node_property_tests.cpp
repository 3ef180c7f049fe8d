// cc.Node's colour, opacity, size, anchor, scale and rotation from Lua: what a script sets is
// what the node holds and what the getters hand back, and bad calls raise the usual texts.
#include <functional>

#include "LuaBinding.h"
#include "LuaFixture.h"
#include "2d/Node.h"

using namespace cocos2d;

namespace {

// Each case is checked three ways: the setter script runs on `n`, the read-back script must set
// the global `ok` to true, and `native` inspects the C++ node directly.
struct PropertyCase {
    const char* set;                          // Lua run on the node `n`
    const char* readBack;                     // Lua expression that must hold afterwards
    std::function<bool(const Node&)> native;  // what the node itself must hold
};

// Gives every test a fresh cc.Node that scripts can reach as the global `n`.
class NodeProperties : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        node = Node::create();
        // This retain keeps the node alive for the whole test and is balanced by the release in
        // TearDown.
        node->retain();
        // The node is pushed under the cc.Node type, so `n` in scripts resolves to the Node
        // binding methods.
        luab_push_object(L, node, "cc.Node");
        lua_setglobal(L, "n");
    }
    void TearDown() override {
        node->release();
        LuaFixture::TearDown();
    }
    Node* node = nullptr;
};

}  // namespace

TEST_F(NodeProperties, SettersReachTheNodeAndGettersReadThemBack) {
    // The cases run in order on the same node, so state carries over between them. In the
    // setOpacity(300) case, wrapping to a byte gives 300 - 256 = 44. In the setScale(2, 3) case,
    // getScale reads 2 even though Y holds 3. The chained case checks the scale on the native side
    // and checks opacity and rotation from Lua.
    const PropertyCase cases[] = {
        {"n:setColor({ r = 10, g = 20, b = 30 })", "c = n:getColor() ok = c.r == 10 and c.g == 20 and c.b == 30",
         [](const Node& n) { return n.getColor() == Color3B(10, 20, 30); }},
        // Missing fields are 0, as the stock table conversion reads them.
        {"n:setColor({ g = 255 })", "c = n:getColor() ok = c.r == 0 and c.g == 255 and c.b == 0",
         [](const Node& n) { return n.getColor() == Color3B(0, 255, 0); }},
        {"n:setOpacity(128)", "ok = n:getOpacity() == 128", [](const Node& n) { return n.getOpacity() == 128; }},
        // A byte: larger values wrap rather than saturate.
        {"n:setOpacity(300)", "ok = n:getOpacity() == 44", [](const Node& n) { return n.getOpacity() == 44; }},
        {"n:setContentSize({ width = 30, height = 40 })",
         "s = n:getContentSize() ok = s.width == 30 and s.height == 40",
         [](const Node& n) { return n.getContentSize().equals(Size(30, 40)); }},
        {"n:setAnchorPoint({ x = 0.25, y = 1 })", "p = n:getAnchorPoint() ok = p.x == 0.25 and p.y == 1",
         [](const Node& n) { return n.getAnchorPoint() == Vec2(0.25f, 1); }},
        {"n:setScale(2)", "ok = n:getScale() == 2",
         [](const Node& n) { return n.getScaleX() == 2 && n.getScaleY() == 2; }},
        {"n:setScale(2, 3)", "ok = n:getScale() == 2",
         [](const Node& n) { return n.getScaleX() == 2 && n.getScaleY() == 3; }},
        {"n:setRotation(45.5)", "ok = n:getRotation() == 45.5", [](const Node& n) { return n.getRotation() == 45.5f; }},
        // Setters hand back the node, so calls chain.
        {"n:setOpacity(7):setRotation(-90):setScale(0.5)", "ok = n:getOpacity() == 7 and n:getRotation() == -90",
         [](const Node& n) { return n.getScale() == 0.5f; }},
    };
    for (const PropertyCase& c : cases) {
        // The trace labels any failure with the setter script that caused it.
        SCOPED_TRACE(c.set);
        std::string error;
        // ASSERT stops the loop at the first script that fails, because later cases build on the
        // node's state from earlier ones.
        ASSERT_TRUE(run(c.set, &error)) << error;
        ASSERT_TRUE(run(c.readBack, &error)) << error;
        EXPECT_TRUE(globalBool("ok"));
        EXPECT_TRUE(c.native(*node));
    }
}

// Two message forms are expected. Wrong argument counts give "<class>:<method> has wrong number of
// arguments", ending in a space and a newline. Wrong argument types give "invalid arguments in
// function" followed by the binding function's name.
TEST_F(NodeProperties, BadCallsRaiseTheConventionalTexts) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"n:setColor(5)", "invalid arguments in function 'lua_cocos2dx_Node_setColor'"},
        {"n:setColor()", "cc.Node:setColor has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:setOpacity('half')", "invalid arguments in function 'lua_cocos2dx_Node_setOpacity'"},
        {"n:setContentSize(3, 4)", "cc.Node:setContentSize has wrong number of arguments: 2, was expecting 1 \n"},
        {"n:setAnchorPoint('x')", "invalid arguments in function 'lua_cocos2dx_Node_setAnchorPoint'"},
        {"n:setScale(1, 2, 3)", "cc.Node:setScale has wrong number of arguments: 3, was expecting 1 \n"},
        {"n:setScale(1, 'y')", "invalid arguments in function 'lua_cocos2dx_Node_setScale'"},
        {"n:getColor(1)", "cc.Node:getColor has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.Node.getRotation(5)",
         "error in function 'lua_cocos2dx_Node_getRotation'.\n     argument #1 is 'number'; 'cc.Node' expected.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // runError returns the text of the error that the script raised, which must match the
        // expected message exactly.
        EXPECT_EQ(runError(c.code), c.message);
    }
    // A failed call changes nothing.
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_EQ(node->getOpacity(), 255);
}

// Tags and child look-ups: what a loaded node file carries can be found and checked from a script.
TEST_F(NodeProperties, TagsAndChildLookUps) {
    std::string error;
    // The scene is added under the name 'inner' and gets its tag only after being added. The plain
    // node is given tag 5 through addChild's third argument, so both ways of tagging a child are
    // checked.
    ASSERT_TRUE(run(R"(
        n:setTag(7)
        tag = n:getTag()
        local scene = cc.Scene:create()
        n:addChild(scene, 0, 'inner')
        scene:setTag(42)
        local plain = cc.Node:create()
        n:addChild(plain, 0, 5)
        byTag = tolua.type(n:getChildByTag(42))
        byName = tolua.type(n:getChildByName('inner'))
        plainTag = n:getChildByTag(5) == plain
        noTag = n:getChildByTag(99) == nil
        noName = n:getChildByName('none') == nil
        chained = n:setTag(-3) == n and n:getTag() == -3
        truncated = n:setTag(2.9):getTag()
    )",
                    &error))
        << error;
    EXPECT_EQ(globalNumber("tag"), 7);
    EXPECT_EQ(globalString("byTag"), "cc.Scene");
    EXPECT_EQ(globalString("byName"), "cc.Scene");
    EXPECT_TRUE(globalBool("plainTag"));
    EXPECT_TRUE(globalBool("noTag"));
    EXPECT_TRUE(globalBool("noName"));
    EXPECT_TRUE(globalBool("chained"));
    // setTag(2.9) stores 2, so a fractional tag is cut toward zero and setTag still returns the
    // node for chaining.
    EXPECT_EQ(globalNumber("truncated"), 2);
    EXPECT_EQ(node->getTag(), 2);

    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"n:getTag(1)", "cc.Node:getTag has wrong number of arguments: 1, was expecting 0 \n"},
        {"n:setTag()", "cc.Node:setTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:setTag('x')", "invalid arguments in function 'lua_cocos2dx_Node_setTag'"},
        {"n:getChildByTag()", "cc.Node:getChildByTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:getChildByTag({})", "invalid arguments in function 'lua_cocos2dx_Node_getChildByTag'"},
        {"n:getChildByName('a', 'b')", "cc.Node:getChildByName has wrong number of arguments: 2, was expecting 1 \n"},
        {"n:getChildByName({})", "invalid arguments in function 'lua_cocos2dx_Node_getChildByName'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(runError(c.code), c.message);
    }
    // None of the failing calls above changed the tag, which is still the 2 stored by the
    // truncation step.
    EXPECT_EQ(node->getTag(), 2);
}
