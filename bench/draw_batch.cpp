// Draw calls a frame and frame time for two scenes in a real window (run it under xvfb-run -a), with the
// renderer merging consecutive triangle commands (batching:1) and with every command drawn on its own
// (batching:0, the reference, which is how frames were drawn before merging):
//  - Armatures200: 200 mecha_1406 armatures of one atlas playing "walk", in a grid;
//  - DefaultGame: the shipped game folder's start script and demos, as the client runs them.
// Each iteration (240 of them, after 60 to settle) is one Director frame at 1/60 s, finished with glFinish so that no
// GL work moves into the next frame. "Time" is the wall time a frame, "CPU" the main thread's time a frame, and
// draw_calls the draws a frame (Renderer::getDrawnBatches after the frame).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Log.h"
#include "cocos/CCArmatureDisplay.h"
#include "cocos/CCFactory.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace {

using namespace cocos2d;

constexpr int kArmatures = 200;
constexpr float kFrame = 1.0f / 60.0f;

// The source tree, found from this file's own path: absolute, or (when the compiler cache rewrote it) relative
// to the build folder, which holds the bin folder this program runs from.
std::string sourceDir() {
    std::filesystem::path file = __FILE__;
    if (file.is_relative()) file = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / file;
    return file.lexically_normal().parent_path().parent_path().string() + "/";
}

// Runs frames with merging on or off and reports them.
void runFrames(benchmark::State& state) {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    renderer->setBatching(state.range(0) != 0);
    // Settle: textures uploaded, pools filled, the scene's first frames behind.
    for (int i = 0; i < 60; ++i) {
        director->mainLoop(kFrame);
        glFinish();
    }
    double draws = 0;
    for (auto _ : state) {
        director->mainLoop(kFrame);
        glFinish();
        draws += renderer->getDrawnBatches();
    }
    renderer->setBatching(true);
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = draws / frames;
}

void BM_Armatures200(benchmark::State& state) {
    const std::string dir = sourceDir() + "tests/fixtures/dragonbones/mecha_1406/";
    dragonBones::CCFactory* factory = dragonBones::CCFactory::getFactory();
    factory->loadDragonBonesData(dir + "mecha_1406_ske.json", "mecha");
    factory->loadTextureAtlasData(dir + "mecha_1406_tex.json", "mecha");
    Director* director = Director::getInstance();
    const Size win = director->getWinSize();
    {
        AutoreleasePool pool;
        Scene* scene = Scene::create();
        constexpr int kColumns = 20;
        constexpr int kRows = kArmatures / kColumns;
        for (int i = 0; i < kArmatures; ++i) {
            dragonBones::CCArmatureDisplay* display = factory->buildArmatureDisplay("mecha_1406", "mecha");
            if (display == nullptr) {
                state.SkipWithError("mecha_1406 could not be built");
                return;
            }
            display->getAnimation()->play("walk");
            display->setScale(0.25f);
            display->setPosition(
                Vec2(win.width * (i % kColumns + 0.5f) / kColumns, win.height * (i / kColumns + 0.2f) / kRows));
            scene->addChild(display);
        }
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
    }
    runFrames(state);
    {
        AutoreleasePool pool;
        director->replaceScene(Scene::create());
        director->mainLoop(kFrame);
    }
    factory->clear(true);
    factory->dragonBonesClockStep(0.0f);
}
BENCHMARK(BM_Armatures200)->ArgName("batching")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(240);

// The game's folder as the client finds it beside its binary: scripts, resources, configuration and the
// panels the build makes.
class GameFolder {
public:
    GameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-draw-batch-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr) return;
        _path = pattern;
        const std::filesystem::path game = sourceDir() + "game";
        for (const char* entry : {"src", "res", "config.json"}) {
            std::filesystem::create_symlink(game / entry, std::filesystem::path(_path) / entry);
        }
        std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ui",
                                        std::filesystem::path(_path) / "ui");
    }
    ~GameFolder() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

void BM_DefaultGame(benchmark::State& state) {
    // One launch serves both cases: the scripts keep their scene for the rest of the process.
    static GameFolder folder;
    static AppDelegate* app = nullptr;
    if (app == nullptr) {
        if (folder.path().empty() || chdir(folder.path().c_str()) != 0) {
            state.SkipWithError("no game folder");
            return;
        }
        FileUtils* files = FileUtils::getInstance();
        files->setDefaultResourceRootPath(folder.path() + "/");
        files->setWritablePath(folder.path() + "/");
        app = new AppDelegate();
        if (!app->applicationDidFinishLaunching()) {
            state.SkipWithError("the start script failed");
            return;
        }
        // Long enough for every demo to have shown what it shows.
        for (int i = 0; i < 300; ++i) {
            Director::getInstance()->mainLoop(kFrame);
        }
    }
    runFrames(state);
}
BENCHMARK(BM_DefaultGame)->ArgName("batching")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(240);

}  // namespace

int main(int argc, char** argv) {
    setLogToConsole(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    unsetenv("CLIENT_HEADLESS");
    // The game's own window size.
    GLView* view = GLView::createWithRect("draw batch", Rect(0, 0, 1500, 750));
    if (view == nullptr || view->isHeadless()) {
        std::fprintf(stderr, "no OpenGL window: run under xvfb-run -a\n");
        return 1;
    }
    Director::getInstance()->setOpenGLView(view);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
