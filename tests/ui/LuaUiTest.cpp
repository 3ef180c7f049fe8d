// The ccui Lua API: stock shapes and constants, touch listeners from Lua, the virtual list's
// twelve methods with their texts and handler rules, and the scroll view's tuning methods.
#include <gtest/gtest.h>

#include "../engine/EngineTestKit.h"
#include "LuaFixture.h"
#include "LuaScriptHandlerMgr.h"
#include "tolua++.h"
#include "cocos2d.h"
#include "ui/UIListView.h"
#include "ui/UIRichText.h"

using namespace cocos2d;

namespace {

// Each test gets a global model() that builds a Widget of fixed content size, and a global 200 x
// 300 ListView named lv.
class LuaUiTest : public LuaFixture {
protected:
    void SetUp() override {
        enginetest::purgeDirector();
        LuaFixture::SetUp();
        // Creates the shared model() factory and the lv list that the tests read and that list()
        // reads back.
        ASSERT_TRUE(run(R"(
            function model(h)
                local w = ccui.Widget:create()
                w:ignoreContentAdaptWithSize(false)
                w:setContentSize({width = 100, height = h})
                return w
            end
            lv = ccui.ListView:create()
            lv:setContentSize({width = 200, height = 300})
        )"));
    }
    // lv is cleared and collected while the Lua state still exists, before the fixture tears it
    // down.
    void TearDown() override {
        run("lv = nil collectgarbage()");
        LuaFixture::TearDown();
        enginetest::purgeDirector();
    }
    // Reads the global lv back as a C++ pointer and pops it so the Lua stack stays balanced.
    ui::ListView* list() {
        lua_getglobal(L, "lv");
        auto* v = static_cast<ui::ListView*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return v;
    }
};

// The listeners are only registered, since no touch is sent; consts joins TouchEventType.ended 2,
// ScrollViewDir.both 3 and ListViewGravity.centerVertical 5 into "235".
TEST_F(LuaUiTest, ClassesConstantsAndTouchListeners) {
    ASSERT_TRUE(run(R"(
        types = tolua.type(ccui.Button:create()) .. ' ' .. tolua.type(lv) .. ' ' .. tolua.type(ccui.Layout:create())
            .. ' ' .. tolua.type(ccui.Text:create('a', '', 12)) .. ' ' .. tolua.type(cc.LayerColor:create({r=1,g=2,b=3,a=4}))
        consts = ccui.TouchEventType.ended .. ccui.ScrollViewDir.both .. ccui.ListViewGravity.centerVertical
        w = ccui.Widget:create()
        log = ''
        w:addTouchEventListener(function(sender, t) log = log .. t .. (sender == w and 's' or 'x') end)
        w:addClickEventListener(function(sender) log = log .. 'k' end)
        copy = w:clone()
        same = tolua.type(copy)
    )"));
    EXPECT_EQ(globalString("types"), "ccui.Button ccui.ListView ccui.Layout ccui.Text cc.LayerColor");
    EXPECT_EQ(globalString("consts"), "235");
    EXPECT_EQ(globalString("same"), "ccui.Widget");
}

// The template calls return indices 0 and 1; rows alternate between them through i % 2, and the
// setters return lv so they chain.
TEST_F(LuaUiTest, VirtualListFromLua) {
    ASSERT_TRUE(run(R"(
        filled = {}
        t0 = lv:addExModelInfo(model(40), function(item, index) filled[#filled + 1] = index item:setTag(index) end)
        t1 = lv:addExModelPreload({model(20), model(30)}, function(item, index) filled[#filled + 1] = index end)
        for i = 1, 1000 do lv:pushBackExModel(i % 2) end
        r = lv:insertExModel(0, t0)
        same = r == lv
        lv:removeExModel(0)
        lv:refreshView()
        lv:refreshExModelItem(0)
        lv:refreshAllExModelItem()
        ends = 0
        lv:setExModelPosEndFunc(function() ends = ends + 1 end)
        lv:jumpToBottom()
        lv:jumpToBottom()
        cleared = lv:clearExModel(1, 2, 3) == lv
        lv:setItemAlignToBottom(true):resetExModelPos()
    )"));
    EXPECT_EQ(globalNumber("t0"), 0);
    EXPECT_EQ(globalNumber("t1"), 1);
    EXPECT_TRUE(globalBool("same"));
    EXPECT_TRUE(globalBool("cleared"));
    // Two jumps to the bottom fire the end handler once.
    EXPECT_EQ(globalNumber("ends"), 1);
    // clearExModel leaves no rows behind.
    EXPECT_EQ(list()->getExRowCount(), 0);
    EXPECT_TRUE(list()->isItemAlignToBottom());
}

// Defaults read as type 0 and out of boundary true; BOTTOM comes back as 6.
TEST_F(LuaUiTest, MagneticSettings) {
    ASSERT_TRUE(run(R"(
        before = lv:getMagneticType() .. tostring(lv:getMagneticAllowedOutOfBoundary())
        same = lv:setMagneticType(ccui.ListViewMagneticType.BOTTOM) == lv
        lv:setMagneticAllowedOutOfBoundary(false)
        after = lv:getMagneticType() .. tostring(lv:getMagneticAllowedOutOfBoundary())
        consts = ccui.ListViewMagneticType.NONE .. ccui.ListViewMagneticType.CENTER .. ccui.ListViewMagneticType.BOTH_END
            .. ccui.ListViewMagneticType.LEFT .. ccui.ListViewMagneticType.RIGHT .. ccui.ListViewMagneticType.TOP
    )"));
    EXPECT_EQ(globalString("before"), "0true");
    EXPECT_EQ(globalString("after"), "6false");
    EXPECT_EQ(globalString("consts"), "012345");
    EXPECT_TRUE(globalBool("same"));
    EXPECT_EQ(list()->getMagneticType(), ui::ListView::MagneticType::BOTTOM);
}

// Each call has a wrong argument count or type; errors are matched as substrings, so text around
// the message is allowed.
TEST_F(LuaUiTest, VirtualListTextsAndHandlerRules) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"lv:setExModel(model(10), 1)",
         "'setExModel' function of ListView has wrong number of arguments: 2, was expecting 3\n"},
        {"lv:setExModel('x', 1, print)", "invalid input in function 'lua_cocos2dx_ListView_setExModel'\n"},
        {"lv:addExModelInfo(model(10))",
         "'addExModelInfo' function of ListView has wrong number of arguments: 1, was expecting 2\n"},
        {"lv:addExModelInfo({}, print)", "invalid input in function 'lua_cocos2dx_ListView_addExModelInfo'\n"},
        {"lv:addExModelPreload({model(10), model(10), 3}, print)",
         "invalid input in function 'lua_cocos2dx_ListView_addExModelPreload'\n"},
        {"lv:addExModelPreload({model(10), nil, model(10)}, print)",
         "invalid input in function 'lua_cocos2dx_ListView_addExModelPreload'\n"},
        {"lv:setExModelPosEndFunc()",
         "'setExModelPosEndFunc' function of ListView has wrong number of arguments: 0, was expecting 1\n"},
        {"lv:insertExModel(1, 2, 3, true, false, 6)",
         "ccui.ListView:insertExModel has wrong number of arguments: 6, was expecting 3 \n"},
        {"lv:insertExModel(1)", "ccui.ListView:insertExModel has wrong number of arguments: 1, was expecting 3 \n"},
        {"lv:insertExModel('a', 1)", "invalid arguments in function 'lua_cocos2dx_ui_ListView_insertExModel'"},
        {"lv:removeExModel()", "ccui.ListView:removeExModel has wrong number of arguments: 0, was expecting 2 \n"},
        {"lv:removeExModel({})", "invalid arguments in function 'lua_cocos2dx_ui_ListView_removeExModel'"},
        {"lv:pushBackExModel()", "ccui.ListView:pushBackExModel has wrong number of arguments: 0, was expecting 1 \n"},
        {"lv:pushBackExModel('z')", "invalid arguments in function 'lua_cocos2dx_ui_ListView_pushBackExModel'"},
        {"lv:refreshExModelItem()",
         "ccui.ListView:refreshExModelItem has wrong number of arguments: 0, was expecting 1 \n"},
        {"lv:setItemAlignToBottom({})",
         "invalid arguments in function 'lua_cocos2dx_ui_ListView_setItemAlignToBottom'"},
    };
    for (const Case& c : cases) {
        // The handler count is taken before each call, so the check covers that call alone.
        const int before = liveHandlers();
        const std::string error = runError(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " gave " << error;
        // A failed call references no handler.
        EXPECT_EQ(liveHandlers(), before) << c.code;
    }
}

// Handler types for templates are keyed as 10000 plus the template index: template 0 under 10000,
// template 1 under 10001.
TEST_F(LuaUiTest, HandlersAreListedUnderTheListAndNotFunctionsAreAccepted) {
    ui::ListView* v = list();
    ASSERT_NE(v, nullptr);
    auto* mgr = ScriptHandlerMgr::getInstance();
    ASSERT_TRUE(run("lv:setExModel(model(10), 0, function() end) lv:setExModel(nil, 1, 42)"));
    EXPECT_NE(mgr->getObjectHandler(v, static_cast<ScriptHandlerMgr::HandlerType>(10000)), 0);
    // A number is no function: handler 0 is listed, and nothing is called.
    EXPECT_EQ(mgr->getObjectHandler(v, static_cast<ScriptHandlerMgr::HandlerType>(10001)), 0);
    // The table is empty; the index returned is checked as 1.
    ASSERT_TRUE(run("n = lv:addExModelPreload({}, function() end)"));
    EXPECT_EQ(globalNumber("n"), 1);
    // The item callback hands the handler the item, under its own Lua type, and the row index.
    ASSERT_TRUE(run("got = 'none' lv:setExModel(model(10), 5, function(o, i) got = tolua.type(o) .. i end)"));
    ASSERT_TRUE(run("lv:pushBackExModel(5) lv:refreshView()"));
    // The first row uses template 5 and index 0, so its handler sees a ccui.Widget and index 0.
    EXPECT_EQ(globalString("got"), "ccui.Widget0");
}

// Both factors start at 1, and each setter returns the view for chaining.
TEST_F(LuaUiTest, ScrollViewTuningMethods) {
    ASSERT_TRUE(run(R"(
        sv = ccui.ScrollView:create()
        t0, v0 = sv:getAutoScrollTimeFactor(), sv:getAutoScrollVelocityFactor()
        same = sv:setAutoScrollTimeFactor(0.1) == sv and sv:setAutoScrollVelocityFactor(2) == sv and sv:setMaxSpeed(0.1) == sv
        t1, v1 = sv:getAutoScrollTimeFactor(), sv:getAutoScrollVelocityFactor()
    )"));
    EXPECT_EQ(globalNumber("t0"), 1);
    EXPECT_EQ(globalNumber("v0"), 1);
    EXPECT_TRUE(globalBool("same"));
    // Stored in single precision and widened on the way back.
    EXPECT_EQ(globalNumber("t1"), static_cast<double>(0.1f));
    EXPECT_EQ(globalNumber("v1"), 2);
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"sv:getAutoScrollTimeFactor(1)",
         "ccui.ScrollView:getAutoScrollTimeFactor has wrong number of arguments: 1, was expecting 0 \n"},
        {"sv:getAutoScrollVelocityFactor(1)",
         "ccui.ScrollView:getAutoScrollVelocityFactor has wrong number of arguments: 1, was expecting 0 \n"},
        {"sv:setAutoScrollTimeFactor()",
         "ccui.ScrollView:setAutoScrollTimeFactor has wrong number of arguments: 0, was expecting 1 \n"},
        {"sv:setAutoScrollVelocityFactor('x')",
         "invalid arguments in function 'lua_cocos2dx_ui_ScrollView_setAutoScrollVelocityFactor'"},
        {"sv:setMaxSpeed({})", "invalid arguments in function 'lua_cocos2dx_ui_ScrollView_setMaxSpeed'"},
        {"sv:setMaxSpeed(1, 2)", "ccui.ScrollView:setMaxSpeed has wrong number of arguments: 2, was expecting 1 \n"},
        {"sv:setAutoScrollTimeFactor({})",
         "invalid arguments in function 'lua_cocos2dx_ui_ScrollView_setAutoScrollTimeFactor'"},
    };
    // Substring match, as in the list cases, so text around the message is allowed.
    for (const Case& c : cases) {
        const std::string error = runError(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " gave " << error;
    }
}

// The scroll methods take their arguments in order, all of them, and hand back the view.
TEST_F(LuaUiTest, ScrollMethodsTakeTheirArgumentsInOrder) {
    // The inner container is 400 tall in a 100 tall view, so scrollToTop has room to move and auto
    // scrolling is under way afterwards.
    ASSERT_TRUE(run(R"(
        sv = ccui.ScrollView:create()
        sv:setContentSize({width = 100, height = 100})
        sv:setInnerContainerSize({width = 100, height = 400})
        same = sv:scrollToTop(0.5, true) == sv and sv:scrollToPercentBothDirection({x = 10, y = 20}, 1, false) == sv
        scrolling = sv:isAutoScrolling()
    )"));
    EXPECT_TRUE(globalBool("same"));
    EXPECT_TRUE(globalBool("scrolling"));
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"sv:scrollToTop(1)", "ccui.ScrollView:scrollToTop has wrong number of arguments: 1, was expecting 2 \n"},
        {"sv:scrollToTop('x', true)", "invalid arguments in function 'lua_cocos2dx_ui_ScrollView_scrollToTop'"},
        {"sv:scrollToBottomRight(1, {})",
         "invalid arguments in function 'lua_cocos2dx_ui_ScrollView_scrollToBottomRight'"},
        {"sv:scrollToPercentVertical(50, 1)",
         "ccui.ScrollView:scrollToPercentVertical has wrong number of arguments: 2, was expecting 3 \n"},
        {"sv:scrollToPercentBothDirection(5, 1, true)",
         "invalid arguments in function 'lua_cocos2dx_ui_ScrollView_scrollToPercentBothDirection'"},
    };
    // The whole message must match: count errors end with a space and a newline, and type errors
    // have no newline.
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;
}

}  // namespace

namespace {

// A node type with no Lua name: getItemList leaves it out without a hole.
class Unnamed : public Node {
public:
    // Built with new and autorelease; its 5 x 5 content size gives it a size of its own.
    static Unnamed* create() {
        auto* n = new Unnamed();
        n->setContentSize(Size(5, 5));
        n->autorelease();
        return n;
    }
};

// Unclosed markup makes createWithXML return false. Each getItemList call builds a new table, so
// clearing a[1] leaves the count at 2 and a differs from b.
TEST_F(LuaUiTest, RichTextItemListAndRenderSize) {
    ASSERT_TRUE(run(R"(
        rt = ccui.RichText:createWithXML("one <br/>two", {KEY_FONT_SIZE = "20"})
        bad = ccui.RichText:createWithXML("<b>open")
        rt:formatText()
        a = rt:getItemList()
        b = rt:getItemList()
        a[1] = nil
        n = #rt:getItemList()
        fresh = a ~= b
        first = tolua.type(b[1])
        size = rt:getRenderSize()
    )"));
    EXPECT_EQ(globalNumber("n"), 2);
    EXPECT_TRUE(globalBool("fresh"));
    EXPECT_EQ(globalString("first"), "cc.Label");
    EXPECT_TRUE(globalBool("bad") == false);
    ASSERT_TRUE(run("w, h = size.width, size.height"));
    EXPECT_GT(globalNumber("w"), 0);
    // The text breaks into two lines at font size 20, so the height is above 20.
    EXPECT_GT(globalNumber("h"), 20);

    // An item of an unregistered type in the middle.
    lua_getglobal(L, "rt");
    auto* rt = static_cast<ui::RichText*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(rt, nullptr);
    // The unnamed node goes between the two labels; the list still counts 2 and its second entry
    // is the second label, with no gap.
    rt->getItemList().insert(1, Unnamed::create());
    ASSERT_TRUE(run("list = rt:getItemList() count = #list t2 = tolua.type(list[2])"));
    EXPECT_EQ(globalNumber("count"), 2);
    EXPECT_EQ(globalString("t2"), "cc.Label");

    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"rt:getItemList(1)", "ccui.RichText:getItemList has wrong number of arguments: 1, was expecting 0 \n"},
        {"rt:getRenderSize(1, 2)", "ccui.RichText:getRenderSize has wrong number of arguments: 2, was expecting 0 \n"},
    };
    for (const Case& c : cases) {
        const std::string error = runError(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " gave " << error;
    }
    // Lua's references to the rich text and its lists are released before teardown.
    run("rt = nil list = nil a = nil b = nil collectgarbage()");
}

}  // namespace
