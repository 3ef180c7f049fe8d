// Start-up cost of the whole process: from the exec of the client to the first line its start
// script prints, against `luajit -e` printing a line and against an empty program linked with
// the same shared libraries (this program in its empty mode) printing one. Each sample is a fresh
// process; the parent times it from just before the spawn to the moment the line reaches it
// through a pipe, so loading the libraries and the static initialisers are counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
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

#include "main.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kModeVariable[] = "BENCH_STARTUP_MODE";

// Naming the client's entry links in the client's code and with it every library the client
// needs, which the empty mode would otherwise let the linker drop.
auto* volatile g_clientEntry = &wWinMain;
const char kLinePrefix[] = "[LUA-print] first line";

std::filesystem::path selfPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

// The client beside this program in the build's bin folder, or BENCH_CLIENT.
std::string clientPath() {
    if (const char* client = std::getenv("BENCH_CLIENT")) return client;
    return (selfPath().parent_path() / "client").string();
}

// A folder holding the client, this program and a start script that prints on its first line.
class SampleFolder {
public:
    SampleFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-startup-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr) return;
        _path = pattern;
        link(clientPath(), client());
        link(selfPath(), empty());
        std::filesystem::create_directories(_path + "/src");
        std::ofstream(_path + "/src/tarvelonMain.lua") << "print(\"first line\")\n";
    }
    ~SampleFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    std::string client() const { return _path + "/client"; }
    std::string empty() const { return _path + "/bench_startup"; }
    const std::string& path() const { return _path; }

private:
    static void link(const std::filesystem::path& from, const std::string& to) {
        std::error_code error;
        std::filesystem::create_hard_link(from, to, error);
        if (error) std::filesystem::copy_file(from, to, error);
    }

    std::string _path;
};

SampleFolder& sampleFolder() {
    static SampleFolder folder;
    return folder;
}

// Spawns argv in the sample folder and returns the seconds until a line starting with
// kLinePrefix arrives on its standard output, or a negative number when none does. The
// process is stopped as soon as the line is there: the client would go on running frames.
double secondsToFirstLine(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::vector<std::string> env = extraEnv;
    env.emplace_back("CLIENT_HEADLESS=1");
    env.push_back("XDG_CONFIG_HOME=" + sampleFolder().path() + "/.config");
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "BENCH_", 6) != 0 && std::strncmp(*e, "CLIENT_HEADLESS=", 16) != 0 &&
            std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, sampleFolder().path().c_str());
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double seconds = -1;
    if (spawned == 0) {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
            const size_t at = out.find(kLinePrefix);
            if (at != std::string::npos && (at == 0 || out[at - 1] == '\n')) {
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
                break;
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return seconds;
}

double clientSample() { return secondsToFirstLine({sampleFolder().client()}, {}); }
double luajitSample() { return secondsToFirstLine({"luajit", "-e", "print('[LUA-print] first line')"}, {}); }
double emptySample() { return secondsToFirstLine({sampleFolder().empty()}, {std::string(kModeVariable) + "=empty"}); }

void timeSamples(benchmark::State& state, double (*sample)()) {
    for (auto _ : state) {
        const double seconds = sample();
        if (seconds < 0) {
            state.SkipWithError("the process printed no first line");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_LuajitToFirstLine(benchmark::State& state) { timeSamples(state, luajitSample); }
void BM_EmptyProgramWithTheClientsLibraries(benchmark::State& state) { timeSamples(state, emptySample); }

// Interleaves the three kinds of sample so that the figures come from the same moments of the
// machine's load; the counters give the means of all three.
void BM_ClientToFirstLine(benchmark::State& state) {
    double client = 0;
    double luajit = 0;
    double empty = 0;
    for (auto _ : state) {
        const double seconds = clientSample();
        state.PauseTiming();
        const double luajitSeconds = luajitSample();
        const double emptySeconds = emptySample();
        state.ResumeTiming();
        if (seconds < 0 || luajitSeconds < 0 || emptySeconds < 0) {
            state.SkipWithError("a process printed no first line");
            return;
        }
        client += seconds;
        luajit += luajitSeconds;
        empty += emptySeconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["client_us"] = client / n * 1e6;
    state.counters["luajit_e_us"] = luajit / n * 1e6;
    state.counters["empty_same_libs_us"] = empty / n * 1e6;
}

BENCHMARK(BM_LuajitToFirstLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_EmptyProgramWithTheClientsLibraries)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_ClientToFirstLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    // The empty program: everything the dynamic loader and the static initialisers of the
    // client's libraries do, then the line at once.
    if (const char* mode = std::getenv(kModeVariable); mode != nullptr && std::strcmp(mode, "empty") == 0) {
        static const char line[] = "[LUA-print] first line\n";
        const ssize_t written = write(STDOUT_FILENO, line, sizeof line - 1);
        _exit(written == static_cast<ssize_t>(sizeof line - 1) ? 0 : 2);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
