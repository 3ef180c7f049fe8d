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

#include "Tarvelon.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "platform/GLView.h"
#include "platform/MessageBox.h"
#include "simulator/AppEvent.h"
#include "simulator/PlayerMenuServiceWin.h"
#include "simulator/PlayerProtocol.h"

extern char** environ;

using namespace cocos2d;

namespace {

constexpr WORD kAboutCommandId = 32778;
// DragQueryFileW's index that asks for the number of files.
constexpr UINT kFileCount = 0xFFFFFFFF;

void dispatch(EventCustom* event)
{
    Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
}

// "APP.EVENT" for a clicked item of the window's menu service; nothing for other ids.
void raiseMenuEvent(WORD commandId)
{
    player::PlayerProtocol* player = player::PlayerProtocol::getInstance();
    auto* menus = player ? dynamic_cast<player::PlayerMenuServiceWin*>(player->getMenuService()) : nullptr;
    player::PlayerMenuItemWin* item = menus ? menus->getItemByCommandId(commandId) : nullptr;
    if (item == nullptr)
        return;
    AppEvent event(kAppEventName, APP_EVENT_MENU);
    // Menu ids are the host's own names; they go in as they are.
    event.setDataString("{\"data\":\"" + item->getMenuId() + "\",\"name\":\"menuClicked\"}");
    event.setUserData(item);
    dispatch(&event);
}

// "APP.EVENT.DROP" with the first dropped file's path in UTF-8. The drop is finished here, once;
// the engine's procedure afterwards finds it finished and reads nothing from it.
void raiseDropEvent(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, kFileCount, nullptr, 0);
    if (count == 0)
        return;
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

LRESULT CALLBACK SimulatorWin::windowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (_instance == nullptr)
        return 0;
    switch (uMsg) {
    case WM_CLOSE:
        if (!Tarvelon::callCloseWindowCallBack())
            return 0;
        break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        if (HIWORD(wParam) == 0) {
            const WORD commandId = LOWORD(wParam);
            raiseMenuEvent(commandId);
            if (commandId == kAboutCommandId)
                openAboutDialog();
        }
        break;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data != nullptr && data->dwData == 1 && data->lpData != nullptr)
            _instance->writeDebugLog(static_cast<const char*>(data->lpData));
        break;
    }
    case WM_DROPFILES:
        raiseDropEvent(reinterpret_cast<HDROP>(wParam));
        break;
    case WM_DESTROY:
        DragAcceptFiles(hWnd, FALSE);
        break;
    default:
        break;
    }
    return CallWindowProcW(g_oldWindowProc, hWnd, uMsg, wParam, lParam);
}

void SimulatorWin::openAboutDialog() { MessageBox("Cocos Simulator", "About Simulator"); }

void SimulatorWin::quit() { Director::getInstance()->end(); }

void SimulatorWin::relaunch()
{
    _project.setWindowOffset(Vec2(static_cast<float>(getPositionX()), static_cast<float>(getPositionY())));
    openNewInstanceWithConfig(_project);
    quit();
}

void SimulatorWin::openNewInstance() { openNewInstanceWithConfig(_project); }

void SimulatorWin::openNewInstanceWithConfig(const ProjectConfig& config)
{
    std::vector<std::string> args = commandLineForConfig(config);
    args.insert(args.begin(), getExecutablePath());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        cocos2d::log("openNewInstanceWithConfig: cannot start %s", argv[0]);
}

void SimulatorWin::openProjectWithConfig(const ProjectConfig& config)
{
    openNewInstanceWithConfig(config);
    quit();
}

int SimulatorWin::getPositionX()
{
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(_hwnd, &rect);
    return rect.left;
}

int SimulatorWin::getPositionY()
{
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(_hwnd, &rect);
    return rect.top;
}

void SimulatorWin::showWindow(bool show) { ShowWindow(_hwnd, show ? SW_SHOW : SW_HIDE); }

void SimulatorWin::requestClose()
{
    if (GLView* view = Director::getInstance()->getOpenGLView())
        SendMessageW(win32::windowForView(view), WM_CLOSE, 0, 0);
}

std::string SimulatorWin::toForwardSlashes(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::string SimulatorWin::getDocumentsPath()
{
    std::string folder;
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents != nullptr && documents[0] == '/')
        folder = documents;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/Documents";
    folder = toForwardSlashes(folder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/";
}

std::string SimulatorWin::getNativeApplicationFolder()
{
    const std::string executable = getExecutablePath();
    const size_t slash = executable.rfind('/');
    if (executable.empty() || slash == std::string::npos)
        return std::string();
    char resolved[PATH_MAX];
    if (realpath(executable.substr(0, slash + 1).c_str(), resolved) == nullptr || std::strlen(resolved) >= MAX_PATH)
        return std::string();
    return resolved;
}

std::vector<std::string> SimulatorWin::commandLineForConfig(const ProjectConfig& config)
{
    std::vector<std::string> args;
    auto option = [&args](const char* name, const std::string& value) {
        args.push_back(name);
        args.push_back(value);
    };
    if (!config.getProjectDir().empty())
        option("-workdir", config.getProjectDir());
    if (!config.getScriptFile().empty())
        option("-entry", config.getScriptFile());
    if (!config.getWritablePath().empty())
        option("-writable-path", config.getWritablePath());
    const Size frame = config.getFrameSize();
    option("-resolution", std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height)));
    option("-scale", std::to_string(config.getFrameScale()));
    option("-console", config.isShowConsole() ? "enable" : "disable");
    if (config.isWriteDebugLogToFile())
        option("-write-debug-log", config.getDebugLogFilePath());
    const Vec2 offset = config.getWindowOffset();
    if (offset.x != 0.0f && offset.y != 0.0f)
        option("-position", std::to_string(static_cast<int>(offset.x)) + "," + std::to_string(static_cast<int>(offset.y)));
    if (config.getDebuggerType() == kCCLuaDebuggerCodeIDE)
        option("-debugger", "codeide");
    else if (config.getDebuggerType() == kCCLuaDebuggerStudio)
        option("-debugger", "studio");
    if (config.isAppMenu())
        args.push_back("-app-menu");
    if (config.isResizeWindow())
        args.push_back("-resize-window");
    if (config.isRetinaDisplay())
        args.push_back("-retina-display");
    return args;
}
