// Reading sample files for the DragonBones tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace dbtest {

// The whole file as bytes; empty when it cannot be read.
inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string fixtureDir() { return std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/"; }

} // namespace dbtest
