// The host window's services: window placement and visibility, the folders it reports, the About
// dialog without a display, and the options a new instance would be started with.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "HostWindow.h"
#include "base/Director.h"
#include "base/Log.h"

using namespace hostwindow;

namespace {

using HostServices = HeadlessHost;

// getPositionX and getPositionY read the window's current placement, so each MoveWindow is
// reflected at once, and a negative coordinate such as -10 comes back unchanged. showWindow is
// checked through the view's own visibility rather than through the host.
TEST_F(HostServices, PositionFollowsTheWindowAndShowWindowHidesIt) {
    MoveWindow(window->hwnd(), 40, 55, 300, 200, FALSE);
    EXPECT_EQ(host->getPositionX(), 40);
    EXPECT_EQ(host->getPositionY(), 55);
    MoveWindow(window->hwnd(), -10, 7, 300, 200, FALSE);
    EXPECT_EQ(host->getPositionX(), -10);
    EXPECT_EQ(host->getPositionY(), 7);

    host->showWindow(false);
    EXPECT_FALSE(window->view()->isWindowVisible());
    host->showWindow(true);
    EXPECT_TRUE(window->view()->isWindowVisible());
}

// quit is observed only through the director singleton: it leaves a purge pending instead of
// ending the process, so the test can go on and check the flag.
TEST_F(HostServices, QuitEndsTheDirector) {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    host->quit();
    EXPECT_TRUE(director->isPurgePending());
    director->mainLoop();  // lets the director go, as the application loop would
}

TEST_F(HostServices, AboutDialogIsLoggedWithoutADisplay) {
    std::vector<std::string> lines;
    // The previous sink is restored before the expectation runs, so the capture holds only what
    // openAboutDialog logged and the global sink is put back whatever the result.
    cocos2d::LogSink previous = cocos2d::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    SimulatorWin::openAboutDialog();
    cocos2d::setLogSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"About Simulator: Cocos Simulator"});
}

TEST_F(HostServices, FoldersUseForwardSlashesAndTheDocumentsFolderEndsInOne) {
    // Each backslash becomes a forward slash, and nothing else in the path changes.
    EXPECT_EQ(SimulatorWin::toForwardSlashes("C:\\Users\\me\\Documents"), "C:/Users/me/Documents");

    // HOME is saved and then restored, or unset if it was absent, because setenv changes the
    // environment of the whole process, which later tests share.
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", "/home/player", 1);
    // With XDG_DOCUMENTS_DIR unset, the folder is HOME plus "/Documents/", so /home/player gives
    // /home/player/Documents/.
    EXPECT_EQ(host->getDocumentsPath(), "/home/player/Documents/");
    setenv("XDG_DOCUMENTS_DIR", "/data/docs/", 1);
    // A set XDG_DOCUMENTS_DIR takes precedence over HOME and is returned as given, here already
    // ending in a slash.
    EXPECT_EQ(host->getDocumentsPath(), "/data/docs/");
    unsetenv("XDG_DOCUMENTS_DIR");
    if (home != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    // The native folder must be absolute and must equal realpath of the application path, that is,
    // with links and dot segments resolved.
    const std::string folder = host->getNativeApplicationFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(host->getApplicationPath().c_str(), resolved), nullptr);
    EXPECT_EQ(folder, resolved);
}

TEST_F(HostServices, NewInstanceOptionsParseBackToTheSameConfiguration) {
    ProjectConfig config;
    config.setProjectDir("/games/tarvelon project");
    config.setScriptFile("src/main.lua");
    config.setWritablePath("/games/save");
    config.setFrameSize(cocos2d::Size(1500, 750));
    config.setFrameScale(0.75f);
    config.setShowConsole(false);
    config.setWriteDebugLogToFile(true);
    config.setDebugLogFilePath("/tmp/with space/debug.log");
    config.setWindowOffset(cocos2d::Vec2(120, 80));
    config.setDebuggerType(kCCLuaDebuggerCodeIDE);
    config.setResizeWindow(true);
    config.setRetinaDisplay(true);

    // commandLineForConfig yields only the options, so a program path is put in front to make the
    // list look like argv for parseCommandLine.
    std::vector<std::string> args = SimulatorWin::commandLineForConfig(config);
    args.insert(args.begin(), "/games/client");
    ProjectConfig parsed;
    // parsed starts with the app menu off, so isAppMenu being true at the end shows that the
    // generated options turn it back on.
    parsed.setAppMenu(false);
    parsed.parseCommandLine(args);
    EXPECT_EQ(parsed.getProjectDir(), config.getProjectDir());
    EXPECT_EQ(parsed.getScriptFile(), config.getScriptFile());
    EXPECT_EQ(parsed.getWritablePath(), config.getWritablePath());
    EXPECT_EQ(parsed.getFrameSize().width, 1500);
    EXPECT_EQ(parsed.getFrameSize().height, 750);
    EXPECT_FLOAT_EQ(parsed.getFrameScale(), 0.75f);
    EXPECT_FALSE(parsed.isShowConsole());
    EXPECT_TRUE(parsed.isWriteDebugLogToFile());
    // The space in this path, like the one in the project folder, shows that a value with spaces
    // comes back as a single argument.
    EXPECT_EQ(parsed.getDebugLogFilePath(), "/tmp/with space/debug.log");
    EXPECT_EQ(parsed.getWindowOffset().x, 120);
    EXPECT_EQ(parsed.getWindowOffset().y, 80);
    EXPECT_EQ(parsed.getDebuggerType(), kCCLuaDebuggerCodeIDE);
    EXPECT_TRUE(parsed.isAppMenu());
    EXPECT_TRUE(parsed.isResizeWindow());
    EXPECT_TRUE(parsed.isRetinaDisplay());
}

}  // namespace
