// Object identity and invalidation, most-derived type pushes, error texts and conversions.
#include <climits>

#include "LuaBinding.h"
#include "LuaFixture.h"
#include "LuaScriptHandlerMgr.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "platform/GLView.h"

using namespace cocos2d;

namespace {

// Pushes a native object into the global `name` of the fixture's state.
template <class T>
void setGlobalObject(lua_State* L, const char* name, T* obj, const char* type) {
    // lua_setglobal pops the pushed userdata into the global, so the stack is back where it
    // started.
    luab_push_object(L, obj, type);
    lua_setglobal(L, name);
}

}  // namespace

// Once its native object is freed, a Lua handle must raise an invalid 'cobj' error instead of
// calling through.
TEST_F(LuaFixture, DeadObjectsRaiseCleanErrors) {
    // extra is stored on the Lua side of the object, not on the node.
    ASSERT_TRUE(run("node = cc.Node:create() node.extra = 'kept' same = node.extra"));
    EXPECT_EQ(globalString("same"), "kept");
    drainPool();  // the autoreleased node dies
    EXPECT_EQ(runError("node:getLocalZOrder()"), "invalid 'cobj' in function 'lua_cocos2dx_Node_getLocalZOrder'");
    EXPECT_EQ(runError("node:setName('x')"), "invalid 'cobj' in function 'lua_cocos2dx_Node_setName'");
    // Fields kept on the Lua side go away with the object; globalString reports the missing value
    // as the text nil.
    ASSERT_TRUE(run("gone = node.extra"));
    EXPECT_EQ(globalString("gone"), "nil");
    // A dead object as an argument is refused, not passed on as null.
    EXPECT_EQ(runError("cc.Node:create():addChild(node)"),
              "invalid arguments in function 'lua_cocos2dx_Node_addChild'");
}

// The node is retained, so drainPool cannot free it until the release at the end of the test.
TEST_F(LuaFixture, ObjectsKeepOneUserdataAndTheirFields) {
    Node* node = Node::create();
    node->retain();
    setGlobalObject(L, "a", node, "cc.Node");
    setGlobalObject(L, "b", node, "cc.Node");
    // Pushing the same pointer twice gives the same userdata, so a field written through a is seen
    // through b.
    ASSERT_TRUE(run("a.tag = 7 same = rawequal(a, b) and b.tag == 7"));
    EXPECT_TRUE(globalBool("same"));
    // a and b still hold the userdata, so it survives two full collections and c comes back
    // rawequal to a.
    ASSERT_TRUE(run("collectgarbage() collectgarbage()"));
    setGlobalObject(L, "c", node, "cc.Node");
    ASSERT_TRUE(run("same = rawequal(a, c)"));
    EXPECT_TRUE(globalBool("same"));
    // release drops the last reference that was not autoreleased; once drainPool runs, calls
    // through a fail.
    node->release();
    drainPool();
    EXPECT_EQ(runError("a:getName()"), "invalid 'cobj' in function 'lua_cocos2dx_Node_getName'");
}

// Lookups compiled while no object had a peer must see the first peer set afterwards.
TEST_F(LuaFixture, PeerSetAfterCompiledLookupsIsSeen) {
    // look reads the same field 500 times. r1 runs it before node has any peer, r2 after
    // node.getName is set on node itself, so r2 must be 'own' and not the class method. r3 checks
    // that a second node with no peer still gets the class method.
    std::string error;
    // Passing error makes run store the Lua error text, which is then printed if the run fails.
    ASSERT_TRUE(run(R"(
        local node = cc.Node:create()
        local function look(n) local r for i = 1, 500 do r = n.getName end return r end
        r1 = look(node) ~= nil
        node.getName = 'own'
        r2 = look(node)
        local other = cc.Node:create()
        r3 = look(other) ~= nil and look(other) ~= 'own'
    )",
                    &error))
        << error;
    EXPECT_TRUE(globalBool("r1"));
    EXPECT_EQ(globalString("r2"), "own");
    EXPECT_TRUE(globalBool("r3"));
}

// A function added to cc.Node is reachable from a Scene. A peer table set with setpeer is searched
// first, then its own metatable's __index (Base), then the class. Writing scene.more stores into
// the peer. setpeer(scene, nil) removes both fields. A node kept in a plain table under
// ".c_instance" still works as a normal argument.
TEST_F(LuaFixture, PeersAndScriptDefinedMethods) {
    std::string error;
    ASSERT_TRUE(run(R"(
        function cc.Node:twice(v) return v * 2 end           -- scripts extend engine classes
        local Base = { hello = function(self) return 'hi ' .. self:getName() end }
        local scene = cc.Scene:create()
        scene:setName('s')
        tolua.setpeer(scene, setmetatable({ own = 1 }, { __index = Base }))
        scene.more = 2
        r1 = scene:twice(21)
        r2 = scene:hello()
        r3 = scene.own + scene.more + tolua.getpeer(scene).more
        r4 = scene.missing == nil and scene.getName ~= nil
        tolua.setpeer(scene, nil)
        r5 = scene.own == nil and scene.more == nil
        local viaTable = { [".c_instance"] = cc.Node:create() }
        viaTable[".c_instance"]:setName('inner')
        r6 = cc.Node.getName(viaTable[".c_instance"])
    )",
                    &error))
        << error;
    // r1 is 21 * 2 from the script-defined twice.
    EXPECT_EQ(globalNumber("r1"), 42);
    EXPECT_EQ(globalString("r2"), "hi s");
    // r3 adds own 1, more 2, and more 2 again, read through getpeer: 5.
    EXPECT_EQ(globalNumber("r3"), 5);
    EXPECT_TRUE(globalBool("r4"));
    EXPECT_TRUE(globalBool("r5"));
    EXPECT_EQ(globalString("r6"), "inner");
}

// A Scene pushed with the static type cc.Node still arrives as cc.Scene, and it is the same
// userdata that child:getParent() returns.
TEST_F(LuaFixture, ObjectsArePushedUnderTheirMostDerivedType) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    scene->addChild(child);
    setGlobalObject(L, "child", child, "cc.Node");
    // The explicit Node argument makes T Node, so the scene is passed in through a base pointer.
    setGlobalObject<Node>(L, "asNode", scene, "cc.Node");
    ASSERT_TRUE(
        run("t1 = tolua.type(asNode) t2 = tolua.type(child:getParent()) same = rawequal(asNode, child:getParent())"));
    EXPECT_EQ(globalString("t1"), "cc.Scene");
    EXPECT_EQ(globalString("t2"), "cc.Scene");
    EXPECT_TRUE(globalBool("same"));
    // A Scene can use cc.Node and cc.Ref methods.
    ASSERT_TRUE(run(
        "asNode:setName('root') n = asNode:getName() c = asNode:getChildrenCount() r = asNode:getReferenceCount()"));
    EXPECT_EQ(globalString("n"), "root");
    EXPECT_EQ(globalNumber("c"), 1);
    // Only a lower bound is checked, because other holders may also be counted in the reference
    // count.
    EXPECT_GE(globalNumber("r"), 1);
}

// addChild returns the node it was called on, so the chain adds both a and b to parent, with b at
// z-order 5 and named bee. getPosition returns two values; ax keeps only the first.
TEST_F(LuaFixture, NodeApiFromLua) {
    ASSERT_TRUE(run(R"(
        local parent = cc.Node:create()
        local a, b = cc.Node:create(), cc.Node:create()
        parent:addChild(a):addChild(b, 5, 'bee')
        b:setPosition(3, 4)
        a:setPosition(cc.p(1, 2))
        x, y = b:getPosition()
        ax = a:getPosition()
        z = b:getLocalZOrder()
        name = b:getName()
        kids = #parent:getChildren()
        a:setVisible(false)
        visible = a:isVisible()
        a:removeFromParent()
        left = parent:getChildrenCount()
        sameDispatcher = rawequal(parent:getEventDispatcher(), cc.Director:getInstance():getEventDispatcher())
    )"));
    EXPECT_EQ(globalNumber("x"), 3);
    EXPECT_EQ(globalNumber("y"), 4);
    EXPECT_EQ(globalNumber("ax"), 1);
    EXPECT_EQ(globalNumber("z"), 5);
    EXPECT_EQ(globalString("name"), "bee");
    EXPECT_EQ(globalNumber("kids"), 2);
    EXPECT_FALSE(globalBool("visible"));
    EXPECT_EQ(globalNumber("left"), 1);
    EXPECT_TRUE(globalBool("sameDispatcher"));
}

// Scripts lay themselves out from the view's size.
TEST_F(LuaFixture, DirectorAnswersTheViewsSizes) {
    // The current view is retained so it survives being replaced, and it is put back at the end.
    // CC_SAFE_RETAIN and CC_SAFE_RELEASE skip a null view.
    Director* director = Director::getInstance();
    GLView* previous = director->getOpenGLView();
    CC_SAFE_RETAIN(previous);
    GLView* view = GLView::createWithRect("sizes", Rect(0, 0, 640, 360));  // headless in the tests
    director->setOpenGLView(view);
    ASSERT_TRUE(run(R"(
        local director = cc.Director:getInstance()
        local win, visible = director:getWinSize(), director:getVisibleSize()
        sizes = win.width .. 'x' .. win.height .. ' ' .. visible.width .. 'x' .. visible.height
    )"));
    // Both the win size and the visible size must equal the 640 x 360 rect the view was created
    // with.
    EXPECT_EQ(globalString("sizes"), "640x360 640x360");
    EXPECT_EQ(runError("cc.Director:getInstance():getWinSize(1)"),
              "cc.Director:getWinSize has wrong number of arguments: 1, was expecting 0 \n");
    director->setOpenGLView(previous);
    CC_SAFE_RELEASE(previous);
}

// parent is entered by hand, so adding the child fires its enter event inside addChild, and
// removeFromParent fires the remaining three events in the order checked.
TEST_F(LuaFixture, NodeEventsReachTheNodeHandler) {
    Scene* parent = Scene::create();
    parent->onEnter();  // a running scene, as the director makes it
    setGlobalObject(L, "parent", parent, "cc.Scene");
    ASSERT_TRUE(run(R"(
        events = {}
        local child = cc.Node:create()
        child:registerScriptHandler(function(name) events[#events + 1] = name end)
        result = parent:addChild(child)      -- "enter" fires inside this binding
        sameResult = rawequal(result, parent)
        child:removeFromParent()
        list = table.concat(events, ',')
    )"));
    // Balances the onEnter above so the scene leaves the running state.
    parent->onExit();
    EXPECT_TRUE(globalBool("sameResult"));
    EXPECT_EQ(globalString("list"), "enter,exitTransitionStart,exit,cleanup");
    // This wrong-count text has its own shape: it names the function before the class and ends in
    // a bare newline.
    EXPECT_EQ(runError("cc.Node:create():registerScriptHandler()"),
              "'registerScriptHandler' function of Node has wrong number of arguments: 0, was expecting 1\n");
}

// One Lua chunk and the exact error text it must raise.
struct ErrorCase {
    const char* code;
    const char* message;
};

class BindingErrorTest : public LuaFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BindingErrorTest, RaisesTheConventionalText) { EXPECT_EQ(runError(GetParam().code), GetParam().message); }

// The texts differ in their trailing whitespace (" \n", "\n " or none), and the type-mismatch
// texts name the type actually passed, such as 'number' or 'cc.Scheduler'.
INSTANTIATE_TEST_SUITE_P(
    Texts, BindingErrorTest,
    ::testing::Values(ErrorCase{"cc.Node:create():setLocalZOrder()",
                                "cc.Node:setLocalZOrder has wrong number of arguments: 0, was expecting 1 \n"},
                      ErrorCase{"cc.Node:create():setLocalZOrder(1, 2)",
                                "cc.Node:setLocalZOrder has wrong number of arguments: 2, was expecting 1 \n"},
                      ErrorCase{"cc.Node:create():setLocalZOrder('x')",
                                "invalid arguments in function 'lua_cocos2dx_Node_setLocalZOrder'"},
                      ErrorCase{"cc.Node:create():setVisible(1)",
                                "invalid arguments in function 'lua_cocos2dx_Node_setVisible'"},
                      ErrorCase{"cc.Node:create():setPosition(1, 2, 3)",
                                "cc.Node:setPosition has wrong number of arguments: 3, was expecting 1 \n"},
                      ErrorCase{"cc.Director:getInstance(1)",
                                "cc.Director:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                      ErrorCase{"cc.EventCustom:new()",
                                "cc.EventCustom:EventCustom has wrong number of arguments: 0, was expecting 1 \n"},
                      ErrorCase{"cc.Node.getLocalZOrder(5)",
                                "error in function 'lua_cocos2dx_Node_getLocalZOrder'.\n     argument #1 is 'number'; "
                                "'cc.Node' expected.\n"},
                      ErrorCase{"cc.Node.getLocalZOrder(cc.Director:getInstance():getScheduler())",
                                "error in function 'lua_cocos2dx_Node_getLocalZOrder'.\n     argument #1 is "
                                "'cc.Scheduler'; 'cc.Node' expected.\n"}));

namespace {

// A binding in the overloaded-creator style, to check the plain text.
int lua_test_Thing_create(lua_State* L) {
    // With LuabCountText::Plain, fail(0) raises the wrong-count text naming 0 as the expected
    // count, with no trailing space or newline, as the test below checks.
    auto c = luab_static(L, "test.Thing", "create", __func__, LuabCountText::Plain);
    if (c.argc == 0) return c.ret(7);
    return c.fail(0);
}

}  // namespace

TEST_F(LuaFixture, PlainWrongCountTextAndModuleFunctions) {
    // Registers the table test.Thing with create as its only function, so scripts can call
    // test.Thing:create().
    luab_register_module(L, "test.Thing", {{"create", lua_test_Thing_create}});
    ASSERT_TRUE(run("v = test.Thing:create()"));
    EXPECT_EQ(globalNumber("v"), 7);
    EXPECT_EQ(runError("test.Thing:create(1)"), "test.Thing:create has wrong number of arguments: 1, was expecting 0");
}

// luab_catch turns a thrown exception into a Lua error carrying the exception's message. Given a
// text of its own, that text is used instead, and when nothing is thrown it passes the callable's
// result back.
TEST_F(LuaFixture, NativeExceptionsBecomeLuaErrors) {
    lua_pushcfunction(L, [](lua_State* state) -> int {
        luab_catch(state, [] { throw std::runtime_error("native failure"); });
        return 0;
    });
    lua_setglobal(L, "throwing");
    EXPECT_EQ(runError("throwing()"), "native failure");
    // With a text of its own, and passing a result through when nothing was thrown.
    lua_pushcfunction(L, [](lua_State* state) -> int {
        const bool fail = lua_toboolean(state, 1) != 0;
        const int v = luab_catch(
            state,
            [fail] {
                if (fail) throw std::bad_alloc();
                return 5;
            },
            "out of room");
        lua_pushinteger(state, v);
        return 1;
    });
    lua_setglobal(L, "guarded");
    // eval returns the results as text; an error comes back prefixed with "error: ".
    EXPECT_EQ(eval("return guarded(false)"), "5");
    EXPECT_EQ(eval("return guarded(true)"), "error: out of room");
}

TEST_F(LuaFixture, PreludeValueTables) {
    // cc.p given a point copies it into a new table, so q has the same values but is not rawequal
    // to p.
    ASSERT_TRUE(run("p = cc.p(1, 2) s = cc.size(3, 4) r = cc.rect(1, 2, 3, 4) c = cc.c4b(1, 2, 3, 4) q = cc.p(p)"));
    ASSERT_TRUE(
        run("ok = p.x == 1 and p.y == 2 and s.width == 3 and s.height == 4 and r.width == 3 and c.a == 4 and q.y == 2 "
            "and not rawequal(p, q)"));
    EXPECT_TRUE(globalBool("ok"));
}

// ---- conversions ----

TEST_F(LuaFixture, NumberConversions) {
    // Accepted: a numeric string; -2.9, which truncates toward zero to -2 and wraps to 0xFFFFFFFE
    // as unsigned; values beyond the int range, which give INT_MIN; and 1e300, which gives 0 as
    // unsigned. Refused: nil, a non-numeric string and a table.
    struct Case {
        const char* lua;
        bool ok;
        int i32;
        unsigned int u32;
    };
    const Case cases[] = {
        {"12", true, 12, 12u},
        {"'12'", true, 12, 12u},
        {"-2.9", true, -2, 0xFFFFFFFEu},
        {"2147483648", true, INT_MIN, 0x80000000u},
        {"4294967295", true, INT_MIN, 0xFFFFFFFFu},
        {"1e300", true, INT_MIN, 0u},
        {"nil", false, 0, 0u},
        {"'abc'", false, 0, 0u},
        {"{}", false, 0, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        // Each case's value lands at index 1 because the stack is emptied at the end of every
        // round.
        luaL_dostring(L, (std::string("return ") + c.lua).c_str());
        int i = 0;
        unsigned int u = 0;
        EXPECT_EQ(luaval_to_int32(L, 1, &i), c.ok);
        EXPECT_EQ(luaval_to_uint32(L, 1, &u), c.ok);
        if (c.ok) {
            EXPECT_EQ(i, c.i32);
            EXPECT_EQ(u, c.u32);
        }
        lua_settop(L, 0);
    }
    int i = 0;
    EXPECT_FALSE(luaval_to_int32(L, 3, &i));  // past the top
}

// nil converts to false and counts as success, but a number is refused rather than treated as
// true.
TEST_F(LuaFixture, BooleanAndStringConversions) {
    bool b = true;
    lua_pushnil(L);
    EXPECT_TRUE(luaval_to_boolean(L, 1, &b));
    EXPECT_FALSE(b);
    lua_pushboolean(L, 1);
    EXPECT_TRUE(luaval_to_boolean(L, 2, &b));
    EXPECT_TRUE(b);
    lua_pushnumber(L, 1);
    EXPECT_FALSE(luaval_to_boolean(L, 3, &b));
    lua_settop(L, 0);

    // nil gives an empty string. The length-aware push keeps the embedded NUL. A number is
    // accepted and turned into a string in its own stack slot. A boolean is refused.
    std::string s = "x";
    lua_pushnil(L);
    EXPECT_TRUE(luaval_to_std_string(L, 1, &s));
    EXPECT_EQ(s, "");
    lua_pushlstring(L, "a\0b", 3);
    EXPECT_TRUE(luaval_to_std_string(L, 2, &s));
    EXPECT_EQ(s, std::string("a\0b", 3));
    lua_pushnumber(L, 12);
    EXPECT_TRUE(luaval_to_std_string(L, 3, &s));
    EXPECT_EQ(s, "12");
    EXPECT_EQ(lua_type(L, 3), LUA_TSTRING);  // converted in place
    lua_pushboolean(L, 0);
    EXPECT_FALSE(luaval_to_std_string(L, 4, &s));
    lua_settop(L, 0);
}

// Missing fields default to 0 (v.y, c.a), and a numeric string such as height '3' is accepted.
// Colour parts wrap to a byte: g 256 becomes 0 and b -1 becomes 255. Non-numbers in an int list
// are skipped, so {1, 'x', 3} gives {1, 3}.
TEST_F(LuaFixture, TableConversionsAndPushes) {
    luaL_dostring(L,
                  "return {x = 1.5}, {width = 2, height = '3'}, {x = 1, y = 2, width = 3, height = 4}, "
                  "{r = 255, g = 256, b = -1}, {1, 'x', 3}");
    Vec2 v;
    Size sz;
    Rect r;
    Color4B c;
    std::vector<int> ints;
    ASSERT_TRUE(luaval_to_vec2(L, -5, &v));  // relative indices work too
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 0.0f);
    ASSERT_TRUE(luaval_to_size(L, 2, &sz));
    EXPECT_EQ(sz.height, 3.0f);
    ASSERT_TRUE(luaval_to_rect(L, 3, &r));
    EXPECT_EQ(r.size.width, 3.0f);
    ASSERT_TRUE(luaval_to_color4b(L, 4, &c));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 255);
    EXPECT_EQ(c.a, 0);
    ASSERT_TRUE(luaval_to_std_vector_int(L, 5, &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 3}));
    EXPECT_FALSE(luaval_to_vec2(L, 9, &v));
    lua_settop(L, 0);

    rect_to_luaval(L, Rect(1, 2, 3, 4));
    lua_setglobal(L, "r");
    // The check below expects strs[2] to equal 'b', so this element reaches Lua only up to its
    // embedded NUL.
    ccvector_std_string_to_luaval(L, {"a", std::string("b\0c", 3)});
    lua_setglobal(L, "strs");
    ASSERT_TRUE(run("ok = r.x == 1 and r.height == 4 and #strs == 2 and strs[2] == 'b'"));
    EXPECT_TRUE(globalBool("ok"));
}

TEST_F(LuaFixture, ObjectConversion) {
    Node* node = Node::create();
    luab_push_object(L, node, "cc.Node");
    lua_pushnil(L);
    lua_pushnumber(L, 1);
    // out starts non-null so that the nil case visibly overwrites it with nullptr.
    Node* out = reinterpret_cast<Node*>(0x1);
    EXPECT_TRUE(luaval_to_object(L, 1, "cc.Node", &out));
    EXPECT_EQ(out, node);
    EXPECT_TRUE(luaval_to_object(L, 2, "cc.Node", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(luaval_to_object(L, 3, "cc.Node", &out));
    Scene* scene = nullptr;
    // Reading a userdata pushed as cc.Node under cc.Scene fails, even though a Scene could be read
    // as a Node.
    EXPECT_FALSE(luaval_to_object(L, 1, "cc.Scene", &scene));  // a base is not a subtype
    lua_settop(L, 0);
}

// Unregistered has no Lua type, so it is left out of the pushed list: list keeps the Node and the
// Scene, and the Scene moves up to index 2.
TEST_F(LuaFixture, VectorPushSkipsUnregisteredAndNull) {
    struct Unregistered : Node {};
    Vector<Node*> v;
    v.pushBack(Node::create());
    v.pushBack(new Unregistered());
    // The Vector holds its own reference, so this release leaves the Vector as the only owner of
    // the object made with new.
    v.back()->release();
    v.pushBack(Scene::create());
    ccvector_to_luaval(L, v);
    lua_setglobal(L, "list");
    ASSERT_TRUE(run("n = #list t = tolua.type(list[2])"));
    EXPECT_EQ(globalNumber("n"), 2);
    EXPECT_EQ(globalString("t"), "cc.Scene");
}

// ---- ScriptHandlerMgr ----

TEST_F(LuaFixture, CustomHandlerTypes) {
    // An object's first custom handler gets EVENT_CUSTOM_BEGAN, and each further one on the same
    // object takes the next number, 10001 here. Object b already has a NODE handler, so its custom
    // type follows that one instead.
    auto* mgr = ScriptHandlerMgr::getInstance();
    int a = 0, b = 0;
    EXPECT_EQ(mgr->addCustomHandler(&a, 11), ScriptHandlerMgr::HandlerType::EVENT_CUSTOM_BEGAN);
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&a, 12)), 10001);
    mgr->addObjectHandler(&b, 13, ScriptHandlerMgr::HandlerType::NODE);
    EXPECT_EQ(static_cast<int>(mgr->addCustomHandler(&b, 14)), 1);  // last type + 1
    EXPECT_EQ(mgr->getObjectHandler(&a, static_cast<ScriptHandlerMgr::HandlerType>(10001)), 12);
    // Once every handler of a and b is removed, the lookup returns 0.
    mgr->removeObjectAllHandlers(&a);
    mgr->removeObjectAllHandlers(&b);
    EXPECT_EQ(mgr->getObjectHandler(&a, ScriptHandlerMgr::HandlerType::EVENT_CUSTOM_BEGAN), 0);
}

TEST_F(LuaFixture, HandlersAreReleasedWhenTheirObjectDies) {
    const int before = liveHandlers();
    // Registering a second handler with type 0 replaces the first, so only two handlers stay
    // alive, one for type 0 and one for 10000. Both are released when drainPool frees the node.
    ASSERT_TRUE(run(R"(
        node = cc.Node:create()
        local mgr = ScriptHandlerMgr:getInstance()
        mgr:registerScriptHandler(node, function() end, 0)
        mgr:registerScriptHandler(node, function() end, 0)   -- replaces (and releases) the first
        mgr:registerScriptHandler(node, function() end, 10000)
    )"));
    EXPECT_EQ(liveHandlers(), before + 2);
    drainPool();
    EXPECT_EQ(liveHandlers(), before);
}
