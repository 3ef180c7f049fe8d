// Building a 300-node .csb panel from its file against handing out one the preloader built
// ahead of time (the pool is refilled outside the timed part, as later frames would).
#include <benchmark/benchmark.h>

#include "HeadlessBench.h"

#include <CSParseBinary_generated.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "studio/CSLoader.h"
#include "studio/CSPreload.h"

using namespace cocos2d;

namespace {

// A root holding "panel" (21 groups of a node and 13 leaves) and four more nodes: 300 nodes in all.
const std::string& panelFile() {
    // Built once, on the first call, by the lambda below; the process id in the name keeps runs
    // going at the same time from sharing one file, and main removes it at the end.
    static const std::string path = [] {
        flatbuffers::FlatBufferBuilder b;
        int made = 0;
        // Each call bumps made, so every node gets its own tag and position (made, 2*made);
        // children and strings are created before the table is started, as FlatBuffers requires
        // for nested objects.
        auto make = [&b, &made](const std::string& name, std::vector<flatbuffers::Offset<csb::NodeTree>> kids) {
            ++made;
            const auto children = b.CreateVector(kids);
            const csb::Position pos(static_cast<float>(made), 2.0f * made);
            const auto n = b.CreateString(name);
            csb::WidgetOptionsBuilder w(b);
            w.add_name(n);
            w.add_position(&pos);
            w.add_tag(made);
            const auto widget = w.Finish();
            // Options is built by hand: the widget goes in the field at vtable offset 4, the
            // table's first field.
            const auto start = b.StartTable();
            b.AddOffset(4, widget.Union());
            const flatbuffers::Offset<csb::Options> options(b.EndTable(start));
            return csb::CreateNodeTree(b, b.CreateString("Node"), children, options);
        };
        std::vector<flatbuffers::Offset<csb::NodeTree>> groups;
        // 21 groups of 1 node plus 13 leaves give 294 nodes; panel, root and a to d add 6, for
        // 300.
        for (int g = 0; g < 21; ++g) {
            std::vector<flatbuffers::Offset<csb::NodeTree>> leaves;
            for (int i = 0; i < 13; ++i) leaves.push_back(make("leaf", {}));
            groups.push_back(make("group", leaves));
        }
        const auto panel = make("panel", groups);
        const auto root = make("root", {panel, make("a", {}), make("b", {}), make("c", {}), make("d", {})});
        b.Finish(csb::CreateCSParseBinary(b, b.CreateString("2.1.0.0"), 0, 0, root));
        const std::string file =
            std::filesystem::temp_directory_path().string() + "/bench_panel_" + std::to_string(getpid()) + ".csb";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
        return file;
    }();
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only getting the panel is timed; dropping it (the same work for both) is not.
void BM_BuildPanelFromFile(benchmark::State& state) {
    for (auto _ : state) {
        // The pool's scope ends after SetIterationTime, so releasing the autoreleased panel stays
        // outside the timed span.
        AutoreleasePool pool;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CSLoader::createNode(panelFile()));
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_BuildPanelFromFile)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HandOutPreloadedPanel(benchmark::State& state) {
    CSPreload* preload = CSPreload::getInstance();
    CSPreload::PreloadCfg cfg{"p", panelFile(), "panel", 64};
    preload->initPreload(&cfg, 1, nullptr, nullptr);
    // Before the loop the preloader is stepped as many times as the config's count of 64, so the
    // first timed getPanel finds panels already built.
    for (int i = 0; i < 64; ++i) preload->step(0);
    for (auto _ : state) {
        AutoreleasePool pool;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(preload->getPanel("p"));
        state.SetIterationTime(secondsSince(start));
        preload->step(0);  // the refill a later frame does
    }
    CSPreload::destroyInstance();
}
BENCHMARK(BM_HandOutPreloadedPanel)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!startHeadlessBench(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The error_code overload keeps a failed removal from throwing; if no benchmark ran, this call
    // to panelFile writes the file first and then removes it.
    std::error_code ec;
    std::filesystem::remove(panelFile(), ec);
    return 0;
}
