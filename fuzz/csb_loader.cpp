// Fuzzes the node loader: every input goes through the FlatBuffers verifier and, when accepted,
// through the readers that build the tree (with a load callback, and as the preloader would).
#include <cstdint>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "base/Log.h"
#include "studio/CSLoader.h"

using namespace cocos2d;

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
    CSLoader::createNode(bytes, [&calls](Ref* object, const char*) { calls += object != nullptr; }, false);
    CSLoader::createNode(bytes, nullptr, true);
    return 0;
}
