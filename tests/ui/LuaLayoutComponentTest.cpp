// ccui.LayoutComponent, ccui.Helper and the component methods of cc.Node from Lua.
#include <gtest/gtest.h>

#include "../engine/EngineTestKit.h"
#include "LuaFixture.h"

namespace {

// Purges the Director around each test so the Lua state runs against fresh engine state.
class LuaLayoutComponentTest : public LuaFixture {
protected:
    // The purge comes before the Lua state is set up, so bound objects are created against a fresh
    // Director.
    void SetUp() override {
        enginetest::purgeDirector();
        LuaFixture::SetUp();
    }
    // The Lua state is torn down first, so objects Lua still references are let go before the
    // Director is purged.
    void TearDown() override {
        LuaFixture::TearDown();
        enginetest::purgeDirector();
    }
};

TEST_F(LuaLayoutComponentTest, BindSetRefreshAndLayOutATree) {
    std::string error;
    // First: percent width 0.25 * 400 = 100, right edge with anchor x 1 gives x = 400 - 10 = 390,
    // centre y 0.5 * 300 = 150; after the resize: width 200, x 790, y 300.
    ASSERT_TRUE(run(R"(
        local root = cc.Node:create()
        root:setContentSize({width = 400, height = 300})
        local child = cc.Node:create()
        child:setContentSize({width = 50, height = 40})
        child:setAnchorPoint({x = 1, y = 0})
        root:addChild(child)
        local l = ccui.LayoutComponent:bindLayoutComponent(child)
        same = rawequal(l, ccui.LayoutComponent:bindLayoutComponent(child)) and l == child:getComponent('__ui_layout')
        kind = tolua.type(l) .. ' ' .. l:getName()
        l:setHorizontalEdge(ccui.LayoutComponent.HorizontalEdge.Right)
         :setVerticalEdge(ccui.LayoutComponent.VerticalEdge.Center)
        l:setPositionPercentY(0.5)
        l:setPercentWidthEnabled(true)
        l:setPercentWidth(0.25)
        l:setRightMargin(10)
        l:refreshLayout()
        local function where()
            local x, y = child:getPosition()
            return x .. ',' .. y .. ',' .. child:getContentSize().width
        end
        first = where()
        root:setContentSize({width = 800, height = 600})
        ccui.Helper:doLayout(root)
        second = where()
        edges = l:getHorizontalEdge() .. l:getVerticalEdge() .. tostring(l:isPercentWidthEnabled())
        owner = l:getOwner() == child
        removed = tostring(child:removeComponent('__ui_layout')) .. tostring(child:getComponent('__ui_layout'))
    )",
                    &error))
        << error;
    EXPECT_TRUE(globalBool("same"));
    EXPECT_EQ(globalString("kind"), "ccui.LayoutComponent __ui_layout");
    EXPECT_EQ(globalString("first"), "390,150,100");
    EXPECT_EQ(globalString("second"), "790,300,200");
    // Edges come back as numbers, Right as 2 and Center as 3, and are joined with the flag text.
    EXPECT_EQ(globalString("edges"), "23true");
    EXPECT_TRUE(globalBool("owner"));
    EXPECT_EQ(globalString("removed"), "truenil");
    // A missing node and a non-number margin each raise a Lua error instead of returning.
    EXPECT_NE(runError("ccui.LayoutComponent:bindLayoutComponent()"), "");
    EXPECT_NE(runError("ccui.LayoutComponent:bindLayoutComponent(cc.Node:create()):setLeftMargin('x')"), "");
}

}  // namespace
