// The client's process entry: stores the command line and the application path for the
// scripts, then runs the host window.
#include "main.h"

#include "SimulatorWin.h"
#include "Tarvelon.h"
#include "base/Log.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
    (void)hInstance;
    (void)hPrevInstance;
    (void)nCmdShow;
    Tarvelon::setCommandLine(wstringToString(lpCmdLine));
    SimulatorWin* host = SimulatorWin::getInstance();
    std::string applicationPath = host->getApplicationPath();
    cocos2d::log("main:>>>>>>>>>>>>>%s", applicationPath.c_str());
    Tarvelon::setApplicationPath(applicationPath);
    return host->run();
}
