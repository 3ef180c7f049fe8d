// Tile maps drawn into a real window under X: placement, flips and nearest filtering, read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "2d/TMXTiledMap.h"
#include "GLWindow.h"
#include "TmxKit.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;
using cocos2d::experimental::TMXTiledMap;
using namespace tmxtest;

namespace {

class TmxPixelTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 48;
    void SetUp() override {
        const std::string skip = _window.open("tmx", kWidth, kHeight);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    void TearDown() override { _window.close(); }
    void draw(Node* node) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->setClearColor(Color4F(0, 0, 1, 1));
        renderer->clear();
        node->visit(renderer, Mat4(), 0);
        renderer->render();
        glFinish();
    }
    struct Probe {
        int x, y;
        Color4B expected;
    };
    // Each pixel within tolerance of its colour in every channel.
    static void expectPixels(const std::vector<Probe>& probes, int tolerance) {
        for (const Probe& p : probes) {
            const Color4B c = testsupport::GLWindow::readPixel(p.x, p.y);
            EXPECT_NEAR(c.r, p.expected.r, tolerance) << p.x << "," << p.y;
            EXPECT_NEAR(c.g, p.expected.g, tolerance) << p.x << "," << p.y;
            EXPECT_NEAR(c.b, p.expected.b, tolerance) << p.x << "," << p.y;
        }
    }
    testsupport::GLWindow _window;
    TempDir _dir;
};

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kWhite(255, 255, 255, 255), kBlack(0, 0, 0, 255),
    kBlue(0, 0, 255, 255);

}  // namespace

TEST_F(TmxPixelTest, TilesLandInTheirCellsWithTheirFlips) {
    // 8 x 6 cells of 8 px fill the window; row 0 is the top row of the window.
    std::vector<uint32_t> gids(8 * 6, 0);
    gids[0] = 1;                           // top-left: red | green
    gids[1] = 1 | kTMXTileHorizontalFlag;  // green | red
    gids[2] = 2;                           // white over black
    gids[3] = 2 | kTMXTileVerticalFlag;    // black over white
    gids[4] = 1 | kTMXTileDiagonalFlag;    // transposed: red over green
    gids[5 * 8 + 7] = 2;                   // bottom-right
    gids[5 * 8] = 1;                       // bottom-left
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(8, 6, dataElement(gids, Encoding::Zlib)), _dir.path());
    ASSERT_NE(map, nullptr);
    draw(map);
    expectPixels(
        {
            {1, 46, kRed},
            {6, 46, kGreen},  // cell (0,0) spans y 40..47
            {9, 46, kGreen},
            {14, 46, kRed},
            {19, 46, kWhite},
            {19, 41, kBlack},
            {27, 46, kBlack},
            {27, 41, kWhite},
            {35, 46, kRed},
            {35, 41, kGreen},
            {60, 6, kWhite},
            {60, 1, kBlack},
            {44, 20, kBlue},  // an empty cell shows the clear colour
        },
        0);
    // Nearest filtering: at twice the size, the colour edge stays one pixel sharp.
    map->setScale(2);
    draw(map);
    const Color4B left = testsupport::GLWindow::readPixel(7, 2), right = testsupport::GLWindow::readPixel(8, 2);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(right.r, 0);
    EXPECT_EQ(right.g, 255);
}

TEST_F(TmxPixelTest, FixtureMapsPaint) {
    const std::string fixtures = std::string(CLIENT_FIXTURES_DIR) + "/ui/tmx/";
    for (const char* file : {"orthogonal/orthogonal-test1.tmx", "orthogonal/orthogonal-test5-csv.tmx",
                             "orthogonal/xml-test.tmx", "tiled/perspective_walls.tmx"}) {
        TMXTiledMap* map = TMXTiledMap::create(fixtures + file);
        ASSERT_NE(map, nullptr) << file;
        // The whole map, shrunk into the window.
        map->setScale(std::min(kWidth / map->getContentSize().width, kHeight / map->getContentSize().height));
        draw(map);
        unsigned char px[kWidth * kHeight * 4] = {};
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px);
        int painted = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            painted += px[i * 4] != 0 || px[i * 4 + 1] != 0 || px[i * 4 + 2] != 255;
        EXPECT_GT(painted, 0) << file;
    }
}

TEST_F(TmxPixelTest, GroupsMoveFadeAndHideWhatTheyHoldAndImageLayersPaint) {
    std::vector<uint32_t> one(8 * 6, 0), all(8 * 6, 2);
    one[0] = 1;
    const std::string body =
        "<group offsetx=\"8\" offsety=\"8\" opacity=\"0.5\"><layer name=\"g\" width=\"8\" height=\"6\">" +
        dataElement(one, Encoding::Csv) + "</layer></group>" +
        "<group visible=\"0\"><group><layer name=\"h\" width=\"8\" height=\"6\">" + dataElement(all, Encoding::Csv) +
        "</layer></group></group>" + "<imagelayer name=\"p\" offsetx=\"32\"><image source=\"tiles.png\"/></imagelayer>";
    std::string text = mapText(8, 6, dataElement(std::vector<uint32_t>(8 * 6, 0), Encoding::Csv), "orthogonal", body);
    TMXTiledMap* map = TMXTiledMap::createWithXML(text, _dir.path());
    ASSERT_NE(map, nullptr);
    draw(map);
    expectPixels(
        {
            {9, 36, Color4B(128, 0, 128, 255)},  // tile 1 moved one cell right and down, half faded over blue
            {14, 36, Color4B(0, 128, 128, 255)},
            {1, 46, kBlue},   // where it was
            {44, 20, kBlue},  // the hidden group's layer would cover everything
            {33, 44, kRed},
            {37, 44, kGreen},  // the image layer's top-left at (32, 0) from the top-left
            {45, 46, kWhite},
            {45, 41, kBlack},
        },
        4);
}
