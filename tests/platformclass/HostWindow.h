// Shared set-up of the window-procedure tests: a host instance with a debug log file, the game
// window subclassed as the host does it, and recorders around the host's procedure.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SimulatorWin.h"
#include "platform/GLView.h"
#include "platform/win32/Win32.h"

namespace hostwindow {

// A message as a recorder saw it; copy-data keeps its type and text.
struct Seen {
    UINT message = 0;
    WPARAM wParam = 0;
    ULONG_PTR copyType = 0;
    std::string copyText;
    UINT dropFilesReadable = 0;  // what DragQueryFileW still reports for a WM_DROPFILES
};

// Messages that reached the host's procedure (outer) and that it passed on (inner).
extern std::vector<Seen> g_outer;
extern std::vector<Seen> g_inner;

// The host, made directly so that each test gets its own.
class TestHost : public SimulatorWin {
public:
    TestHost() { _instance = this; }
    void openDebugLog(const std::string& path) { _writeDebugLogFile = std::fopen(path.c_str(), "w"); }
    void attach(HWND window) { _hwnd = window; }
};

// A window subclassed like the host's: outer recorder -> SimulatorWin::windowProc -> inner
// recorder -> the view's own procedure.
class HostWindow {
public:
    explicit HostWindow(cocos2d::GLView* view);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return _hwnd; }
    cocos2d::GLView* view() const { return _view; }
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

private:
    cocos2d::GLView* _view;
    HWND _hwnd;
};

// A headless game window with its host, for tests that need no scripts.
class HeadlessHost : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestHost* host = nullptr;
    HostWindow* window = nullptr;
};

// How many messages of a kind a recorder saw.
size_t countOf(const std::vector<Seen>& seen, UINT message);

}  // namespace hostwindow
