// LuaStack: handler result rules, error routing, print, chunk loading and script files.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "LuaFixture.h"
#include "platform/FileUtils.h"
#include "ToluaFix.h"
#include "lua_module_register.h"

namespace fs = std::filesystem;
using cocos2d::FileUtils;

namespace {

// `body` is the code placed inside a zero-argument function, and `expected` is the int that
// executeFunctionByHandler must return for it.
struct ResultCase {
    const char* body;
    int expected;
};

class HandlerResultTest : public LuaFixture, public ::testing::WithParamInterface<ResultCase> {};

// Refs the function produced by `chunk` and returns its handler.
int refFunction(lua_State* L, const std::string& chunk) {
    // The chunk must evaluate to a function. It is called once to obtain that function, the
    // function is ref'd, and the copy is popped so the stack is left as it was found. A value that
    // is not a function gets handler 0.
    luaL_loadstring(L, chunk.c_str());
    lua_call(L, 0, 1);
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return handler;
}

}  // namespace

TEST_P(HandlerResultTest, ResultFollowsTheRules) {
    const ResultCase& rc = GetParam();
    const int handler = refFunction(L, std::string("return function() ") + rc.body + " end");
    ASSERT_GT(handler, 0);
    // A value is pushed before the call to show that executeFunctionByHandler with zero arguments
    // leaves the caller's part of the stack intact.
    lua_pushstring(L, "caller's own value");
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), rc.expected);
    // The caller's values survive the call.
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "caller's own value");
    lua_pop(L, 1);
}

// The expected conversions are as follows. Numbers are cut toward zero (2.9 gives 2, -3.7 gives
// -3). Numeric strings convert, even with surrounding spaces. true gives 1. false, nil, no return
// value, a table and a non-numeric string all give 0. With several results only the first counts.
// A raised error gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, HandlerResultTest,
                         ::testing::Values(ResultCase{"return 1", 1}, ResultCase{"return '1'", 1},
                                           ResultCase{"return '2.9'", 2}, ResultCase{"return 2.9", 2},
                                           ResultCase{"return -3.7", -3}, ResultCase{"return ' 7 '", 7},
                                           ResultCase{"return true", 1}, ResultCase{"return false", 0},
                                           ResultCase{"return nil", 0}, ResultCase{"", 0}, ResultCase{"return {}", 0},
                                           ResultCase{"return 'abc'", 0}, ResultCase{"return 5, 9", 5},
                                           ResultCase{"error('boom')", 0}));

TEST_F(LuaFixture, HandlerReceivesArgumentsInOrder) {
    const int handler = refFunction(L, "return function(a, b, c) got = a .. b .. tostring(c) return #got end");
    stack->pushString("x");
    stack->pushInt(42);
    stack->pushBoolean(true);
    // The three pushed values become a, b and c in order, so got is "x42true" and its length of 7
    // is the result.
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 3), 7);
    EXPECT_EQ(globalString("got"), "x42true");
    // An empty stack afterwards shows that the call consumed all three arguments.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFixture, ErrorGoesToTrackbackWhenScriptsDefineIt) {
    ASSERT_TRUE(run("function __G__TRACKBACK__(msg) seen = msg return 'handled' end"));
    const int handler = refFunction(L, "return function() error('bad thing') end");
    // Even when __G__TRACKBACK__ handles the error and returns a string, the call still yields 0.
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 0);
    EXPECT_NE(globalString("seen").find("bad thing"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFixture, ErrorWithoutTrackbackIsDroppedSilently) {
    const int handler = refFunction(L, "return function() error('quiet') end");
    const size_t before = logLines().size();
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), 0);
    // With no __G__TRACKBACK__ defined, the error text is not written to the log.
    EXPECT_EQ(logLines().size(), before);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFixture, NonFunctionHandlersCallNothing) {
    LuaStackBalance balance(L);
    lua_pushnumber(L, 5);
    // Refing a value that is not a function yields 0, the same id that counts as "no handler"
    // below.
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
    lua_pop(L, 1);
    stack->pushInt(1);
    // Handler 0 calls nothing, yet the one pushed argument is still removed, as the final stack
    // check requires.
    EXPECT_EQ(stack->executeFunctionByHandler(0, 1), 0);
    EXPECT_EQ(stack->executeFunctionByHandler(987654, 0), 0);
    EXPECT_TRUE(logContains("function refid '987654' does not reference a Lua function"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFixture, HandlerIdsAreNeverReused) {
    const int a = refFunction(L, "return print");
    const int b = refFunction(L, "return print");
    // Ids increase with each ref, a removed id is not handed out again, and looking up a removed
    // id pushes nil.
    EXPECT_GT(b, a);
    toluafix_remove_function_by_refid(L, b);
    EXPECT_GT(refFunction(L, "return print"), b);
    toluafix_get_function_by_refid(L, b);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaFixture, ExecuteStringAndGlobalFunction) {
    EXPECT_EQ(engine->executeString("return 12"), 12);
    // Text that fails to load returns 0 and logs a message instead of raising.
    EXPECT_EQ(engine->executeString("this is not lua"), 0);
    EXPECT_TRUE(logContains("is not function"));
    // '41' + 1 relies on Lua's conversion of strings to numbers in arithmetic, so answer() returns
    // the number 42.
    ASSERT_TRUE(run("function answer() return '41' + 1 end"));
    EXPECT_EQ(engine->executeGlobalFunction("answer"), 42);
    EXPECT_EQ(engine->executeGlobalFunction("no_such_function"), 0);
    EXPECT_TRUE(logContains("name 'no_such_function' does not represent a Lua function"));
}

TEST_F(LuaFixture, PrintGoesToTheLogTabJoined) {
    ASSERT_TRUE(run("print('a', 1, nil, true, setmetatable({}, {__tostring = function() return 'T' end}))"));
    // print joins its arguments with tabs, writes nil as text, uses __tostring for tables and puts
    // "[LUA-print] " in front of the line.
    EXPECT_TRUE(logContains("[LUA-print] a\t1\tnil\ttrue\tT"));
    ASSERT_TRUE(run("print()"));
    // With no arguments, the logged line is only the prefix.
    EXPECT_EQ(logLines().back(), "[LUA-print] ");
}

TEST_F(LuaFixture, XxteaSwitchesOnOnlyWithKeyAndSign) {
    EXPECT_FALSE(stack->isXXTEAEnabled());
    stack->setXXTEAKeyAndSign("key", 3, "", 0);
    // A key without a sign leaves the feature off. Both must be non-empty, and passing a null key
    // turns it off again.
    EXPECT_FALSE(stack->isXXTEAEnabled());
    stack->setXXTEAKeyAndSign("key", 3, "SIGN", 4);
    EXPECT_TRUE(stack->isXXTEAEnabled());
    EXPECT_EQ(stack->getXXTEAKey(), "key");
    EXPECT_EQ(stack->getXXTEASign(), "SIGN");
    stack->setXXTEAKeyAndSign(nullptr, 0, "SIGN", 4);
    EXPECT_FALSE(stack->isXXTEAEnabled());
}

TEST_F(LuaFixture, LoadBufferSkipsByteOrderMark) {
    const char chunk[] = "\xEF\xBB\xBFreturn 3";
    // The three-byte mark is skipped, so the remaining "return 3" loads and runs to give 3.
    ASSERT_EQ(stack->luaLoadBuffer(L, chunk, sizeof chunk - 1, "bom"), 0);
    EXPECT_EQ(stack->executeFunction(0), 3);
    // Two bytes are not treated as a mark, so loading fails and leaves its error message on the
    // stack. That message is popped on the next line.
    ASSERT_NE(stack->luaLoadBuffer(L, "\xEF\xBB", 2, "short"), 0);  // too short to be a mark
    lua_pop(L, 1);
}

// ---- script files and require through the search paths ----

class ScriptFileTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // The directory is unique to each process. Any leftover from an earlier run is removed
        // before the mods/pkg tree is created.
        dir = fs::temp_directory_path() / ("lua_scripts_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "mods" / "pkg");
        // The original search paths are saved here and restored in TearDown, because the search
        // paths are shared with the rest of the tests.
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(dir.string());
        FileUtils::getInstance()->addSearchPath((dir / "mods").string());
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        fs::remove_all(dir);
        LuaFixture::TearDown();
    }
    void write(const fs::path& rel, const std::string& text) {
        std::ofstream(dir / rel, std::ios::binary) << text;
        // The cache is purged after each write so the next lookup sees the file that was just
        // created.
        FileUtils::getInstance()->purgeCachedEntries();
    }

    fs::path dir;
    std::vector<std::string> savedPaths;
};

TEST_F(ScriptFileTest, LuacIsPreferredOverLua) {
    write("a.lua", "return 1");
    EXPECT_EQ(engine->executeScriptFile("a.lua"), 1);
    // Asking for a.luac while only a.lua exists falls back to the source file.
    EXPECT_EQ(engine->executeScriptFile("a.luac"), 1);  // falls back to the source
    write("a.luac", "return 2");
    // Once a.luac exists, it wins for "a.lua", for the bare name "a" and for the absolute path
    // alike.
    EXPECT_EQ(engine->executeScriptFile("a.lua"), 2);
    EXPECT_EQ(engine->executeScriptFile("a"), 2);
    EXPECT_EQ(engine->executeScriptFile((dir / "a.lua").string().c_str()), 2);
}

TEST_F(ScriptFileTest, BareNamesMissingFilesAndBadChunks) {
    write("bare", "return 5");
    EXPECT_EQ(engine->executeScriptFile("bare"), 5);
    // A missing file, an empty file and a chunk that fails to parse all give 0.
    EXPECT_EQ(engine->executeScriptFile("missing.lua"), 0);
    write("empty.lua", "");
    EXPECT_EQ(engine->executeScriptFile("empty.lua"), 0);
    write("broken.lua", "return (");
    EXPECT_EQ(engine->executeScriptFile("broken.lua"), 0);
    // ".luac" is cut wherever it stands in the name.
    write("odd.lua", "return 9");
    EXPECT_EQ(engine->executeScriptFile("odd.luac.txt"), 9);
}

TEST_F(ScriptFileTest, RequireFindsModulesThroughSearchPaths) {
    write("mods/pkg/mod.lua", "return { value = 'source' }");
    // The dots in the module name become slashes, and the file is found through the "mods" search
    // path, not through package.path.
    ASSERT_TRUE(run("m = require('pkg.mod')"));
    ASSERT_TRUE(run("v = m.value"));
    EXPECT_EQ(globalString("v"), "source");

    write("mods/pkg/other.lua", "return 'lua'");
    write("mods/pkg/other.luac", "return 'luac'");
    ASSERT_TRUE(run("v = require('pkg.other')"));
    // As with executeScriptFile, the .luac file is preferred when both exist.
    EXPECT_EQ(globalString("v"), "luac");

    const std::string err = runError("require('pkg.none')");
    EXPECT_NE(err.find("module 'pkg.none' not found"), std::string::npos) << err;
    // A missing module both raises Lua's usual "not found" error and logs the slash form of the
    // path it tried.
    EXPECT_TRUE(logContains("can not get file data of pkg/none"));

    write("mods/pkg/bad.lua", "return (");
    // A syntax error in a module reports the name of the file it came from.
    EXPECT_NE(runError("require('pkg.bad')").find("pkg/bad.lua"), std::string::npos);
}

TEST_F(ScriptFileTest, AddSearchPathExtendsPackagePath) {
    stack->addSearchPath("extra/dir");
    ASSERT_TRUE(run("p = package.path"));
    const std::string path = globalString("p");
    // The new pattern is appended to the end of package.path, with a ';' in front of it.
    EXPECT_EQ(path.substr(path.size() - std::string(";extra/dir/?.lua").size()), ";extra/dir/?.lua");
}

// A stack brings only what the runtime owns; the engine's classes come with lua_module_register.
TEST(BareStack, RegistersNoEngineClassesOfItsOwn) {
    LuaStack* bare = LuaStack::create();
    ASSERT_NE(bare, nullptr);
    lua_State* S = bare->getLuaState();
    // A bare stack already has ScriptHandlerMgr and a second package loader, but no `cc` table.
    EXPECT_EQ(luaEval(S, "return type(ScriptHandlerMgr), type(cc), type(package.loaders[2])"),
              "\"table\",\"nil\",\"function\"");
    // Registering the modules adds the cc and ccui tables together with their functions.
    lua_module_register(S);
    EXPECT_EQ(luaEval(S, "return type(cc.Node.create), type(cc.utils.findChild), type(ccui.Widget)"),
              "\"function\",\"function\",\"table\"");
    // The stack is deleted directly instead of being released.
    delete bare;
}
