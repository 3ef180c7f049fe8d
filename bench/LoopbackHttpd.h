// lighttpd serving a folder on 127.0.0.1 as a child process, with HTTP/1.1 keep-alive as a real
// update server answers: the benchmarks' server, so that neither the client nor curl is held back by
// a test server. Started by the constructor (it waits until the server answers, with a deadline),
// stopped by the destructor.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchhttp {

class LoopbackHttpd {
public:
    // Serves documentRoot; its configuration and error log go to workDir.
    LoopbackHttpd(const std::filesystem::path& documentRoot, const std::filesystem::path& workDir) {
        // A free port found by binding port 0 can be taken again before the server binds it: a
        // server that exits at once is retried on another port.
        for (int attempt = 0; attempt < 3 && _port == 0 && _failure.empty(); ++attempt) {
            const int port = freePort();
            if (port <= 0) {
                _failure = "no free loopback port";
                return;
            }
            const std::filesystem::path config = workDir / "lighttpd.conf";
            std::ofstream(config) << "server.document-root = \"" << documentRoot.string() << "\"\n"
                                  << "server.bind = \"127.0.0.1\"\n"
                                  << "server.port = " << port << "\n"
                                  << "server.errorlog = \"" << (workDir / "lighttpd-error.log").string()
                                  << "\"\n"
                                  // Every request of a run on one connection, however many.
                                  << "server.max-keep-alive-requests = 100000\n"
                                  << "server.max-keep-alive-idle = 60\n"
                                  << "server.max-connections = 1024\n"
                                  << "mimetype.assign = (\"\" => \"application/octet-stream\")\n";
            spawn(config.string());
            if (_pid < 0) {
                _failure = "cannot start a process";
                return;
            }
            if (waitUntilAnswering(port))
                _port = port;
            else
                stop();
        }
        if (_port == 0 && _failure.empty())
            _failure = "lighttpd did not answer; see " + (workDir / "lighttpd-error.log").string();
    }
    ~LoopbackHttpd() { stop(); }
    LoopbackHttpd(const LoopbackHttpd&) = delete;
    LoopbackHttpd& operator=(const LoopbackHttpd&) = delete;

    bool running() const { return _port > 0; }
    // Why the server is not running ("" when it is).
    const std::string& failure() const { return _failure; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    static int freePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        return port;
    }

    void spawn(const std::string& config) {
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid != 0) return;
        // A benchmark stopped half-way takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        const char* argv[] = {"lighttpd", "-D", "-f", config.c_str(), nullptr};
        // Debian installs it in /usr/sbin, which is not on every user's PATH.
        execv("/usr/sbin/lighttpd", const_cast<char**>(argv));
        execvp("lighttpd", const_cast<char**>(argv));
        _exit(kNotInstalled);
    }

    // Any HTTP answer counts; false when the server ended or the deadline passed.
    bool waitUntilAnswering(int port) {
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int exitStatus = 0;
            if (waitpid(_pid, &exitStatus, WNOHANG) == _pid) {
                _pid = -1;
                if (WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == kNotInstalled)
                    _failure = "lighttpd is not installed (scripts/setup.sh installs it)";
                return false;
            }
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 1000L);
            long httpStatus = 0;
            if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &httpStatus);
            curl_easy_cleanup(easy);
            if (httpStatus > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(_pid, SIGKILL);
                waitpid(_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _pid = -1;
    }

    static constexpr int kNotInstalled = 127;

    pid_t _pid = -1;
    int _port = 0;
    std::string _failure;
};

}  // namespace benchhttp
