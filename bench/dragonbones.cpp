// 200 mecha_1406 armatures playing "walk", advanced by 1/60 s per tick: time per armature per tick and heap
// allocations per tick (operator new and the malloc family) in the steady state (the pools should serve every
// object), headless (also with the frame cache at 24 frames per second) and with the engine adapter's nodes.
//
// Instructions per tick, which do not vary with the machine's load: `bench_dragonbones --instructions [TICKS]`
// runs each headless case under `valgrind --tool=callgrind`, counting only inside the measured ticks
// (--collect-atstart=no --toggle-collect=the tick loop), and prints that count per tick beside the wall time of
// the same ticks run natively. It needs valgrind on the PATH; the build does not.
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

// 200 headless armatures playing "walk" in the steady state (every pool filled).
class HeadlessScene {
public:
    explicit HeadlessScene(unsigned cacheFrameRate) : factory(&instance)
    {
        const std::string skeleton = fixture("mecha_1406_ske.json");
        const std::string atlas = fixture("mecha_1406_tex.json");
        factory.parseDragonBonesData(skeleton.data(), skeleton.size(), "mecha");
        factory.parseTextureAtlasData(atlas.data(), atlas.size(), nullptr, "mecha");
        for (int i = 0; i < kArmatures; ++i) {
            dragonBones::Armature* armature = factory.buildArmature("mecha_1406", "mecha");
            armature->setCacheFrameRate(cacheFrameRate);
            armature->getAnimation()->play("walk");
            instance.getClock()->add(armature);
            armatures.push_back(armature);
        }
        for (int i = 0; i < 120; ++i) {
            tick();
        }
    }
    ~HeadlessScene()
    {
        for (dragonBones::Armature* armature : armatures) {
            armature->dispose();
        }
        instance.advanceTime(0.0f);
        factory.clear(true);
    }
    void tick() { instance.advanceTime(1.0f / 60.0f); }

private:
    dragonBones::DragonBones instance;
    dragonBones::HeadlessFactory factory;
    std::vector<dragonBones::Armature*> armatures;
};

void headlessWalk(benchmark::State& state, unsigned cacheFrameRate)
{
    HeadlessScene scene(cacheFrameRate);
    const long before = g_allocations.load();
    for (auto _ : state) {
        scene.tick();
    }
    report(state, g_allocations.load() - before);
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

// The ticks callgrind counts: --toggle-collect names this function, so it must stay a function of its own.
__attribute__((noinline)) void measuredTicks(HeadlessScene& scene, int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        scene.tick();
    }
}

// Child under valgrind: only the measured ticks are collected.
int callgrindChild(unsigned cacheFrameRate, int ticks)
{
    HeadlessScene scene(cacheFrameRate);
    measuredTicks(scene, ticks);
    return 0;
}

// Runs this program under callgrind for one case; answers the instructions counted, or -1.
long long callgrindInstructions(const char* self, unsigned cacheFrameRate, int ticks)
{
    char outFile[] = "/tmp/bench_dragonbones_callgrind_XXXXXX";
    const int fd = mkstemp(outFile);
    if (fd < 0) {
        return -1;
    }
    close(fd);
    const std::string outArg = std::string("--callgrind-out-file=") + outFile;
    const std::string rate = std::to_string(cacheFrameRate), count = std::to_string(ticks);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=*measuredTicks*",
               outArg.c_str(), self, "--callgrind-child", rate.c_str(), count.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(outFile);
        return -1;
    }
    long long total = -1;
    std::ifstream in(outFile);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            total = std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    std::remove(outFile);
    return total;
}

int reportInstructions(const char* self, int ticks)
{
    // The public DragonBones C++ runtime 5.6 (core only, -O3) measured on the same case, as the goal to meet.
    const struct {
        const char* name;
        unsigned cacheFrameRate;
        double goal;
    } cases[] = {{"walk", 0, 2.49e6}, {"walk, cache 24", 24, 290e3}};
    int status = 0;
    for (const auto& c : cases) {
        const long long instructions = callgrindInstructions(self, c.cacheFrameRate, ticks);
        HeadlessScene scene(c.cacheFrameRate);
        const auto start = std::chrono::steady_clock::now();
        measuredTicks(scene, ticks);
        const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (instructions < 0) {
            std::printf("%-16s callgrind failed (is valgrind on the PATH?); wall %.1f us per tick\n", c.name,
                        wall / ticks);
            status = 1;
            continue;
        }
        std::printf("%-16s %8.0f instructions per tick (goal %.0f, %.2fx); wall %.1f us per tick\n", c.name,
                    static_cast<double>(instructions) / ticks, c.goal, static_cast<double>(instructions) / ticks / c.goal,
                    wall / ticks);
    }
    return status;
}

} // namespace

// Counts every heap allocation of the process: the malloc family (which operator new uses) is taken over here and
// handed on to the C library's own entry points.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* p = memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--instructions") == 0) {
        return reportInstructions(argv[0], argc >= 3 ? std::max(1, std::atoi(argv[2])) : 50);
    }
    if (argc == 4 && std::strcmp(argv[1], "--callgrind-child") == 0) {
        return callgrindChild(static_cast<unsigned>(std::atoi(argv[2])), std::max(1, std::atoi(argv[3])));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
