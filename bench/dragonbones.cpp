// mecha_1406 armatures (200, and 800 for the uncached walk) playing "walk", advanced by 1/60 s per tick: time per
// armature per tick, heap allocations per tick (operator new and the malloc family) in the steady state (the pools
// should serve every object) and heap bytes each armature holds, headless (also with the frame cache at 24 frames
// per second) and with the engine adapter's nodes.
//
// Instructions per tick, which do not vary with the machine's load: `bench_dragonbones --instructions [TICKS]`
// runs each headless case under `valgrind --tool=callgrind`, counting only inside the measured ticks
// (--collect-atstart=no --toggle-collect=the tick loop), and prints that count per tick beside the wall time of
// the same ticks run natively. `--cache-misses [TICKS] [ARMATURES]` does the same with callgrind's cache
// simulation and prints the level-1 data-cache read misses per tick too, with the heap bytes per armature.
// Both need valgrind on the PATH; the build does not.
#include <benchmark/benchmark.h>

#include "animation/Animation.h"
#include "base/AutoreleasePool.h"
#include "cocos/CCFactory.h"
#include "factory/BaseFactory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

constexpr int kArmatures = 200;

// Bytes the allocator hands out (with its own bookkeeping), to see what a scene holds.
long long heapInUse() { return static_cast<long long>(mallinfo2().uordblks); }

// The sample lives in the source tree.
std::string mechaDir() { return std::string(CLIENT_SOURCE_DIR) + "/tests/fixtures/dragonbones/mecha_1406/"; }

std::string fixture(const char* name) {
    std::ifstream in(mechaDir() + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void report(benchmark::State& state, long allocations, int armatures = kArmatures) {
    const double ticks = static_cast<double>(state.iterations());
    state.counters["armature_ticks"] = benchmark::Counter(ticks * armatures, benchmark::Counter::kIsRate);
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / ticks;
}

// Headless armatures playing "walk" in the steady state (every pool filled).
class HeadlessScene {
public:
    explicit HeadlessScene(unsigned cacheFrameRate, int count = kArmatures) : factory(&instance) {
        const std::string skeleton = fixture("mecha_1406_ske.json");
        const std::string atlas = fixture("mecha_1406_tex.json");
        factory.parseDragonBonesData(skeleton.data(), skeleton.size(), "mecha");
        factory.parseTextureAtlasData(atlas.data(), atlas.size(), nullptr, "mecha");
        const long long heapBefore = heapInUse();
        for (int i = 0; i < count; ++i) {
            dragonBones::Armature* armature = factory.buildArmature("mecha_1406", "mecha");
            armature->setCacheFrameRate(cacheFrameRate);
            armature->getAnimation()->play("walk");
            instance.getClock()->add(armature);
            armatures.push_back(armature);
        }
        for (int i = 0; i < 120; ++i) {
            tick();
        }
        heapPerArmature = static_cast<double>(heapInUse() - heapBefore) / count;
    }
    ~HeadlessScene() {
        for (dragonBones::Armature* armature : armatures) {
            armature->dispose();
        }
        instance.advanceTime(0.0f);
        factory.clear(true);
        // The next scene builds from the heap as this one did, not from pools filled in the reverse order (and
        // its heap figure counts what it holds).
        dragonBones::BaseObject::clearPool();
    }
    void tick() { instance.advanceTime(1.0f / 60.0f); }
    int count() const { return static_cast<int>(armatures.size()); }
    // What building, playing and running one armature left on the heap, shared data excepted.
    double heapPerArmature = 0.0;

private:
    dragonBones::DragonBones instance;
    dragonBones::HeadlessFactory factory;
    std::vector<dragonBones::Armature*> armatures;
};

void headlessWalk(benchmark::State& state, unsigned cacheFrameRate) {
    const int count = static_cast<int>(state.range(0));
    HeadlessScene scene(cacheFrameRate, count);
    const long before = g_allocations.load();
    for (auto _ : state) {
        scene.tick();
    }
    report(state, g_allocations.load() - before, count);
    state.counters["heap_bytes_per_armature"] = scene.heapPerArmature;
}

// 800 armatures no longer fit the caches the 200 do: the memory layout shows there.
void BM_HeadlessWalk(benchmark::State& state) { headlessWalk(state, 0); }
BENCHMARK(BM_HeadlessWalk)->Arg(kArmatures)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_HeadlessWalkCached(benchmark::State& state) { headlessWalk(state, 24); }
BENCHMARK(BM_HeadlessWalkCached)->Arg(kArmatures)->Unit(benchmark::kMicrosecond);

void BM_CocosWalk(benchmark::State& state) {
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

// The ticks callgrind counts: --toggle-collect names this function, so it must stay a function of its own.
__attribute__((noinline)) void measuredTicks(HeadlessScene& scene, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        scene.tick();
    }
}

// Child under valgrind: only the measured ticks are collected.
int callgrindChild(unsigned cacheFrameRate, int ticks, int armatures) {
    HeadlessScene scene(cacheFrameRate, armatures);
    measuredTicks(scene, ticks);
    return 0;
}

// Runs this program under callgrind for one case; answers the totals of the events counted by name (empty when
// callgrind failed). With cacheSim, callgrind also simulates the caches (events D1mr and the like).
std::map<std::string, long long> callgrindTotals(const char* self, unsigned cacheFrameRate, int ticks, int armatures,
                                                 bool cacheSim) {
    std::map<std::string, long long> totals;
    char outFile[] = "/tmp/bench_dragonbones_callgrind_XXXXXX";
    const int fd = mkstemp(outFile);
    if (fd < 0) {
        return totals;
    }
    close(fd);
    const std::string outArg = std::string("--callgrind-out-file=") + outFile;
    const std::string rate = std::to_string(cacheFrameRate), count = std::to_string(ticks),
                      armatureCount = std::to_string(armatures);
    const char* cacheArg = cacheSim ? "--cache-sim=yes" : "--cache-sim=no";
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execlp("valgrind", "valgrind", "--tool=callgrind", cacheArg, "--collect-atstart=no",
               "--toggle-collect=*measuredTicks*", outArg.c_str(), self, "--callgrind-child", rate.c_str(),
               count.c_str(), armatureCount.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(outFile);
        return totals;
    }
    // "events: Ir D1mr ..." names the columns of "summary:" (or "totals:").
    std::vector<std::string> names;
    std::ifstream in(outFile);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line.substr(line.find(':') + 1));
        if (line.rfind("events:", 0) == 0) {
            names.clear();
            for (std::string name; fields >> name;) {
                names.push_back(name);
            }
        } else if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            long long value = 0;
            for (std::size_t i = 0; i < names.size() && fields >> value; ++i) {
                totals[names[i]] = value;
            }
        }
    }
    std::remove(outFile);
    return totals;
}

// Wall time per tick of the same ticks run natively (microseconds), and the scene's heap per armature.
double nativeWall(unsigned cacheFrameRate, int ticks, int armatures, double* heapPerArmature) {
    HeadlessScene scene(cacheFrameRate, armatures);
    const auto start = std::chrono::steady_clock::now();
    measuredTicks(scene, ticks);
    *heapPerArmature = scene.heapPerArmature;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / ticks;
}

int reportInstructions(const char* self, int ticks) {
    // The public DragonBones C++ runtime 5.6 (core only, -O3) measured on the same case, as the goal to meet.
    const struct {
        const char* name;
        unsigned cacheFrameRate;
        double goal;
    } cases[] = {{"walk", 0, 2.49e6}, {"walk, cache 24", 24, 290e3}};
    int status = 0;
    for (const auto& c : cases) {
        const auto totals = callgrindTotals(self, c.cacheFrameRate, ticks, kArmatures, false);
        double heap = 0.0;
        const double wall = nativeWall(c.cacheFrameRate, ticks, kArmatures, &heap);
        if (totals.count("Ir") == 0) {
            std::printf("%-16s callgrind failed (is valgrind on the PATH?); wall %.1f us per tick\n", c.name, wall);
            status = 1;
            continue;
        }
        const double instructions = static_cast<double>(totals.at("Ir")) / ticks;
        std::printf("%-16s %8.0f instructions per tick (goal %.0f, %.2fx); wall %.1f us per tick\n", c.name,
                    instructions, c.goal, instructions / c.goal, wall);
    }
    return status;
}

int reportCacheMisses(const char* self, int ticks, int armatures) {
    // The public runtime measured the same way at 200 armatures: misses per tick and heap per armature.
    constexpr double kGoalMisses = 37.5e3, kGoalHeap = 21.5e3;
    const struct {
        const char* name;
        unsigned cacheFrameRate;
    } cases[] = {{"walk", 0}, {"walk, cache 24", 24}};
    int status = 0;
    for (const auto& c : cases) {
        const auto totals = callgrindTotals(self, c.cacheFrameRate, ticks, armatures, true);
        double heap = 0.0;
        const double wall = nativeWall(c.cacheFrameRate, ticks, armatures, &heap);
        if (totals.count("Ir") == 0 || totals.count("D1mr") == 0) {
            std::printf("%-16s callgrind failed (is valgrind on the PATH?); wall %.1f us per tick\n", c.name, wall);
            status = 1;
            continue;
        }
        const double instructions = static_cast<double>(totals.at("Ir")) / ticks;
        const double misses = static_cast<double>(totals.at("D1mr")) / ticks;
        std::printf("%-16s %d armatures: %8.0f instructions, %7.0f D1 read misses per tick", c.name, armatures,
                    instructions, misses);
        if (c.cacheFrameRate == 0) {
            // Only the uncached walk has the reference figures; the heap then holds no shared cache frames.
            std::printf(" (goal %.0f at 200, %.2fx); heap %.0f bytes per armature (goal %.0f, %.2fx)", kGoalMisses,
                        misses / kGoalMisses, heap, kGoalHeap, heap / kGoalHeap);
        }
        std::printf("; wall %.1f us per tick\n", wall);
    }
    return status;
}

}  // namespace

// Counts every heap allocation of the process: the malloc family (which operator new uses) is taken over here and
// handed on to the C library's own entry points.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--instructions") == 0) {
        return reportInstructions(argv[0], argc >= 3 ? std::max(1, std::atoi(argv[2])) : 50);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--cache-misses") == 0) {
        return reportCacheMisses(argv[0], argc >= 3 ? std::max(1, std::atoi(argv[2])) : 50,
                                 argc >= 4 ? std::max(1, std::atoi(argv[3])) : kArmatures);
    }
    if (argc == 5 && std::strcmp(argv[1], "--callgrind-child") == 0) {
        return callgrindChild(static_cast<unsigned>(std::atoi(argv[2])), std::max(1, std::atoi(argv[3])),
                              std::max(1, std::atoi(argv[4])));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
