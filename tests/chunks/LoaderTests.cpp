// The Lua stack's chunk loaders: luaLoadBuffer with the decryption switch on and off, and zip
// archives of chunks filling package.preload.
#include "ChunkTestKit.h"
#include "LuaFixture.h"
#include "LuaStack.h"
#include "ScriptChunkCipher.h"
#include "ScriptLaunchKeys.h"
#include "TestArchives.h"

#include <gtest/gtest.h>

#include <vector>

using namespace chunktest;

namespace {

// The launch's Lua stack, with decryption on unless a test turns it off.
class ChunkLoading : public LuaFixture {
protected:
    // Decryption starts on with the launch's client key and sign. package.preload is emptied so
    // that preloadKeys lists only what the test itself loaded.
    void SetUp() override {
        LuaFixture::SetUp();
        setDecryption(true);
        ASSERT_EQ(0, luaL_dostring(L, "package.preload = {}"));
    }

    // Null key and sign pointers with zero lengths turn decryption off. The assertion confirms
    // that isXXTEAEnabled follows the switch both ways.
    void setDecryption(bool on) {
        if (on)
            stack->setXXTEAKeyAndSign(clientScriptKey(), CLIENT_SCRIPT_KEY_LENGTH, clientScriptSign(),
                                      CLIENT_SCRIPT_SIGN_LENGTH);
        else
            stack->setXXTEAKeyAndSign(nullptr, 0, nullptr, 0);
        ASSERT_EQ(stack->isXXTEAEnabled(), on);
    }

    // Loads a heap copy of exactly the chunk's size, so that any read past it is caught under ASan,
    // and checks that exactly one value was pushed and the caller's bytes were left alone.
    int load(const Bytes& chunk, const char* name = "test/chunk") {
        // The chunk's own bytes are never handed over, so they can later be compared with what the
        // loader saw.
        std::vector<char> copy(chunk.begin(), chunk.end());
        const int top = lua_gettop(L);
        // An empty chunk reaches the loader as a null pointer with size 0, not as a pointer into
        // an empty buffer.
        const int status =
            stack->luaLoadBuffer(L, copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()), name);
        // Either a compiled function or an error message counts as the one pushed value.
        EXPECT_EQ(lua_gettop(L), top + 1) << "one value pushed";
        EXPECT_TRUE(Bytes(copy.begin(), copy.end()) == chunk) << "the caller's chunk is untouched";
        return status;
    }

    // Calls the function on top and returns its first result as text (or the error).
    std::string callTop() {
        // One result is asked for. On failure, the error message is left on top and is returned
        // with an "error: " prefix so it cannot be mistaken for a result.
        if (lua_pcall(L, 0, 1, 0) != 0) return "error: " + popString();
        return popString();
    }

    std::string popString() {
        // Values that are not strings come back as their type name. A chunk that returns nothing
        // therefore yields "nil", which is what the empty-chunk cases expect.
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_pop(L, 1);
        return s;
    }

    // A syntax error in the test's own code fails the expectation, and its message then comes back
    // as the result through callTop.
    std::string eval(const char* code) {
        EXPECT_EQ(0, luaL_loadstring(L, code)) << code;
        return callTop();
    }

    // Sorted keys of package.preload, comma-separated.
    std::string preloadKeys() {
        // The names are sorted because pairs visits keys in no fixed order. An empty preload table
        // gives "".
        return eval(
            "local k = {} for name in pairs(package.preload) do k[#k + 1] = name end "
            "table.sort(k) return table.concat(k, ',')");
    }

    std::string callPreload(const std::string& module) {
        // The module name is placed inside a single-quoted Lua string, and the preload function is
        // called with no arguments.
        return eval(("return package.preload['" + module + "']()").c_str());
    }

    // luaLoadChunksFromZIP with the archive name on the stack; the pushed boolean, or "none".
    std::string loadZip(const std::string& path) {
        // The archive name is pushed as the only argument, exactly as a Lua caller would pass it.
        lua_pushstring(L, path.c_str());
        const int results = LuaStack::luaLoadChunksFromZIP(L);
        EXPECT_EQ(results, 1);
        EXPECT_EQ(lua_gettop(L), 1) << "only the boolean is left";
        const std::string result = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : "none";
        // The stack is cleared so that the next call starts empty, which the gettop check above
        // relies on.
        lua_settop(L, 0);
        return result;
    }

    // Archives written here live in this folder for the length of one test.
    ScratchDir _dir;
};

const Bytes kBom = "\xEF\xBB\xBF";

// string.dump of a closure produces precompiled bytecode. An empty string signals failure, so
// callers assert that the result is non-empty.
std::string dumpFunction(lua_State* L, const char* source) {
    std::string code = std::string("return string.dump(function() ") + source + " end)";
    if (luaL_dostring(L, code.c_str()) != 0) return std::string();
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    // The length is taken explicitly because bytecode contains zero bytes that a C-string
    // constructor would stop at.
    std::string dumped(bytes, size);
    lua_pop(L, 1);
    return dumped;
}

}  // namespace

// Each case sets the switch, must load with status 0, and must return the expected text when
// called. The empty chunk and the lone mark compile to functions with no result, so they give
// "nil".
TEST_F(ChunkLoading, LoadBufferRunsPlainAndEncryptedChunks) {
    const Bytes dumped = dumpFunction(L, "return 'precompiled'");
    ASSERT_FALSE(dumped.empty());
    struct Case {
        const char* name;
        bool decryption;
        Bytes chunk;
        const char* result;
    };
    const Case cases[] = {
        {"plain, switch off", false, "return 'plain'", "plain"},
        {"plain with BOM, switch off", false, kBom + "return 'bom'", "bom"},
        {"plain, switch on", true, "return 'plain'", "plain"},
        {"plain with BOM, switch on", true, kBom + "return 'bom'", "bom"},
        {"marked", true, markedChunk("return 'marked'"), "marked"},
        {"marked, plaintext with BOM", true, markedChunk(kBom + "return 'marked bom'"), "marked bom"},
        {"prefixed", true, prefixedChunk("return 'prefixed'", '\0'), "prefixed"},
        {"prefixed, plaintext with BOM", true, prefixedChunk(kBom + "return 'prefixed bom'", '\xFF'), "prefixed bom"},
        // Lua's own lexer drops one mark as well, so only a doubled mark shows that the loader
        // dropped the first.
        {"plain with two BOMs, switch off", false, kBom + kBom + "return 'two'", "two"},
        {"plain with two BOMs, switch on", true, kBom + kBom + "return 'two'", "two"},
        {"marked, plaintext with two BOMs", true, markedChunk(kBom + kBom + "return 'two'"), "two"},
        {"marked precompiled chunk", true, markedChunk(dumped), "precompiled"},
        {"empty chunk", true, "", "nil"},
        {"empty chunk, switch off", false, "", "nil"},
        {"a lone BOM", true, kBom, "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDecryption(c.decryption);
        ASSERT_EQ(0, load(c.chunk));
        EXPECT_EQ(callTop(), c.result);
    }
}

// With the switch off, marked and prefixed chunks must get exactly the status and message that
// luaL_loadbuffer gives for the same bytes.
TEST_F(ChunkLoading, SwitchOffHandsEncryptedChunksToLuaUnchanged) {
    setDecryption(false);
    for (const Bytes& chunk : {markedChunk("return 1"), prefixedChunk("return 1")}) {
        const int status = load(chunk, "enc");
        const std::string message = popString();
        // The stack must be empty here, so that the direct load's message is the only value that
        // popString removes afterwards.
        ASSERT_EQ(0, lua_gettop(L));
        const int direct = luaL_loadbuffer(L, chunk.data(), chunk.size(), "enc");
        EXPECT_EQ(status, direct);
        EXPECT_EQ(message, popString()) << "the same verdict as Lua's own loader on the same bytes";
    }
}

// "return +" is a syntax error, and Lua's message names the chunk. Matching the message from a
// direct load of the 8 plain bytes shows that both the decrypted text and the name arrive
// unchanged.
TEST_F(ChunkLoading, ChunkNameReachesLuaUnchanged) {
    const char* name = "@app/views/Main.lua";
    ASSERT_NE(0, load(markedChunk("return +"), name));
    const std::string viaCipher = popString();
    ASSERT_NE(0, luaL_loadbuffer(L, "return +", 8, name));
    EXPECT_EQ(viaCipher, popString());
}

// The failing inputs are: a marker followed by one byte, six bytes of the prefix key padded with
// 'x' and four zeros, a chunk with the low bit of byte 8 flipped, a chunk under the second key, a
// prefixed chunk built with the marker's key, and a valid prefixed chunk cut short by 3 bytes.
TEST_F(ChunkLoading, ChunksThatDoNotDecryptFailWithOneMessage) {
    Bytes corrupt = markedChunk("return 'x'");
    corrupt[8] = static_cast<char>(corrupt[8] ^ 1);
    const Bytes good = prefixedChunk("return 'truncated'");
    const Bytes cases[] = {
        chunkMarker() + "A",
        prefixKey().substr(0, 6) + "x" + Bytes(4, '\0'),
        corrupt,
        markedChunk("return 1", secondKey()),
        prefixedChunk("return 1", 'x', markerKey()),
        good.substr(0, good.size() - 3),
    };
    for (const Bytes& chunk : cases) {
        SCOPED_TRACE(testing::PrintToString(chunk));
        EXPECT_NE(0, load(chunk, "scripts/secret.luac"));
        const std::string message = popString();
        EXPECT_NE(message.find("could not be decrypted"), std::string::npos) << message;
        EXPECT_NE(message.find("scripts/secret.luac"), std::string::npos) << message;
        // After the message is popped, nothing else may remain; a failed decryption pushes only
        // that message.
        EXPECT_EQ(0, lua_gettop(L));
    }
}

// The one- and two-byte starts of the mark, and a lone "1", are all too short or invalid to
// compile, whether the switch is on or off. The exact-size heap copy in load makes any over-read
// visible.
TEST_F(ChunkLoading, ShortChunksAreNotReadPastTheirEnd) {
    for (bool on : {false, true}) {
        setDecryption(on);
        for (const Bytes& chunk : {Bytes("\xEF"), Bytes("\xEF\xBB"), Bytes("1")}) {
            EXPECT_NE(0, load(chunk));
            lua_settop(L, 0);
        }
    }
}

// The ".lua" and ".luac" suffixes are dropped only in that exact case, and both slashes and
// backslashes become dots. So "cfg/a.b.lua" becomes "cfg.a.b", while "Upper.LUA" and
// "keep.lua.bak" keep their names. The folder entry, the empty entry and the one that does not
// compile are left out.
TEST_F(ChunkLoading, ArchiveEntriesBecomePreloadModules) {
    const std::string path = _dir.file("scripts.zip");
    writeZip(path, {
                       {"init.lua", "return 'init'"},
                       {"lib/util.luac", "return 'util'", false},
                       {"cfg/a.b.lua", "return 'a.b'"},
                       {"data.d/x", "return 'x'"},
                       {"win\\path.lua", "return 'win'"},
                       {"Upper.LUA", "return 'upper'"},
                       {"keep.lua.bak", "return 'bak'"},
                       {"folder/", ""},
                       {"empty.lua", ""},
                       {"bad.lua", "return +"},
                       {"bom.lua", kBom + "return 'bom'"},
                   });
    // Every entry is plain text, so the set of modules must be the same with the switch on and
    // off. The stored entry "lib/util.luac" shows that uncompressed data loads too.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        setDecryption(on);
        ASSERT_EQ(0, luaL_dostring(L, "package.preload = {}"));
        EXPECT_EQ(loadZip(path), "true");
        EXPECT_EQ(preloadKeys(), "Upper.LUA,bom,cfg.a.b,data.d.x,init,keep.lua.bak,lib.util,win.path");
        EXPECT_EQ(callPreload("lib.util"), "util");
        EXPECT_EQ(callPreload("cfg.a.b"), "a.b");
        EXPECT_EQ(callPreload("win.path"), "win");
        EXPECT_EQ(callPreload("bom"), "bom");
        EXPECT_EQ(eval("return require('init')"), "init") << "require finds preloaded modules";
    }
}

// The entry under the wrong key is left out, but the archive as a whole still reports true.
TEST_F(ChunkLoading, ArchiveEntriesAreDecryptedOneByOne) {
    const std::string path = _dir.file("mixed.zip");
    writeZip(path, {
                       {"plain.lua", "return 'plain'"},
                       {"marked.luac", markedChunk("return 'marked'")},
                       {"prefixed.luac", prefixedChunk("return 'prefixed'")},
                       {"broken.luac", markedChunk("return 'broken'", secondKey())},
                   });
    EXPECT_EQ(loadZip(path), "true");
    EXPECT_EQ(preloadKeys(), "marked,plain,prefixed");
    EXPECT_EQ(callPreload("marked"), "marked");
    EXPECT_EQ(callPreload("prefixed"), "prefixed");

    setDecryption(false);
    ASSERT_EQ(0, luaL_dostring(L, "package.preload = {}"));
    EXPECT_EQ(loadZip(path), "true");
    EXPECT_EQ(preloadKeys(), "plain") << "encrypted entries do not compile as they stand";
}

// "m.lua" and "m.luac", and likewise "sub/n.lua" and "sub\n.lua", map to the same module name.
// Whichever comes later in the archive wins.
TEST_F(ChunkLoading, LaterEntryReplacesAnEarlierModuleOfTheSameName) {
    const std::string path = _dir.file("twice.zip");
    writeZip(path, {
                       {"m.lua", "return 'first'"},
                       {"sub/n.lua", "return 'slash'"},
                       {"m.luac", "return 'second'"},
                       {"sub\\n.lua", "return 'backslash'"},
                   });
    EXPECT_EQ(loadZip(path), "true");
    EXPECT_EQ(preloadKeys(), "m,sub.n");
    EXPECT_EQ(callPreload("m"), "second");
    EXPECT_EQ(callPreload("sub.n"), "backslash");
}

// Here the whole archive file is encrypted, not its entries. Flipping one bit at byte 20, using
// the wrong key, or turning the switch off must each give false and leave preload empty.
TEST_F(ChunkLoading, EncryptedArchiveFiles) {
    const std::string zipBytes = writeZip(_dir.file("inner.zip"), {{"mod.lua", "return 'from encrypted zip'"}});
    Bytes corrupt = markedChunk(zipBytes);
    corrupt[20] = static_cast<char>(corrupt[20] ^ 0x10);
    writeFile(_dir.file("marked.zip"), markedChunk(zipBytes));
    writeFile(_dir.file("prefixed.zip"), prefixedChunk(zipBytes));
    writeFile(_dir.file("corrupt.zip"), corrupt);
    writeFile(_dir.file("wrongkey.zip"), markedChunk(zipBytes, secondKey()));
    struct Case {
        const char* file;
        bool decryption;
        const char* result;
    };
    const Case cases[] = {
        {"marked.zip", true, "true"},   {"prefixed.zip", true, "true"},  {"marked.zip", false, "false"},
        {"corrupt.zip", true, "false"}, {"wrongkey.zip", true, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.decryption ? " on" : " off"));
        setDecryption(c.decryption);
        ASSERT_EQ(0, luaL_dostring(L, "package.preload = {}"));
        EXPECT_EQ(loadZip(_dir.file(c.file)), c.result);
        const bool loaded = std::string(c.result) == "true";
        EXPECT_EQ(preloadKeys(), loaded ? "mod" : "");
        if (loaded) {
            EXPECT_EQ(callPreload("mod"), "from encrypted zip");
        }
    }
}

// A missing file, an empty file, Lua text, half an archive, and a marker with no payload must all
// give false and add nothing, whichever way the switch is set.
TEST_F(ChunkLoading, FilesThatAreNotArchivesGiveFalse) {
    const std::string zipBytes = writeZip(_dir.file("good.zip"), {{"a.lua", "return 1"}, {"b.lua", "return 2"}});
    writeFile(_dir.file("empty.zip"), "");
    writeFile(_dir.file("text.zip"), "return 'not a zip'");
    writeFile(_dir.file("half.zip"), zipBytes.substr(0, zipBytes.size() / 2));
    writeFile(_dir.file("marker-only.zip"), chunkMarker());
    for (bool on : {true, false}) {
        setDecryption(on);
        for (const char* file : {"empty.zip", "text.zip", "half.zip", "missing.zip", "marker-only.zip"}) {
            SCOPED_TRACE(std::string(file) + (on ? " on" : " off"));
            EXPECT_EQ(loadZip(_dir.file(file)), "false");
            EXPECT_EQ(preloadKeys(), "");
        }
    }
}

TEST_F(ChunkLoading, BrokenEntryIsLeftOutAndTheRestLoad) {
    std::string zipBytes = writeZip(_dir.file("ok.zip"), {{"first.lua", "return '" + std::string(400, 'a') + "'"},
                                                          {"second.lua", "return 'second'"}});
    // The first entry's data starts after its 30-byte local header and its name; damage its middle.
    for (size_t i = 30 + 9 + 2; i < 30 + 9 + 8; ++i) zipBytes[i] = static_cast<char>(zipBytes[i] ^ 0x5A);
    // The damaged first entry must not fail the whole archive; the second entry still becomes a
    // module.
    writeFile(_dir.file("broken.zip"), zipBytes);
    EXPECT_EQ(loadZip(_dir.file("broken.zip")), "true");
    EXPECT_EQ(preloadKeys(), "second");
}

// An empty stack makes the static loader return 0 and push nothing. A table as the name gives
// false. The member loadChunksFromZIP reports 1 or 0 through its return value and leaves the stack
// empty.
TEST_F(ChunkLoading, ZipLoaderStackContract) {
    const std::string path = _dir.file("s.zip");
    writeZip(path, {{"s.lua", "return 's'"}});

    EXPECT_EQ(0, LuaStack::luaLoadChunksFromZIP(L)) << "empty stack: nothing pushed";
    EXPECT_EQ(0, lua_gettop(L));

    // Values under the name are cleared too.
    lua_pushinteger(L, 1);
    // loadZip's check that only the boolean remains shows that the integer and the string beneath
    // the name were removed.
    lua_pushstring(L, "below");
    EXPECT_EQ(loadZip(path), "true");

    lua_newtable(L);
    EXPECT_EQ(1, LuaStack::luaLoadChunksFromZIP(L));
    EXPECT_EQ(1, lua_gettop(L));
    EXPECT_FALSE(lua_toboolean(L, -1)) << "a name that is neither string nor number";
    lua_settop(L, 0);

    ASSERT_EQ(0, luaL_dostring(L, "package.preload = {}"));
    EXPECT_EQ(1, stack->loadChunksFromZIP(path.c_str()));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(preloadKeys(), "s");
    EXPECT_EQ(0, stack->loadChunksFromZIP(_dir.file("absent.zip").c_str()));
    EXPECT_EQ(0, lua_gettop(L));
}
