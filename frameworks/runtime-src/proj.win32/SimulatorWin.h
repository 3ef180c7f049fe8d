// The host window: reads the project configuration, points the engine at the executable's folder,
// opens the game window with its title and DPI scale, and runs the engine's application loop.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/win32/Win32.h"
#include "simulator/ProjectConfig.h"

class AppDelegate;

namespace cocos2d {
class EventCustom;
class EventListenerCustom;
}  // namespace cocos2d

namespace player {
class PlayerMenuItem;
}

// A dialog as its resource describes it; positions and sizes are in dialog units.
struct DialogControl {
    const char* className;
    const char* text;
    int id;
    int x;
    int y;
    int width;
    int height;
};

struct DialogTemplate {
    int resourceId;
    const char* caption;
    int fontPointSize;
    const char* fontName;
    int width;
    int height;
    std::vector<DialogControl> controls;
};

class SimulatorWin {
public:
    static SimulatorWin* getInstance();
    virtual ~SimulatorWin();

    // Operations of the player: end, restart or start the client again, and the window.
    virtual void quit();
    // Starts a copy at the window's current place, then ends this one.
    virtual void relaunch();
    virtual void openNewInstance();
    // Starts the executable again with the configuration's options (an argument vector, no shell).
    virtual void openNewInstanceWithConfig(const ProjectConfig& config);
    virtual void openProjectWithConfig(const ProjectConfig& config);
    virtual int getPositionX();
    virtual int getPositionY();
    virtual void showWindow(bool show);

    // The whole start-up, then the application loop; its result is the process's exit code.
    int run();

    // The executable's folder: UTF-8, '/' separators, no trailing '/'.
    std::string getApplicationPath();
    // The executable's full path as the system reports it, in UTF-8.
    std::string getExecutablePath();

    // First configuration pass: the options and config.json of the project folder.
    void readProjectConfig(ProjectConfig& config);
    static void initGLContextAttrs();
    void setFrameZoom(float frame);
    // Appends text and a newline to the debug log file, when one is open.
    void writeDebugLog(const char* log);

    static LRESULT CALLBACK windowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // The About dialog, modal; headless, its text is logged.
    static void openAboutDialog();
    static const DialogTemplate& aboutDialogTemplate();
    // WM_INITDIALOG and the OK and Cancel commands are its own (TRUE); OK or Cancel ends the dialog.
    static INT_PTR CALLBACK aboutDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

    // File, View and Help menus in the window's menu service, checked for the current frame, and
    // the engine listeners for their clicks and for dropped project folders.
    void setupMenus();
    // Sends WM_CLOSE to the game window, so that the request meets the scripts' veto.
    static void requestClose();
    // The user's documents folder with a trailing '/'.
    std::string getDocumentsPath();
    // The executable's folder made absolute; empty when it cannot be had.
    std::string getNativeApplicationFolder();
    static std::string toForwardSlashes(std::string path);
    // The options of a configuration as arguments for a new process.
    static std::vector<std::string> commandLineForConfig(const ProjectConfig& config);

    // The screen scale for a horizontal DPI: 1.0, 1.25, 1.5 or 2.0.
    static float screenScaleForDpi(int dpi);
    // The frame rectangle for the configuration on a screen of that scale, and the frame scale
    // the view is made with (the screen scale, or 1.0 when a retina display takes it up).
    static cocos2d::Rect frameRect(const ProjectConfig& config, float screenScale, float* frameScale);
    // Where the window goes for an offset; false when it stays where the system put it.
    static bool windowPosition(const cocos2d::Vec2& offset, int* x, int* y);
    // The process's arguments, program path first, each wide unit cut to its low 8 bits.
    static std::vector<std::string> commandLineArguments();

    const ProjectConfig& getProjectConfig() const { return _project; }
    HWND getWindowHandle() const { return _hwnd; }

protected:
    SimulatorWin();

    ProjectConfig _project;
    HWND _hwnd = nullptr;
    AppDelegate* _app = nullptr;
    FILE* _writeDebugLogFile = nullptr;

    // Menu clicks ("APP.EVENT") and dropped folders ("APP.EVENT.DROP").
    void onMenuClicked(cocos2d::EventCustom* event);
    void onFolderDropped(cocos2d::EventCustom* event);
    void removeMenuListeners();

    cocos2d::EventListenerCustom* _menuListener = nullptr;
    cocos2d::EventListenerCustom* _dropListener = nullptr;
    std::vector<player::PlayerMenuItem*> _scaleMenuItems;

    static SimulatorWin* _instance;
};

// The game window's procedure as it was before the host subclassed it.
extern WNDPROC g_oldWindowProc;

// A new zero-terminated UTF-8 copy of text (released with delete[]); empty when it cannot be converted.
char* wideToUtf8(const wchar_t* text);
