// Tile maps: every encoding reads the same tiles, refused files, objects, tile API and culling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "2d/TMXTiledMap.h"
#include "TmxKit.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Renderer.h"

using namespace cocos2d;
using cocos2d::experimental::TMXLayer;
using cocos2d::experimental::TMXTiledMap;
using namespace tmxtest;

namespace {

// Hand-made Tiled maps kept with the client's fixtures and loaded by FixtureMapsLoad.
const std::string kFixtures = std::string(CLIENT_FIXTURES_DIR) + "/ui/tmx/";

// A 4 x 3 layer with every flip bit somewhere.
const std::vector<uint32_t> kGids = {
    1, 2, 0, 1 | kTMXTileHorizontalFlag, 2 | kTMXTileVerticalFlag, 0, 1 | kTMXTileDiagonalFlag, 2,
    0, 0, 1, 2 | kTMXFlipedAll};

// The triangle commands visiting node queues, and how many tiles they hold.
std::vector<TrianglesCommand*> queued(Node* node, Renderer& renderer, const Mat4& at = Mat4()) {
    // Commands add to the renderer's queue, so callers pass a fresh renderer or clear it first.
    node->visit(&renderer, at, Node::FLAGS_TRANSFORM_DIRTY);  // the parent transform differs per call
    std::vector<TrianglesCommand*> found;
    for (RenderCommand* c : renderer.getQueuedCommands())
        if (c->getType() == RenderCommand::Type::TRIANGLES_COMMAND) found.push_back(static_cast<TrianglesCommand*>(c));
    return found;
}

class TmxTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    TempDir dir;
};

}  // namespace

TEST_F(TmxTest, TheSameMapSavedFiveWaysReadsTheSameTiles) {
    const Encoding encodings[] = {Encoding::Xml, Encoding::Csv, Encoding::Base64, Encoding::Zlib, Encoding::Gzip};
    for (Encoding e : encodings) {
        // The trace shows the encoding as its enumerator's index: 0 is Xml, and so on up to 4 for
        // Gzip.
        SCOPED_TRACE(static_cast<int>(e));
        TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(4, 3, dataElement(kGids, e)), dir.path());
        ASSERT_NE(map, nullptr);
        TMXLayer* layer = map->getLayer("ground");
        ASSERT_NE(layer, nullptr);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                TMXTileFlags flags;
                const uint32_t gid = layer->getTileGIDAt(Vec2(col, row), &flags);
                // The gid comes back with its flip bits masked off, and the bits come back
                // separately in flags.
                EXPECT_EQ(gid, kGids[row * 4 + col] & kTMXFlippedMask) << col << "," << row;
                EXPECT_EQ(static_cast<uint32_t>(flags), kGids[row * 4 + col] & kTMXFlipedAll) << col << "," << row;
            }
        }
        EXPECT_EQ(map->getMapSize().width, 4);
        EXPECT_EQ(map->getProperty("mood"), "calm");
        EXPECT_EQ(map->getPropertiesForGID(2).at("kind"), "wall");
        EXPECT_TRUE(map->getPropertiesForGID(1).empty());
        // Four tiles of 8 px make a layer 32 px wide.
        EXPECT_EQ(layer->getContentSize().width, 32);
    }
}

TEST_F(TmxTest, DataThatDoesNotMatchItsLayerIsRefused) {
    // Eleven and thirteen gids for a layer of 4 * 3 = 12 cells.
    const std::vector<uint32_t> eleven(kGids.begin(), kGids.end() - 1);
    std::vector<uint32_t> thirteen = kGids;
    thirteen.push_back(1);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"short csv", mapText(4, 3, dataElement(eleven, Encoding::Csv))},
        {"long csv", mapText(4, 3, dataElement(thirteen, Encoding::Csv))},
        {"short xml", mapText(4, 3, dataElement(eleven, Encoding::Xml))},
        {"long base64", mapText(4, 3, dataElement(thirteen, Encoding::Base64))},
        {"short zlib", mapText(4, 3, dataElement(eleven, Encoding::Zlib))},
        {"long gzip", mapText(4, 3, dataElement(thirteen, Encoding::Gzip))},
        {"inflated layer size",
         mapText(4, 3, dataElement(kGids, Encoding::Zlib), "orthogonal", "", "width=\"4000\" height=\"3000\"")},
        {"huge layer size", mapText(4, 3, dataElement(kGids, Encoding::Csv), "orthogonal", "",
                                    "width=\"2000000000\" height=\"2000000000\"")},
        {"negative layer size",
         mapText(4, 3, dataElement(kGids, Encoding::Csv), "orthogonal", "", "width=\"-4\" height=\"-3\"")},
        {"garbage base64", mapText(4, 3, "<data encoding=\"base64\">!!!!</data>")},
        {"corrupt zlib", mapText(4, 3, "<data encoding=\"base64\" compression=\"zlib\">AAAAAAAA</data>")},
        {"unknown compression", mapText(4, 3, "<data encoding=\"base64\" compression=\"zstd\">AAAA</data>")},
        {"csv with words", mapText(4, 3, "<data encoding=\"csv\">1,2,x</data>")},
        {"not xml", "<map"},
        {"no map", "<?xml version=\"1.0\"?><tileset/>"},
        {"missing tsx",
         "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" "
         "source=\"none.tsx\"/></map>"},
    };
    // Each case must give nullptr rather than a map read in part.
    for (const Case& c : cases) EXPECT_EQ(TMXTiledMap::createWithXML(c.text, dir.path()), nullptr) << c.name;
    EXPECT_EQ(TMXTiledMap::create(dir.path() + "no-such.tmx"), nullptr);
}

TEST_F(TmxTest, AMissingTilesetImageLoadsTheDataButDrawsNothing) {
    std::string text = mapText(4, 3, dataElement(kGids, Encoding::Csv));
    // "tiles.png" occurs once in mapText's output, as the tileset's image; 9 is its length.
    text.replace(text.find("tiles.png"), 9, "gone.png");
    TMXTiledMap* map = TMXTiledMap::createWithXML(text, dir.path());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayer("ground")->getTileGIDAt(Vec2(1, 0)), 2u);
    Renderer renderer;
    EXPECT_TRUE(queued(map, renderer).empty());
}

TEST_F(TmxTest, ObjectGroupsCountYFromTheBottom) {
    const std::string objects =
        " <objectgroup name=\"things\" x=\"1\" y=\"0\">\n"
        "  <properties><property name=\"layer\" value=\"top\"/></properties>\n"
        "  <object id=\"3\" name=\"box\" type=\"crate\" x=\"4\" y=\"6\" width=\"10\" height=\"5\" rotation=\"45\">\n"
        "   <properties><property name=\"hp\" value=\"3\"/></properties></object>\n"
        "  <object id=\"4\" name=\"shape\" x=\"0\" y=\"24\"><polygon points=\"0,0 8,-4 16,0\"/></object>\n"
        "  <object id=\"5\" name=\"path\" x=\"2\" y=\"2\"><polyline points=\"0,0 3.5,7\"/></object>\n"
        " </objectgroup>\n";
    TMXTiledMap* map =
        TMXTiledMap::createWithXML(mapText(4, 3, dataElement(kGids, Encoding::Csv), "orthogonal", objects), dir.path());
    ASSERT_NE(map, nullptr);
    TMXObjectGroup* group = map->getObjectGroup("things");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(map->getObjectGroup("nothing"), nullptr);
    EXPECT_EQ(group->getProperty("layer"), "top");
    // The group's x of 1 becomes 8 px here (one 8 px tile), and the box's x of 4 gains it, giving
    // 12.
    EXPECT_EQ(group->getPositionOffset(), Vec2(8, 0));
    const TMXObject* box = group->getObject("box");
    ASSERT_NE(box, nullptr);
    // Map height 24 px: 24 - 6 - 0 - 5.
    EXPECT_FLOAT_EQ(box->y, 13);
    EXPECT_FLOAT_EQ(box->x, 12);
    EXPECT_EQ(box->type, "crate");
    EXPECT_EQ(box->id, 3);
    EXPECT_FLOAT_EQ(box->rotation, 45);
    EXPECT_EQ(box->properties.at("hp"), "3");
    const TMXObject* shape = group->getObject("shape");
    ASSERT_NE(shape, nullptr);
    // 24 - 24 - 0 - 0 = 0. The shape's own points keep their signs as written in the file.
    EXPECT_FLOAT_EQ(shape->y, 0);
    EXPECT_EQ(shape->points, (std::vector<Vec2>{Vec2(0, 0), Vec2(8, -4), Vec2(16, 0)}));
    EXPECT_EQ(group->getObject("path")->polylinePoints, (std::vector<Vec2>{Vec2(0, 0), Vec2(3.5f, 7)}));
}

TEST_F(TmxTest, TileApiChangesWhatIsDrawn) {
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(4, 3, dataElement(kGids, Encoding::Csv)), dir.path());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    Renderer renderer;
    auto drawn = [&] {
        renderer.clear();
        queued(map, renderer);
        return layer->getDrawnTileCount();
    };
    // The eight non-zero cells of kGids.
    EXPECT_EQ(drawn(), 8);
    layer->setTileGID(2, Vec2(2, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 2u);
    // (2, 0) held 0, so filling it adds a tile.
    EXPECT_EQ(drawn(), 9);
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(drawn(), 8);
    layer->setTileGID(0, Vec2(1, 0));
    // Setting gid 0 clears the cell, as removeTileAt does.
    EXPECT_EQ(drawn(), 7);
    // Out of range: nothing happens.
    layer->setTileGID(1, Vec2(4, 0));
    layer->setTileGID(1, Vec2(-1, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(9, 9)), 0u);
    EXPECT_EQ(drawn(), 7);

    // getTileAt makes a sprite child for the cell and hands back the same one on the next call.
    // The cell (a horizontally flipped 1) is then drawn as that sprite and leaves the layer's
    // count, which goes from 7 to 6.
    Sprite* tile = layer->getTileAt(Vec2(3, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(3, 0)), tile);
    EXPECT_EQ(tile->getTag(), 3);
    EXPECT_EQ(tile->getPosition(), layer->getPositionAt(Vec2(3, 0)));
    EXPECT_TRUE(tile->isFlippedX());
    EXPECT_EQ(drawn(), 6);
    // The cell at (1, 1) holds 0, so there is no sprite to give.
    EXPECT_EQ(layer->getTileAt(Vec2(1, 1)), nullptr);
    layer->removeTileAt(Vec2(3, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    // Removing the cell also removes its sprite. The count stays at 6 because the sprite was not
    // in it.
    EXPECT_EQ(drawn(), 6);

    // Row 0 is the top: the map is 24 px tall, so the top row's cells start at y 16 and row 2
    // starts at y 0.
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(0, 16));
    EXPECT_EQ(layer->getPositionAt(Vec2(3, 2)), Vec2(24, 0));
}

TEST_F(TmxTest, OnlyTilesInsideTheShowRectangleAreDrawn) {
    const int n = 64;
    // A 64 x 64 layer, every cell gid 1, so every tile in view is drawn.
    std::vector<uint32_t> full(n * n, 1);
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(n, n, dataElement(full, Encoding::Zlib)), dir.path());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    const Size visible = Director::getInstance()->getVisibleSize();
    const Vec2 centre = Director::getInstance()->getVisibleOrigin() + Vec2(visible.width / 2, visible.height / 2);
    struct Case {
        Size show;
        Vec2 mapAt;
    } cases[] = {{Size(40, 24), Vec2(100, 60)}, {Size(40, 24), Vec2(300, 200)}, {Size(16, 80), Vec2(37, 211)}};
    for (Case c : cases) {
        c.mapAt = centre - c.mapAt;  // the given map point sits under the view's centre
        map->setShowWinSize(c.show);
        Renderer renderer;
        auto commands = queued(map, renderer, Mat4::translation(c.mapAt.x, c.mapAt.y));
        // The whole layer is queued as a single triangles command.
        ASSERT_EQ(commands.size(), 1u);
        const Rect show(centre.x - c.show.width / 2, centre.y - c.show.height / 2, c.show.width, c.show.height);
        // Every quad drawn lies within a tile of the rectangle; every cell inside it is drawn.
        const auto& t = commands[0]->getTriangles();
        int inside = 0;
        for (unsigned v = 0; v < t.vertexCount; v += 4) {
            // The first vertex of each quad is its corner in the map's space; adding mapAt puts it
            // in view space. The checks then allow one 8 px tile of slack on each side.
            const float x = t.positions[v * 2] + c.mapAt.x, y = t.positions[v * 2 + 1] + c.mapAt.y;
            EXPECT_GT(x + 8, show.getMinX() - 8);
            EXPECT_LT(x, show.getMaxX() + 8);
            EXPECT_GT(y + 8, show.getMinY() - 8);
            EXPECT_LT(y, show.getMaxY() + 8);
            inside += x + 8 > show.getMinX() && x < show.getMaxX() && y + 8 > show.getMinY() && y < show.getMaxY();
        }
        // For a 40 x 24 show size: 5 columns and 3 rows, at least 15 cells drawn, and fewer than
        // (5 + 4) * (3 + 4) = 63.
        const int cols = static_cast<int>(std::ceil(c.show.width / 8)),
                  rows = static_cast<int>(std::ceil(c.show.height / 8));
        EXPECT_GE(inside, cols * rows);
        EXPECT_LT(layer->getDrawnTileCount(), (cols + 4) * (rows + 4));
    }
    // Zero falls back to the visible size.
    map->setShowWinSize(Size(0, 5));
    Renderer renderer;
    queued(map, renderer);
    const int visibleTiles = layer->getDrawnTileCount();
    EXPECT_GE(visibleTiles,
              std::min(n * n, static_cast<int>((visible.width / 8) * std::min<float>(n, visible.height / 8))));
    // The map sits far off the view: nothing at all.
    Renderer far;
    map->setShowWinSize(Size(40, 24));
    // Either nothing is queued or the layer counts no tiles drawn.
    EXPECT_TRUE(queued(map, far, Mat4::translation(5000, 5000)).empty() || layer->getDrawnTileCount() == 0);
}

TEST_F(TmxTest, CreateWithShowSizeSetsEveryLayer) {
    const std::string path = dir.write("m.tmx", mapText(4, 3, dataElement(kGids, Encoding::Gzip)));
    TMXTiledMap* map = TMXTiledMap::createWithShowSize(path, Size(100, 50));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getShowWinSize(), Size(100, 50));
    EXPECT_EQ(map->getLayer("ground")->getShowSize(), Size(100, 50));
    // A negative width leaves the layer with an empty show size.
    map->setShowWinSize(Size(-1, 20));
    EXPECT_EQ(map->getLayer("ground")->getShowSize(), Size());
    EXPECT_EQ(TMXTiledMap::createWithShowSize(dir.path() + "none.tmx", Size(1, 1)), nullptr);
}

TEST_F(TmxTest, IsometricStaggeredAndHexagonal) {
    TMXTiledMap* iso =
        TMXTiledMap::createWithXML(mapText(4, 3, dataElement(kGids, Encoding::Csv), "isometric"), dir.path());
    ASSERT_NE(iso, nullptr);
    TMXLayer* layer = iso->getLayer("ground");
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(12, 16));
    EXPECT_EQ(layer->getPositionAt(Vec2(1, 0)), Vec2(16, 12));
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 1)), Vec2(8, 12));
    Renderer renderer;
    EXPECT_EQ(queued(iso, renderer).size(), 1u);
    // The isometric layer draws the same eight non-zero cells as the orthogonal one.
    EXPECT_EQ(layer->getDrawnTileCount(), 8);
    for (const char* o : {"staggered", "hexagonal"}) {
        // Staggered and hexagonal maps load their tile data, but nothing is queued for drawing.
        TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(4, 3, dataElement(kGids, Encoding::Csv), o), dir.path());
        ASSERT_NE(map, nullptr) << o;
        EXPECT_EQ(map->getLayer("ground")->getTileGIDAt(Vec2(1, 0)), 2u);
        Renderer r;
        EXPECT_TRUE(queued(map, r).empty()) << o;
    }
}

TEST_F(TmxTest, FixtureMapsLoad) {
    struct Case {
        const char* file;
        int layers;
        const char* layer;
        Vec2 at;
        uint32_t gid;
    } cases[] = {
        {"orthogonal/orthogonal-test1.tmx", 1, "Layer 0", Vec2(0, 0), 0},
        {"orthogonal/orthogonal-test5-csv.tmx", 3, "Layer 0", Vec2(0, 6), 14},
        {"orthogonal/xml-test.tmx", 1, "Layer 0", Vec2(0, 0), 10},
        {"tiled/perspective_walls.tmx", 3, "Walls", Vec2(0, 0), 0},
    };
    for (const Case& c : cases) {
        TMXTiledMap* map = TMXTiledMap::create(kFixtures + c.file);
        ASSERT_NE(map, nullptr) << c.file;
        EXPECT_GE(map->getLayerNum(), 1) << c.file;
        // Layer counts are checked as a range, at least 1 and no more than the case's count.
        EXPECT_LE(map->getLayerNum(), c.layers) << c.file;
        TMXLayer* layer = map->getLayer(c.layer);
        ASSERT_NE(layer, nullptr) << c.file;
        EXPECT_EQ(layer->getTileGIDAt(c.at), c.gid) << c.file;
        ASSERT_NE(layer->getTexture(), nullptr) << c.file;
        Renderer renderer;
        EXPECT_FALSE(queued(map, renderer).empty()) << c.file;
    }
    // The external tileset's margin, spacing, offset and tile properties.
    TMXTiledMap* walls = TMXTiledMap::create(kFixtures + "tiled/perspective_walls.tmx");
    ASSERT_NE(walls, nullptr);
    TMXTilesetInfo* ts = walls->getLayer("Walls")->getTileSet();
    EXPECT_EQ(ts->_tileOffset, Vec2(-32, 0));
    EXPECT_EQ(walls->getPropertiesForGID(14).at("door"), "true");
    TMXTiledMap* ortho = TMXTiledMap::create(kFixtures + "orthogonal/orthogonal-test1.tmx");
    TMXTilesetInfo* o = ortho->getLayer("Layer 0")->getTileSet();
    EXPECT_EQ(o->_margin, 2);
    EXPECT_EQ(o->_spacing, 2);
    // Margin 2 and spacing 2 give each tile a step of 103 x 173 px. Gid 11 is index 10, which is
    // row 1, column 1 (10 = 1 * 9 + 1).
    EXPECT_EQ(o->getRectForGID(1), Rect(2, 2, 101, 171));
    EXPECT_EQ(o->getRectForGID(11), Rect(2 + 103, 2 + 173, 101, 171));  // nine columns fit in 1024 px
}
