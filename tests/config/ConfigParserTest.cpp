// ConfigParser: the client's defaults, which members of config.json take effect and which are
// ignored, text that does not parse, and the runtime's hand-over of the configuration.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <unistd.h>

#include "../platform/PlatformTestKit.h"
#include "platform/FileUtils.h"
#include "simulator/ConfigParser.h"
#include "simulator/ProjectConfig.h"
#include "simulator/RuntimeEngine.h"

namespace {

class ConfigParserTest : public ::testing::Test {
protected:
    // The singleton is purged so that getInstance builds a new parser, whose first read looks for
    // config.json under the empty root set here.
    void SetUp() override {
        ConfigParser::purge();
        // The first use reads "config.json" through the file access: give it only a root with none.
        cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(folder.root());
        cocos2d::FileUtils::getInstance()->setSearchPaths({});
        parser = ConfigParser::getInstance();
    }
    // Purging again keeps one test's settings from reaching the next.
    void TearDown() override { ConfigParser::purge(); }

    // Writes text as a config.json of its own and reads it.
    void read(const std::string& text) {
        // A counter gives every read its own folder, so no read sees a file written by an earlier
        // one.
        std::string name = "case" + std::to_string(++files) + "/config.json";
        folder.write(name, text);
        parser->readConfig(folder.path(name));
    }

    std::string view() const {
        cocos2d::Size size = parser->getInitViewSize();
        // The float sides are truncated to whole numbers for the text. For example, 900 by 600
        // prints as "900x600".
        return std::to_string(static_cast<long long>(size.width)) + "x" +
               std::to_string(static_cast<long long>(size.height));
    }

    platformtest::TempDir folder;
    ConfigParser* parser = nullptr;
    int files = 0;
};

TEST_F(ConfigParserTest, StartsWithTheClientsDefaults) {
    // Before any config.json is read, the view is 750 by 1500, even though later cases swap a
    // taller-than-wide size.
    EXPECT_EQ(view(), "750x1500");
    EXPECT_EQ(parser->getInitViewName(), ConfigParser::defaultViewName());
    EXPECT_EQ(parser->getInitViewName(), "Tarvelon");
    EXPECT_TRUE(parser->isLandscape());
    EXPECT_FALSE(parser->isWindowTop());
    EXPECT_EQ(parser->getEntryFile(), "");
    EXPECT_EQ(parser->getConsolePort(), 6010);
    EXPECT_EQ(parser->getUploadPort(), 6020);
    EXPECT_EQ(parser->getDebugPort(), 1024);
    EXPECT_EQ(parser->getScreenSizeCount(), 0);
}

struct ViewCase {
    const char* json;
    const char* view;
};

// gtest prints each parameter as its JSON text, so failing cases are named by their input.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.json; }

class ViewSizes : public ConfigParserTest, public ::testing::WithParamInterface<ViewCase> {};

// Any rejected case keeps the 750x1500 default: a missing side, a negative, fractional, string or
// too-large side, a non-object init_cfg, members outside init_cfg, or a root that is not an
// object.
TEST_P(ViewSizes, NeedBothSidesAsUnsignedIntegers) {
    read(GetParam().json);
    EXPECT_EQ(view(), GetParam().view) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(InitConfig, ViewSizes,
                         ::testing::Values(ViewCase{R"({"init_cfg":{"width":900,"height":600}})", "900x600"},
                                           // Never taller than wide: the sides are swapped.
                                           ViewCase{R"({"init_cfg":{"width":600,"height":900}})", "900x600"},
                                           ViewCase{R"({"init_cfg":{"width":0,"height":0}})", "0x0"},
                                           ViewCase{R"({"init_cfg":{"width":900}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"height":900}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"width":-900,"height":600}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"width":900.5,"height":600}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"width":"900","height":600}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"width":1e20,"height":600}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"width":4294967296,"height":600}})", "750x1500"},
                                           ViewCase{R"({"init_cfg":{"width":4294967295,"height":1}})", "4294967296x1"},
                                           ViewCase{R"({"init_cfg":[900,600]})", "750x1500"},
                                           ViewCase{R"({"width":900,"height":600})", "750x1500"},
                                           ViewCase{R"([{"init_cfg":{"width":900,"height":600}}])", "750x1500"},
                                           ViewCase{R"("init_cfg")", "750x1500"}));

// A view size from config.json that no window can have reaches the project configuration
// shrunk, shape kept, with one line saying so.
TEST_F(ConfigParserTest, HugeViewSizesReachTheProjectShrunk) {
    // Shrinking keeps the shape. For example, 40000 by 30000 is scaled by 16384/40000, which gives
    // 16384 by 12288. The largest pair becomes 16384 square.
    struct Case {
        const char* json;
        const char* frame;
    } cases[] = {
        {R"({"init_cfg":{"width":40000,"height":30000}})", "16384x12288"},
        {R"({"init_cfg":{"width":4294967295,"height":4294967295}})", "16384x16384"},
        {R"({"init_cfg":{"width":1280,"height":720}})", "1280x720"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        read(c.json);
        platformtest::LogCapture log;
        ProjectConfig config;
        config.setFrameSize(parser->getInitViewSize());
        const cocos2d::Size frame = config.getFrameSize();
        EXPECT_EQ(std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height)),
                  c.frame);
        // Only the shrunk sizes log anything, one line each; 1280 by 720 passes with no line.
        EXPECT_EQ(log.lines.size(), std::string(c.frame) == "1280x720" ? 0u : 1u);
    }
}

TEST_F(ConfigParserTest, AppliesEachMemberOfItsType) {
    auto expectApplied = [this] {
        EXPECT_EQ(parser->getInitViewName(), "Game");
        EXPECT_FALSE(parser->isLandscape());
        EXPECT_EQ(parser->getEntryFile(), "src/x.lua");
        EXPECT_EQ(parser->getConsolePort(), 7000);
        EXPECT_EQ(parser->getDebugPort(), 7001);
        EXPECT_EQ(parser->getUploadPort(), 7002);
        EXPECT_TRUE(parser->isWindowTop());
    };
    // The second read below must not undo any value set by this one.
    read(R"({"init_cfg":{"name":"Game","isLandscape":false,"entry":"src/x.lua","consolePort":7000,
                         "debugPort":7001,"uploadPort":7002,"isWindowTop":true}})");
    expectApplied();

    // Wrong types, and ports not above 0, leave every value as it was.
    read(R"({"init_cfg":{"name":5,"isLandscape":"yes","entry":null,"consolePort":0,"debugPort":-1,
                         "uploadPort":8.5,"isWindowTop":1}})");
    expectApplied();
}

TEST_F(ConfigParserTest, AppendsScreenSizesOnEveryRead) {
    // Only objects with a string title and integer width and height count. Of the seven elements,
    // only "A" and "D" do; the number, the array and the flawed objects are skipped.
    const char* json = R"({"simulator_screen_size":[{"title":"A","width":1,"height":2},
        {"title":3,"width":1,"height":2},{"title":"B","width":1},{"title":"C","width":"1","height":2},
        5,[],{"title":"D","width":30,"height":40}]})";
    read(json);
    ASSERT_EQ(parser->getScreenSizeCount(), 2);
    EXPECT_EQ(parser->getScreenSize(0).title, "A");
    EXPECT_EQ(parser->getScreenSize(1).title, "D");
    EXPECT_EQ(parser->getScreenSize(1).width, 30);
    EXPECT_EQ(parser->getScreenSize(1).height, 40);
    // Each read appends to the earlier list, so reading the same text twice gives 4 entries.
    read(json);
    EXPECT_EQ(parser->getScreenSizeCount(), 4);
    // An object where an array is expected adds nothing and removes nothing.
    read(R"({"simulator_screen_size":{"title":"A","width":1,"height":2}})");
    EXPECT_EQ(parser->getScreenSizeCount(), 4);
}

TEST_F(ConfigParserTest, TextThatDoesNotParseIsLoggedAndChangesNothing) {
    read(R"({"init_cfg":{"name":"Kept","width":800,"height":400}})");
    // The inputs are: an open brace, a trailing comma, a cut-off literal, text after the value,
    // and bytes that are not valid UTF-8. Each must log one line and keep the earlier name, size
    // and parsed root.
    const char* broken[] = {"{", R"({"init_cfg":{"name":"Lost",}})", "nul", "{\"a\":1} x", "\xff\xfe{}"};
    for (const char* text : broken) {
        platformtest::LogCapture log;
        folder.write("broken/config.json", text);
        std::string path = folder.path("broken/config.json");
        parser->readConfig(path);
        ASSERT_EQ(log.lines.size(), 1u) << text;
        EXPECT_EQ(log.lines[0].rfind("read json file " + path + " failed because of ", 0), 0u) << log.lines[0];
        EXPECT_EQ(parser->getInitViewName(), "Kept");
        EXPECT_EQ(view(), "800x400");
        EXPECT_TRUE(parser->getConfigJsonRoot()["init_cfg"].IsObject());
    }
}

TEST_F(ConfigParserTest, ReportsTheParsersErrorCode) {
    platformtest::LogCapture log;
    folder.write("empty-object/config.json", "{");
    std::string path = folder.path("empty-object/config.json");
    parser->readConfig(path);
    // rapidjson: kParseErrorObjectMissName is 4.
    EXPECT_EQ(log.lines.at(0), "read json file " + path + " failed because of 4");
}

TEST_F(ConfigParserTest, EmptyOrMissingFilesChangeNothing) {
    platformtest::LogCapture log;
    // An empty file and a missing file both leave the defaults, and neither produces the
    // parse-failure line.
    folder.write("empty/config.json", "");
    parser->readConfig(folder.path("empty/config.json"));
    parser->readConfig(folder.path("none/config.json"));
    EXPECT_EQ(view(), "750x1500");
    for (const auto& line : log.lines) EXPECT_EQ(line.find("read json file"), std::string::npos) << line;
}

TEST_F(ConfigParserTest, DeepNestingNeitherCrashesNorStopsTheRead) {
    // An array nested 200000 deep sits beside init_cfg, and the members after it must still apply.
    const size_t depth = 200000;
    std::string nested = std::string(depth, '[') + std::string(depth, ']');
    read(R"({"deep":)" + nested + R"(,"init_cfg":{"name":"Deep"}})");
    EXPECT_EQ(parser->getInitViewName(), "Deep");

    platformtest::LogCapture log;
    // 200000 unclosed braces fail to parse, log one line and keep the name read before.
    read(std::string(depth, '{'));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(parser->getInitViewName(), "Deep");
}

TEST_F(ConfigParserTest, AnEmptyPathIsConfigJsonOfTheFileAccess) {
    folder.write("config.json", R"({"init_cfg":{"name":"FromRoot"}})");
    // With no argument, config.json is found through FileUtils in the root set in SetUp.
    parser->readConfig();
    EXPECT_EQ(parser->getInitViewName(), "FromRoot");
}

TEST_F(ConfigParserTest, FirstUseReadsConfigJsonOfTheFileAccess) {
    // Purging here means the next getInstance does its own first read, this time with a
    // config.json present.
    ConfigParser::purge();
    folder.write("config.json", R"({"init_cfg":{"width":600,"height":300,"name":"First"}})");
    ConfigParser* fresh = ConfigParser::getInstance();
    EXPECT_EQ(fresh->getInitViewName(), "First");
    parser = fresh;
    EXPECT_EQ(view(), "600x300");
}

TEST(RuntimeEngine, PutsTheProjectBeforeTheSearchPathsThereWere) {
    platformtest::TempDir folder;
    auto* files = cocos2d::FileUtils::getInstance();
    files->setDefaultResourceRootPath(folder.root());
    files->setWritablePath(folder.root() + "writable/");
    files->setSearchPaths({folder.root() + "old"});
    std::vector<std::string> before = files->getSearchPaths();

    ProjectConfig config;
    config.setProjectDir(folder.root() + "project");
    config.setFirstSearchPath({folder.root() + "first1", folder.root() + "first2"});
    RuntimeEngine::getInstance()->setProjectConfig(config);

    // The expected order is the writable debugruntime folder, then the first search paths, then
    // the project folder, then the paths there were before. Every folder gains a trailing slash.
    std::vector<std::string> expected = {folder.root() + "writable/debugruntime/", folder.root() + "first1/",
                                         folder.root() + "first2/", folder.root() + "project/"};
    expected.insert(expected.end(), before.begin(), before.end());
    std::vector<std::string> paths = files->getSearchPaths();
    // Paths beyond the expected ones are cut off, so entries after the old paths do not matter.
    paths.resize(std::min(paths.size(), expected.size()));
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(RuntimeEngine::getInstance()->getProjectConfig().getProjectDir(), folder.root() + "project/");
    // Nothing is made on disk.
    EXPECT_FALSE(std::filesystem::exists(folder.root() + "writable"));
}

TEST(RuntimeEngine, UsesTheExecutablesFolderWithoutAProject) {
    auto* files = cocos2d::FileUtils::getInstance();
    platformtest::TempDir folder;
    files->setWritablePath(folder.root() + "");
    RuntimeEngine::getInstance()->setProjectConfig(ProjectConfig());
    // readlink does not add a terminating zero, so the buffer is zeroed and one byte is kept free.
    char exe[PATH_MAX] = {0};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string exeFolder = std::filesystem::path(exe).parent_path().string() + "/";
    ASSERT_GE(files->getSearchPaths().size(), 2u);
    // With an empty project, the executable's own folder is the second search path.
    EXPECT_EQ(files->getSearchPaths()[1], exeFolder);
}

}  // namespace
