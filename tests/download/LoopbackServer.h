// Helpers of the download tests and benchmark: the loopback HTTP server (http_server.py beside
// this header) run as a child process, the byte pattern it serves, a scratch folder and a bounded
// main-loop driver.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "base/Director.h"
#include "base/Scheduler.h"

namespace dltest {

// The server's body for a size: a 251-byte block repeated (a prime length, so offsets show).
inline std::string pattern(size_t size) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(((i % 251) * 7 + 3) % 251);
    return out;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// http_server.py on 127.0.0.1, any free port; stopped with the object. With processes > 1 it
// answers that many requests at once (its request log, hits and faults are then per process).
class LoopbackServer {
public:
    explicit LoopbackServer(const std::string& fileRoot = "/nonexistent", int processes = 1) {
        const std::string count = std::to_string(processes);
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            const std::string script = (std::filesystem::path(__FILE__).parent_path() / "http_server.py").string();
            // Debian's interpreter first: a version manager's shim on PATH can take seconds to start.
            execl("/usr/bin/python3", "python3", script.c_str(), "0", fileRoot.c_str(), count.c_str(),
                  static_cast<char*>(nullptr));
            execlp("python3", "python3", script.c_str(), "0", fileRoot.c_str(), count.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[64] = {0};
        if (out && fgets(line, sizeof(line), out)) std::sscanf(line, "PORT %d", &_port);
        if (out) fclose(out);
    }
    ~LoopbackServer() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return _port > 0; }
    int port() const { return _port; }
    std::string url(const std::string& pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(_port) + pathAndQuery;
    }

private:
    pid_t _pid = -1;
    int _port = 0;
};

// The body of a plain GET (the server's control requests), "" when it fails.
inline std::string httpGet(const std::string& url) {
    std::string body;
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(p, s * n);
            return s * n;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK) body.clear();
    curl_easy_cleanup(easy);
    return body;
}

class ScratchDir {
public:
    std::filesystem::path path() const { return _folder.path(); }
    std::string operator/(const std::string& name) const { return _folder.file(name); }

private:
    testkit::TempFolder _folder{"download-test-"};
};

// Runs scheduler frames until done() holds or the deadline passes; returns done().
inline bool runFramesUntil(const std::function<bool()>& done, double seconds = 10.0) {
    auto* scheduler = cocos2d::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs frames for a while, for checks that nothing more happens.
inline void runFramesFor(double seconds) {
    runFramesUntil([] { return false; }, seconds);
}

}  // namespace dltest
