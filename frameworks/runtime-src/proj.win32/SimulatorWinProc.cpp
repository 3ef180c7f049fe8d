// The host window's procedure and its services: the scripts' close veto, menu commands and
// dropped files as engine events, text from other processes into the debug log, the About
// dialog, and the operations that restart or reopen the client.
#include "SimulatorWin.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <rapidjson/document.h>

#include "Tarvelon.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/MessageBox.h"
#include "simulator/AppEvent.h"
#include "simulator/AppLang.h"
#include "simulator/ConfigParser.h"
#include "simulator/DeviceEx.h"
#include "simulator/PlayerMenuServiceWin.h"
#include "simulator/PlayerProtocol.h"
#include "simulator/RuntimeEngine.h"
#include "simulator/SimulatorConfig.h"

// posix_spawn passes this to the new instance, so it inherits the current environment.
extern char** environ;

using namespace cocos2d;

namespace {

// The command that opens the About dialog in windowProc, besides raising its menu event.
constexpr WORD kAboutCommandId = 32778;
constexpr int kAboutDialogId = 203;
constexpr int kAboutTextId = -1;  // IDC_STATIC
// One zoom item for each, in this order. When no item matches the current scale, the first one
// (100) is checked.
constexpr int kZoomPercents[] = {100, 75, 50, 25};
// Menu ids are a prefix followed by a number. onMenuClicked reads the number back with
// numberAfter.
constexpr const char kScaleMenuPrefix[] = "VIEW_SCALE_MENU_";
constexpr const char kViewSizeMenuPrefix[] = "VIEWSIZE_ITEM_MENU_";

// The id the About dialog was ended with; 0 while it is open.
INT_PTR g_aboutDialogEnd = 0;

// Null when there is no player, or when its menu service is not the window kind.
player::PlayerMenuServiceWin* menuService() {
    player::PlayerProtocol* player = player::PlayerProtocol::getInstance();
    return player ? dynamic_cast<player::PlayerMenuServiceWin*>(player->getMenuService()) : nullptr;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The whole rest of text after prefix as a number; false for anything else.
bool numberAfter(const std::string& text, const char* prefix, long* number) {
    // Callers test startsWith first, which keeps substr's start inside text. At most nine digits
    // keeps strtol within a long. Example: "VIEW_SCALE_MENU_75" gives 75, while
    // "VIEW_SCALE_MENU_SEP" gives false.
    const std::string rest = text.substr(std::strlen(prefix));
    if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string::npos) return false;
    *number = std::strtol(rest.c_str(), nullptr, 10);
    return true;
}
// DragQueryFileW's index that asks for the number of files.
constexpr UINT kFileCount = 0xFFFFFFFF;

void dispatch(EventCustom* event) { Director::getInstance()->getEventDispatcher()->dispatchEvent(event); }

// "APP.EVENT" for a clicked item of the window's menu service; nothing for other ids.
void raiseMenuEvent(WORD commandId) {
    // Ids that no item of the menu service owns, such as plain system commands, find no item and
    // raise nothing.
    player::PlayerMenuServiceWin* menus = menuService();
    player::PlayerMenuItemWin* item = menus ? menus->getItemByCommandId(commandId) : nullptr;
    if (item == nullptr) return;
    AppEvent event(kAppEventName, APP_EVENT_MENU);
    // Menu ids are the host's own names; they go in as they are.
    event.setDataString("{\"data\":\"" + item->getMenuId() + "\",\"name\":\"menuClicked\"}");
    // onMenuClicked acts only when this pointer is the item its JSON names.
    event.setUserData(item);
    dispatch(&event);
}

// "APP.EVENT.DROP" with the first dropped file's path in UTF-8. The drop is finished here, once;
// the engine's procedure afterwards finds it finished and reads nothing from it.
void raiseDropEvent(HDROP drop) {
    // With no files nothing is dispatched.
    const UINT count = DragQueryFileW(drop, kFileCount, nullptr, 0);
    if (count == 0) return;
    // The length excludes the terminator, hence the extra unit below. Only the first file is read.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::vector<wchar_t> name(static_cast<size_t>(length) + 1, L'\0');
    DragQueryFileW(drop, 0, name.data(), length + 1);
    char* utf8 = wideToUtf8(name.data());
    const std::string path(utf8);
    delete[] utf8;
    DragFinish(drop);

    AppEvent event(kAppEventDropName, APP_EVENT_DROP);
    event.setDataString(path);
    dispatch(&event);
}

}  // namespace

// With no host instance the message gets 0 and never reaches the engine's procedure.
LRESULT CALLBACK SimulatorWin::windowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (_instance == nullptr) return 0;
    switch (uMsg) {
        case WM_CLOSE:
            // A veto returns 0 here, so the engine's procedure never sees the close and the window
            // stays open.
            if (!Tarvelon::callCloseWindowCallBack()) return 0;
            break;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            // Only commands whose high word is zero count as clicks. Each one both raises a menu
            // event and, for the About id, opens the dialog.
            if (HIWORD(wParam) == 0) {
                const WORD commandId = LOWORD(wParam);
                raiseMenuEvent(commandId);
                if (commandId == kAboutCommandId) openAboutDialog();
            }
            break;
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // Only copy-data tagged 1 is logged, and its bytes are read as zero-terminated text.
            if (data != nullptr && data->dwData == 1 && data->lpData != nullptr)
                _instance->writeDebugLog(static_cast<const char*>(data->lpData));
            break;
        }
        case WM_DROPFILES:
            raiseDropEvent(reinterpret_cast<HDROP>(wParam));
            break;
        case WM_DESTROY:
            // Stops the drops that run() enabled.
            DragAcceptFiles(hWnd, FALSE);
            break;
        default:
            break;
    }
    return CallWindowProcW(g_oldWindowProc, hWnd, uMsg, wParam, lParam);
}

// Built on first use and shared by every opening of the dialog.
const DialogTemplate& SimulatorWin::aboutDialogTemplate() {
    static const DialogTemplate about = {
        kAboutDialogId,
        "About Simulator",
        8,
        "MS Shell Dlg",
        243,
        94,
        {{"STATIC", "Cocos Simulator", kAboutTextId, 28, 23, 173, 17}, {"BUTTON", "OK", IDOK, 173, 69, 63, 18}},
    };
    return about;
}

// Records which of OK or Cancel ended the dialog, for openAboutDialog to see.
INT_PTR CALLBACK SimulatorWin::aboutDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)hDlg;
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                g_aboutDialogEnd = LOWORD(wParam);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

// The dialog's text and caption go to the engine's message box; closing that box is the dialog's
// OK, which reaches the procedure as a dialog box would deliver it.
void SimulatorWin::openAboutDialog() {
    const DialogTemplate& about = aboutDialogTemplate();
    g_aboutDialogEnd = 0;
    HWND owner = nullptr;
    if (GLView* view = Director::getInstance()->getOpenGLView()) owner = win32::windowForView(view);
    aboutDialogProc(owner, WM_INITDIALOG, 0, 0);
    MessageBox(about.controls.front().text, about.caption);
    // The box has closed without a recorded end, so OK is delivered as the dialog would deliver
    // it.
    if (g_aboutDialogEnd == 0) aboutDialogProc(owner, WM_COMMAND, IDOK, 0);
}

void SimulatorWin::setupMenus() {
    player::PlayerMenuServiceWin* menus = menuService();
    if (menus == nullptr) return;
    // Clears the listeners and retained zoom items of an earlier call, so that calling again
    // leaves no duplicates.
    removeMenuListeners();
    const std::string lang = player::DeviceEx::getInstance()->getCurrentUILangName();
    auto text = [&lang](const char* key) { return AppLang::getString(lang, key); };
    using player::MAX_ORDER;

    menus->addItem("FILE_MENU", text("File"));
    menus->addItem("EXIT_MENU", text("Exit"), "FILE_MENU", MAX_ORDER);

    menus->addItem("VIEW_MENU", text("View"));
    const Size frame = _project.getFrameSize();
    SimulatorConfig* presets = SimulatorConfig::getInstance();
    // The index of the preset matching the current frame; that item alone is checked.
    const int current = presets->checkScreenSize(frame);
    for (int i = 0; i < presets->getScreenSizeCount(); ++i) {
        player::PlayerMenuItem* item = menus->addItem(kViewSizeMenuPrefix + std::to_string(i),
                                                      presets->getScreenSize(i).title, "VIEW_MENU", MAX_ORDER);
        if (item != nullptr && i == current) item->setChecked(true);
    }

    menus->addItem("DIRECTION_MENU_SEP", "-", "VIEW_MENU", MAX_ORDER);
    player::PlayerMenuItem* portrait =
        menus->addItem("DIRECTION_PORTRAIT_MENU", text("Portrait"), "VIEW_MENU", MAX_ORDER);
    player::PlayerMenuItem* landscape =
        menus->addItem("DIRECTION_LANDSCAPE_MENU", text("Landscape"), "VIEW_MENU", MAX_ORDER);
    if (portrait != nullptr && _project.isPortraitFrame()) portrait->setChecked(true);
    if (landscape != nullptr && _project.isLandscapeFrame()) landscape->setChecked(true);

    menus->addItem("VIEW_SCALE_MENU_SEP", "-", "VIEW_MENU", MAX_ORDER);
    const int percent = static_cast<int>(_project.getFrameScale() * 100);
    bool zoomChecked = false;
    for (int zoom : kZoomPercents) {
        player::PlayerMenuItem* item =
            menus->addItem(kScaleMenuPrefix + std::to_string(zoom),
                           text("Zoom Out") + " (" + std::to_string(zoom) + "%)", "VIEW_MENU", MAX_ORDER);
        if (item == nullptr) continue;
        // Retained so the host's list holds valid pointers until removeMenuListeners releases
        // them.
        item->retain();
        _scaleMenuItems.push_back(item);
        if (zoom == percent) {
            item->setChecked(true);
            zoomChecked = true;
        }
    }
    if (!zoomChecked && !_scaleMenuItems.empty()) _scaleMenuItems.front()->setChecked(true);

    menus->addItem("HELP_MENU", text("Help"));
    menus->addItem("ABOUT_MENUITEM", text("About"), "HELP_MENU", MAX_ORDER);
    menus->addItem("REFRESH_MENU_SEP", "-", "VIEW_MENU", MAX_ORDER);
    menus->addItem("REFRESH_MENU", text("Refresh"), "VIEW_MENU", MAX_ORDER);

    // The host keeps its own references, so that the listeners can be taken off again even after
    // the director that held them has gone.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _menuListener = EventListenerCustom::create(kAppEventName, [this](EventCustom* event) { onMenuClicked(event); });
    _dropListener =
        EventListenerCustom::create(kAppEventDropName, [this](EventCustom* event) { onFolderDropped(event); });
    _menuListener->retain();
    _dropListener->retain();
    dispatcher->addEventListenerWithFixedPriority(_menuListener, 1);
    dispatcher->addEventListenerWithFixedPriority(_dropListener, 1);
}

void SimulatorWin::removeMenuListeners() {
    // Each listener is removed from the current director's dispatcher, released, then nulled, so a
    // second call skips it.
    for (EventListenerCustom** listener : {&_menuListener, &_dropListener}) {
        if (*listener == nullptr) continue;
        Director::getInstance()->getEventDispatcher()->removeEventListener(*listener);
        (*listener)->release();
        *listener = nullptr;
    }
    for (player::PlayerMenuItem* item : _scaleMenuItems) item->release();
    _scaleMenuItems.clear();
}

// Acts only on the exact JSON that raiseMenuEvent builds: an object with "name" equal to
// "menuClicked" and a string "data".
void SimulatorWin::onMenuClicked(EventCustom* event) {
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    if (appEvent == nullptr) return;
    rapidjson::Document json;
    json.Parse(appEvent->getDataString().c_str());
    if (json.HasParseError() || !json.IsObject()) return;
    const auto name = json.FindMember("name");
    const auto data = json.FindMember("data");
    if (name == json.MemberEnd() || !name->value.IsString() ||
        std::strcmp(name->value.GetString(), "menuClicked") != 0 || data == json.MemberEnd() || !data->value.IsString())
        return;
    const std::string menuId = data->value.GetString();
    // The user data is trusted only as the live item that the data names, never as a bare pointer.
    player::PlayerMenuServiceWin* menus = menuService();
    player::PlayerMenuItemWin* item = menus ? menus->getItemByMenuId(menuId) : nullptr;
    // Clicking an item that is already checked does nothing, so choosing the current zoom, size or
    // orientation never restarts the client.
    if (item == nullptr || event->getUserData() != static_cast<void*>(item) || item->isChecked()) return;

    if (menuId == "CLOSE_MENU" || menuId == "EXIT_MENU") {
        quit();
    } else if (menuId == "REFRESH_MENU") {
        relaunch();
    } else if (startsWith(menuId, kScaleMenuPrefix)) {
        long percent = 0;
        if (!numberAfter(menuId, kScaleMenuPrefix, &percent)) return;
        // The window's height grows by one menu bar after the zoom, and a WM_MOVE follows so the
        // engine takes in the new placement.
        setFrameZoom(static_cast<float>(percent) / 100.0f);
        for (player::PlayerMenuItem* zoom : _scaleMenuItems) zoom->setChecked(false);
        item->setChecked(true);
        RECT rect = {0, 0, 0, 0};
        if (GetWindowRect(_hwnd, &rect)) {
            MoveWindow(_hwnd, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top + GetSystemMetrics(SM_CYMENU), FALSE);
            SendMessageW(_hwnd, WM_MOVE, 0, 0);
        }
    } else if (startsWith(menuId, kViewSizeMenuPrefix)) {
        long index = 0;
        SimulatorConfig* presets = SimulatorConfig::getInstance();
        // An index past the preset count ends here. Example: a 640x960 preset in a landscape frame
        // is swapped to 960x640 before the client restarts with it at the current window position.
        if (!numberAfter(menuId, kViewSizeMenuPrefix, &index) || index >= presets->getScreenSizeCount()) return;
        const SimulatorScreenSize& preset = presets->getScreenSize(static_cast<int>(index));
        Size size(static_cast<float>(preset.width), static_cast<float>(preset.height));
        if (_project.isLandscapeFrame() && size.width < size.height) std::swap(size.width, size.height);
        _project.setFrameSize(size);
        _project.setWindowOffset(Vec2(static_cast<float>(getPositionX()), static_cast<float>(getPositionY())));
        openProjectWithConfig(_project);
    } else if (menuId == "DIRECTION_PORTRAIT_MENU") {
        _project.changeFrameOrientationToPortait();
        openProjectWithConfig(_project);
    } else if (menuId == "DIRECTION_LANDSCAPE_MENU") {
        _project.changeFrameOrientationToLandscape();
        openProjectWithConfig(_project);
    } else if (menuId == "ABOUT_MENUITEM") {
        openAboutDialog();
    }
}

// The dropped path plus "/" counts only when it is a folder holding config.json. The configuration
// is updated and handed to the runtime engine, without a restart.
void SimulatorWin::onFolderDropped(EventCustom* event) {
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    if (appEvent == nullptr) return;
    const std::string folder = appEvent->getDataString() + "/";
    FileUtils* files = FileUtils::getInstance();
    if (!files->isDirectoryExist(folder) || !files->isFileExist(folder + "config.json")) return;
    ConfigParser* parser = ConfigParser::getInstance();
    parser->readConfig(folder + "config.json");
    _project.setProjectDir(folder);
    _project.setScriptFile(parser->getEntryFile());
    _project.setWritablePath(folder);
    RuntimeEngine::getInstance()->setProjectConfig(_project);
}

void SimulatorWin::quit() { Director::getInstance()->end(); }

// The current window position is saved first, so the new instance opens at the same place. That
// happens only when both coordinates are non-zero.
void SimulatorWin::relaunch() {
    _project.setWindowOffset(Vec2(static_cast<float>(getPositionX()), static_cast<float>(getPositionY())));
    openNewInstanceWithConfig(_project);
    quit();
}

void SimulatorWin::openNewInstance() { openNewInstanceWithConfig(_project); }

// The executable's path becomes argv[0]. The strings stay owned by args, which lives until
// posix_spawn has returned. The child is never waited for, and a failure to start is only logged.
void SimulatorWin::openNewInstanceWithConfig(const ProjectConfig& config) {
    std::vector<std::string> args = commandLineForConfig(config);
    args.insert(args.begin(), getExecutablePath());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        cocos2d::log("openNewInstanceWithConfig: cannot start %s", argv[0]);
}

// The new instance starts before this one ends.
void SimulatorWin::openProjectWithConfig(const ProjectConfig& config) {
    openNewInstanceWithConfig(config);
    quit();
}

// When GetWindowRect fails the rectangle stays zero. That gives 0, which commandLineForConfig
// treats as no position.
int SimulatorWin::getPositionX() {
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(_hwnd, &rect);
    return rect.left;
}

int SimulatorWin::getPositionY() {
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(_hwnd, &rect);
    return rect.top;
}

void SimulatorWin::showWindow(bool show) { ShowWindow(_hwnd, show ? SW_SHOW : SW_HIDE); }

void SimulatorWin::requestClose() {
    if (GLView* view = Director::getInstance()->getOpenGLView())
        SendMessageW(win32::windowForView(view), WM_CLOSE, 0, 0);
}

std::string SimulatorWin::toForwardSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// XDG_DOCUMENTS_DIR wins, else HOME plus "/Documents", each only when absolute. Trailing slashes
// are trimmed to one: "/home/u/Docs//" gives "/home/u/Docs/". With neither variable usable the
// result is "/".
std::string SimulatorWin::getDocumentsPath() {
    std::string folder;
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents != nullptr && documents[0] == '/')
        folder = documents;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/Documents";
    folder = toForwardSlashes(folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/";
}

std::string SimulatorWin::getNativeApplicationFolder() {
    const std::string executable = getExecutablePath();
    const size_t slash = executable.rfind('/');
    // realpath resolves the folder part (with its slash). A result at or over MAX_PATH gives an
    // empty string too.
    if (executable.empty() || slash == std::string::npos) return std::string();
    char resolved[PATH_MAX];
    if (realpath(executable.substr(0, slash + 1).c_str(), resolved) == nullptr || std::strlen(resolved) >= MAX_PATH)
        return std::string();
    return resolved;
}

// Options come as name-value pairs, then bare flags. Example: a 960x640 frame at scale 0.75 gives
// "-resolution 960x640 -scale 0.750000". -position appears only when both offset coordinates are
// non-zero.
std::vector<std::string> SimulatorWin::commandLineForConfig(const ProjectConfig& config) {
    std::vector<std::string> args;
    auto option = [&args](const char* name, const std::string& value) {
        args.push_back(name);
        args.push_back(value);
    };
    if (!config.getProjectDir().empty()) option("-workdir", config.getProjectDir());
    if (!config.getScriptFile().empty()) option("-entry", config.getScriptFile());
    if (!config.getWritablePath().empty()) option("-writable-path", config.getWritablePath());
    const Size frame = config.getFrameSize();
    option("-resolution",
           std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height)));
    option("-scale", std::to_string(config.getFrameScale()));
    option("-console", config.isShowConsole() ? "enable" : "disable");
    if (config.isWriteDebugLogToFile()) option("-write-debug-log", config.getDebugLogFilePath());
    const Vec2 offset = config.getWindowOffset();
    if (offset.x != 0.0f && offset.y != 0.0f)
        option("-position",
               std::to_string(static_cast<int>(offset.x)) + "," + std::to_string(static_cast<int>(offset.y)));
    if (config.getDebuggerType() == kCCLuaDebuggerCodeIDE)
        option("-debugger", "codeide");
    else if (config.getDebuggerType() == kCCLuaDebuggerStudio)
        option("-debugger", "studio");
    if (config.isAppMenu()) args.push_back("-app-menu");
    if (config.isResizeWindow()) args.push_back("-resize-window");
    if (config.isRetinaDisplay()) args.push_back("-retina-display");
    return args;
}
