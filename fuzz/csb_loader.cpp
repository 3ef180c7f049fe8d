// Fuzzes the node loader: every input goes through the FlatBuffers verifier and, when accepted,
// through the readers that build the tree (with a load callback, and as the preloader would).
// The input is also stored as two files of a folder of its own and loaded from there, so that its
// project nodes can name itself and its twin by any spelling ("f.csb", "./g.csb", "sub/../f.csb")
// and fan out over both: nesting must stay bounded however the references multiply.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "base/Log.h"
#include "studio/CSLoader.h"

using namespace cocos2d;

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz_csb_XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        const std::string d = std::string(name) + "/";
        mkdir((d + "sub").c_str(), 0700);
        return d;
    }();
    return dir;
}

void store(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        setLogToConsole(false);
        return true;
    }();
    (void)quiet;
    Data bytes;
    bytes.copy(data, static_cast<ssize_t>(size));
    AutoreleasePool pool;
    int calls = 0;
    const CSLoader::ccNodeLoadCallback count = [&calls](Ref* object, const char*) { calls += object != nullptr; };
    CSLoader::createNode(bytes, count, false);
    CSLoader::createNode(bytes, nullptr, true);
    store(folder() + "f.csb", data, size);
    store(folder() + "g.csb", data, size);
    CSLoader::createNode(folder() + "f.csb", count);
    return 0;
}
