// Drawing a 512 x 512 tile map against a 32 x 32 one through the same 256 x 192 view, scrolled by
// a tile every frame so each frame re-culls and rebuilds its vertices. With culling the cost
// follows the view: the two should be within 1.2x of each other.
#include <benchmark/benchmark.h>

#include "HeadlessBench.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "2d/TMXTiledMap.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"

using namespace cocos2d;
using cocos2d::experimental::TMXTiledMap;

namespace {

constexpr int kTile = 16;

const std::string& workDir() {
    static const std::string dir = [] {
        const std::string d = std::filesystem::temp_directory_path().string() + "/bench_tmx_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(d);
        std::vector<unsigned char> px(64 * 64 * 4, 200);
        Image image;
        image.initWithRawData(px.data(), static_cast<ssize_t>(px.size()), 64, 64, 8);
        image.saveToFile(d + "t.png", false);
        return d;
    }();
    return dir;
}

// A full layer of n x n tiles of a 4 x 4 tileset, CSV.
std::string mapOf(int n) {
    std::string csv;
    csv.reserve(static_cast<size_t>(n) * n * 3);
    for (int i = 0; i < n * n; ++i) csv += std::to_string(1 + i % 16) + (i + 1 < n * n ? "," : "");
    const std::string ns = std::to_string(n), ts = std::to_string(kTile);
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + ns + "\" height=\"" + ns + "\" tilewidth=\"" + ts +
           "\" tileheight=\"" + ts + "\"><tileset firstgid=\"1\" tilewidth=\"" + ts + "\" tileheight=\"" + ts +
           "\"><image source=\"t.png\"/></tileset><layer name=\"l\" width=\"" + ns + "\" height=\"" + ns +
           "\"><data encoding=\"csv\">" + csv + "</data></layer></map>";
}

void BM_DrawMapThroughView(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapOf(n), workDir());
    if (map == nullptr) {
        state.SkipWithError("map did not load");
        return;
    }
    map->retain();
    map->setShowWinSize(Size(256, 192));
    const Size visible = Director::getInstance()->getVisibleSize();
    const Vec2 centre(visible.width / 2, visible.height / 2);
    Renderer renderer;
    int step = 0;
    for (auto _ : state) {
        // The view's centre wanders over the first 256 x 256 px, inside both maps.
        const float x = 128 + static_cast<float>((step * kTile) % 256), y = 128 + static_cast<float>((step * 7) % 256);
        map->visit(&renderer, Mat4::translation(centre.x - x, centre.y - y), Node::FLAGS_TRANSFORM_DIRTY);
        benchmark::DoNotOptimize(renderer.getQueuedCommandCount());
        renderer.clear();
        ++step;
    }
    map->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_DrawMapThroughView)->Arg(32)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!startHeadlessBench(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove_all(workDir(), ec);
    return 0;
}
