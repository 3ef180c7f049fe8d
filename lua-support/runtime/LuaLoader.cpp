// `require` through FileUtils: module "a.b" becomes "a/b", each package.path template is tried
// with ".luac", ".lua" and no extension, and search paths apply to every candidate.
#include "LuaLoader.h"

#include <string>

#include "LuaStack.h"
#include "base/Data.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

namespace {

// len is the suffix length without its terminator. A string shorter than the suffix never matches.
bool endsWith(const std::string& s, const char* suffix, size_t len) {
    return s.size() >= len && s.compare(s.size() - len, len, suffix) == 0;
}

// Drops a trailing ".luac" or ".lua".
void stripLuaExtension(std::string& s) {
    // Only one extension is dropped, so "a.lua.luac" becomes "a.lua".
    if (endsWith(s, ".luac", 5)) {
        s.erase(s.size() - 5);
    } else if (endsWith(s, ".lua", 4)) {
        s.erase(s.size() - 4);
    }
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so the replacement itself is not scanned again.
    // For example, "a.b.c" with "." to "/" gives "a/b/c".
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

// The first existing, non-empty candidate of the template; false when there is none.
bool findChunk(const std::string& templ, const std::string& name, std::string* chunkName, cocos2d::Data* chunk) {
    std::string prefix = templ;
    // "./?.lua" reduces to "?" once the leading "./" and the extension are dropped. A template
    // with no "?" cannot name the module and is skipped.
    if (prefix.compare(0, 2, "./") == 0) prefix.erase(0, 2);
    stripLuaExtension(prefix);
    if (prefix.find('?') == std::string::npos) return false;
    // Example: template "src/?.lua" with name "a/b" gives the prefix "src/a/b". The candidates are
    // then "src/a/b.luac", "src/a/b.lua" and "src/a/b".
    replaceAll(prefix, "?", name);

    auto* utils = cocos2d::FileUtils::getInstance();
    for (const char* ext : {".luac", ".lua", ""}) {
        const std::string candidate = prefix + ext;
        if (!utils->isFileExist(candidate)) continue;
        cocos2d::Data data = utils->getDataFromFile(candidate);
        // A file that exists but reads as null data is passed over, and the next extension is
        // tried.
        if (data.isNull()) continue;
        *chunkName = candidate;
        *chunk = std::move(data);
        return true;
    }
    return false;
}

}  // namespace

int cocos2dx_lua_loader(lua_State* L) {
    std::string name = luaL_checkstring(L, 1);
    // The extension is dropped before dots become slashes, so "game.util.lua" becomes "game/util"
    // and not "game/util/lua".
    stripLuaExtension(name);
    replaceAll(name, ".", "/");

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    std::string chunkName;
    cocos2d::Data chunk;
    bool found = false;
    size_t begin = 0;
    // Splits package.path on ';'. The condition begin <= size lets the segment after the last ';'
    // be tried, and empty segments from ";;" are skipped.
    while (!found && begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos) end = searchPath.size();
        if (end > begin) found = findChunk(searchPath.substr(begin, end - begin), name, &chunkName, &chunk);
        begin = end + 1;
    }

    if (!found) {
        cocos2d::log("can not get file data of %s", name.c_str());
        // Returning no value tells require that this loader found nothing, so the next entry in
        // package.loaders is tried.
        return 0;
    }
    // Through the owning stack, a chunk that carries the sign can be decrypted. Without a stack,
    // the bytes are loaded unchanged.
    LuaStack* stack = LuaStack::fromState(L);
    if (stack == nullptr) {
        luaL_loadbuffer(L, reinterpret_cast<const char*>(chunk.getBytes()), static_cast<size_t>(chunk.getSize()),
                        chunkName.c_str());
    } else {
        stack->luaLoadBuffer(L, reinterpret_cast<const char*>(chunk.getBytes()), static_cast<int>(chunk.getSize()),
                             chunkName.c_str());
    }
    // The one result is the loaded function or, if loading failed, the error message pushed in its
    // place.
    return 1;
}
