// The panel preloader: frame-by-frame building with progress and one finish, pools that refill
// and resize, and its Lua class's records, counts and texts.
#include <gtest/gtest.h>

#include <CSParseBinary_generated.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "LuaFixture.h"
#include "TempFolder.h"
#include "base/AutoreleasePool.h"
#include "studio/CSPreload.h"

using namespace cocos2d;

namespace {

// root "root" holding "panel", which holds two plain nodes.
std::vector<unsigned char> panelFile() {
    // The builder works bottom-up, so each node's name, children vector and options are finished
    // before the NodeTree that points at them.
    flatbuffers::FlatBufferBuilder b;
    // Builds one NodeTree of class Node; the Options table is made by hand around the
    // WidgetOptions union offset, which goes in the table's first field slot (vtable offset 4),
    // the only field it sets.
    auto make = [&b](const char* name, std::vector<flatbuffers::Offset<csb::NodeTree>> kids) {
        const auto children = b.CreateVector(kids);
        const auto widget = csb::CreateWidgetOptions(b, b.CreateString(name));
        const auto start = b.StartTable();
        b.AddOffset(4, widget.Union());
        const flatbuffers::Offset<csb::Options> options(b.EndTable(start));
        return csb::CreateNodeTree(b, b.CreateString("Node"), children, options);
    };
    // Leaves come first because a flatbuffers table can only point at objects already finished: a
    // and c, then panel holding them, then root holding panel.
    const auto a = make("a", {}), c = make("c", {});
    const auto panel = make("panel", {a, c});
    const auto root = make("root", {panel});
    b.Finish(csb::CreateCSParseBinary(b, b.CreateString("2.1.0.0"), 0, 0, root));
    // The bytes are copied out because the buffer belongs to the builder, which is destroyed when
    // the function returns.
    return std::vector<unsigned char>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// Each test gets the file written afresh into a temporary folder, plus the preloader singleton;
// TearDown destroys that singleton so the next test starts from a new instance, then clears the
// current autorelease pool so whatever the test left there is released.
class CSPreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty folder path would put the file somewhere other than the temporary folder, so
        // the test stops here.
        ASSERT_FALSE(folder.path().empty());
        file = folder.file("panel.csb");
        const auto bytes = panelFile();
        // The temporary stream is flushed and closed at the end of this statement, so the whole
        // file is on disk before any test reads it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        preload = CSPreload::getInstance();
    }
    void TearDown() override {
        CSPreload::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    testkit::TempFolder folder{"preloadtest"};
    std::string file;
    CSPreload* preload = nullptr;
};

}  // namespace

// Three pools come from one file: "a" keeps the child named panel, "b" gives an empty node name,
// and "bad" names a node the file lacks, so it never gets a ready panel.
TEST_F(CSPreloadTest, BuildsAFewPerFrameWithProgressAndOneFinish) {
    // Counts per frame, not time: a loaded machine must not make a build outlast the budget.
    preload->setFrameBudget(60.0f);
    // Each record is key, file, node name inside the file and pool size; the sizes 4 and 3 give a
    // total of 7 panels to build.
    std::vector<CSPreload::PreloadCfg> cfgs = {
        {"a", file, "panel", 4}, {"b", file, "", 3}, {"bad", file, "nothing", 2}};
    std::vector<int> progress;
    int finished = 0;
    preload->initPreload(
        cfgs.data(), static_cast<int>(cfgs.size()), [&](int n) { progress.push_back(n); }, [&] { ++finished; });
    EXPECT_TRUE(progress.empty());  // nothing before the first frame
    int frames = 0;
    // The 50-frame cap turns a preloader that never finishes into a failed check instead of a hung
    // test.
    while (finished == 0 && frames < 50) {
        preload->step(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(finished, 1);
    // More than one frame means the seven panels were spread over frames rather than all built in
    // the first step.
    EXPECT_GT(frames, 1);
    ASSERT_FALSE(progress.empty());
    // The first report covers at most 3 built panels, and the last is 7, that is 4 for "a" plus 3
    // for "b"; "bad" adds nothing to the total.
    EXPECT_LE(progress.front(), 3);
    EXPECT_EQ(progress.back(), 7);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(preload->getReadyCount("a"), 4);
    EXPECT_EQ(preload->getReadyCount("b"), 3);
    EXPECT_EQ(preload->getReadyCount("bad"), 0);
    // Stepping after the finish must not call the finish handler a second time.
    preload->step(0);
    EXPECT_EQ(finished, 1);

    // Handing out takes one from the pool; later frames refill it.
    Node* panel = preload->getPanel("a");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getName(), "panel");
    // The handed-out panel has been detached from the file's root and still holds its two children
    // a and c.
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_EQ(panel->getChildrenCount(), 2);
    // Pool "a" drops from 4 to 3 at once; the refill waits for a frame.
    EXPECT_EQ(preload->getReadyCount("a"), 3);
    // For "b", getCsbPanel gives the file's root node, named "root".
    Node* root = preload->getCsbPanel("b");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    // One frame is enough to bring "a" back from 3 to its size of 4, while "b" stays at 3.
    preload->step(0);
    EXPECT_EQ(preload->getReadyCount("a"), 4);
    EXPECT_EQ(preload->getReadyCount("b"), 3);

    // Resizing: shrinking releases at once, growing fills on later frames.
    preload->resetPanelMaxNum("a", 1);
    EXPECT_EQ(preload->getPanelMaxNum("a"), 1);
    // The size drops from 4 to 1 and the ready count drops with it, without a frame.
    EXPECT_EQ(preload->getReadyCount("a"), 1);
    preload->resetPanelMaxNum("a", 6);
    // Raising the size to 6 builds nothing yet; the two frames below bring the pool from 1 to 6.
    EXPECT_EQ(preload->getReadyCount("a"), 1);
    preload->step(0);
    preload->step(0);
    EXPECT_EQ(preload->getReadyCount("a"), 6);

    // An empty pool builds one at once; an unknown key gives none.
    preload->resetPanelMaxNum("b", 0);
    // With size 0 nothing is pooled, yet getPanel still returns a newly built panel.
    EXPECT_NE(preload->getPanel("b"), nullptr);
    EXPECT_EQ(preload->getPanel("nobody"), nullptr);
    EXPECT_EQ(preload->getCsbPanel("nobody"), nullptr);
    // An unknown key has no record, so its size reads as 0.
    EXPECT_EQ(preload->getPanelMaxNum("nobody"), 0);
}

// initPreload with no records and no progress handler must not call the finish handler itself; the
// first step calls it once and later steps do not.
TEST_F(CSPreloadTest, AnEmptyListFinishesOnTheNextFrame) {
    int finished = 0;
    preload->initPreload(nullptr, 0, nullptr, [&] { ++finished; });
    EXPECT_EQ(finished, 0);
    preload->step(0);
    EXPECT_EQ(finished, 1);
    preload->step(0);
    EXPECT_EQ(finished, 1);
}

namespace {
// Destroys the preloader singleton before the base fixture's own teardown, so each Lua test starts
// with a new instance.
class LuaCSPreloadTest : public LuaFixture {
protected:
    void TearDown() override {
        CSPreload::destroyInstance();
        LuaFixture::TearDown();
    }
};
}  // namespace

// Script values are converted loosely: the number key 12 is stored as the string '12', 2.9 and
// -2.9 are cut toward zero to 2 and -2, a record without maxNum has size 0, and csbName = true
// does not stop the record being kept.
TEST_F(LuaCSPreloadTest, RecordsCountsAndTexts) {
    ASSERT_TRUE(run(R"(
        p = cc.CSPreload:getInstance()
        ptype = tolua.type(p)
        local list = {{keyName = 12, csbName = true, maxNum = 2.9}, {keyName = 'neg', maxNum = -2.9}, {keyName = 'none'}}
        local f = function() end
        r1 = p:initPreload(list, f) == f
        r2 = p:initPreload({}) ~= nil
        twelve = p:getPanelMaxNum('12')
        neg = p:getPanelMaxNum('neg')
        none = p:getPanelMaxNum('none')
        r3 = p:resetPanelMaxNum('neg', 3)
        after = p:getPanelMaxNum('neg')
        nilKey = p:getPanel(nil) == nil
    )"));
    EXPECT_EQ(globalString("ptype"), "cc.CSPreload");
    // initPreload returns the handler it was given as second argument, and something non-nil for a
    // list alone.
    EXPECT_TRUE(globalBool("r1"));
    EXPECT_TRUE(globalBool("r2"));
    // The empty list passed in the second call leaves the records of the first call in place, as
    // these reads, made after both calls, show.
    EXPECT_EQ(globalNumber("twelve"), 2);
    EXPECT_EQ(globalNumber("neg"), -2);
    EXPECT_EQ(globalNumber("none"), 0);
    // resetPanelMaxNum returns the new size, 3, and the record keeps it.
    EXPECT_EQ(globalNumber("r3"), 3);
    EXPECT_EQ(globalNumber("after"), 3);
    // A nil key gives no panel rather than an error.
    EXPECT_TRUE(globalBool("nilKey"));
    // Each script must fail with exactly this text; the trailing newline and space in some texts
    // are part of the comparison.
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"p:initPreload({{keyName = 'x'}, 'y'})",
         "input 'initCfg' in function 'lua_cocos2dx_csloader_CSPreload_initPreload' is not a table"},
        {"p:initPreload(5)",
         "input 'initCfg' in function 'lua_cocos2dx_csloader_CSPreload_initPreload' is not a table"},
        {"p:initPreload({}, nil, nil, nil)",
         "cc.CSPreload:initPreload has wrong number of arguments: 4, was expecting 1\n "},
        {"p:getPanel()", "cc.CSPreload:getPanel has wrong number of arguments: 0, was expecting 1\n "},
        {"p:getPanel({})", "invalid arguments in function 'lua_cocos2dx_csloader_CSPreload_getPanel'"},
        {"p:resetPanelMaxNum('a')",
         "cc.CSPreload:resetPanelMaxNum has wrong number of arguments: 1, was expecting 2\n "},
        {"cc.CSPreload:getInstance(1)",
         "cc.CSPreload:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    };
    // The code string is printed with a failure so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;
    // The failed call with a string element changed nothing.
    EXPECT_EQ(eval("return p:getPanelMaxNum('x')"), "0");
}

// Elements are read as a script indexes them: holes of a list filled by __index are records too.
TEST_F(LuaCSPreloadTest, ListElementsComeThroughIndex) {
    // The first list has holes at 1 and 2 that its __index fills from defaults; the second list's
    // __index returns the string 'x' for its hole at 1, which fails the table check, and the
    // record at 2 is not kept.
    ASSERT_TRUE(run(R"(
        p = cc.CSPreload:getInstance()
        local defaults = {{keyName = 'first', maxNum = 4}, {keyName = 'second', maxNum = 5}}
        local list = setmetatable({nil, nil, {keyName = 'third', maxNum = 6}}, {__index = defaults})
        length = #list
        p:initPreload(list)
        first, second, third = p:getPanelMaxNum('first'), p:getPanelMaxNum('second'), p:getPanelMaxNum('third')
        local bad = setmetatable({nil, {keyName = 'late', maxNum = 7}}, {__index = function() return 'x' end})
        ok, err = pcall(p.initPreload, p, bad)
        late = p:getPanelMaxNum('late')
    )"));
    // The length of a table with holes may be any border, so the test stops unless it is 3, the
    // length the rest relies on.
    ASSERT_EQ(globalNumber("length"), 3);
    EXPECT_EQ(globalNumber("first"), 4);
    EXPECT_EQ(globalNumber("second"), 5);
    EXPECT_EQ(globalNumber("third"), 6);
    // pcall catches the conversion error so the script can go on to read the size of 'late'.
    EXPECT_FALSE(globalBool("ok"));
    EXPECT_EQ(globalString("err"),
              "input 'initCfg' in function 'lua_cocos2dx_csloader_CSPreload_initPreload' is not a table");
    EXPECT_EQ(globalNumber("late"), 0);
}
