// Fuzzes loading a file as a zip archive of script chunks into package.preload, with decryption on
// (so plain, marked and prefixed archives and entries are all reached).
#include "LuaStack.h"
#include "ScriptLaunchKeys.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Harness {
    LuaStack* stack = LuaStack::create();
    std::string path;

    Harness() {
        if (stack == nullptr) std::abort();
        stack->setXXTEAKeyAndSign(clientScriptKey(), CLIENT_SCRIPT_KEY_LENGTH, clientScriptSign(),
                                  CLIENT_SCRIPT_SIGN_LENGTH);
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/fuzz_chunk_zip_" + std::to_string(getpid()) + ".zip";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    FILE* file = std::fopen(harness.path.c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::fclose(file);
        return 0;
    }
    std::fclose(file);

    lua_State* L = harness.stack->getLuaState();
    luaL_dostring(L, "package.preload = {}");
    const int loaded = harness.stack->loadChunksFromZIP(harness.path.c_str());
    if (lua_gettop(L) != 0 || (loaded != 0 && loaded != 1)) std::abort();
    // A full collection every input would cost more than the load itself.
    static unsigned inputs = 0;
    if (++inputs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
