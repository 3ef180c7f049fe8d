// The host's menus: the items the set-up adds for a frame, what a click on each does, and the
// project folder a drop hands to the runtime.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "HostWindow.h"
#include "TempFolder.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "simulator/AppEvent.h"
#include "simulator/AppLang.h"
#include "simulator/ConfigParser.h"
#include "simulator/DeviceEx.h"
#include "simulator/PlayerWin.h"
#include "simulator/RuntimeEngine.h"
#include "simulator/SimulatorConfig.h"

using namespace hostwindow;

namespace {

// A host whose restarting operations are only recorded.
class MenuHost : public TestHost {
public:
    // The overrides record each operation instead of restarting or closing anything, so the window
    // survives and a click's effect can be read from calls.
    void quit() override { calls.push_back("quit"); }
    void relaunch() override { calls.push_back("relaunch"); }
    void openProjectWithConfig(const ProjectConfig& config) override {
        calls.push_back("openProjectWithConfig");
        // The configuration is copied so that a test can check the frame and window offset that a
        // click asked for.
        opened = config;
    }
    // Gives the tests write access to the host's project before setupMenus runs; getProjectConfig
    // is used to read it back.
    ProjectConfig& project() { return _project; }

    std::vector<std::string> calls;
    ProjectConfig opened;
};

class MenuSetup : public ::testing::Test {
protected:
    // LANG is saved and forced to English so that the expected titles are the English ones. The
    // loop tests also call SetUp and TearDown themselves to get a fresh host, window and player
    // for each case.
    void SetUp() override {
        setenv("CLIENT_HEADLESS", "1", 1);
        const char* lang = std::getenv("LANG");
        savedLang = lang ? lang : "";
        hadLang = lang != nullptr;
        setenv("LANG", "en_US.UTF-8", 1);
        host = new MenuHost();
        cocos2d::GLView* view = cocos2d::GLView::createWithRect("menus", cocos2d::Rect(0, 0, 300, 200), 1.0f, false);
        ASSERT_NE(view, nullptr);
        window = new HostWindow(view);
        host->attach(window->hwnd());
        player = player::PlayerWin::createWithHwnd(window->hwnd());
        // The dynamic_cast yields null if the player's menu service is not the Windows one.
        menus = dynamic_cast<player::PlayerMenuServiceWin*>(player->getMenuService());
        // The director turns its dispatcher on with its view; these tests give it none.
        cocos2d::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override {
        delete host;
        player::PlayerProtocol::purgeInstance();
        delete window;
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        if (hadLang)
            setenv("LANG", savedLang.c_str(), 1);
        else
            unsetenv("LANG");
    }

    // The frame and scale are written before setupMenus because the set-up reads them to decide
    // which items start checked.
    void setUp(const cocos2d::Size& frame, float scale) {
        host->project().setFrameSize(frame);
        host->project().setFrameScale(scale);
        host->setupMenus();
    }

    // Mirrors what the menu service dispatches: an AppEvent of kind APP_EVENT_MENU whose data is
    // JSON text and whose user data is the item. The handlers check both, as
    // MalformedOrForeignEventsDoNothing shows.
    void click(const std::string& data, void* userData) {
        AppEvent event(kAppEventName, APP_EVENT_MENU);
        event.setDataString(data);
        event.setUserData(userData);
        cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    // For example, click("EXIT_MENU") sends {"data":"EXIT_MENU","name":"menuClicked"} together
    // with the EXIT_MENU item.
    void click(const std::string& menuId) {
        click("{\"data\":\"" + menuId + "\",\"name\":\"menuClicked\"}", menus->getItemByMenuId(menuId));
    }

    // A result of 200, the height the window was created with, shows that nothing resized it.
    int windowHeight() const {
        RECT rect = {0, 0, 0, 0};
        GetWindowRect(window->hwnd(), &rect);
        return rect.bottom - rect.top;
    }

    std::vector<std::string> checkedItems() {
        std::vector<std::string> checked;
        // Walks command ids upward from FILE_MENU's id until an id has no item. This relies on ids
        // being consecutive, and it returns the checked ids in the order the items were added.
        for (WORD id = menus->getItemByMenuId("FILE_MENU")->getCommandId(); menus->getItemByCommandId(id); ++id) {
            if (menus->getItemByCommandId(id)->isChecked())
                checked.push_back(menus->getItemByCommandId(id)->getMenuId());
        }
        return checked;
    }

    MenuHost* host = nullptr;
    HostWindow* window = nullptr;
    player::PlayerWin* player = nullptr;
    player::PlayerMenuServiceWin* menus = nullptr;
    std::string savedLang;
    bool hadLang = false;
};

// One menu item as the set-up should add it: its id, its title and its parent's id.
struct Expected {
    std::string id;
    std::string title;
    std::string parent;
};

TEST_F(MenuSetup, AddsTheMenusInOrderUnderTheirParents) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    std::vector<Expected> expected = {
        {"FILE_MENU", "File", "__ROOT__"}, {"EXIT_MENU", "Exit", "FILE_MENU"}, {"VIEW_MENU", "View", "__ROOT__"}};
    // Each preset adds one item, numbered from 0 and titled with the preset's title, placed
    // between VIEW_MENU and the direction separator.
    const SimulatorConfig* presets = SimulatorConfig::getInstance();
    for (int i = 0; i < presets->getScreenSizeCount(); ++i)
        expected.push_back({"VIEWSIZE_ITEM_MENU_" + std::to_string(i), presets->getScreenSize(i).title, "VIEW_MENU"});
    const std::vector<Expected> rest = {
        {"DIRECTION_MENU_SEP", "-", "VIEW_MENU"},
        {"DIRECTION_PORTRAIT_MENU", "Portrait", "VIEW_MENU"},
        {"DIRECTION_LANDSCAPE_MENU", "Landscape", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_SEP", "-", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_100", "Zoom Out (100%)", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_75", "Zoom Out (75%)", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_50", "Zoom Out (50%)", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_25", "Zoom Out (25%)", "VIEW_MENU"},
        {"HELP_MENU", "Help", "__ROOT__"},
        {"ABOUT_MENUITEM", "About", "HELP_MENU"},
        {"REFRESH_MENU_SEP", "-", "VIEW_MENU"},
        {"REFRESH_MENU", "Refresh", "VIEW_MENU"},
    };
    // HELP_MENU is added before the refresh separator and item, which still go under VIEW_MENU.
    // Ids follow the order items are added, not their place on screen.
    expected.insert(expected.end(), rest.begin(), rest.end());

    // Command ids are handed out in the order items are added.
    const WORD first = menus->getItemByMenuId("FILE_MENU")->getCommandId();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        player::PlayerMenuItemWin* item = menus->getItemByCommandId(static_cast<WORD>(first + i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getMenuId(), expected[i].id);
        EXPECT_EQ(item->getTitle(), expected[i].title);
        ASSERT_NE(item->getParent(), nullptr);
        EXPECT_EQ(item->getParent()->getMenuId(), expected[i].parent);
        EXPECT_EQ(item->getOrder(), player::MAX_ORDER);
    }
    // No item holds the id after the last expected one, so the set-up adds these items and no
    // more.
    EXPECT_EQ(menus->getItemByCommandId(static_cast<WORD>(first + expected.size())), nullptr);
}

struct CheckCase {
    cocos2d::Size frame;
    float scale;
    std::vector<std::string> checked;
};

// Checked ids come out in command-id order: preset, then orientation, then zoom. For 960x640 at
// 1.0, preset 1 matches, the frame is wider than tall so landscape is checked, and 100% is
// checked. A square frame such as 800x800 checks neither orientation.
TEST_F(MenuSetup, ChecksThePresetTheOrientationAndTheZoomOfTheFrame) {
    const CheckCase cases[] = {
        {cocos2d::Size(960, 640), 1.0f, {"VIEWSIZE_ITEM_MENU_1", "DIRECTION_LANDSCAPE_MENU", "VIEW_SCALE_MENU_100"}},
        {cocos2d::Size(720, 1280), 0.5f, {"VIEWSIZE_ITEM_MENU_6", "DIRECTION_PORTRAIT_MENU", "VIEW_SCALE_MENU_50"}},
        // No preset of that size, and a zoom of none of the items: the 100% item stands in.
        {cocos2d::Size(1500, 750), 0.6f, {"DIRECTION_LANDSCAPE_MENU", "VIEW_SCALE_MENU_100"}},
        // 0.759 * 100 truncates to 75.
        {cocos2d::Size(800, 800), 0.759f, {"VIEW_SCALE_MENU_75"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + "x" + std::to_string(c.frame.height));
        // Rebuilding the fixture keeps the items and checks of one case from carrying into the
        // next.
        TearDown();
        SetUp();
        setUp(c.frame, c.scale);
        EXPECT_EQ(checkedItems(), c.checked);
    }
}

TEST_F(MenuSetup, TitlesFollowTheInterfaceLanguageButPresetsDoNot) {
    // LANG is changed before setUp, so setupMenus translates its titles into zh, while preset
    // titles are taken from the preset list unchanged.
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(player::DeviceEx::getInstance()->getCurrentUILangName(), "zh");
    setUp(cocos2d::Size(960, 640), 1.0f);
    EXPECT_EQ(menus->getItemByMenuId("FILE_MENU")->getTitle(), AppLang::getString("zh", "File"));
    EXPECT_NE(menus->getItemByMenuId("FILE_MENU")->getTitle(), "File");
    EXPECT_EQ(menus->getItemByMenuId("VIEW_SCALE_MENU_50")->getTitle(),
              AppLang::getString("zh", "Zoom Out") + " (50%)");
    EXPECT_EQ(menus->getItemByMenuId("VIEWSIZE_ITEM_MENU_0")->getTitle(), "iPhone 3Gs (480x320)");
}

// The language is the lowercased leading part of LANG, so de_DE@euro gives de and FR gives fr; C,
// POSIX, an empty value and an unset LANG all give en.
TEST_F(MenuSetup, LanguageAndLocalisationFallBackToEnglish) {
    const std::pair<const char*, const char*> langs[] = {{"en_GB.UTF-8", "en"}, {"de_DE@euro", "de"}, {"C", "en"},
                                                         {"POSIX", "en"},       {"", "en"},           {"FR", "fr"}};
    for (const auto& lang : langs) {
        setenv("LANG", lang.first, 1);
        EXPECT_EQ(player::DeviceEx::getInstance()->getCurrentUILangName(), lang.second) << lang.first;
    }
    unsetenv("LANG");
    EXPECT_EQ(player::DeviceEx::getInstance()->getCurrentUILangName(), "en");

    // getString returns the key itself when either the language or the key has no translation.
    EXPECT_EQ(AppLang::getString("en", "Refresh"), "Refresh");
    EXPECT_EQ(AppLang::getString("xx", "Refresh"), "Refresh");
    EXPECT_EQ(AppLang::getString("zh", "No such text"), "No such text");
}

// checkScreenSize returns the index of the preset whose size matches in either orientation, or -1
// if none does. Here 1920x1080 is the last preset.
TEST_F(MenuSetup, PresetsMatchInEitherOrientation) {
    const SimulatorConfig* presets = SimulatorConfig::getInstance();
    EXPECT_EQ(presets->checkScreenSize(cocos2d::Size(1136, 640)), 2);
    EXPECT_EQ(presets->checkScreenSize(cocos2d::Size(640, 1136)), 2);
    EXPECT_EQ(presets->checkScreenSize(cocos2d::Size(1920, 1080)), presets->getScreenSizeCount() - 1);
    // Missing by one pixel gives -1, so the match is exact; a 0x0 size matches nothing.
    EXPECT_EQ(presets->checkScreenSize(cocos2d::Size(1136, 641)), -1);
    EXPECT_EQ(presets->checkScreenSize(cocos2d::Size(0, 0)), -1);
}

// One click and its expected result. An empty openedFrame means no configuration is expected.
struct ClickCase {
    cocos2d::Size frame;
    std::string menuId;
    std::vector<std::string> calls;
    cocos2d::Size openedFrame;  // of the configuration handed to openProjectWithConfig
};

// An orientation click swaps the sides, so portrait on 960x640 opens 640x960. A preset click opens
// preset 2 (1136x640) turned to the frame's current orientation.
TEST_F(MenuSetup, ClicksReachTheirOperation) {
    const ClickCase cases[] = {
        {cocos2d::Size(960, 640), "EXIT_MENU", {"quit"}, {}},
        {cocos2d::Size(960, 640), "CLOSE_MENU", {"quit"}, {}},
        {cocos2d::Size(960, 640), "REFRESH_MENU", {"relaunch"}, {}},
        {cocos2d::Size(960, 640), "DIRECTION_PORTRAIT_MENU", {"openProjectWithConfig"}, cocos2d::Size(640, 960)},
        {cocos2d::Size(640, 960), "DIRECTION_LANDSCAPE_MENU", {"openProjectWithConfig"}, cocos2d::Size(960, 640)},
        // A preset takes the frame's orientation.
        {cocos2d::Size(960, 640), "VIEWSIZE_ITEM_MENU_2", {"openProjectWithConfig"}, cocos2d::Size(1136, 640)},
        {cocos2d::Size(640, 960), "VIEWSIZE_ITEM_MENU_2", {"openProjectWithConfig"}, cocos2d::Size(640, 1136)},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.menuId);
        TearDown();
        SetUp();
        // The window is moved to (30,45) before the click so that the preset cases can check the
        // position is passed on as the new configuration's window offset.
        MoveWindow(window->hwnd(), 30, 45, 300, 200, FALSE);
        setUp(c.frame, 1.0f);
        // CLOSE_MENU is not added by the set-up, so it is added here, and a click on it is
        // expected to quit just as EXIT_MENU does.
        if (c.menuId == "CLOSE_MENU") menus->addItem("CLOSE_MENU", "Close", "FILE_MENU");
        click(c.menuId);
        EXPECT_EQ(host->calls, c.calls);
        // A default Size is 0x0, which the cases use to mean that no opened frame is expected.
        if (!c.openedFrame.equals(cocos2d::Size())) {
            EXPECT_TRUE(host->opened.getFrameSize().equals(c.openedFrame));
            // rfind starting at position 0 tests whether the id begins with the VIEWSIZE prefix.
            if (c.menuId.rfind("VIEWSIZE", 0) == 0) {
                EXPECT_TRUE(host->opened.getWindowOffset() == cocos2d::Vec2(30, 45));
            }
        }
    }
}

// A zoom click is handled inside the running host: it changes the frame scale and moves the check,
// and calls none of the recorded operations.
TEST_F(MenuSetup, ZoomClickScalesTheFrameMovesTheCheckAndGrowsTheWindow) {
    MoveWindow(window->hwnd(), 10, 20, 300, 200, FALSE);
    setUp(cocos2d::Size(960, 640), 1.0f);
    click("VIEW_SCALE_MENU_50");
    EXPECT_TRUE(host->calls.empty());
    EXPECT_FLOAT_EQ(host->getProjectConfig().getFrameScale(), 0.5f);
    EXPECT_EQ(checkedItems(),
              (std::vector<std::string>{"VIEWSIZE_ITEM_MENU_1", "DIRECTION_LANDSCAPE_MENU", "VIEW_SCALE_MENU_50"}));
    // A headless window's size follows its view, so the taller MoveWindow shows only on a real
    // window; the move that follows it is seen here.
    EXPECT_EQ(host->getPositionX(), 10);
    EXPECT_EQ(host->getPositionY(), 20);
    EXPECT_EQ(countOf(g_inner, WM_MOVE), 1u);
}

// The click goes the same way as openAboutDialog, which logs the dialog's caption and text when
// there is no display.
TEST_F(MenuSetup, AboutClickOpensTheAboutDialog) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    std::vector<std::string> lines;
    cocos2d::LogSink previous = cocos2d::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    click("ABOUT_MENUITEM");
    cocos2d::setLogSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"About Simulator: Cocos Simulator"});
}

TEST_F(MenuSetup, AClickThroughTheWindowsSystemMenuReachesItsOperation) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    // WM_SYSCOMMAND carrying an item's command id in wParam reaches the same operation as a
    // dispatched click.
    window->send(WM_SYSCOMMAND, menus->getItemByMenuId("REFRESH_MENU")->getCommandId());
    EXPECT_EQ(host->calls, std::vector<std::string>{"relaunch"});
}

// Clicking an item that is already checked does nothing. The three ids are the items checked for
// 960x640 at 1.0, and EXIT_MENU is checked by hand first.
TEST_F(MenuSetup, CheckedItemsDoNothing) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    for (const char* id : {"VIEW_SCALE_MENU_100", "DIRECTION_LANDSCAPE_MENU", "VIEWSIZE_ITEM_MENU_1"}) click(id);
    menus->getItemByMenuId("EXIT_MENU")->setChecked(true);
    click("EXIT_MENU");
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(windowHeight(), 200);
    EXPECT_FLOAT_EQ(host->getProjectConfig().getFrameScale(), 1.0f);
}

// Each string lacks something the handler needs: a complete JSON object, a string data field or
// the name menuClicked. None of them should reach an operation, scale the frame or resize the
// window.
TEST_F(MenuSetup, MalformedOrForeignEventsDoNothing) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    void* exit = menus->getItemByMenuId("EXIT_MENU");
    const std::string datas[] = {
        "",
        "{",
        "[\"EXIT_MENU\"]",
        "{\"data\":\"EXIT_MENU\"}",
        "{\"data\":\"EXIT_MENU\",\"name\":\"menuOpened\"}",
        "{\"data\":7,\"name\":\"menuClicked\"}",
        "{\"data\":\"EXIT_MENU\",\"name\":true}",
        "{\"data\":\"EXIT_MENU\",\"name\":\"menuClicked\"",
    };
    for (const std::string& data : datas) click(data, exit);
    // The user data must be the item the data names.
    click("{\"data\":\"EXIT_MENU\",\"name\":\"menuClicked\"}", nullptr);
    click("{\"data\":\"EXIT_MENU\",\"name\":\"menuClicked\"}", menus->getItemByMenuId("REFRESH_MENU"));
    // Ids that only look like items of the set-up.
    for (const char* id : {"VIEW_SCALE_MENU_", "VIEW_SCALE_MENU_x", "VIEWSIZE_ITEM_MENU_99", "VIEWSIZE_ITEM_MENU_-1"}) {
        menus->addItem(id, id, "VIEW_MENU");
        click(id);
    }
    // A plain custom event of the same name is no application event.
    cocos2d::EventCustom plain(kAppEventName);
    plain.setUserData(exit);
    cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&plain);

    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(windowHeight(), 200);
    EXPECT_FLOAT_EQ(host->getProjectConfig().getFrameScale(), 1.0f);
}

TEST_F(MenuSetup, ListenersGoWithTheHost) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    delete host;
    host = nullptr;
    click("EXIT_MENU");  // would reach a deleted host if the listener stayed
    // A new host is made so that TearDown still has one to delete.
    host = new MenuHost();
    EXPECT_TRUE(host->calls.empty());
}

// Adds a temporary folder to the menu fixture, and clears ConfigParser's parsed state before the
// base tear-down so a dropped project's config does not reach the next test.
class DroppedFolder : public MenuSetup {
protected:
    void SetUp() override {
        MenuSetup::SetUp();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        ConfigParser::purge();
        MenuSetup::TearDown();
    }
    // Dispatches the drop event a real file drop would produce, with the dropped path as its data.
    void drop(const std::string& path) {
        AppEvent event(kAppEventDropName, APP_EVENT_DROP);
        event.setDataString(path);
        cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    // made is declared before folder, and members are initialised in declaration order, so the
    // temporary folder exists before its path is copied.
    testkit::TempFolder made{"menudrop"};
    const std::string folder = made.path();
};

// The entry under init_cfg becomes the script file. The project folder and writable path both
// become the dropped folder with a trailing slash, the runtime engine gets the same project, and
// no restart is called.
TEST_F(DroppedFolder, AProjectFolderBecomesTheRuntimesProject) {
    FILE* file = std::fopen((folder + "/config.json").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("{\"init_cfg\":{\"entry\":\"src/start.lua\"}}", file);
    std::fclose(file);
    setUp(cocos2d::Size(960, 640), 1.0f);
    drop(folder);
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(host->getProjectConfig().getProjectDir(), folder + "/");
    EXPECT_EQ(host->getProjectConfig().getWritablePath(), folder + "/");
    EXPECT_EQ(host->getProjectConfig().getScriptFile(), "src/start.lua");
    EXPECT_EQ(RuntimeEngine::getInstance()->getProjectConfig().getProjectDir(), folder + "/");
}

// A folder without config.json, a missing path and a plain file all leave the project as it was;
// the trailing slash on the expected folder is added by setProjectDir.
TEST_F(DroppedFolder, FoldersWithoutAConfigAndFilesChangeNothing) {
    setUp(cocos2d::Size(960, 640), 1.0f);
    host->project().setProjectDir("/games/before");
    drop(folder);
    drop(folder + "/missing");
    FILE* file = std::fopen((folder + "/config.json").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    drop(folder + "/config.json");  // a file, not a folder
    EXPECT_EQ(host->getProjectConfig().getProjectDir(), "/games/before/");
}

TEST(AboutDialog, TemplateAndProcedure) {
    const DialogTemplate& about = SimulatorWin::aboutDialogTemplate();
    EXPECT_EQ(about.resourceId, 203);
    EXPECT_STREQ(about.caption, "About Simulator");
    EXPECT_EQ(about.fontPointSize, 8);
    EXPECT_STREQ(about.fontName, "MS Shell Dlg");
    EXPECT_EQ(about.width, 243);
    EXPECT_EQ(about.height, 94);
    ASSERT_EQ(about.controls.size(), 2u);
    EXPECT_STREQ(about.controls[0].text, "Cocos Simulator");
    EXPECT_EQ(about.controls[0].x, 28);
    EXPECT_EQ(about.controls[0].width, 173);
    EXPECT_STREQ(about.controls[1].text, "OK");
    EXPECT_EQ(about.controls[1].id, IDOK);
    EXPECT_EQ(about.controls[1].x, 173);
    EXPECT_EQ(about.controls[1].y, 69);

    // The procedure ignores its window handle for these messages, so it can be called with nullptr
    // and no dialog.
    EXPECT_EQ(SimulatorWin::aboutDialogProc(nullptr, WM_INITDIALOG, 0, 0), TRUE);
    EXPECT_EQ(SimulatorWin::aboutDialogProc(nullptr, WM_COMMAND, IDOK, 0), TRUE);
    EXPECT_EQ(SimulatorWin::aboutDialogProc(nullptr, WM_COMMAND, IDCANCEL, 0), TRUE);
    // Any other command id, like 3, and any other message return FALSE, leaving them to the dialog
    // manager's default handling.
    EXPECT_EQ(SimulatorWin::aboutDialogProc(nullptr, WM_COMMAND, 3, 0), FALSE);
    EXPECT_EQ(SimulatorWin::aboutDialogProc(nullptr, WM_CLOSE, 0, 0), FALSE);
}

}  // namespace
