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
    testsupport::GLWindow _window;
    TempDir _dir;
};

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kWhite(255, 255, 255, 255), kBlack(0, 0, 0, 255),
    kBlue(0, 0, 255, 255);

}  // namespace

TEST_F(TmxPixelTest, TilesLandInTheirCellsWithTheirFlips) {
    // 8 x 6 cells of 8 px fill the window; row 0 is the top row of the window.
    std::vector<uint32_t> gids(8 * 6, 0);
    gids[0] = 1;                                       // top-left: red | green
    gids[1] = 1 | kTMXTileHorizontalFlag;              // green | red
    gids[2] = 2;                                       // white over black
    gids[3] = 2 | kTMXTileVerticalFlag;                // black over white
    gids[4] = 1 | kTMXTileDiagonalFlag;                // transposed: red over green
    gids[5 * 8 + 7] = 2;                               // bottom-right
    gids[5 * 8] = 1;                                   // bottom-left
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(8, 6, dataElement(gids, Encoding::Zlib)), _dir.path());
    ASSERT_NE(map, nullptr);
    draw(map);
    struct Probe {
        int x, y;
        Color4B expected;
    } probes[] = {
        {1, 46, kRed},   {6, 46, kGreen},  // cell (0,0) spans y 40..47
        {9, 46, kGreen}, {14, 46, kRed},
        {19, 46, kWhite}, {19, 41, kBlack},
        {27, 46, kBlack}, {27, 41, kWhite},
        {35, 46, kRed},  {35, 41, kGreen},
        {60, 6, kWhite}, {60, 1, kBlack},
        {44, 20, kBlue},  // an empty cell shows the clear colour
    };
    for (const Probe& p : probes) {
        const Color4B c = testsupport::GLWindow::readPixel(p.x, p.y);
        EXPECT_EQ(c.r, p.expected.r) << p.x << "," << p.y;
        EXPECT_EQ(c.g, p.expected.g) << p.x << "," << p.y;
        EXPECT_EQ(c.b, p.expected.b) << p.x << "," << p.y;
    }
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
        for (int i = 0; i < kWidth * kHeight; ++i) painted += px[i * 4] != 0 || px[i * 4 + 1] != 0 || px[i * 4 + 2] != 255;
        EXPECT_GT(painted, 0) << file;
    }
}
