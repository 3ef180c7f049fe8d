// Reading sample files and running the dbtrace tool for the DragonBones tests.
#pragma once

#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace dbtest {

// The whole file as bytes; empty when it cannot be read.
inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the built dbtrace with these arguments (the program name is added); answers its exit code, or -1 when it
// could not be started or did not exit normally.
inline int runDbtrace(std::vector<std::string> args) {
    const std::string program = std::string(CLIENT_BINARY_DIR) + "/bin/dbtrace";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

inline std::string fixtureDir() { return std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/"; }

}  // namespace dbtest
