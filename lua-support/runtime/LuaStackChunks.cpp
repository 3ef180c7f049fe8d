// The Lua stack's chunk loaders: every script file and archive entry passes through luaLoadBuffer,
// which decrypts marked or prefixed chunks with the script chunk cipher when decryption is on.
#include "LuaStack.h"

#include "ScriptChunkCipher.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Moves past a UTF-8 byte-order mark; a chunk shorter than the mark is left alone rather than
// read past its end.
void skipByteOrderMark(const char*& chunk, size_t& size) {
    if (size >= 3 && static_cast<unsigned char>(chunk[0]) == 0xEF && static_cast<unsigned char>(chunk[1]) == 0xBB &&
        static_cast<unsigned char>(chunk[2]) == 0xBF) {
        chunk += 3;
        size -= 3;
    }
}

int loadWithoutMark(lua_State* L, const char* chunk, size_t size, const char* chunkName) {
    skipByteOrderMark(chunk, size);
    return luaL_loadbuffer(L, chunk, size, chunkName);
}

// app/views/Main.luac -> app.views.Main: only a final ".lua" or ".luac" is dropped, and both kinds
// of folder separator become dots.
std::string moduleNameForEntry(const std::string& entryName) {
    std::string name = entryName;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = name.substr(dot);
        if (extension == ".lua" || extension == ".luac") name.erase(dot);
    }
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '.';
    }
    return name;
}

// Loads every entry of the archive into the preload table on top of the stack.
void preloadArchiveEntries(LuaStack* stack, lua_State* L, cocos2d::ZipFile& zip) {
    for (std::string entry = zip.getFirstFilename(); !entry.empty(); entry = zip.getNextFilename()) {
        cocos2d::ssize_t size = 0;
        MallocBuffer bytes(zip.getFileData(entry, &size));
        if (size <= 0)  // a folder, or an entry that could not be read
            continue;
        const std::string module = moduleNameForEntry(entry);
        if (stack->luaLoadBuffer(L, reinterpret_cast<const char*>(bytes.get()), static_cast<int>(size),
                                 module.c_str()) == 0)
            lua_setfield(L, -2, module.c_str());
        else
            lua_pop(L, 1);
    }
}

}  // namespace

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    const size_t size = chunkSize > 0 ? static_cast<size_t>(chunkSize) : 0;
    if (!_xxteaEnabled) return loadWithoutMark(L, chunk, size, chunkName);

    uint32_t outLength = 0;
    bool allocated = false;
    // The dispatcher never writes through the chunk pointer; it only hands it back.
    unsigned char* plain = decryptScriptChunk(reinterpret_cast<unsigned char*>(const_cast<char*>(chunk)),
                                              static_cast<uint32_t>(size), &outLength, &allocated);
    MallocBuffer owned(allocated ? plain : nullptr);
    if (allocated && plain == nullptr) {
        // Recognised but not decryptable: fail like a load error, with the message as its one value.
        lua_pushfstring(L, "script chunk '%s' could not be decrypted", chunkName != nullptr ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    return loadWithoutMark(L, reinterpret_cast<const char*>(plain), outLength, chunkName);
}

int LuaStack::luaLoadChunksFromZIP(lua_State* L) {
    if (lua_gettop(L) < 1) return 0;
    const bool named = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER;
    const std::string zipName = named ? lua_tostring(L, -1) : std::string();
    lua_settop(L, 0);
    LuaStack* stack = LuaStack::fromState(L);
    if (!named || stack == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // The file's bytes stay alive until the archive over them is gone.
    const cocos2d::Data data = files->getDataFromFile(files->fullPathForFilename(zipName));
    unsigned char* archiveBytes = data.getBytes();
    uint32_t archiveSize = static_cast<uint32_t>(data.getSize());
    MallocBuffer plain;
    if (stack->_xxteaEnabled) {
        bool allocated = false;
        uint32_t outLength = 0;
        archiveBytes = decryptScriptChunk(archiveBytes, archiveSize, &outLength, &allocated);
        archiveSize = outLength;
        if (allocated) plain.reset(archiveBytes);
    } else if (data.getSize() <= 0) {
        archiveBytes = nullptr;
    }

    std::unique_ptr<cocos2d::ZipFile> zip(
        archiveBytes != nullptr ? cocos2d::ZipFile::createWithBuffer(archiveBytes, archiveSize) : nullptr);
    if (!zip) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    preloadArchiveEntries(stack, L, *zip);
    lua_pop(L, 2);
    lua_pushboolean(L, 1);
    return 1;
}

int LuaStack::loadChunksFromZIP(const char* zipFilePath) {
    pushString(zipFilePath);
    luaLoadChunksFromZIP(_state);
    const int ok = lua_toboolean(_state, -1);
    lua_pop(_state, 1);
    return ok;
}
