// checkReleaseTex over 10,000 cached textures, against the reference work of the same release
// done by hand: sort the unused textures by last draw and remove them through the cache's own
// removeTextureForKey until the sum fits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace cocos2d;

namespace {

constexpr int kTextures = 10000;

// Fills the cache with kTextures 8x8 textures, every other one held (in use), each drawn once in
// a shuffled order; returns the held ones for release afterwards.
std::vector<Texture2D*> fill(TextureCache* cache) {
    static const std::vector<unsigned char> pixels(8 * 8 * 4, 0x40);
    std::vector<Texture2D*> all, held;
    for (int i = 0; i < kTextures; ++i) {
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8);
        Texture2D* t = cache->addImage(image, "tex/" + std::to_string(i));
        image->release();
        all.push_back(t);
        if (i % 2 == 0) {
            t->retain();
            held.push_back(t);
        }
    }
    for (size_t i = 0; i < all.size(); ++i) all[(i * 7919) % all.size()]->markDrawn();
    return held;
}

void releaseHeld(std::vector<Texture2D*>& held) {
    for (Texture2D* t : held) t->release();
    held.clear();
}

void BM_CheckReleaseTex(benchmark::State& state) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (auto _ : state) {
        state.PauseTiming();
        cache->removeAllTextures();
        std::vector<Texture2D*> held = fill(cache);
        cache->setMaxMem(cache->getCachedTextureMemory() * 3 / 4);  // half the unused ones must go
        state.ResumeTiming();
        cache->checkReleaseTex();
        state.PauseTiming();
        releaseHeld(held);
        state.ResumeTiming();
    }
    cache->removeAllTextures();
}
BENCHMARK(BM_CheckReleaseTex)->Unit(benchmark::kMillisecond);

void BM_ReferenceSortAndRemoveByKey(benchmark::State& state) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    for (auto _ : state) {
        state.PauseTiming();
        cache->removeAllTextures();
        std::vector<Texture2D*> held = fill(cache);
        const int64_t limit = cache->getCachedTextureMemory() * 3 / 4;
        state.ResumeTiming();
        auto map = cache->getCachedTextureMap();
        int64_t total = 0;
        std::vector<std::pair<uint64_t, std::string>> unused;
        for (const auto& e : map) {
            total += e.second->memory;
            if (e.second->texture->getReferenceCount() == 1)
                unused.emplace_back(e.second->texture->getLastDrawn(), e.first);
        }
        std::sort(unused.begin(), unused.end());
        for (const auto& u : unused) {
            if (total <= limit) break;
            total -= map[u.second]->memory;
            cache->removeTextureForKey(u.second);
        }
        state.PauseTiming();
        releaseHeld(held);
        state.ResumeTiming();
    }
    cache->removeAllTextures();
}
BENCHMARK(BM_ReferenceSortAndRemoveByKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
