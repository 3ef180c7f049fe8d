// Tile maps whose layers sit inside <group> elements, image layers, the tileset each layer picks,
// and the maps that are refused (with the one log line saying why) rather than read in part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../platform/PlatformTestKit.h"
#include "2d/Sprite.h"
#include "2d/TMXTiledMap.h"
#include "TmxKit.h"
#include "base/AutoreleasePool.h"
#include "renderer/Renderer.h"

using namespace cocos2d;
using cocos2d::experimental::TMXLayer;
using cocos2d::experimental::TMXTiledMap;
using namespace tmxtest;

namespace {

// A single tileset starting at gid 1. It is the default for mapWith when a test gives no tilesets
// of its own.
const std::string kTileset =
    " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\"/></tileset>\n";

// A map of w x h tiles of 8 px using tiles.png, whose body follows the tileset.
std::string mapWith(int w, int h, const std::string& body, const std::string& tileset = kTileset) {
    // Every test map has 8 px tiles, so map height in pixels is 8 * h. A 2 x 1 map is 8 px tall,
    // which the image layer and object y values below rely on.
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" tilewidth=\"8\" tileheight=\"8\">\n" + tileset + body + "</map>\n";
}

// A layer of 2 x 1 tiles, with extra attributes.
std::string layer(const std::string& name, const std::string& attributes = std::string(),
                  const std::string& gids = "1,2") {
    // The layer is always 2 x 1, so gids must hold exactly two values for its data to match.
    return "<layer name=\"" + name + "\" width=\"2\" height=\"1\" " + attributes + "><data encoding=\"csv\">" + gids +
           "</data></layer>\n";
}

class TmxGroupTest : public ::testing::Test {
protected:
    // Clearing the current autorelease pool after each test releases the maps made by create and
    // createWithXML.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    TempDir dir;
};

}  // namespace

TEST_F(TmxGroupTest, GroupedLayersLoadInFileOrderWithTheirGroupsApplied) {
    // Nesting: "top", then group G holding "L", group H (object group O, image layer "picture",
    // layer "deep") and the hidden group; then "after". Only the hidden group's contents are meant
    // to be left out.
    const std::string body =
        layer("top") + "<group name=\"G\" offsetx=\"4\" offsety=\"2\" opacity=\"0.5\">\n" +
        layer("L", "offsetx=\"1\" offsety=\"1\" opacity=\"0.5\"", "5,5") +
        " <group name=\"H\" offsetx=\"10\" opacity=\"0.5\">\n"
        "  <objectgroup name=\"O\"><object name=\"o\" x=\"1\" y=\"0\"/></objectgroup>\n"
        "  <imagelayer name=\"picture\" offsetx=\"3\"><image source=\"tiles.png\"/></imagelayer>\n" +
        "  " + layer("deep") +
        " </group>\n"
        " <group name=\"hidden\" visible=\"0\">" +
        layer("gone") +
        "  <imagelayer name=\"hidden picture\"><image source=\"tiles.png\"/></imagelayer></group>\n"
        "</group>\n" +
        layer("after", "visible=\"1\" opacity=\"1\"");
    // Two tilesets' worth of gids so that gid 5 has a tile of its own.
    const std::string tileset =
        " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\"/></tileset>\n"
        " <tileset firstgid=\"5\" name=\"u\" tilewidth=\"8\" tileheight=\"8\"><image "
        "source=\"tiles.png\"/></tileset>\n";
    // dir.path() is the folder the map's image sources (tiles.png) are looked up in.
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapWith(2, 1, body, tileset), dir.path());
    ASSERT_NE(map, nullptr);
    // Four tile layers: "top", "L", "deep" and "after". "gone" sits in a group with visible="0"
    // and is not counted.
    EXPECT_EQ(map->getLayerNum(), 4);
    EXPECT_EQ(map->getLayer("gone"), nullptr);
    EXPECT_EQ(map->getChildByName("hidden picture"), nullptr);
    // z is the layer's place among the loaded tile layers, and the tag is expected to equal it.
    struct Expected {
        const char* name;
        int z;
        Vec2 position;  // Tiled's offsets, y down, become the node's position, y up
        uint8_t opacity;
    } cases[] = {
        {"top", 0, Vec2(0, 0), 255},
        {"L", 1, Vec2(5, -3), 64},      // (4 + 1, -(2 + 1)), 0.5 * 0.5
        {"deep", 2, Vec2(14, -2), 64},  // (4 + 10, -2), 0.5 * 0.5
        {"after", 3, Vec2(0, 0), 255},
    };
    for (const Expected& e : cases) {
        TMXLayer* l = map->getLayer(e.name);
        ASSERT_NE(l, nullptr) << e.name;
        EXPECT_EQ(l->getLocalZOrder(), e.z) << e.name;
        EXPECT_EQ(l->getTag(), e.z) << e.name;
        EXPECT_EQ(l->getPosition(), e.position) << e.name;
        EXPECT_EQ(l->getOpacity(), e.opacity) << e.name;
    }
    // Gid 5 reaches the second tileset's firstgid 5, so "L" draws from "u" rather than "t".
    EXPECT_EQ(map->getLayer("L")->getTileGIDAt(Vec2(1, 0)), 5u);
    EXPECT_EQ(map->getLayer("L")->getTileSet()->_name, "u");

    // The image layer: its top-left at its offset from the map's top-left, drawn between "L" and
    // "deep" as in the file.
    auto* picture = dynamic_cast<Sprite*>(map->getChildByName("picture"));
    ASSERT_NE(picture, nullptr);
    // The picture shares z 2 with "deep". Only the order in which the two are added puts it before
    // "deep" once the children are sorted.
    EXPECT_EQ(picture->getLocalZOrder(), 2);
    EXPECT_EQ(picture->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(picture->getPosition(), Vec2(17, 6));  // x 4 + 10 + 3; y 8 - 2
    // No opacity of its own: G's 0.5 times H's 0.5, as with the layers.
    EXPECT_EQ(picture->getOpacity(), 64);
    map->sortAllChildren();
    const auto& drawOrder = map->getChildren();
    const auto pictureAt = std::find(drawOrder.begin(), drawOrder.end(), picture) - drawOrder.begin();
    // Makes sure the picture has a neighbour on each side before at() reads them.
    ASSERT_TRUE(pictureAt > 0 && pictureAt + 1 < drawOrder.size());
    EXPECT_EQ(drawOrder.at(pictureAt - 1), map->getLayer("L"));
    EXPECT_EQ(drawOrder.at(pictureAt + 1), map->getLayer("deep"));

    // Objects of a grouped object group shift with their groups: x 1 + 14; y 8 - 0 - 2 - 0.
    TMXObjectGroup* objects = map->getObjectGroup("O");
    ASSERT_NE(objects, nullptr);
    // The offset adds G's and H's offsets (4 + 10, 2 + 0) and keeps Tiled's y-down sign. The
    // object's y below then takes it off.
    EXPECT_EQ(objects->getPositionOffset(), Vec2(14, 2));
    EXPECT_FLOAT_EQ(objects->getObject("o")->x, 15);
    EXPECT_FLOAT_EQ(objects->getObject("o")->y, 6);
}

TEST_F(TmxGroupTest, AMapOfOnlyGroupedLayersBuildsThemFromAFile) {
    const std::string path = dir.write(
        "g.tmx", mapWith(2, 1,
                         "<group name=\"G\"><layer name=\"L\" width=\"2\" height=\"1\"><data encoding=\"csv\">2,2"
                         "</data></layer></group>\n"));
    TMXTiledMap* map = TMXTiledMap::create(path);
    ASSERT_NE(map, nullptr);
    // The group itself adds no child: the map's only child is "L".
    EXPECT_EQ(map->getChildrenCount(), 1);
    ASSERT_NE(map->getLayer("L"), nullptr);
    EXPECT_EQ(map->getLayer("L")->getTileGIDAt(Vec2(0, 0)), 2u);
    // Visiting the map fills the layer's draw data; both cells hold gid 2, so two tiles are drawn.
    Renderer renderer;
    map->visit(&renderer, Mat4(), Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(map->getLayer("L")->getDrawnTileCount(), 2);
}

TEST_F(TmxGroupTest, WhatTheReaderDoesNotTakeIsRefusedWithOneLineNamingTheMapAndTheReason) {
    std::string deep = layer("L");
    // One group more than kMaxGroupDepth around "L". shallowEnough below has exactly
    // kMaxGroupDepth and must load.
    for (int i = 0; i <= TMXMapInfo::kMaxGroupDepth; ++i) deep = "<group>" + deep + "</group>";
    std::string shallowEnough = layer("L");
    for (int i = 0; i < TMXMapInfo::kMaxGroupDepth; ++i) shallowEnough = "<group>" + shallowEnough + "</group>";
    // Three layers of 4096 x 4096 ask for 3 * 2^24 tiles: refused before any of their data is read
    // (the data would not match either, and that would be a second line).
    std::string tooMany;
    // Each layer holds 4096 * 4096 = 16777216 tiles; three make 50331648, above the 33554432 in
    // the expected reason.
    for (int i = 0; i < 3; ++i)
        tooMany += "<group><layer name=\"big\" width=\"4096\" height=\"4096\"><data/></layer></group>";
    struct Case {
        const char* name;
        std::string body;
        const char* reason;  // empty: the map loads
    } cases[] = {
        {"zstd in a group",
         "<group>" +
             std::string("<layer name=\"z\" width=\"2\" height=\"1\"><data encoding=\"base64\" "
                         "compression=\"zstd\">KLUv/SAIQQAAAQAAAAIAAAA=</data></layer>") +
             "</group>",
         "layer 'z' of '%s' refused: compression 'zstd' is not supported"},
        {"groups too deep", deep, "'%s' refused: its groups nest deeper than 64"},
        {"groups as deep as allowed", shallowEnough, ""},
        {"too many tiles", tooMany,
         "'%s' refused: its layers hold 50331648 tiles, more than the 33554432 a map may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("refused.tmx", mapWith(2, 1, c.body));
        platformtest::LogCapture log;
        TMXTiledMap* map = TMXTiledMap::create(path);
        // An empty reason means the map loads and writes nothing to the log.
        if (*c.reason == '\0') {
            EXPECT_NE(map, nullptr);
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        EXPECT_EQ(map, nullptr);
        char expected[256];
        // Each reason is a printf format whose %s is the map's path.
        std::snprintf(expected, sizeof expected, c.reason, path.c_str());
        // Exactly one line per refused map, so no second message about the layer data follows the
        // refusal.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "TMX: " + std::string(expected));
    }
}

TEST_F(TmxGroupTest, AMapOfAMillionTilesInTwoLayersIsNotRefused) {
    // 1000 * 1000 gids per layer, two layers: 2000000 tiles, well under the 33554432 limit. Zlib
    // keeps the text of that data small.
    const std::vector<uint32_t> gids(1000 * 1000, 2);
    const std::string data = dataElement(gids, Encoding::Zlib);
    const std::string body = "<layer name=\"a\" width=\"1000\" height=\"1000\">" + data + "</layer><group>" +
                             "<layer name=\"b\" width=\"1000\" height=\"1000\">" + data + "</layer></group>";
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapWith(1000, 1000, body), dir.path());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayerNum(), 2);
    // The last cell of the grouped layer shows its data was read in full.
    EXPECT_EQ(map->getLayer("b")->getTileGIDAt(Vec2(999, 999)), 2u);
}

TEST_F(TmxGroupTest, EachLayerDrawsFromTheLastTilesetItsHighestGidReaches) {
    // Tiled writes tilesets in rising firstgid; a file that does not still picks the last one in
    // the file that the layer's highest gid reaches.
    auto tilesets = [](const std::vector<int>& firstGids) {
        std::string s;
        for (int g : firstGids)
            s += "<tileset firstgid=\"" + std::to_string(g) + "\" name=\"" + std::to_string(g) +
                 "\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\"/></tileset>";
        return s;
    };
    std::vector<int> many;
    // Firstgids 1, 3, 5 ... 5999 (1 + 2 * 2999).
    for (int i = 0; i < 3000; ++i) many.push_back(1 + 2 * i);
    struct Case {
        std::vector<int> firstGids;
        std::string gids;
        const char* picked;
    } cases[] = {
        {{1, 100}, "5,0", "1"},   {{1, 100}, "5,150", "100"}, {{100, 1}, "150,5", "1"}, {{100, 1, 50}, "60,0", "50"},
        {{10, 20}, "12,3", "10"}, {many, "3,4000", "3999"},   {many, "5999,0", "5999"}, {many, "1,0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gids);
        TMXTiledMap* map =
            TMXTiledMap::createWithXML(mapWith(2, 1, layer("L", "", c.gids), tilesets(c.firstGids)), dir.path());
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->getLayer("L"), nullptr);
        EXPECT_EQ(map->getLayer("L")->getTileSet()->_name, c.picked);
    }
    // Below every tileset, or empty: no layer.
    TMXTiledMap* none =
        TMXTiledMap::createWithXML(mapWith(2, 1, layer("L", "", "3,0"), tilesets({10, 20})), dir.path());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getLayer("L"), nullptr);
}

TEST_F(TmxGroupTest, ALayerDrawsAtMostItsBoundOfTilesHoweverSmallTheyAre) {
    // One row more than the bound's 1024 x 1024, of tiles a millionth of a pixel wide: every tile
    // is in view.
    const int cols = 1024, rows = 1025;
    // 1024 * 1025 = 1049600 tiles, one row past the 1048576 named in the expected log line.
    const std::vector<uint32_t> gids(static_cast<size_t>(cols) * rows, 1);
    // Tiles this small put the whole layer inside any view, so culling removes none of them.
    const std::string tiny = "0.000001";
    const std::string text = "<map orientation=\"orthogonal\" width=\"1024\" height=\"1025\" tilewidth=\"" + tiny +
                             "\" tileheight=\"" + tiny + "\"><tileset firstgid=\"1\" tilewidth=\"" + tiny +
                             "\" tileheight=\"" + tiny +
                             "\"><image source=\"tiles.png\"/></tileset>"
                             "<layer name=\"dust\" width=\"1024\" height=\"1025\">" +
                             dataElement(gids, Encoding::Zlib) + "</layer></map>";
    TMXTiledMap* map = TMXTiledMap::createWithXML(text, dir.path());
    ASSERT_NE(map, nullptr);
    TMXLayer* dust = map->getLayer("dust");
    // Captured across both frames: the single expected line shows the message is written once, not
    // once per frame.
    platformtest::LogCapture log;
    for (int frame = 0; frame < 2; ++frame) {
        // Changing a cell makes the layer rebuild its draw data on this visit.
        dust->setTileGID(1, Vec2(static_cast<float>(frame), 0));  // the second frame rebuilds too
        Renderer renderer;
        // A different parent transform on each frame, so the layer's position changes as well.
        map->visit(&renderer, Mat4::translation(static_cast<float>(frame), 0, 0), Node::FLAGS_TRANSFORM_DIRTY);
        size_t vertices = 0;
        for (RenderCommand* c : renderer.getQueuedCommands())
            if (c->getType() == RenderCommand::Type::TRIANGLES_COMMAND)
                vertices += static_cast<TrianglesCommand*>(c)->getTriangles().vertexCount;
        EXPECT_EQ(dust->getDrawnTileCount(), TMXLayer::kMaxDrawnTiles);
        // Four vertices per tile quad.
        EXPECT_EQ(vertices, static_cast<size_t>(TMXLayer::kMaxDrawnTiles) * 4);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "TMX: layer 'dust' has 1048576 tiles or more in view; it draws no more than that");
}
