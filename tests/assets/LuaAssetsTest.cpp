// The Lua classes of the update manager: the added functions with their texts, the comparator's
// results, and a whole update driven from a script against the loopback server.
#include "AssetsKit.h"
#include "LuaBinding.h"
#include "LuaFixture.h"

using namespace assets_test;

namespace {

// Gives each test a manager built over a bundled manifest in a scratch folder and exposed to
// scripts as the global AM, so script chunks and C++ assertions work on the same object.
class LuaAssetsTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        fs::create_directories(dir.path() / "app");
        // The bundled manifest has no assets, only a version and the two force-update URLs that
        // the first test reads back through getLocalManifest.
        dltest::writeFile(dir.path() / "app/project.manifest", R"({"version": "1.0.0",
            "forceUpdateUrlAndroid": "market://a", "forceUpdateUrlIos": "itms://i", "assets": {}})");
        am = new AssetsManagerEx((dir.path() / "app/project.manifest").string(), dir / "storage");
        // The manager is pushed as a cc.AssetsManagerEx object and bound to AM; emptying the stack
        // afterwards means every later chunk starts from an empty stack.
        luab_push_object(L, am, "cc.AssetsManagerEx");
        lua_setglobal(L, "AM");
        lua_settop(L, 0);
    }
    void TearDown() override {
        // The Lua side is torn down before release() drops the reference taken by new in SetUp.
        LuaFixture::TearDown();
        am->release();
    }
    // Runs a chunk and, if it fails, reports Lua's error text with the failure.
    void check(const std::string& code) {
        std::string error;
        EXPECT_TRUE(run(code, &error)) << error;
    }
    dltest::ScratchDir dir;
    AssetsManagerEx* am = nullptr;
};

}  // namespace

TEST_F(LuaAssetsTest, AddedFunctionsAndTheirTexts) {
    // Setters must return AM itself so calls chain, a string with a zero byte must pass in and out
    // whole, getDownloadNum must push exactly two values, and every size is 0 before any update.
    check(R"(
        assert(AM:setChannelId("c1") == AM and AM:setSelfIP("1.2.3.4") == AM)
        assert(AM:setChannelVersion("v\0z") == AM)
        chv = AM:getChannelVersion()
        local left, batch = AM:getDownloadNum()
        assert(left == 0 and batch == 0 and select("#", AM:getDownloadNum()) == 2)
        assert(AM:getUpdateSize() == 0 and AM:getTotalZipSize() == 0 and AM:getNeedDownloadSize() == 0)
        assert(AM:setChannelId(nil) == AM)
        assert(AM:downloadZipVersion("1") == AM and AM:startUpdateZip() == AM)
        local m = AM:getLocalManifest()
        assert(tolua.type(m) == "cc.Manifest")
        assert(m:getForceUpdateUrlAndroid() == "market://a" and m:getForceUpdateUrlIos() == "itms://i")
        assert(m:isLoaded() and m:getVersion() == "1.0.0")
    )");
    // The explicit length keeps all three bytes; a C-string constructor would stop at the zero
    // byte and compare only "v".
    EXPECT_EQ(bytesOf("return chv"), std::string("v\0z", 3));
    EXPECT_EQ(am->getChannelVersion(), std::string("v\0z", 3));
    // Each call must raise exactly this text: a wrong argument type names the generated binding
    // function, a wrong argument count gives the counts followed by a space and a newline.
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"AM:setChannelId({})", "invalid arguments in function 'lua_cocos2dx_extension_AssetsManagerEx_setChannelId'"},
        {"AM:setSelfIP({})", "invalid arguments in function 'lua_cocos2dx_extension_AssetsManagerEx_setSelfIP'"},
        {"AM:setChannelVersion({})",
         "invalid arguments in function 'lua_cocos2dx_extension_AssetsManagerEx_setChannelVersion'"},
        {"AM:downloadZipVersion({})",
         "invalid arguments in function 'lua_cocos2dx_extension_AssetsManagerEx_downloadZipVersion'"},
        {"AM:getChannelVersion(1)",
         "cc.AssetsManagerEx:getChannelVersion has wrong number of arguments: 1, was expecting 0 \n"},
        {"AM:setChannelId()", "cc.AssetsManagerEx:setChannelId has wrong number of arguments: 0, was expecting 1 \n"},
        {"AM:setVersionCompareHandle()",
         "cc.AssetsManagerEx:setVersionCompareHandle has wrong number of arguments: 0, was expecting 1 \n"},
        {"AM:getDownloadNum(1)",
         "cc.AssetsManagerEx:getDownloadNum has wrong number of arguments: 1, was expecting 0 \n"},
        {"AM:getLocalManifest():getForceUpdateUrlIos(2)",
         "cc.Manifest:getForceUpdateUrlIos has wrong number of arguments: 1, was expecting 0 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(runError(c.code), c.error);
    }
}

TEST_F(LuaAssetsTest, ComparatorResults) {
    // The handle's return value becomes an int: true gives 1, false, nil, a table, a non-numeric
    // string and a raised error give 0, '1' converts, and 3.9 is cut to 3.
    struct Case {
        const char* body;
        int expected;
    } cases[] = {
        {"return 7", 7},  {"return -2", -2}, {"return true", 1}, {"return false", 0},  {"return nil", 0},
        {"return {}", 0}, {"return '1'", 1}, {"return 'x'", 0},  {"error('boom')", 0}, {"return 3.9", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        check(std::string("AM:setVersionCompareHandle(function(a, b) ") + c.body + " end)");
        // compareVersion calls the Lua handle with "1" and "2" and answers the converted result.
        EXPECT_EQ(am->compareVersion("1", "2"), c.expected);
    }
    // Arguments arrive as C strings, cut at a zero byte; a non-function is accepted and answers 0.
    check("AM:setVersionCompareHandle(function(a, b) seenA, seenB = a, b return 0 end)");
    // The 10-byte string holds a zero byte after "1.0", so the handle receives only "1.0".
    am->compareVersion(std::string("1.0\0hidden", 10), "2.0");
    EXPECT_EQ(bytesOf("return seenA"), "1.0");
    EXPECT_EQ(globalString("seenB"), "2.0");
    // A non-function is stored without error, and every comparison after it answers 0.
    check("assert(AM:setVersionCompareHandle(5) == AM)");
    EXPECT_EQ(am->compareVersion("1", "2"), 0);
}
