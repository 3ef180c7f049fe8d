// cc.CSLoader and CheckCSLoaderState from Lua: the load handler's calls, counts and texts.
#include "LuaFixture.h"
#include "mytolua_bindings/lua_CheckCSLoaderState.h"
#include "studio/CSLoader.h"

namespace {

// Fixture folder with a trailing slash, so scripts can join file names to it with the .. operator.
const std::string kCsb = std::string(CLIENT_FIXTURES_DIR) + "/ui/csb/";

class LuaCSLoaderTest : public LuaFixture {
protected:
    // The base SetUp runs first because it makes the Lua state L that the registration and the CSB
    // global need.
    void SetUp() override {
        LuaFixture::SetUp();
        // The launch registers the client's modules; this fixture registers only the engine's.
        register_all_CheckCSLoaderState(L);
        ASSERT_TRUE(run("CSB = '" + kCsb + "'"));
    }
};

}  // namespace

// One script loads files with and without a handler, and records what the handler sees, the nodes'
// names and types, and the project-node flag outside any load.
TEST_F(LuaCSLoaderTest, CreateNodeWithAHandler) {
    std::string error;
    ASSERT_TRUE(run(R"(
        seen = {}
        local root = cc.CSLoader:createNode(CSB .. 'ActionTimeline/TestAnimation.csb', function(node, text)
            seen[#seen + 1] = node:getName() .. ':' .. tostring(text) .. ':' ..
                              tostring(CheckCSLoaderState:isCreatingProjectNode())
        end)
        rootName = root:getName()
        rootType = tolua.type(root)
        calls = table.concat(seen, ',')
        plain = cc.CSLoader:createNode(CSB .. 'ActionTimeline/Animation.csb'):getName()
        visible = cc.CSLoader:createNodeWithVisibleSize(CSB .. 'ActionTimeline/Animation.csb'):getContentSize().width
        member = cc.CSLoader:getInstance():createNodeWithFlatBuffersFile(CSB .. 'ActionTimeline/Animation.csb'):getName()
        loaderType = tolua.type(cc.CSLoader:getInstance())
        missing = cc.CSLoader:createNode('nothing.csb', function() end) == nil
        outside = CheckCSLoaderState:isCreatingProjectNode()
    )",
                    &error))
        << error;
    EXPECT_EQ(globalString("rootName"), "Scene");
    EXPECT_EQ(globalString("rootType"), "cc.Node");
    // The handler runs for Sprite_1 while the project node is being built, so the flag is true,
    // and then for ProjectNode_1 itself with the flag false; the text argument is nil both times.
    EXPECT_EQ(globalString("calls"), "Sprite_1:nil:true,ProjectNode_1:nil:false");
    EXPECT_EQ(globalString("plain"), "Node");
    EXPECT_GT(globalNumber("visible"), 0);
    EXPECT_EQ(globalString("member"), "Node");
    EXPECT_EQ(globalString("loaderType"), "cc.CSLoader");
    // A file that cannot be found gives nil even with a handler passed.
    EXPECT_TRUE(globalBool("missing"));
    // Once loading is over, the project-node flag is false.
    EXPECT_FALSE(globalBool("outside"));
}

// Each wrong call must raise exactly this text; the forms differ between functions in trailing
// space and newline, and the comparison includes them.
TEST_F(LuaCSLoaderTest, WrongCountsAndConversions) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"cc.CSLoader:createNode({})", "cc.CSLoader:createNode has wrong number of arguments: 1, was expecting 1"},
        {"cc.CSLoader:createNode()", "cc.CSLoader:createNode has wrong number of arguments: 0, was expecting 1"},
        {"cc.CSLoader:createNodeWithVisibleSize('a', 'b', 'c')",
         "cc.CSLoader:createNodeWithVisibleSize has wrong number of arguments: 3, was expecting 1"},
        {"cc.CSLoader:getInstance():createNodeWithFlatBuffersFile()",
         "cc.CSLoader:createNodeWithFlatBuffersFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"cc.CSLoader:getInstance():createNodeWithFlatBuffersFile({})",
         "invalid arguments in function 'lua_cocos2dx_csloader_CSLoader_createNodeWithFlatBuffersFile'"},
        {"CheckCSLoaderState:isCreatingProjectNode(1)",
         "CheckCSLoaderState:isCreatingProjectNode has wrong number of arguments: 1, was expecting 0\n "},
    };
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;
}

// Counts live load handlers around one node's life: the handler stays while the node lives and is
// gone once the node is freed.
TEST_F(LuaCSLoaderTest, TheLoadHandlerLeavesWithItsNode) {
    const int before = liveHandlers();
    // retain keeps the node alive past any pool drain, so the count can be seen one higher while
    // it lives.
    ASSERT_TRUE(run("n = cc.CSLoader:createNode(CSB .. 'ActionTimeline/Animation.csb', function() end); n:retain()"));
    EXPECT_EQ(liveHandlers(), before + 1);
    ASSERT_TRUE(run("n:release(); n = nil"));
    // Draining the pool frees the node once its last reference goes, and the handler with it.
    drainPool();
    EXPECT_EQ(liveHandlers(), before);
}
