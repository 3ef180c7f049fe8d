// ccexp.TMXTiledMap and ccexp.TMXLayer from Lua: the show-size creator and setter with their texts,
// and the tile API.
#include "2d/TMXTiledMap.h"
#include "LuaFixture.h"
#include "TmxKit.h"

using namespace cocos2d;
using namespace tmxtest;

namespace {

// Writes one map into the fixture's own folder before each test and hands its path to Lua as the
// global PATH. Every test here reads that global.
class LuaTmxTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // The gids of the 3 x 2 "ground" layer, row by row: 1, 2, 0, then a horizontally flipped
        // 1, 2, 0.
        const std::vector<uint32_t> gids = {1, 2, 0, 1 | kTMXTileHorizontalFlag, 2, 0};
        const std::string objects =
            "<objectgroup name=\"g\"><object id=\"1\" name=\"o\" x=\"2\" y=\"3\" width=\"4\" height=\"5\">"
            "<polygon points=\"0,0 1,2\"/><properties><property name=\"p\" "
            "value=\"v\"/></properties></object></objectgroup>";
        // The object group goes after the ground layer. Its object o (y 3, height 5) on this 16 px
        // tall map is what the TileApi test reads back as y 8 (16 - 3 - 5).
        const std::string path =
            _dir.write("m.tmx", mapText(3, 2, dataElement(gids, Encoding::Csv), "orthogonal", objects));
        // An ASSERT in SetUp stops the test before its body runs, so no test uses a PATH that was
        // never set.
        ASSERT_TRUE(run("PATH = '" + path + "'"));
    }
    TempDir _dir;
};

}  // namespace

TEST_F(LuaTmxTest, CreateWithShowSizeAndSetShowWinSize) {
    ASSERT_TRUE(run(R"(
        m = ccexp.TMXTiledMap:createWithShowSize(PATH, {width = 100})
        t = tolua.type(m)
        layer = m:getLayer('ground')
        lt = tolua.type(layer)
        same = m:setShowWinSize({width = 30, height = 20}) == m
        missing = ccexp.TMXTiledMap:createWithShowSize('nowhere.tmx', {width = 1, height = 1}) == nil
    )"));
    EXPECT_EQ(globalString("t"), "ccexp.TMXTiledMap");
    EXPECT_EQ(globalString("lt"), "ccexp.TMXLayer");
    EXPECT_TRUE(globalBool("same"));
    EXPECT_TRUE(globalBool("missing"));

    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"ccexp.TMXTiledMap:createWithShowSize(PATH)",
         "ccexp.TMXTiledMap:createWithShowSize has wrong number of arguments: 1, was expecting 2\n "},
        {"ccexp.TMXTiledMap:createWithShowSize(PATH, 5)",
         "invalid arguments in function 'lua_cocos2dx_experimental_TMXTiledMap_createWithShowSize'"},
        {"m:setShowWinSize()", "ccexp.TMXTiledMap:setShowWinSize has wrong number of arguments: 0, was expecting 1 \n"},
        {"m:setShowWinSize(3)", "invalid arguments in function 'lua_cocos2dx_experimental_TMXTiledMap_setShowWinSize'"},
    };
    // The expected texts keep the binding's exact spacing ("\n " in one, " \n" in another).
    // runError has already removed the "test:<line>: " part.
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;
}

TEST_F(LuaTmxTest, TileApi) {
    // Traced expectations: gid 2 at (1, 0); 2 after setTileGID; 0 after removeTileAt; (0, 1) is
    // the bottom row, so its position is (0, 0). Gid 2 is tile id 1, which carries kind = wall.
    // The map is 3 tiles wide.
    EXPECT_EQ(eval(R"(
        local m = ccexp.TMXTiledMap:create(PATH)
        local l = m:getLayer('ground')
        local a = l:getTileGIDAt({x = 1, y = 0})
        l:setTileGID(2, {x = 2, y = 0})
        local b = l:getTileGIDAt({x = 2, y = 0})
        l:removeTileAt({x = 0, y = 0})
        local c = l:getTileGIDAt({x = 0, y = 0})
        local s = l:getTileAt({x = 1, y = 0})
        local p = l:getPositionAt({x = 0, y = 1})
        local props = m:getPropertiesForGID(2)
        local o = m:getObjectGroup('g'):getObjects()[1]
        return a, b, c, tolua.type(s), p.x, p.y, props.kind, m:getProperty('mood'), o.name, o.y, o.p, #o.points,
               m:getLayer('none') == nil, m:getMapSize().width
    )"),
              "2,2,0,\"cc.Sprite\",0,0,\"wall\",\"calm\",\"o\",8,\"v\",2,true,3");
}
