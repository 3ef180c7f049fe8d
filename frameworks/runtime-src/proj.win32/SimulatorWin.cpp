// Start-up of the host window, in the order the engine and the scripts rely on: configuration,
// delegate, file access, window, director, then the engine's application loop.
#include "SimulatorWin.h"

#include <cstring>
#include <cwchar>

#include "AppDelegate.h"
#include "Tarvelon.h"
#include "base/Director.h"
#include "base/Log.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/win32/CopyData.h"
#include "simulator/ConfigParser.h"
#include "simulator/PlayerWin.h"
#include "simulator/RuntimeEngine.h"

using namespace cocos2d;

SimulatorWin* SimulatorWin::_instance = nullptr;
WNDPROC g_oldWindowProc = nullptr;

// Null or empty text skips the conversion and gives a one-byte buffer holding only the terminator.
// The 0x7fffffff bound keeps the size within the int that WideCharToMultiByte takes.
char* wideToUtf8(const wchar_t* text) {
    size_t units = text ? std::wcslen(text) : 0;
    // A wide unit is a whole code point here, so up to four UTF-8 bytes each.
    size_t size = units * 4 + 1;
    char* utf8 = new char[size];
    std::memset(utf8, 0, size);
    if (units > 0 && size <= 0x7fffffff)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, static_cast<int>(size), nullptr, nullptr);
    return utf8;
}

// Created on first call and kept until the destructor clears it.
SimulatorWin* SimulatorWin::getInstance() {
    if (_instance == nullptr) _instance = new SimulatorWin();
    return _instance;
}

SimulatorWin::SimulatorWin() = default;

// Listeners and their retained menu items are let go before the delegate is deleted. _instance is
// cleared only when it is this object, and after that windowProc answers every message with 0.
SimulatorWin::~SimulatorWin() {
    removeMenuListeners();
    delete _app;
    _app = nullptr;
    if (_writeDebugLogFile != nullptr) {
        fclose(_writeDebugLogFile);
        _writeDebugLogFile = nullptr;
    }
    if (_instance == this) _instance = nullptr;
}

std::string SimulatorWin::getExecutablePath() {
    std::vector<wchar_t> path(MAX_PATH, L'\0');
    // A deeper folder than MAX_PATH would give a cut path and so a wrong application path.
    while (GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())) == path.size() &&
           path.size() < 65536)
        path.assign(path.size() * 2, L'\0');
    char* utf8 = wideToUtf8(path.data());
    std::string result(utf8);
    delete[] utf8;
    return result;
}

// Example: "C:\game\client.exe" becomes "C:/game/client.exe" and is cut at its last '/', giving
// "C:/game". A path with no separator gives an empty string.
std::string SimulatorWin::getApplicationPath() {
    std::string path = getExecutablePath();
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> SimulatorWin::commandLineArguments() {
    std::vector<std::string> args;
    for (int i = 0; i < __argc; ++i) {
        std::string arg;
        for (const wchar_t* c = __wargv[i]; *c != 0; ++c) arg += static_cast<char>(*c & 0xFF);
        args.push_back(arg);
    }
    return args;
}

// Example: 96 DPI gives 1.0, 120 gives 1.25 and 144 gives 1.5. Anything from 192 up gives 2.0.
float SimulatorWin::screenScaleForDpi(int dpi) {
    if (dpi >= 192) return 2.0f;
    if (dpi >= 144) return 1.5f;
    if (dpi >= 120) return 1.25f;
    return 1.0f;
}

// Example: a 960x640 frame with a screen scale of 2 becomes a 1920x1280 rectangle with frameScale
// 1 on a retina display. Without one it stays 960x640, and the view is made with frameScale 2.
Rect SimulatorWin::frameRect(const ProjectConfig& config, float screenScale, float* frameScale) {
    Size frameSize = config.getFrameSize();
    *frameScale = screenScale;
    if (config.isRetinaDisplay()) {
        frameSize.width *= screenScale;
        frameSize.height *= screenScale;
        *frameScale = 1.0f;
    }
    return Rect(0, 0, frameSize.width, frameSize.height);
}

// A zero in either coordinate means no position, so an offset of (0, 300) also leaves the window
// alone. commandLineForConfig omits -position by the same rule.
bool SimulatorWin::windowPosition(const Vec2& offset, int* x, int* y) {
    if (offset.x == 0.0f || offset.y == 0.0f) return false;
    *x = static_cast<int>(offset.x);
    *y = static_cast<int>(offset.y);
    return true;
}

// Red, green, blue and alpha at 8 bits, depth 24, stencil 8. They must be set before run() creates
// the view.
void SimulatorWin::initGLContextAttrs() {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

// Kept in the project too, so that a relaunch passes it on as -scale. The view is zoomed only once
// the director has one.
void SimulatorWin::setFrameZoom(float frame) {
    _project.setFrameScale(frame);
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->setFrameZoomFactor(frame);
}

// Flushed after each line, so the file holds everything written so far even if the process ends
// abruptly.
void SimulatorWin::writeDebugLog(const char* log) {
    if (_writeDebugLogFile == nullptr || log == nullptr) return;
    fputs(log, _writeDebugLogFile);
    fputc('\n', _writeDebugLogFile);
    fflush(_writeDebugLogFile);
}

// A separate configuration parses the arguments only to find the project folder: a first argument
// starting with '/' is taken as that folder before the options are read. Just the ports, frame
// size, orientation and entry file of that folder's config.json reach config. run() parses the
// arguments into it again afterwards.
void SimulatorWin::readProjectConfig(ProjectConfig& config) {
    ProjectConfig project;
    std::vector<std::string> args = commandLineArguments();
    if (args.size() >= 2) {
        if (!args[1].empty() && args[1][0] == '/') project.setProjectDir(args[1]);
        project.parseCommandLine(args);
    }
    FileUtils::getInstance()->setDefaultResourceRootPath(project.getProjectDir());

    ConfigParser* parser = ConfigParser::getInstance();
    parser->readConfig(project.getProjectDir() + "config.json");

    config.setConsolePort(parser->getConsolePort());
    config.setFileUploadPort(parser->getUploadPort());
    config.setFrameSize(parser->getInitViewSize());
    if (parser->isLandscape())
        config.changeFrameOrientationToLandscape();
    else
        config.changeFrameOrientationToPortait();
    config.setScriptFile(parser->getEntryFile());
}

int SimulatorWin::run() {
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    // Options parsed after config.json override its values.
    readProjectConfig(_project);

    std::vector<std::string> args = commandLineArguments();
    _project.parseCommandLine(args);
    // A single bare argument with no -workdir is taken as the project folder, opened for the Code
    // IDE debugger.
    if (_project.getProjectDir().empty() && args.size() == 2) {
        _project.setProjectDir(args[1]);
        _project.setDebuggerType(kCCLuaDebuggerCodeIDE);
    }

    // Created before Application::getInstance is called at the end of run, which hands back the
    // application this delegate makes.
    _app = new AppDelegate();
    RuntimeEngine::getInstance()->setProjectConfig(_project);

    if (_project.isWriteDebugLogToFile()) _writeDebugLogFile = fopen(_project.getDebugLogFilePath().c_str(), "w");

    SetCurrentDirectoryA(_project.getProjectDir().c_str());

    // The executable's folder replaces the project folder as resource root and writable path. A
    // config.json found there is read after the project's, so its values win in the parser,
    // including the view name used for the window title below.
    std::string applicationPath = getApplicationPath();
    std::string root = applicationPath + "/";
    FileUtils* files = FileUtils::getInstance();
    files->setDefaultResourceRootPath(root);
    files->setWritablePath(root);
    if (files->isDirectoryExist(root) && files->isFileExist(root + "config.json"))
        ConfigParser::getInstance()->readConfig(root + "config.json");

    // Horizontal DPI of the whole screen, for example 144, which gives a screen scale of 1.5.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    float frameScale = 1.0f;
    Rect frame = frameRect(_project, screenScaleForDpi(dpi), &frameScale);

    ConfigParser::getInstance()->setInitViewSize(frame.size);
    initGLContextAttrs();
    GLView* glview =
        GLViewImpl::createWithRect(ConfigParser::getInstance()->getInitViewName(), frame, frameScale, false);
    // Without a view nothing else is set up, and the process exits with failure.
    if (glview == nullptr) return EXIT_FAILURE;
    _hwnd = win32::windowForView(glview);
    player::PlayerWin::createWithHwnd(_hwnd);
    DragAcceptFiles(_hwnd, TRUE);
    // Other processes' WM_COPYDATA: without a socket only they lose, so a failure is just logged.
    if (!win32::ListenForCopyData(_hwnd, TRUE)) cocos2d::log("copy-data: no socket for other processes");
    Tarvelon::setWindowHandle(_hwnd);

    Director* director = Director::getInstance();
    director->setOpenGLView(glview);
    director->setAnimationInterval(1.0f / 60);

    // The configured zoom applies only when a project folder is known.
    if (!_project.getProjectDir().empty()) setFrameZoom(_project.getFrameScale());

    int x = 0;
    int y = 0;
    if (windowPosition(_project.getWindowOffset(), &x, &y)) {
        RECT rect;
        GetWindowRect(_hwnd, &rect);
        MoveWindow(_hwnd, x, y, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    }

    files->addSearchPath(applicationPath);
    FileUtils::setPopupNotify(false);
    _project.dump();

    Application* app = Application::getInstance();
    // The window is subclassed just before the loop starts. windowProc forwards every message it
    // lets through to the procedure returned here.
    g_oldWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongW(_hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SimulatorWin::windowProc)));
    return app->run();
}
