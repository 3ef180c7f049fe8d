// The host's own rules over the Win32 services: the DPI-to-scale table, the retina rule, the
// window offset rule, the narrowed argument list and the paths it reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <ostream>

#include "SimulatorWin.h"
#include "Tarvelon.h"

namespace {

struct DpiCase {
    int dpi;
    float scale;
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.dpi << " dpi"; }

class ScreenScale : public ::testing::TestWithParam<DpiCase> {};

TEST_P(ScreenScale, FollowsTheDpiTable) {
    EXPECT_EQ(SimulatorWin::screenScaleForDpi(GetParam().dpi), GetParam().scale);
}

// Each DPI takes the step at or below it: 119 stays at 1.0 and 143 at 1.25. Anything from 192 up,
// 288 included, caps at 2.0, and 0 gives 1.0.
INSTANTIATE_TEST_SUITE_P(Table, ScreenScale,
                         ::testing::Values(DpiCase{0, 1.0f}, DpiCase{96, 1.0f}, DpiCase{119, 1.0f}, DpiCase{120, 1.25f},
                                           DpiCase{143, 1.25f}, DpiCase{144, 1.5f}, DpiCase{191, 1.5f},
                                           DpiCase{192, 2.0f}, DpiCase{288, 2.0f}));

TEST(Frame, RetinaTakesTheScaleIntoTheSize) {
    ProjectConfig config;
    config.setFrameSize(cocos2d::Size(1500, 750));
    float frameScale = 0;
    cocos2d::Rect frame = SimulatorWin::frameRect(config, 1.5f, &frameScale);
    EXPECT_EQ(frame.size.width, 1500);
    EXPECT_EQ(frame.size.height, 750);
    EXPECT_EQ(frameScale, 1.5f);

    // With retina on, the size is multiplied by the screen scale, so 1500 by 750 at 1.5 becomes
    // 2250 by 1125. The frame scale left to apply drops to 1.0, and the origin stays at 0,0.
    config.setRetinaDisplay(true);
    frame = SimulatorWin::frameRect(config, 1.5f, &frameScale);
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.origin.y, 0);
    EXPECT_EQ(frame.size.width, 2250);
    EXPECT_EQ(frame.size.height, 1125);
    EXPECT_EQ(frameScale, 1.0f);
}

TEST(WindowOffset, MovesOnlyWhenBothCoordinatesAreSet) {
    int x = -1;
    int y = -1;
    // A zero in either coordinate counts as unset, so the call returns false and the window stays
    // put.
    EXPECT_FALSE(SimulatorWin::windowPosition(cocos2d::Vec2(0, 300), &x, &y));
    EXPECT_FALSE(SimulatorWin::windowPosition(cocos2d::Vec2(300, 0), &x, &y));
    EXPECT_FALSE(SimulatorWin::windowPosition(cocos2d::Vec2(0, 0), &x, &y));
    // Coordinates are truncated toward zero: 10.7 gives 10, and -5.5 gives -5.
    ASSERT_TRUE(SimulatorWin::windowPosition(cocos2d::Vec2(10.7f, 20.2f), &x, &y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    ASSERT_TRUE(SimulatorWin::windowPosition(cocos2d::Vec2(-5.5f, 7), &x, &y));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 7);
}

TEST(Arguments, KeepTheLowEightBitsOfEachUnit) {
    SetProcessCommandLineW(L"client -workdir \"/tmp/a b\" \u00e9\u4e2d");
    std::vector<std::string> args = SimulatorWin::commandLineArguments();
    // Each wide unit is narrowed to its low byte: U+00E9 gives 0xE9 and U+4E2D gives 0x2D. Quoting
    // is resolved first, so "/tmp/a b" stays one argument.
    EXPECT_EQ(args, (std::vector<std::string>{"client", "-workdir", "/tmp/a b", "\xE9\x2D"}));
}

TEST(Paths, ApplicationPathIsTheExecutablesFolder) {
    char exe[PATH_MAX] = {0};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    SimulatorWin* host = SimulatorWin::getInstance();
    // The executable path must match what the kernel reports through /proc/self/exe.
    EXPECT_EQ(host->getExecutablePath(), exe);
    std::string folder(exe);
    // The application path is everything before the last '/', with no trailing slash.
    EXPECT_EQ(host->getApplicationPath(), folder.substr(0, folder.rfind('/')));
}

TEST(Paths, WideTextBecomesUtf8) {
    struct Case {
        const wchar_t* wide;
        const char* utf8;
    };
    const Case cases[] = {{L"", ""},
                          {L"/tmp/x.png", "/tmp/x.png"},
                          {L"/tmp/\u00e9t\u00e9", "/tmp/\xC3\xA9t\xC3\xA9"},
                          {L"\U0001F600\U0001F600", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
                          {nullptr, ""}};
    for (const Case& c : cases) {
        // wideToUtf8 returns a new[] array that the caller frees with delete[]. A null input gives
        // an empty string, as the last case expects.
        char* utf8 = wideToUtf8(c.wide);
        EXPECT_STREQ(utf8, c.utf8);
        delete[] utf8;
    }
}

TEST(Paths, CommandLineForTheScriptsIsInTheOemCodePage) {
    EXPECT_EQ(wstringToString(L"-workdir \"/tmp/a b\""), "-workdir \"/tmp/a b\"");
    EXPECT_EQ(wstringToString(L""), "");
    EXPECT_EQ(wstringToString(nullptr), "");
    // Non-ASCII text goes through the OEM code page, so its bytes depend on the locale of the
    // environment.
    EXPECT_EQ(wstringToString(L"\u00e9"), win32::wideToMultiByte(L"\u00e9", CP_OEMCP));
}

}  // namespace
