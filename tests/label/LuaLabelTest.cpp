// cc.Label and cc.LabelLetter from Lua: creators in both TTF shapes, letters arriving under their
// own type, and setVisible's texts and edge cases.
#include <typeinfo>

#include "2d/Label.h"
#include "2d/LabelLetter.h"
#include "LabelTestKit.h"
#include "LuaBasicConversions.h"
#include "LuaFixture.h"

using namespace cocos2d;

namespace {

// Fixture for the Lua label tests: before each test it stores the default face's path in the Lua
// global FONT, so every script can pass it to the creators.
class LuaLabelTest : public LuaFixture {
protected:
    // The base SetUp runs first so the Lua state exists; a failed assertion here stops SetUp, and
    // gtest then skips the test body.
    void SetUp() override {
        LuaFixture::SetUp();
        // The path is placed between single quotes, so it must not contain a quote itself; the
        // fixed path from defaultFont has none.
        ASSERT_TRUE(run(std::string("FONT = '") + labeltest::defaultFont() + "'"));
    }
};

}  // namespace

// Covers both TTF creator orders (text first with font, size, dimensions and alignment; config
// table first with text, alignment and max line width), the system font creator, a missing font,
// and create() followed by setString.
TEST_F(LuaLabelTest, CreatorsInTheStockShapes) {
    // b's trailing 1 and 300 are its horizontal alignment and max line width, which bh and bw read
    // back. e names a font that does not exist, so it should be nil.
    ASSERT_TRUE(run(R"(
        a = cc.Label:createWithTTF('hello', FONT, 20)
        b = cc.Label:createWithTTF({fontFilePath = FONT, fontSize = 24, outlineSize = 1}, 'hi', 1, 300)
        c = cc.Label:createWithTTF('wrapped text', FONT, 20, {width = 100, height = 0}, cc.TEXT_ALIGNMENT_RIGHT)
        ch = c:getHorizontalAlignment()
        d = cc.Label:createWithSystemFont('sys', 'DejaVu Sans', 18)
        e = cc.Label:createWithTTF('x', 'no/such.ttf', 20)
        f = cc.Label:create()
        f:setString('late')
        types = tolua.type(a) .. ' ' .. tolua.type(b) .. ' ' .. tolua.type(d) .. ' ' .. tolua.type(f)
        missing = e == nil
        len = a:getStringLength()
        str = a:getString()
        lines = c:getStringNumLines()
        outline = b:getOutlineSize()
        bh = b:getHorizontalAlignment()
        bw = b:getMaxLineWidth()
        size = a:getContentSize()
        fw = f:getContentSize().width
    )"));
    // e is left out of types because it is nil; the other four labels all report cc.Label.
    EXPECT_EQ(globalString("types"), "cc.Label cc.Label cc.Label cc.Label");
    EXPECT_TRUE(globalBool("missing"));
    EXPECT_EQ(globalNumber("len"), 5);
    EXPECT_EQ(globalString("str"), "hello");
    // 'wrapped text' within a width of 100 takes two lines. ch shows that cc.TEXT_ALIGNMENT_RIGHT
    // reads back as 2.
    EXPECT_EQ(globalNumber("lines"), 2);
    EXPECT_EQ(globalNumber("ch"), 2);
    EXPECT_EQ(globalNumber("outline"), 1);
    EXPECT_EQ(globalNumber("bh"), 1);
    EXPECT_EQ(globalNumber("bw"), 300);
    // f was created empty, so a width above zero means setString laid it out again after create().
    EXPECT_GT(globalNumber("fw"), 0);
    // The content size arrives as a Lua table, so its fields are copied into number globals before
    // they are checked.
    ASSERT_TRUE(run("w = size.width h = size.height"));
    EXPECT_GT(globalNumber("w"), 40);
    EXPECT_GT(globalNumber("h"), 20);
}

TEST_F(LuaLabelTest, SettersReachTheLabel) {
    // same checks that setDimensions returns the label itself, so calls can be chained. The shadow
    // is then turned off on its own while the outline stays.
    ASSERT_TRUE(run(R"(
        l = cc.Label:createWithTTF('one two three', FONT, 20)
        same = l:setDimensions(80, 200) == l
        dims = l:getDimensions()
        l:setTextColor({r = 1, g = 2, b = 3, a = 4})
        color = l:getTextColor()
        l:enableOutline({r = 255, g = 0, b = 0, a = 255}, 2)
        l:enableShadow()
        shadow = l:isShadowEnabled()
        l:disableEffect(cc.LabelEffect.SHADOW)
        noShadow = not l:isShadowEnabled()
        keptOutline = l:getOutlineSize() == 2
        l:disableEffect()
        l:setLineHeight(30)
        lh = l:getLineHeight()
        l:setAlignment(2, 1)
        h, v = l:getHorizontalAlignment(), l:getVerticalAlignment()
        l:setHorizontalAlignment(1)
        l:setVerticalAlignment(2)
        h2, v2 = l:getHorizontalAlignment(), l:getVerticalAlignment()
        l:setWidth(500)
        width = l:getWidth()
        l:setMaxLineWidth(10)
        lines = l:getStringNumLines()
    )"));
    EXPECT_TRUE(globalBool("same"));
    // dims and color are tables, so their fields are copied out first. The colour parts 1 and 4
    // must come back exactly as they were set.
    ASSERT_TRUE(run("dw, dh = dims.width, dims.height cr, ca = color.r, color.a"));
    EXPECT_EQ(globalNumber("dw"), 80);
    EXPECT_EQ(globalNumber("dh"), 200);
    EXPECT_EQ(globalNumber("cr"), 1);
    EXPECT_EQ(globalNumber("ca"), 4);
    EXPECT_TRUE(globalBool("shadow"));
    EXPECT_TRUE(globalBool("noShadow"));
    // disableEffect with cc.LabelEffect.SHADOW removes only the shadow, so the outline size of 2
    // survives until the disableEffect() call with no argument.
    EXPECT_TRUE(globalBool("keptOutline"));
    EXPECT_EQ(globalNumber("lh"), 30);
    EXPECT_EQ(globalNumber("h"), 2);
    EXPECT_EQ(globalNumber("v"), 1);
    EXPECT_EQ(globalNumber("h2"), 1);
    EXPECT_EQ(globalNumber("v2"), 2);
    // setWidth replaces the 80 given by setDimensions with 500, which is wide enough for 'one two
    // three' on one line.
    EXPECT_EQ(globalNumber("width"), 500);
    EXPECT_EQ(globalNumber("lines"), 1);  // the dimension width wins over the max line width
}

// getLetter must push a cc.LabelLetter. 'a b' has code points 0 to 2, so index 1 (the space, which
// has no quad) and index 3 (past the end) both give nil.
TEST_F(LuaLabelTest, LettersArriveAsLabelLetters) {
    ASSERT_TRUE(run(R"(
        l = cc.Label:createWithTTF('a b', FONT, 20)
        letter = l:getLetter(0)
        kind = tolua.type(letter)
        same = rawequal(letter, l:getLetter(0))
        space = l:getLetter(1) == nil
        past = l:getLetter(3) == nil
        isSprite = letter:getTextureRect().width > 0
        parentIsLabel = rawequal(letter:getParent(), l)
        ret = letter:setVisible(false) == letter
        hidden = not letter:isVisible()
        letter:setVisible(true)
        letter:setVisible(nil)
        hiddenByNil = not letter:isVisible()
        sys = cc.Label:createWithSystemFont('abc', 'DejaVu Sans', 20):getLetter(0) == nil
        classTable = cc.LabelLetter ~= nil and cc.LabelLetter.setVisible ~= nil
    )"));
    // The letter is pushed under its most derived registered type, not as cc.Sprite.
    EXPECT_EQ(globalString("kind"), "cc.LabelLetter");
    for (const char* name :
         {"same", "space", "past", "isSprite", "parentIsLabel", "ret", "hidden", "hiddenByNil", "sys", "classTable"}) {
        EXPECT_TRUE(globalBool(name)) << name;
    }
    // Both registration tables must map LabelLetter to cc.LabelLetter: one is keyed by the C++
    // typeid name, the other by the class name.
    EXPECT_EQ(g_luaType[typeid(LabelLetter).name()], "cc.LabelLetter");
    EXPECT_EQ(g_typeCast["LabelLetter"], "cc.LabelLetter");
}

// setVisible(nil) was accepted in the test above and hid the letter, while a string or a number is
// refused here.
TEST_F(LuaLabelTest, LetterSetVisibleTexts) {
    ASSERT_TRUE(run("letter = cc.Label:createWithTTF('a', FONT, 20):getLetter(0)"));
    // The wrong-count texts end in a space and a newline; the invalid-argument texts do not.
    EXPECT_EQ(runError("letter:setVisible()"),
              "cc.LabelLetter:setVisible has wrong number of arguments: 0, was expecting 1 \n");
    EXPECT_EQ(runError("letter:setVisible(true, false)"),
              "cc.LabelLetter:setVisible has wrong number of arguments: 2, was expecting 1 \n");
    EXPECT_EQ(runError("letter:setVisible('yes')"),
              "invalid arguments in function 'lua_cocos2dx_LabelLetter_setVisible'");
    EXPECT_EQ(runError("letter:setVisible(1)"), "invalid arguments in function 'lua_cocos2dx_LabelLetter_setVisible'");
}

// The createWithTTF wrong-count text has no trailing " \n", unlike the text for setDimensions
// below.
TEST_F(LuaLabelTest, LabelErrorTexts) {
    EXPECT_EQ(runError("cc.Label:createWithTTF('a')"),
              "cc.Label:createWithTTF has wrong number of arguments: 1, was expecting 2");
    EXPECT_EQ(runError("cc.Label:createWithTTF({}, {})"),
              "invalid arguments in function 'lua_cocos2dx_Label_createWithTTF'");
    EXPECT_EQ(runError("cc.Label:createWithTTF('a', FONT, 'big')"),
              "invalid arguments in function 'lua_cocos2dx_Label_createWithTTF'");
    ASSERT_TRUE(run("l = cc.Label:createWithTTF('a', FONT, 20)"));
    EXPECT_EQ(runError("l:setDimensions(1)"),
              "cc.Label:setDimensions has wrong number of arguments: 1, was expecting 2 \n");
    // getLetter takes only a number as its index; a string is an invalid argument.
    EXPECT_EQ(runError("l:getLetter('x')"), "invalid arguments in function 'lua_cocos2dx_Label_getLetter'");
}
