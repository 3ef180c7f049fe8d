// The client as a process: start-up with and without arguments and config.json files, the
// options, and the launch's result as the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "../chunks/ChunkTestKit.h"
#include "ClientProcess.h"

namespace {

using processtest::ClientFolder;
using processtest::ClientRun;

// Writes what the scripts can see of the start-up, leaves a marker in the current directory
// and ends the director, so that the client exits after one frame.
const char kReportScript[] = R"(
local files = cc.FileUtils:getInstance()
local report = io.open(files:getWritablePath() .. "report.txt", "w")
report:write("writable=" .. files:getWritablePath() .. "\n")
for _, path in ipairs(files:getSearchPaths()) do report:write("search=" .. path .. "\n") end
report:write("commandline=" .. Tarvelon:getCommandLine() .. "\n")
report:write("applicationpath=" .. Tarvelon:getApplicationPath() .. "\n")
for _, name in ipairs({"Q61NetDataSend", "Q61NetDataReceive", "db", "CheckCSLoaderState", "ManagerDownload",
                       "HandlerPlatform", "BorderImage", "Tarvelon"}) do
    report:write("module=" .. name .. ":" .. type(_G[name]) .. "\n")
end
report:close()
local marker = io.open("cwd-marker.txt", "w")
if marker then marker:close() end
cc.Director:getInstance():endToLua()
)";

// Collects the values of report.txt lines of the form key=value, in file order. A last line
// without a newline is still read: end is npos, substr takes the rest, and start jumps to the end
// of the text. For example, key "search" on "search=/a/\nsearch=/b/" gives {"/a/", "/b/"}.
std::vector<std::string> reportLines(const ClientFolder& folder, const std::string& key) {
    std::vector<std::string> values;
    std::string text = folder.read("report.txt");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

// Index of the first line equal to text in the output, or npos.
size_t lineAt(const ClientRun& run, const std::string& text) {
    // The result is a character offset, not a line number. A match past the first line points at
    // its preceding newline, so comparing two results still orders the lines by where they appear.
    size_t at = run.output.rfind(text + "\n", 0) == 0 ? 0 : run.output.find("\n" + text + "\n");
    return at;
}

// Each test gets a fresh client folder with the report script as its start script. It also gets
// two empty folders. elsewhere serves as the current directory, so any move away from it shows in
// where cwd-marker.txt lands. project is an existing folder to pass as an argument.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        folder.startScript(kReportScript);
        std::filesystem::create_directories(folder.file("elsewhere"));
        std::filesystem::create_directories(folder.file("project"));
    }

    ClientRun runElsewhere(const std::vector<std::string>& args) const {
        ClientFolder::Options options;
        options.cwd = folder.file("elsewhere");
        return folder.run(args, options);
    }

    ClientFolder folder;
};

TEST_F(Startup, NoArgumentsAndNoConfigJson) {
    ClientRun run = runElsewhere({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The log, in the order of the start-up.
    size_t main = lineAt(run, "main:>>>>>>>>>>>>>" + folder.path());
    size_t dump = lineAt(run, "313Project Config:");
    size_t launch = lineAt(run, "mainLua:src/tarvelonMain.lua");
    ASSERT_NE(main, std::string::npos) << run.output;
    ASSERT_NE(dump, std::string::npos);
    ASSERT_NE(launch, std::string::npos);
    EXPECT_LT(main, dump);
    EXPECT_LT(dump, launch);
    // These dump lines are the defaults: an empty project dir, no writable path, a 1500 x 750
    // frame at scale 1, the console shown, no debug log and no debugger.
    for (const char* line :
         {"    project dir: ", "    writable path: -", "    script file: ", "    frame size: 1500 x 750",
          "    frame scale: 1.00", "    show console: YES", "    write debug log: NO ()", "    debugger: none"})
        EXPECT_TRUE(run.hasLine(line)) << line;

    // The current directory is left as it was.
    EXPECT_TRUE(folder.exists("elsewhere/cwd-marker.txt"));
    // Resource root and writable path are the application path; the search paths end with it
    // and then src/ and res/ below it.
    EXPECT_EQ(reportLines(folder, "writable"), std::vector<std::string>{folder.path() + "/"});
    std::vector<std::string> search = reportLines(folder, "search");
    // At least four entries are needed to check the first two and the last three. With exactly
    // four, search[1] and search[size-3] are the same entry, both the application path.
    ASSERT_GE(search.size(), 4u);
    // This folder lies below XDG_CONFIG_HOME, which ClientFolder::run points at the folder's own
    // .config.
    EXPECT_EQ(search.front(), folder.path() + "/.config/client/debugruntime/");
    EXPECT_EQ(search[1], folder.path() + "/");  // the runtime's project path: the executable's folder
    EXPECT_EQ(search[search.size() - 3], folder.path() + "/");
    EXPECT_EQ(search[search.size() - 2], folder.path() + "/src/");
    EXPECT_EQ(search.back(), folder.path() + "/res/");
    // Every game module the launch registers is there before the start script's first line.
    EXPECT_EQ(reportLines(folder, "module"),
              (std::vector<std::string>{"Q61NetDataSend:table", "Q61NetDataReceive:table", "db:table",
                                        "CheckCSLoaderState:table", "ManagerDownload:table", "HandlerPlatform:table",
                                        "BorderImage:table", "Tarvelon:table"}));
}

// A single existing folder as the only argument becomes the project dir, with a trailing slash
// added. It also selects the Cocos Code IDE debugger, becomes the current directory (the marker
// lands there) and takes the second search path.
TEST_F(Startup, OneArgumentBecomesTheProjectFolder) {
    std::string project = folder.file("project");
    ClientRun run = runElsewhere({project});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine("    project dir: " + project + "/"));
    EXPECT_TRUE(run.hasLine("    debugger: Cocos Code IDE"));
    EXPECT_TRUE(folder.exists("project/cwd-marker.txt"));
    std::vector<std::string> search = reportLines(folder, "search");
    ASSERT_GE(search.size(), 2u);
    EXPECT_EQ(search[1], project + "/");
}

// As the only argument, "-landscape" is applied as an option, turning the frame to 750 x 1500. It
// is also recorded as the project dir.
TEST_F(Startup, OneArgumentIsAppliedAsAnOptionAndStillBecomesTheFolder) {
    ClientRun run = runElsewhere({"-landscape"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine("    frame size: 750 x 1500"));
    EXPECT_TRUE(run.hasLine("    project dir: -landscape/"));
    EXPECT_TRUE(run.hasLine("    debugger: Cocos Code IDE"));
    // A folder that does not exist leaves the current directory alone.
    EXPECT_TRUE(folder.exists("elsewhere/cwd-marker.txt"));
}

// Run from the application folder, so the relative "project" names an existing folder. It becomes
// the project dir and the current directory, yet its config.json's 600 x 900 is not applied, and
// the default 1500 x 750 stays.
TEST_F(Startup, ARelativeFirstArgumentIsNotReadForConfigJson) {
    folder.write("project/config.json", R"({"init_cfg":{"width":600,"height":900}})");
    ClientFolder::Options options;
    options.cwd = folder.path();
    ClientRun run = folder.run({"project"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine("    project dir: project/"));
    EXPECT_TRUE(run.hasLine("    frame size: 1500 x 750"));
    EXPECT_TRUE(folder.exists("project/cwd-marker.txt"));
}

// The absolute first argument's config.json is read. Its 600 by 900, with no isLandscape, gives
// the landscape frame 900 x 600, as in the ProjectConfigJson cases.
TEST_F(Startup, AFirstArgumentBeginningWithSlashIsReadForConfigJson) {
    folder.write("project/config.json", R"({"init_cfg":{"width":600,"height":900}})");
    ClientRun run = runElsewhere({folder.file("project"), "-console", "enable"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine("    frame size: 900 x 600"));
    // Only the first pass used it: with more than one argument there is no project folder.
    EXPECT_TRUE(run.hasLine("    project dir: "));
    // Since no project folder is set, the current directory stays elsewhere.
    EXPECT_TRUE(folder.exists("elsewhere/cwd-marker.txt"));
}

// A config.json in the application folder has its size and isLandscape ignored, so the frame keeps
// the 1500 x 750 default.
TEST_F(Startup, ConfigJsonBesideTheExecutableOnlyNamesTheWindow) {
    folder.write("config.json", R"({"init_cfg":{"name":"Beside","width":600,"height":900,"isLandscape":false}})");
    ClientRun run = runElsewhere({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine("    frame size: 1500 x 750"));
}

struct ConfigCase {
    const char* json;
    const char* line;  // a line the run logs
};

// Lets gtest print the case as its JSON in failure messages.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.json; }

class ProjectConfigJson : public Startup, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ProjectConfigJson, DecidesTheFrame) {
    folder.write("project/config.json", GetParam().json);
    std::string line = GetParam().line;
    size_t at = line.find("$PROJECT");
    // 8 is the length of "$PROJECT", so the project folder's path replaces exactly that
    // placeholder.
    if (at != std::string::npos) line.replace(at, 8, folder.file("project"));
    // -workdir names the project folder, so that folder's config.json is the one read.
    ClientRun run = runElsewhere({"-workdir", folder.file("project")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine(line)) << run.output;
}

// A width or height that is a string or negative, a number that overflows, or deeply nested
// brackets all leave the 1500 x 750 default. A truncated document instead logs that reading the
// file failed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectConfigJson,
    ::testing::Values(
        ConfigCase{R"({"init_cfg":{"width":600,"height":900}})", "    frame size: 900 x 600"},
        ConfigCase{R"({"init_cfg":{"width":600,"height":900,"isLandscape":true}})", "    frame size: 900 x 600"},
        ConfigCase{R"({"init_cfg":{"width":600,"height":900,"isLandscape":false}})", "    frame size: 600 x 900"},
        // A 0 x 0 view is refused by the frame, which keeps the library's own size.
        ConfigCase{R"({"init_cfg":{"width":0,"height":0}})", "    frame size: 960 x 640"},
        ConfigCase{R"({"init_cfg":{"width":"600","height":-900,"isLandscape":0}})", "    frame size: 1500 x 750"},
        ConfigCase{R"({"init_cfg":{"width":1e400,"height":9}})", "    frame size: 1500 x 750"},
        ConfigCase{R"({"init_cfg":{"entry":"src/other.lua"}})", "    script file: src/other.lua"},
        ConfigCase{"{\"init_cfg\":", "read json file $PROJECT/config.json failed because of 3"},
        ConfigCase{"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "    frame size: 1500 x 750"}));

struct OptionCase {
    std::vector<std::string> args;
    const char* line;
};

// Test names become CMake list items: no ';' in them.
void PrintTo(const OptionCase& c, std::ostream* os) {
    // Each argument is copied, so replacing ';' changes only the printed name and not the case.
    for (std::string arg : c.args) {
        std::replace(arg.begin(), arg.end(), ';', ',');
        *os << arg << " ";
    }
}

class Options : public Startup, public ::testing::WithParamInterface<OptionCase> {};

// Every case passes at least two arguments, so none is taken as a project folder. The expected
// line shows the option's effect in the dump.
TEST_P(Options, ShowInTheConfigurationDump) {
    ClientRun run = runElsewhere(GetParam().args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine(GetParam().line)) << run.output;
}

// The later of -landscape and -portrait wins. A -scale with no value after it, or with -1, leaves
// scale 1.00. A 0x720 resolution is not applied. -search-path splits "a;b" at the ';', so "b" is
// listed on its own indented line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    ::testing::Values(OptionCase{{"-landscape", "-portrait"}, "    frame size: 1500 x 750"},
                      OptionCase{{"-portrait", "-landscape"}, "    frame size: 750 x 1500"},
                      OptionCase{{"-resolution", "1280x720", "-console", "enable"}, "    frame size: 1280 x 720"},
                      OptionCase{{"-resolution", "0x720", "-console", "enable"}, "    frame size: 1500 x 750"},
                      OptionCase{{"-scale", "2", "-console", "enable"}, "    frame scale: 2.00"},
                      OptionCase{{"-landscape", "-scale"}, "    frame size: 750 x 1500"},
                      OptionCase{{"-landscape", "-scale"}, "    frame scale: 1.00"},
                      OptionCase{{"-scale", "-1", "-landscape"}, "    frame scale: 1.00"},
                      OptionCase{{"-console", "off", "-retina-display"}, "    show console: NO"},
                      OptionCase{{"-debugger", "studio", "-app-menu"}, "    debugger: Cocos Studio"},
                      OptionCase{{"-listen", "127.0.0.1", "-port"}, "    listen: 127.0.0.1"},
                      OptionCase{{"-position", "10,20", "-resize-window"}, "    frame size: 1500 x 750"},
                      OptionCase{{"-search-path", "a;b", "-console", "enable"}, "        b"}));

TEST_F(Startup, WorkdirOpensTheDebugLogInTheProjectFolder) {
    std::string project = folder.file("project");
    // -workdir makes the relative debug log name resolve inside the project folder. The dump shows
    // the full path twice, the file is created there, and the current directory moves there too.
    ClientRun run = runElsewhere({"-workdir", project, "-write-debug-log", "d.log"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.hasLine("    write debug log: " + project + "/d.log (" + project + "/d.log)"));
    EXPECT_TRUE(folder.exists("project/d.log"));
    EXPECT_TRUE(folder.exists("project/cwd-marker.txt"));
}

TEST_F(Startup, AProjectFolderThatDoesNotExistChangesNothingElse) {
    // A -workdir that does not exist is not created. The current directory stays elsewhere, and
    // the run still exits with 0.
    ClientRun run = runElsewhere({"-workdir", folder.file("missing"), "-write-debug-log", "d.log"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(folder.exists("missing"));
    EXPECT_TRUE(folder.exists("elsewhere/cwd-marker.txt"));
}

TEST_F(Startup, ScriptsReadTheCommandLineAndTheApplicationPath) {
    ClientFolder::Options options;
    // The UTF-8 locale lets the non-ASCII argument pass through unchanged.
    options.environment = {{"LC_ALL", "C.UTF-8"}};
    ClientRun run = folder.run({"-console", "a b", "\xC3\xA9t\xC3\xA9"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> commandLine = reportLines(folder, "commandline");
    ASSERT_EQ(commandLine.size(), 1u) << run.output;
    // The command line joins the arguments after the binary with spaces. The one containing a
    // space is quoted, and the UTF-8 bytes stay as they are.
    EXPECT_EQ(commandLine.front(), "-console \"a b\" \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(reportLines(folder, "applicationpath"), std::vector<std::string>{folder.path()});
}

struct ResultCase {
    const char* returned;  // what the start script returns, Lua source
    int exitCode;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.returned; }

class LaunchResult : public Startup, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LaunchResult, FailsOnlyForTrueOrANonZeroNumber) {
    // endToLua comes first, so the client exits after one frame whatever the rest of the script
    // does.
    folder.startScript(std::string("cc.Director:getInstance():endToLua()\n") + GetParam().returned + "\n");
    ClientRun run = folder.run({});
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << GetParam().returned << "\n" << run.output;
    EXPECT_TRUE(run.hasLine("mainLua:src/tarvelonMain.lua"));
}

// Only true, a non-zero whole number or the string "1" give exit code 1. 0.5, "0", "abc", nil, a
// table and a raised error all give 0. With several results only the first counts: "return 2,
// false" gives 1.
INSTANTIATE_TEST_SUITE_P(Returns, LaunchResult,
                         ::testing::Values(ResultCase{"return 0", 0}, ResultCase{"return false", 0},
                                           ResultCase{"return {}", 0}, ResultCase{"", 0}, ResultCase{"return nil", 0},
                                           ResultCase{"return 0.5", 0}, ResultCase{"return \"0\"", 0},
                                           ResultCase{"return \"abc\"", 0}, ResultCase{"error(\"raised\")", 0},
                                           ResultCase{"return 2", 1}, ResultCase{"return -1", 1},
                                           ResultCase{"return true", 1}, ResultCase{"return \"1\"", 1},
                                           ResultCase{"return 2, false", 1}));

// A start script that does not load or raises: the launch goes on (the client keeps running, as
// it would with a script that returned nothing), and one log line says why.
struct FailureCase {
    const char* name;
    std::string script;   // written as src/tarvelonMain.lua
    const char* message;  // how the one "[LUA ERROR] " line ends
    bool traceback;       // a runtime error: the line goes on with where it was raised
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string corruptEncryptedChunk() {
    chunktest::Bytes chunk = chunktest::markedChunk("print('never')");
    // Flipping the low bit of byte 8 spoils the marked chunk, so loading it fails with the
    // decryption message.
    chunk[8] = static_cast<char>(chunk[8] ^ 1);
    return chunk;
}

class StartScriptFailure : public Startup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartScriptFailure, IsLoggedOnceAndTheLaunchGoesOn) {
    folder.startScript(GetParam().script);
    const std::string prefix = "[LUA ERROR] ";
    ClientFolder::Options options;
    // The run is stopped half a second after the first error line. A client that exits by itself
    // instead fails the stopped check, since the launch must go on.
    options.until = [&prefix](const ClientRun& r) { return !r.linesStartingWith(prefix).empty(); };
    options.watchSeconds = 0.5;
    ClientRun run = folder.run({}, options);
    EXPECT_TRUE(run.stopped) << "exit code " << run.exitCode << "\n" << run.output;
    EXPECT_TRUE(run.hasLine("mainLua:src/tarvelonMain.lua")) << run.output;

    const auto lines = run.linesStartingWith(prefix);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    const std::string message = GetParam().message;
    ASSERT_GT(lines[0].size(), message.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - message.size()), message) << run.output;
    // The traceback follows in the same log entry, at once.
    const size_t after = run.output.find(lines[0] + "\n") + lines[0].size() + 1;
    const bool tracebackFollows = run.output.compare(after, 17, "stack traceback:\n") == 0;
    EXPECT_EQ(tracebackFollows, GetParam().traceback) << run.output;
    if (GetParam().traceback) {
        // The traceback must name the function that raised the error.
        EXPECT_NE(run.output.find("in function 'raiseFromInner'", after), std::string::npos) << run.output;
    }
}

// The third argument names each instance after its case, not its index.
INSTANTIATE_TEST_SUITE_P(
    Scripts, StartScriptFailure,
    ::testing::Values(FailureCase{"SyntaxError", "return 1 +", ":1: unexpected symbol near '<eof>'", false},
                      FailureCase{"CorruptEncryptedChunk", corruptEncryptedChunk(),
                                  "tarvelonMain.lua' could not be decrypted", false},
                      FailureCase{"RuntimeError",
                                  "local function raiseFromInner() error('no such level') end\nraiseFromInner()\n",
                                  ":1: no such level", true}),
    [](const ::testing::TestParamInfo<FailureCase>& c) { return std::string(c.param.name); });

TEST_F(Startup, AMissingStartScriptLeavesOnlyTheLaunchLine) {
    std::filesystem::remove(folder.file("src/tarvelonMain.lua"));
    ClientFolder::Options options;
    // With no start script, the launch line still appears and the client keeps running until
    // killed. No error line is logged.
    options.until = ClientFolder::untilLines({"mainLua:src/tarvelonMain.lua"});
    options.watchSeconds = 0.5;
    ClientRun run = folder.run({}, options);
    EXPECT_TRUE(run.stopped) << "exit code " << run.exitCode << "\n" << run.output;
    EXPECT_TRUE(run.linesStartingWith("[LUA ERROR]").empty()) << run.output;
}

// An error that the scripts' own __G__TRACKBACK__ takes is theirs to report: nothing more is logged.
TEST_F(Startup, AScriptThatTheScriptsHandlerTakesIsNotLoggedAgain) {
    // main.lua in the application folder raises. The start script installs its own
    // __G__TRACKBACK__ before calling Tarvelon:runGame, and the test expects that handler to print
    // the error exactly once.
    folder.write("main.lua", "error('raised in main')\n");
    folder.startScript(
        "__G__TRACKBACK__ = function(message) print('handled: ' .. tostring(message)) end\n"
        "Tarvelon:runGame()\n"
        "cc.Director:getInstance():endToLua()\n");
    ClientRun run = folder.run({});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.linesStartingWith("[LUA-print] handled: ").size(), 1u) << run.output;
    EXPECT_NE(run.output.find("raised in main"), std::string::npos) << run.output;
    // The message appears only through the handler's print; the client adds no "[LUA ERROR]" line
    // of its own.
    EXPECT_TRUE(run.linesStartingWith("[LUA ERROR]").empty()) << run.output;
}

}  // namespace
