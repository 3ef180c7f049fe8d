// Drawing a 512 x 512 tile map against a 32 x 32 one through the same 256 x 192 view, scrolled by
// a tile every frame so each frame re-culls and rebuilds its vertices. With culling the cost
// follows the view: the two should be within 1.2x of each other.
//
// Loading and drawing once the maps that cost without bound, each beside a fair reference that
// reads the same kind of map within the limits (run each alone with --benchmark_filter: peak_MB is
// the process's peak resident size):
//   24 layers of 4096 x 4096 zlib tiles (2 MB of text) against 2 such layers;
//   3,000 tilesets and one 2048 x 2048 layer against the same layer with one tileset;
//   4096 x 4096 tiles of 1e-6 px (all in view) against the same map with 16 px tiles.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>
#include <sys/resource.h>

#include "HeadlessBench.h"

#include <algorithm>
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
        const std::string d =
            std::filesystem::temp_directory_path().string() + "/bench_tmx_" + std::to_string(getpid()) + "/";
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
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + ns + "\" height=\"" + ns + "\" tilewidth=\"" +
           ts + "\" tileheight=\"" + ts + "\"><tileset firstgid=\"1\" tilewidth=\"" + ts + "\" tileheight=\"" + ts +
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

// The base64 of n x n gids of 1, zlib-compressed: a few kilobytes for millions of tiles. Deflated
// from one small block fed again and again, so that making the input does not raise the peak.
std::string packedOnes(int n) {
    std::vector<unsigned char> block(64 * 1024, 0);
    for (size_t i = 0; i < block.size(); i += 4) block[i] = 1;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::vector<unsigned char> packed;
    unsigned char chunk[16 * 1024];
    size_t left = static_cast<size_t>(n) * n * 4;
    do {
        const size_t take = std::min(left, block.size());
        left -= take;
        z.next_in = block.data();
        z.avail_in = static_cast<uInt>(take);
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            packed.insert(packed.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    const size_t packedSize = packed.size();
    std::string out(4 * ((packedSize + 2) / 3) + 1, '\0');
    out.resize(static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), packed.data(), static_cast<int>(packedSize))));
    return out;
}

// layers layers of n x n tiles under tilesets tilesets (the first holding the image), tiles of
// tile px.
std::string heavyMap(int layers, int n, int tilesets, const std::string& tile) {
    const std::string ns = std::to_string(n), data = packedOnes(n);
    std::string text = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + ns + "\" height=\"" + ns +
                       "\" tilewidth=\"" + tile + "\" tileheight=\"" + tile + "\">";
    for (int t = 0; t < tilesets; ++t)
        text += "<tileset firstgid=\"" + std::to_string(1 + t) + "\" name=\"s\" tilewidth=\"" + tile +
                "\" tileheight=\"" + tile + "\">" + (t == 0 ? "<image source=\"t.png\"/>" : "") + "</tileset>";
    for (int l = 0; l < layers; ++l)
        text += "<layer name=\"l" + std::to_string(l) + "\" width=\"" + ns + "\" height=\"" + ns +
                "\"><data encoding=\"base64\" compression=\"zlib\">" + data + "</data></layer>";
    return text + "</map>";
}

enum HeavyCase { kManyLayers, kTwoLayers, kManyTilesets, kOneTileset, kTinyTiles, kPlainTiles };

void BM_LoadAndDrawOnce(benchmark::State& state) {
    const auto which = static_cast<HeavyCase>(state.range(0));
    std::string text;
    switch (which) {
        case kManyLayers:
            text = heavyMap(24, 4096, 1, "16");
            break;
        case kTwoLayers:
            text = heavyMap(2, 4096, 1, "16");
            break;
        case kManyTilesets:
            text = heavyMap(1, 2048, 3000, "16");
            break;
        case kOneTileset:
            text = heavyMap(1, 2048, 1, "16");
            break;
        case kTinyTiles:
            text = heavyMap(1, 4096, 1, "0.000001");
            break;
        case kPlainTiles:
            text = heavyMap(1, 4096, 1, "16");
            break;
    }
    state.counters["text_KB"] = static_cast<double>(text.size()) / 1024;
    int children = 0;
    for (auto _ : state) {
        TMXTiledMap* map = TMXTiledMap::createWithXML(text, workDir());
        children = map != nullptr ? static_cast<int>(map->getChildrenCount()) : -1;
        if (map != nullptr) {
            map->setShowWinSize(Size(1920, 1080));  // a full-HD view around the map's corner
            Renderer renderer;
            map->visit(&renderer, Mat4(), Node::FLAGS_TRANSFORM_DIRTY);
            benchmark::DoNotOptimize(renderer.getQueuedCommandCount());
            renderer.clear();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["layers"] = children;  // -1: the map was refused
}
BENCHMARK(BM_LoadAndDrawOnce)->DenseRange(kManyLayers, kPlainTiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!startHeadlessBench(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    std::filesystem::remove_all(workDir(), ec);
    return 0;
}
