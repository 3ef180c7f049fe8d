// Runs the built client as its own process in a folder of its own: the binary is linked (or
// copied) there, so that folder is the application path and the resource root.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

namespace processtest {

struct ClientRun {
    int exitCode = -1;     // -1 when the process did not exit by itself
    bool stopped = false;  // the harness had to kill it
    std::string output;    // stdout and stderr together

    bool hasLine(const std::string& line) const {
        return output.rfind(line + "\n", 0) == 0 || output.find("\n" + line + "\n") != std::string::npos;
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos) end = output.size();
            std::string line = output.substr(start, end - start);
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
};

class ClientFolder : public testkit::TempFolder {
public:
    ClientFolder() : TempFolder("run-", runsFolder()) {
        if (path().empty()) return;
        std::string client = std::string(CLIENT_BINARY_DIR) + "/bin/client";
        std::error_code error;
        std::filesystem::create_hard_link(client, binary(), error);
        if (error) std::filesystem::copy_file(client, binary(), error);
    }
    // path() is the application path.
    std::string binary() const { return file("client"); }

    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::path target = file(relative);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(file(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(file(relative)); }

    // The start script, src/tarvelonMain.lua below the application path.
    void startScript(const std::string& lua) const { write("src/tarvelonMain.lua", lua); }

    struct Options {
        std::string cwd;  // the folder itself when empty
        // Once this holds for the output so far, the client is stopped (after watchSeconds); it is
        // checked each time output arrives, so the run takes as long as the client needs.
        std::function<bool(const ClientRun&)> until;
        // How long to go on watching once `until` holds: only for checking that something does
        // not happen (the client does not exit), never for waiting on something that should.
        double watchSeconds = 0;
        // The deadline for the whole run; the client is killed when it is up.
        double limitSeconds = 60;
        std::vector<std::pair<std::string, std::string>> environment;
    };

    // An `until` that holds once every one of the lines has been logged.
    static std::function<bool(const ClientRun&)> untilLines(std::vector<std::string> lines) {
        return [lines](const ClientRun& run) {
            for (const std::string& line : lines)
                if (!run.hasLine(line)) return false;
            return true;
        };
    }

    // Runs the client headless with args; it is killed when its time is up.
    ClientRun run(const std::vector<std::string>& args) const { return run(args, Options()); }
    ClientRun run(const std::vector<std::string>& args, const Options& options) const {
        ClientRun result;
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return result;
        pid_t pid = fork();
        if (pid == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            if (chdir((options.cwd.empty() ? path() : options.cwd).c_str()) != 0) _exit(127);
            setenv("CLIENT_HEADLESS", "1", 1);
            setenv("XDG_CONFIG_HOME", file(".config").c_str(), 1);
            for (const auto& variable : options.environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
            std::vector<std::string> all{binary()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& arg : all) argv.push_back(&arg[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(options.limitSeconds));
        bool untilHeld = false;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                kill(pid, SIGKILL);
                result.stopped = true;
                break;
            }
            pollfd fd{pipeFds[0], POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.output.append(buffer, static_cast<size_t>(n));
            if (options.until && !untilHeld && options.until(result)) {
                untilHeld = true;
                auto watchEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(options.watchSeconds));
                deadline = std::min(deadline, watchEnd);
            }
        }
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!result.stopped && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        return result;
    }

private:
    static std::string runsFolder() {
        const std::string runs = std::string(CLIENT_BINARY_DIR) + "/process-runs";
        std::filesystem::create_directories(runs);
        return runs;
    }
};

}  // namespace processtest
