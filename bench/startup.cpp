// Headless start-up cost: from the process entry to the first line of the start script, against
// creating a bare LuaJIT state with its standard libraries. Each sample is a fresh process (this
// program started again in a child mode) that times itself from main() and reports through a pipe.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "main.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kModeVariable[] = "BENCH_STARTUP_MODE";
const char kPipeVariable[] = "BENCH_STARTUP_FD";

[[noreturn]] void report(Clock::time_point start)
{
    long long nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    int fd = std::atoi(std::getenv(kPipeVariable));
    if (write(fd, &nanoseconds, sizeof nanoseconds) != static_cast<ssize_t>(sizeof nanoseconds))
        _exit(2);
    _exit(0);
}

// The client's own entry, as proj.linux's main runs it, stopped at the script's first print.
[[noreturn]] void runClient(Clock::time_point start, int argc, char** argv)
{
    cocos2d::setLogToConsole(false);
    // BENCH_STARTUP_TRACE=1 shows when each log line came, to see where the time goes.
    bool trace = std::getenv("BENCH_STARTUP_TRACE") != nullptr;
    cocos2d::setLogSink([start, trace](const std::string& line) {
        if (trace) {
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            std::fprintf(stderr, "%8lld us  %s\n", static_cast<long long>(us), line.c_str());
        }
        if (line.rfind("[LUA-print]", 0) == 0)
            report(start);
    });
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(win32::multiByteToWide(argv[i], CP_ACP));
    SetProcessCommandLineW(BuildCommandLineW(arguments));
    std::wstring commandLine = BuildArgumentsW(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
    wWinMain(nullptr, nullptr, &commandLine[0], 1);
    _exit(3);  // the start script never printed
}

[[noreturn]] void runBareState(Clock::time_point start)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    report(start);
}

// A folder with this program linked in and a start script that prints on its first line.
class SampleFolder {
public:
    SampleFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-startup-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr)
            return;
        _path = pattern;
        std::error_code error;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        std::filesystem::create_hard_link(self, binary(), error);
        if (error)
            std::filesystem::copy_file(self, binary(), error);
        std::filesystem::create_directories(_path + "/src");
        std::ofstream(_path + "/src/tarvelonMain.lua") << "print(\"first line\")\n";
    }
    ~SampleFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    std::string binary() const { return _path + "/bench_startup"; }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

SampleFolder& sampleFolder()
{
    static SampleFolder folder;
    return folder;
}

// Runs one child in `mode` and returns the seconds it reported, or a negative number.
double sample(const char* mode)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    std::vector<std::string> env = {std::string(kModeVariable) + "=" + mode,
                                    std::string(kPipeVariable) + "=" + std::to_string(fds[1]), "CLIENT_HEADLESS=1",
                                    "XDG_CONFIG_HOME=" + sampleFolder().path() + "/.config"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "BENCH_", 6) != 0 && std::strncmp(*e, "CLIENT_HEADLESS=", 16) != 0 &&
            std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string binary = sampleFolder().binary();
    char* argv[] = {&binary[0], nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, sampleFolder().path().c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    long long nanoseconds = -1;
    if (spawned == 0) {
        if (read(fds[0], &nanoseconds, sizeof nanoseconds) != static_cast<ssize_t>(sizeof nanoseconds))
            nanoseconds = -1;
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return nanoseconds < 0 ? -1.0 : static_cast<double>(nanoseconds) * 1e-9;
}

void BM_BareLuaState(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = sample("bare");
        if (seconds < 0) {
            state.SkipWithError("the child did not report");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// Alternates start-up samples with bare-state samples so the ratio comes from the same run.
void BM_StartupToFirstLine(benchmark::State& state)
{
    double startup = 0;
    double bare = 0;
    for (auto _ : state) {
        double seconds = sample("client");
        state.PauseTiming();
        double reference = sample("bare");
        state.ResumeTiming();
        if (seconds < 0 || reference < 0) {
            state.SkipWithError("the child did not report");
            return;
        }
        startup += seconds;
        bare += reference;
        state.SetIterationTime(seconds);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["startup_us"] = startup / n * 1e6;
    state.counters["bare_state_us"] = bare / n * 1e6;
    state.counters["ratio"] = bare > 0 ? startup / bare : 0;
}

BENCHMARK(BM_BareLuaState)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_StartupToFirstLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv)
{
    Clock::time_point start = Clock::now();
    if (const char* mode = std::getenv(kModeVariable)) {
        if (std::strcmp(mode, "client") == 0)
            runClient(start, argc, argv);
        runBareState(start);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
