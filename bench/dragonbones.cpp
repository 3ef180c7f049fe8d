// 200 mecha_1406 armatures playing "walk", advanced by 1/60 s per tick: time per armature per tick and heap
// allocations per tick in the steady state (the pools should serve every object), headless (also with the frame
// cache at 24 frames per second) and with the engine adapter's nodes.
#include <benchmark/benchmark.h>

#include "animation/Animation.h"
#include "base/AutoreleasePool.h"
#include "cocos/CCFactory.h"
#include "factory/BaseFactory.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

constexpr int kArmatures = 200;

// The sample lives in the source tree; this file's own path leads there (the build passes absolute paths).
std::string mechaDir()
{
    std::string path = __FILE__;
    path.erase(path.rfind("bench/"));
    return path + "tests/fixtures/dragonbones/mecha_1406/";
}

std::string fixture(const char* name)
{
    std::ifstream in(mechaDir() + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void report(benchmark::State& state, long allocations)
{
    const double ticks = static_cast<double>(state.iterations());
    state.counters["armature_ticks"] = benchmark::Counter(ticks * kArmatures, benchmark::Counter::kIsRate);
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / ticks;
}

void headlessWalk(benchmark::State& state, unsigned cacheFrameRate)
{
    const std::string skeleton = fixture("mecha_1406_ske.json");
    const std::string atlas = fixture("mecha_1406_tex.json");
    dragonBones::DragonBones instance;
    dragonBones::HeadlessFactory factory(&instance);
    factory.parseDragonBonesData(skeleton.data(), skeleton.size(), "mecha");
    factory.parseTextureAtlasData(atlas.data(), atlas.size(), nullptr, "mecha");
    std::vector<dragonBones::Armature*> armatures;
    for (int i = 0; i < kArmatures; ++i) {
        dragonBones::Armature* armature = factory.buildArmature("mecha_1406", "mecha");
        armature->setCacheFrameRate(cacheFrameRate);
        armature->getAnimation()->play("walk");
        instance.getClock()->add(armature);
        armatures.push_back(armature);
    }
    for (int i = 0; i < 120; ++i) {
        instance.advanceTime(1.0f / 60.0f); // reach the steady state: every pool filled
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        instance.advanceTime(1.0f / 60.0f);
    }
    report(state, g_allocations.load() - before);
    for (dragonBones::Armature* armature : armatures) {
        armature->dispose();
    }
    instance.advanceTime(0.0f);
    factory.clear(true);
}

void BM_HeadlessWalk(benchmark::State& state) { headlessWalk(state, 0); }
BENCHMARK(BM_HeadlessWalk)->Unit(benchmark::kMicrosecond);

void BM_HeadlessWalkCached(benchmark::State& state) { headlessWalk(state, 24); }
BENCHMARK(BM_HeadlessWalkCached)->Unit(benchmark::kMicrosecond);

void BM_CocosWalk(benchmark::State& state)
{
    const std::string dir = mechaDir();
    dragonBones::CCFactory* factory = dragonBones::CCFactory::getFactory();
    factory->loadDragonBonesData(dir + "mecha_1406_ske.json", "mecha");
    factory->loadTextureAtlasData(dir + "mecha_1406_tex.json", "mecha");
    std::vector<dragonBones::CCArmatureDisplay*> displays;
    {
        cocos2d::AutoreleasePool pool;
        for (int i = 0; i < kArmatures; ++i) {
            dragonBones::CCArmatureDisplay* display = factory->buildArmatureDisplay("mecha_1406", "mecha");
            display->retain();
            display->getAnimation()->play("walk");
            displays.push_back(display);
        }
    }
    for (int i = 0; i < 120; ++i) {
        factory->dragonBonesClockStep(1.0f / 60.0f);
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        factory->dragonBonesClockStep(1.0f / 60.0f);
    }
    report(state, g_allocations.load() - before);
    for (dragonBones::CCArmatureDisplay* display : displays) {
        display->release();
    }
    factory->clear(true);
    factory->dragonBonesClockStep(0.0f);
}
BENCHMARK(BM_CocosWalk)->Unit(benchmark::kMicrosecond);

} // namespace

// Counts every heap allocation of the process; the benchmarks read the difference over their timed loop.
// The replacement new takes its memory from malloc, so free is its match (GCC cannot see that once inlined).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
