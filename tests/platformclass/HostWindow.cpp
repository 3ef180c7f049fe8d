// The window-procedure tests' host and recorders.
#include "HostWindow.h"

#include <algorithm>
#include <cstdlib>

#include "base/AutoreleasePool.h"

namespace hostwindow {

// The recorders are globals because window procedures are plain callbacks with nowhere to keep
// per-window state. The HostWindow constructor empties them, so each test starts with none.
std::vector<Seen> g_outer;
std::vector<Seen> g_inner;

namespace {

// The view's own procedure, captured before subclassing; innerProc forwards every message to it.
WNDPROC g_viewProc = nullptr;

// The copy-data type and text are copied while the message is being handled, because the
// COPYDATASTRUCT behind lParam is valid only during the call.
Seen record(UINT message, WPARAM wParam, LPARAM lParam) {
    Seen seen;
    seen.message = message;
    seen.wParam = wParam;
    if (message == WM_COPYDATA && lParam != 0) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        seen.copyType = data->dwData;
        if (data->lpData != nullptr) seen.copyText = static_cast<const char*>(data->lpData);
    }
    if (message == WM_DROPFILES)
        seen.dropFilesReadable = DragQueryFileW(reinterpret_cast<HDROP>(wParam), 0xFFFFFFFF, nullptr, 0);
    return seen;
}

LRESULT CALLBACK outerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_outer.push_back(record(message, wParam, lParam));
    return SimulatorWin::windowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK innerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_inner.push_back(record(message, wParam, lParam));
    return CallWindowProcW(g_viewProc, window, message, wParam, lParam);
}

}  // namespace

HostWindow::HostWindow(cocos2d::GLView* view) : _view(view), _hwnd(win32::windowForView(view)) {
    g_outer.clear();
    g_inner.clear();
    _view->retain();  // what the director holds while the view runs; end() gives it up
    DragAcceptFiles(_hwnd, TRUE);
    // The view's procedure must be read before SetWindowLongW replaces it, and g_oldWindowProc
    // must be set first as well, so that from the first message SimulatorWin::windowProc forwards
    // to innerProc.
    g_viewProc = reinterpret_cast<WNDPROC>(GetWindowLongW(_hwnd, GWL_WNDPROC));
    // The host's procedure passes messages on to what it replaced: here the inner recorder.
    g_oldWindowProc = innerProc;
    SetWindowLongW(_hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(outerProc));
}

HostWindow::~HostWindow() {
    // The view is ended only if it is still running, so a test that has already ended it does not
    // end it twice.
    if (!_view->isEnded()) _view->end();
    g_oldWindowProc = nullptr;
}

LRESULT HostWindow::send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageW(_hwnd, message, wParam, lParam);
}

void HeadlessHost::SetUp() {
    setenv("CLIENT_HEADLESS", "1", 1);
    host = new TestHost();
    cocos2d::GLView* view = cocos2d::GLView::createWithRect("host", cocos2d::Rect(0, 0, 300, 200), 1.0f, false);
    ASSERT_NE(view, nullptr);
    window = new HostWindow(view);
    host->attach(window->hwnd());
}

void HeadlessHost::TearDown() {
    delete window;
    delete host;
    // Draining the autorelease pool after both deletes frees the objects the test autoreleased, so
    // they are not left for the next test.
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

size_t countOf(const std::vector<Seen>& seen, UINT message) {
    return static_cast<size_t>(
        std::count_if(seen.begin(), seen.end(), [message](const Seen& s) { return s.message == message; }));
}

}  // namespace hostwindow
