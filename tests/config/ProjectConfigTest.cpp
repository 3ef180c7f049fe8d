// ProjectConfig: the command-line options and their value rules, folder normalisation, the debug
// log file path, orientation changes and the dump's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <functional>
#include <map>

#include "../platform/PlatformTestKit.h"
#include "simulator/ProjectConfig.h"

namespace {

// Concatenates the entries with '|' between them, so a list reads as one comparable string; an
// empty list gives "".
std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& item : list) out += (out.empty() ? "" : "|") + item;
    return out;
}

// Every value is cast to double before it reaches snprintf, because %g needs a double and floats
// or ints passed through the variadic call would not match it.
template <class... Values>
std::string format(const char* fmt, Values... values) {
    // 64 bytes is enough for two %g numbers and a separator; snprintf truncates anything longer
    // rather than overrunning the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, static_cast<double>(values)...);
    return buffer;
}

// One readable value per setting, so that a case can name the setting it is about.
std::string setting(const ProjectConfig& config, const std::string& name) {
    // Built once on the first call and shared by every case; each entry turns one group of getters
    // into a string that a case's expected text can match.
    static const std::map<std::string, std::function<std::string(const ProjectConfig&)>> settings = {
        {"frame",
         [](const ProjectConfig& c) { return format("%gx%g", c.getFrameSize().width, c.getFrameSize().height); }},
        {"scale", [](const ProjectConfig& c) { return format("%g", c.getFrameScale()); }},
        {"dir", [](const ProjectConfig& c) { return c.getProjectDir(); }},
        {"writable", [](const ProjectConfig& c) { return c.getWritablePath(); }},
        {"script", [](const ProjectConfig& c) { return c.getScriptFile(); }},
        {"console", [](const ProjectConfig& c) { return std::string(c.isShowConsole() ? "on" : "off"); }},
        {"log",
         [](const ProjectConfig& c) { return (c.isWriteDebugLogToFile() ? "on:" : "off:") + c.getDebugLogFilePath(); }},
        {"offset",
         [](const ProjectConfig& c) { return format("%g,%g", c.getWindowOffset().x, c.getWindowOffset().y); }},
        {"debugger", [](const ProjectConfig& c) { return std::to_string(c.getDebuggerType()); }},
        {"flags",
         [](const ProjectConfig& c) {
             // Each flag that is on adds its word with a trailing space except the last, so the
             // defaults read "menu " and all three read "menu resize retina".
             return std::string(c.isAppMenu() ? "menu " : "") + (c.isResizeWindow() ? "resize " : "") +
                    (c.isRetinaDisplay() ? "retina" : "");
         }},
        {"listen", [](const ProjectConfig& c) { return c.getBindAddress(); }},
        {"search", [](const ProjectConfig& c) { return joined(c.getSearchPath()); }},
        {"first", [](const ProjectConfig& c) { return joined(c.getFirstSearchPath()); }},
        {"lang",
         [](const ProjectConfig& c) {
             // Indexed by the reader enum's integer value, so the expected texts rely on none,
             // json and binary being 0, 1 and 2.
             const char* kinds[] = {"none", "json", "binary"};
             // The reader kind and the path are reported together, so a case checks in one string
             // that the file extension picked the reader.
             return std::string(kinds[static_cast<int>(c.getLanguageDataReader())]) + ":" + c.getLanguageDataPath();
         }},
    };
    // at() throws for a name that is not in the table, so a case that names a setting wrongly
    // fails loudly instead of comparing against an empty string.
    return settings.at(name)(config);
}

// One row of the option table: the arguments, the setting to read back and its expected text.
struct OptionCase {
    // The test puts the program path in front of these, so a case lists only the options.
    std::vector<std::string> args;  // after the program path
    const char* setting;
    const char* expected;
};

// Test names become CMake list items: no ';' in them.
void PrintTo(const OptionCase& c, std::ostream* os) {
    // Search-path values contain ';', so they are turned into ',' before the arguments are printed
    // as the test's parameter text.
    std::string args = joined(c.args);
    std::replace(args.begin(), args.end(), ';', ',');
    *os << args << " -> " << c.setting;
}

class CommandLineOptions : public ::testing::TestWithParam<OptionCase> {};

// Each case parses into a fresh ProjectConfig, so no option carries over from another case and
// every expectation is measured from the defaults.
TEST_P(CommandLineOptions, ApplyTheirValueRules) {
    const OptionCase& c = GetParam();
    // parseCommandLine takes the full argument vector, program path included.
    std::vector<std::string> args{"/opt/game/client"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProjectConfig config;
    config.parseCommandLine(args);
    // The arguments are added to the failure message because the parameter index alone does not
    // show which row failed.
    EXPECT_EQ(setting(config, c.setting), c.expected) << "arguments: " << joined(c.args);
}

// The frame limits work like this: 40000x30000 is shrunk by 16384/40000 = 0.4096, giving
// 16384x12288. The scale is held between 1/16384 and 16384, and 1/16384 = 0.00006103515625 prints
// under %g as 6.10352e-05. Positions are held to ±32767, and "10.7,20.2" is truncated to 10,20.
// Malformed, zero, negative, infinite or NaN values leave the defaults: 960x640, scale 1 and
// offset 0,0.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineOptions,
    ::testing::Values(
        OptionCase{{}, "frame", "960x640"}, OptionCase{{"-landscape"}, "frame", "750x1500"},
        OptionCase{{"-portrait"}, "frame", "1500x750"}, OptionCase{{"-landscape", "-portrait"}, "frame", "1500x750"},
        OptionCase{{"-resolution", "1280x720"}, "frame", "1280x720"},
        OptionCase{{"-resolution", "x720"}, "frame", "960x640"},
        OptionCase{{"-resolution", "1280"}, "frame", "960x640"},
        OptionCase{{"-resolution", "0x720"}, "frame", "960x640"},
        OptionCase{{"-resolution", "-5x720"}, "frame", "960x640"},
        OptionCase{{"-resolution", "800x600x7"}, "frame", "800x600"},
        // Beyond any window: shrunk to the headless window limit, shape kept; never an int overflow.
        OptionCase{{"-resolution", "40000x30000"}, "frame", "16384x12288"},
        OptionCase{{"-resolution", "4294967295x4294967295"}, "frame", "16384x16384"},
        OptionCase{{"-resolution", "99999999999999999999x1"}, "frame", "16384x1"},
        OptionCase{{"-scale", "1e30"}, "scale", "16384"}, OptionCase{{"-scale", "1e-30"}, "scale", "6.10352e-05"},
        OptionCase{{"-position", "99999999,-99999999"}, "offset", "32767,-32767"},
        OptionCase{{"-position", "4294967295,5"}, "offset", "32767,5"},
        OptionCase{{"-landscape", "-resolution", "1024x768"}, "frame", "1024x768"},
        OptionCase{{"-scale", "2"}, "scale", "2"}, OptionCase{{"-scale", "0.5"}, "scale", "0.5"},
        OptionCase{{"-scale", "0"}, "scale", "1"}, OptionCase{{"-scale", "-1"}, "scale", "1"},
        OptionCase{{"-scale", "inf"}, "scale", "1"}, OptionCase{{"-scale", "nan"}, "scale", "1"},
        OptionCase{{"-scale"}, "scale", "1"},
        // A missing value ends the parsing and keeps what came before it.
        OptionCase{{"-resolution", "1280x720", "-scale"}, "frame", "1280x720"},
        // An option that wants a value takes the next entry, whatever it is.
        OptionCase{{"-scale", "-landscape"}, "frame", "960x640"},
        OptionCase{{"-workdir", "/srv/game"}, "dir", "/srv/game/"},
        OptionCase{{"-workdir", "/srv/game"}, "writable", "/srv/game/"},
        OptionCase{{"-writable-path", "/w", "-workdir", "/srv/game"}, "writable", "/w/"},
        OptionCase{{"-workdir", "C:\\games\\tv"}, "dir", "C:/games/tv/"}, OptionCase{{"-workdir"}, "dir", ""},
        OptionCase{{"-entry", "src\\boot.lua"}, "script", "src/boot.lua"},
        OptionCase{{"-console", "enable"}, "console", "on"}, OptionCase{{"-console", "disable"}, "console", "off"},
        OptionCase{{"-write-debug-log", "run.log"}, "log", "on:run.log"},
        OptionCase{{"-workdir", "/p", "-write-debug-log", "run.log"}, "log", "on:/p/run.log"},
        OptionCase{{"-workdir", "/p", "-write-debug-log", "/var/log/run.log"}, "log", "on:/var/log/run.log"},
        OptionCase{{}, "log", "off:debug.log"}, OptionCase{{"-position", "10,20"}, "offset", "10,20"},
        OptionCase{{"-position", "10.7,20.2"}, "offset", "10,20"}, OptionCase{{"-position", ",20"}, "offset", "0,0"},
        OptionCase{{"-position", "1020"}, "offset", "0,0"}, OptionCase{{"-debugger", "codeide"}, "debugger", "2"},
        OptionCase{{"-debugger", "studio"}, "debugger", "3"}, OptionCase{{"-debugger", "ldt"}, "debugger", "0"},
        OptionCase{{}, "flags", "menu "},
        OptionCase{{"-resize-window", "-retina-display"}, "flags", "menu resize retina"},
        // "-port" takes no value: the entry after it is parsed as an option again.
        OptionCase{{"-port", "-landscape"}, "frame", "750x1500"},
        OptionCase{{"-listen", "127.0.0.1"}, "listen", "127.0.0.1"},
        OptionCase{{"-search-path", "a;b;c"}, "search", "a|b|c"},
        OptionCase{{"-search-path", "a;b", "-search-path", "z"}, "search", "z"},
        OptionCase{{"-first-search-path", "x;y"}, "first", "x|y"},
        OptionCase{{"-language-data-path", "lang/zh.json"}, "lang", "json:lang/zh.json"},
        OptionCase{{"-language-data-path", "lang/zh.bin"}, "lang", "binary:lang/zh.bin"},
        // Options are matched exactly and case-sensitively.
        OptionCase{{"-Landscape", "--portrait", "landscape"}, "frame", "960x640"}));

// The first entry is not skipped: given only "-portrait", the parser still applies it, so the
// program path is matched against the options like any other entry.
TEST(CommandLine, ComparesTheProgramPathToo) {
    ProjectConfig config;
    config.parseCommandLine({"-portrait"});
    EXPECT_EQ(setting(config, "frame"), "1500x750");
}

TEST(CommandLine, PortLogsTodo) {
    // The capture must exist before parseCommandLine runs, or the line logged while parsing would
    // be missed.
    platformtest::LogCapture log;
    ProjectConfig config;
    config.parseCommandLine({"client", "-port"});
    EXPECT_TRUE(log.contains("TODO:"));
}

struct FolderCase {
    const char* given;
    const char* stored;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << "\"" << c.given << "\""; }

class Folders : public ::testing::TestWithParam<FolderCase> {};

// Both folder setters must store the same normalised form: backslashes become '/', one trailing
// '/' is added when it is missing, an empty path stays empty and "/" stays "/".
TEST_P(Folders, UseSlashesAndEndInOne) {
    ProjectConfig config;
    config.setProjectDir(GetParam().given);
    config.setWritablePath(GetParam().given);
    EXPECT_EQ(config.getProjectDir(), GetParam().stored);
    EXPECT_EQ(config.getWritablePath(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Normalisation, Folders,
                         ::testing::Values(FolderCase{"", ""}, FolderCase{"/srv/game", "/srv/game/"},
                                           FolderCase{"/srv/game/", "/srv/game/"}, FolderCase{"rel", "rel/"},
                                           FolderCase{"a\\b\\", "a/b/"}, FolderCase{"/", "/"}));

// The project folder is joined to the log name when the path is read, not when it is set, so a
// folder set after the name still prefixes it ("/p" + "x.log" gives "/p/x.log").
TEST(DebugLog, PathIsTheNameWithoutAProjectFolder) {
    ProjectConfig config;
    config.setDebugLogFilePath("x.log");
    EXPECT_EQ(config.getDebugLogFilePath(), "x.log");
    config.setProjectDir("/p");
    EXPECT_EQ(config.getDebugLogFilePath(), "/p/x.log");
}

struct OrientationCase {
    float width, height;
    bool landscape;
    float expectedWidth, expectedHeight;
};

void PrintTo(const OrientationCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.landscape ? " to landscape" : " to portrait");
}

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

// Landscape puts the longer side in the width and portrait puts it in the height; a frame already
// in the wanted orientation, or a square one, is left unchanged.
TEST_P(Orientation, TurnsTheFrame) {
    const OrientationCase& c = GetParam();
    ProjectConfig config;
    config.setFrameSize(cocos2d::Size(c.width, c.height));
    if (c.landscape)
        config.changeFrameOrientationToLandscape();
    else
        config.changeFrameOrientationToPortait();
    EXPECT_EQ(config.getFrameSize().width, c.expectedWidth);
    EXPECT_EQ(config.getFrameSize().height, c.expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(Frames, Orientation,
                         ::testing::Values(OrientationCase{750, 1500, true, 1500, 750},
                                           OrientationCase{1500, 750, true, 1500, 750},
                                           OrientationCase{800, 800, true, 800, 800},
                                           OrientationCase{1500, 750, false, 750, 1500},
                                           OrientationCase{750, 1500, false, 750, 1500}));

// Every size with a side at or below zero is refused and leaves the 960x640 default; scales at or
// below zero leave 1.
TEST(FrameSetters, RefuseSidesAndScalesNotAboveZero) {
    ProjectConfig config;
    for (auto size : {cocos2d::Size(0, 0), cocos2d::Size(100, 0), cocos2d::Size(-1, 50)}) config.setFrameSize(size);
    EXPECT_EQ(setting(config, "frame"), "960x640");
    config.setFrameScale(0.0f);
    config.setFrameScale(-2.0f);
    EXPECT_EQ(config.getFrameScale(), 1.0f);
}

// The parse comes after the setters, so the relative "d.log" is joined to the already set
// /srv/game/, and the capture starts only afterwards so that the expected list holds nothing but
// dump's own lines.
TEST(Dump, LogsEverySettingInOrder) {
    ProjectConfig config;
    config.setProjectDir("/srv/game");
    config.setScriptFile("src/main.lua");
    config.setFrameSize(cocos2d::Size(1500, 750));
    config.setDebuggerType(kCCLuaDebuggerCodeIDE);
    config.parseCommandLine({"client", "-write-debug-log", "d.log", "-listen", "0.0.0.0", "-search-path", "a;b"});
    platformtest::LogCapture log;
    config.dump();
    // The lines are compared whole and in order: an unset writable path prints as "-", the scale
    // is printed with two decimals, and each search path gets its own indented line.
    std::vector<std::string> expected = {
        "313Project Config:",
        "    project dir: /srv/game/",
        "    writable path: -",
        "    script file: src/main.lua",
        "    frame size: 1500 x 750",
        "    frame scale: 1.00",
        "    show console: YES",
        "    write debug log: /srv/game/d.log (/srv/game/d.log)",
        "    listen: 0.0.0.0",
        "    debugger: Cocos Code IDE",
        "    add searching path:",
        "        a",
        "        b",
        "\n\n",
    };
    // Comparing the whole vectors also fails on any extra or missing line, not just a changed one.
    EXPECT_EQ(log.lines, expected);
}

TEST(Dump, NamesEachDebuggerAndAnOffLog) {
    // Debugger types 0 to 3 have names, and any other value such as 7 is reported as none, like 0.
    const std::pair<int, const char*> debuggers[] = {{0, "    debugger: none"},
                                                     {1, "    debugger: Eclipse LDT"},
                                                     {2, "    debugger: Cocos Code IDE"},
                                                     {3, "    debugger: Cocos Studio"},
                                                     {7, "    debugger: none"}};
    // A fresh config each round keeps the logging of the debug log file off, which dump prints as
    // "NO ()" with an empty path.
    for (const auto& d : debuggers) {
        ProjectConfig config;
        config.setDebuggerType(d.first);
        platformtest::LogCapture log;
        config.dump();
        EXPECT_TRUE(log.contains(d.second)) << d.first;
        EXPECT_TRUE(log.contains("    write debug log: NO ()"));
    }
}

}  // namespace
