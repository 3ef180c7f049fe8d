// The game window as a Win32 window: a handle over the GL view, its chain of window procedures
// fed by the view's window events, its placement, its menus and the files dropped on it.
#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/GLView.h"
#include "platform/win32/Win32.h"

using cocos2d::GLView;
using cocos2d::WindowEvent;

// A menu is a list of items in append order; RemoveMenu finds them by position or by id, and the
// text is copied in, so callers may free theirs.
struct HMENU__ {
    struct Item {
        UINT_PTR id;
        UINT flags;
        std::wstring text;
    };
    std::vector<Item> items;
};

// The paths of one drop as wide text; the handle is open while it is in openDrops, until
// DragFinish.
struct HDROP__ {
    std::vector<std::wstring> files;
};

// A window is live while view is non-null; proc is the head of the procedure chain; the system
// menu is embedded, so its handle is an address inside the window; menuBar only ever holds a
// created menu.
struct HWND__ {
    GLView* view = nullptr;  // retained while the window lives; null once it is destroyed
    WNDPROC proc = nullptr;
    bool acceptFiles = false;
    HMENU__ systemMenu;
    HMENU menuBar = nullptr;
};

namespace {

// Handles are never reused: a window, menu or drop that is gone stays unknown to every call.
std::vector<std::unique_ptr<HWND__>>& windows() {
    // Entries are never erased: a retired window keeps its slot with a null view, so its handle
    // stays a valid, dead address.
    static std::vector<std::unique_ptr<HWND__>> list;
    return list;
}

std::vector<std::unique_ptr<HMENU__>>& createdMenus() {
    static std::vector<std::unique_ptr<HMENU__>> list;
    return list;
}

std::vector<std::unique_ptr<HDROP__>>& openDrops() {
    static std::vector<std::unique_ptr<HDROP__>> list;
    return list;
}

// Linear search by pointer identity; a handle that was never handed out simply matches nothing.
template <class T>
auto findHandle(std::vector<std::unique_ptr<T>>& list, const T* handle) {
    return std::find_if(list.begin(), list.end(), [handle](const std::unique_ptr<T>& p) { return p.get() == handle; });
}

HWND__* liveWindow(HWND window) {
    auto& list = windows();
    auto it = findHandle(list, window);
    return it != list.end() && (*it)->view != nullptr ? it->get() : nullptr;
}

// A menu is live if CreateMenu made it and it is not destroyed, or if it is the system menu of a
// window that is still live.
HMENU__* liveMenu(HMENU menu) {
    auto& created = createdMenus();
    if (findHandle(created, menu) != created.end()) return menu;
    for (auto& window : windows()) {
        if (window->view != nullptr && &window->systemMenu == menu) return menu;
    }
    return nullptr;
}

HDROP__* liveDrop(HDROP drop) {
    auto& list = openDrops();
    auto it = findHandle(list, drop);
    return it != list.end() ? it->get() : nullptr;
}

// The view's own procedure, first in every chain: turns the messages back into the events they
// came from and leaves them to the view's default handling.
LRESULT CALLBACK viewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window whose view has ended gets 0 and produces no event.
    GLView* view = win32::viewForWindow(window);
    if (view == nullptr) return 0;
    WindowEvent event;
    switch (message) {
        case WM_CLOSE:
            event.kind = WindowEvent::Kind::Close;
            break;
        case WM_ACTIVATE:
            event.kind = WindowEvent::Kind::Focus;
            // Any activation state other than WA_INACTIVE counts as focused.
            event.focused = LOWORD(wParam) != WA_INACTIVE;
            break;
        case WM_SIZE:
            // Maximize and other WM_SIZE kinds have no view event and are dropped.
            if (wParam == SIZE_MINIMIZED)
                event.kind = WindowEvent::Kind::Iconify;
            else if (wParam == SIZE_RESTORED)
                event.kind = WindowEvent::Kind::Restore;
            else
                return 0;
            break;
        case WM_DROPFILES:
            // Only reads the handle, and only while it is open: whoever subclassed may have finished it.
            event.kind = WindowEvent::Kind::Drop;
            // Files go back to multibyte through the default UTF-8 page; a handle already finished
            // gives a Drop with no paths.
            if (HDROP__* drop = liveDrop(reinterpret_cast<HDROP>(wParam))) {
                for (const auto& file : drop->files) event.paths.push_back(win32::wideToMultiByte(file));
            }
            break;
        case WM_DESTROY:
            event.kind = WindowEvent::Kind::Destroy;
            break;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
    view->defaultWindowEvent(event);
    return 0;
}

// Clears everything the Win32 calls look at, so from here on the handle is dead to them; the
// autorelease matches the retain taken in windowForView.
void retireWindow(HWND__* window) {
    GLView* view = window->view;
    window->view = nullptr;
    window->acceptFiles = false;
    window->menuBar = nullptr;
    window->systemMenu.items.clear();
    // The view may be inside its own end(); the pool lets it go after that returns.
    view->autorelease();
}

// The view's event handler: once the window is retired, events skip the procedures and go straight
// to the view's default handling.
void deliverWindowEvent(HWND window, GLView* view, const WindowEvent& event) {
    HWND__* live = liveWindow(window);
    if (live == nullptr) {
        view->defaultWindowEvent(event);
        return;
    }
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    HDROP drop = nullptr;
    switch (event.kind) {
        case WindowEvent::Kind::Close:
            message = WM_CLOSE;
            break;
        case WindowEvent::Kind::Focus:
            message = WM_ACTIVATE;
            wParam = event.focused ? WA_ACTIVE : WA_INACTIVE;
            break;
        case WindowEvent::Kind::Iconify:
            message = WM_SIZE;
            wParam = SIZE_MINIMIZED;
            break;
        case WindowEvent::Kind::Restore:
            message = WM_SIZE;
            wParam = SIZE_RESTORED;
            break;
        case WindowEvent::Kind::Drop: {
            // A refused or empty drop is swallowed whole, without even the default handling.
            if (!live->acceptFiles || event.paths.empty()) return;
            // The drop is registered before the call, so that DragQueryFileW inside any procedure
            // finds it open.
            auto handle = std::make_unique<HDROP__>();
            for (const auto& path : event.paths) handle->files.push_back(win32::multiByteToWide(path));
            drop = handle.get();
            openDrops().push_back(std::move(handle));
            message = WM_DROPFILES;
            wParam = reinterpret_cast<WPARAM>(drop);
            break;
        }
        case WindowEvent::Kind::Destroy:
            message = WM_DESTROY;
            break;
    }
    // lParam is always 0 for these messages.
    CallWindowProcW(live->proc, window, message, wParam, 0);
    if (drop != nullptr) DragFinish(drop);  // nothing happens when a procedure has finished it already
    // Retiring comes after the chain has seen WM_DESTROY, so viewForWindow and IsWindow still work
    // inside the procedures.
    if (event.kind == WindowEvent::Kind::Destroy) retireWindow(live);
}

// 799.6 gives 800 and 0.5 gives 1; NaN, negative or zero give 0, and sides of 1e9 or more are
// capped so lround cannot overflow int.
int roundedSide(float side) {
    if (!std::isfinite(side) || side <= 0.0f) return 0;
    return side >= 1e9f ? 1000000000 : static_cast<int>(std::lround(side));
}

// A GLFW window reports its own size; a headless view reports frame size times zoom, so 480x320 at
// zoom 2 is 960x640.
void windowSize(const HWND__* window, int* width, int* height) {
    if (GLFWwindow* glfw = window->view->getWindow()) {
        glfwGetWindowSize(glfw, width, height);
        return;
    }
    const cocos2d::Size& frame = window->view->getFrameSize();
    float zoom = window->view->getFrameZoomFactor();
    *width = roundedSide(frame.width * zoom);
    *height = roundedSide(frame.height * zoom);
}

// Headless views cannot be resized, and non-positive sizes are ignored; GLFW is only called when
// the size actually changes.
void resizeWindow(const HWND__* window, int width, int height) {
    GLFWwindow* glfw = window->view->getWindow();
    if (glfw == nullptr || width <= 0 || height <= 0) return;
    int oldWidth = 0;
    int oldHeight = 0;
    glfwGetWindowSize(glfw, &oldWidth, &oldHeight);
    if (oldWidth != width || oldHeight != height) glfwSetWindowSize(glfw, width, height);
}

}  // namespace

namespace win32 {

// One window per view, found by a linear scan; a view whose window was retired is no longer
// matched and would get a new one. The view is retained and its event handler is replaced by one
// that feeds the procedure chain.
HWND windowForView(GLView* view) {
    if (view == nullptr) return nullptr;
    for (auto& window : windows()) {
        if (window->view == view) return window.get();
    }
    auto window = std::make_unique<HWND__>();
    window->view = view;
    window->proc = viewWindowProc;
    view->retain();
    HWND handle = window.get();
    windows().push_back(std::move(window));
    view->setWindowEventHandler([handle, view](const WindowEvent& event) { deliverWindowEvent(handle, view, event); });
    return handle;
}

GLView* viewForWindow(HWND window) {
    HWND__* live = liveWindow(window);
    return live ? live->view : nullptr;
}

}  // namespace win32

BOOL IsWindow(HWND window) { return liveWindow(window) ? TRUE : FALSE; }

LONG_PTR GetWindowLongW(HWND window, int index) {
    HWND__* live = liveWindow(window);
    // GWL_WNDPROC is the only window long; any other index fails.
    if (live == nullptr || index != GWL_WNDPROC) {
        SetLastError(live ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return reinterpret_cast<LONG_PTR>(live->proc);
}

LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR newLong) {
    HWND__* live = liveWindow(window);
    // A zero procedure is refused, and the previous head is returned so a subclass can pass
    // messages on with CallWindowProcW.
    if (live == nullptr || index != GWL_WNDPROC || newLong == 0) {
        SetLastError(live ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC previous = live->proc;
    live->proc = reinterpret_cast<WNDPROC>(newLong);
    return reinterpret_cast<LONG_PTR>(previous);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// Every message reaching default handling is answered with 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window;
    (void)message;
    (void)wParam;
    (void)lParam;
    return 0;
}

// Synchronous call into the head of the chain; a dead window answers 0.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND__* live = liveWindow(window);
    return live ? CallWindowProcW(live->proc, window, message, wParam, lParam) : 0;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    HWND__* live = liveWindow(window);
    if (live == nullptr || rect == nullptr) return FALSE;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    live->view->getWindowPosition(&x, &y);
    windowSize(live, &width, &height);
    rect->left = x;
    rect->top = y;
    // The edges are added in 64 bits before narrowing: x 100 and width 800 give a right edge of
    // 900.
    rect->right = static_cast<LONG>(static_cast<int64_t>(x) + width);
    rect->bottom = static_cast<LONG>(static_cast<int64_t>(y) + height);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    HWND__* live = liveWindow(window);
    if (live == nullptr) return FALSE;
    live->view->setWindowPosition(x, y);
    resizeWindow(live, width, height);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    HWND__* live = liveWindow(window);
    if (live == nullptr) return FALSE;
    // Returns the previous visibility; every command except SW_HIDE shows the window.
    BOOL wasVisible = live->view->isWindowVisible() ? TRUE : FALSE;
    live->view->setWindowVisible(command != SW_HIDE);
    return wasVisible;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND__* live = liveWindow(window);
    if (live == nullptr) return FALSE;
    // Any other insertAfter leaves the floating state as it was; z-order has no further meaning
    // here.
    if (insertAfter == HWND_TOPMOST)
        live->view->setWindowFloating(true);
    else if (insertAfter == HWND_NOTOPMOST)
        live->view->setWindowFloating(false);
    if ((flags & SWP_NOMOVE) == 0) live->view->setWindowPosition(x, y);
    if ((flags & SWP_NOSIZE) == 0) resizeWindow(live, cx, cy);
    return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    HWND__* live = liveWindow(window);
    if (live == nullptr) return nullptr;
    // Revert empties the system menu and returns null, as Win32 does.
    if (revert) {
        live->systemMenu.items.clear();
        return nullptr;
    }
    return &live->systemMenu;
}

HMENU CreateMenu() {
    createdMenus().push_back(std::make_unique<HMENU__>());
    return createdMenus().back().get();
}

BOOL DestroyMenu(HMENU menu) {
    auto& created = createdMenus();
    auto it = findHandle(created, menu);
    if (it == created.end()) return FALSE;
    // Windows using the menu as their bar lose it; system menus are not in the created list and
    // cannot be destroyed.
    for (auto& window : windows()) {
        if (window->menuBar == menu) window->menuBar = nullptr;
    }
    created.erase(it);
    return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
    HWND__* live = liveWindow(window);
    auto& created = createdMenus();
    // A null menu removes the bar; only menus from CreateMenu may be set.
    if (live == nullptr || (menu != nullptr && findHandle(created, menu) == created.end())) return FALSE;
    live->menuBar = menu;
    return TRUE;
}

HMENU GetMenu(HWND window) {
    HWND__* live = liveWindow(window);
    return live ? live->menuBar : nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    HMENU__* live = liveMenu(menu);
    if (live == nullptr) return FALSE;
    // Separators and null text are stored with empty text.
    live->items.push_back({idNewItem, flags, newItem && (flags & MF_SEPARATOR) == 0 ? newItem : L""});
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    HMENU__* live = liveMenu(menu);
    if (live == nullptr) return FALSE;
    auto& items = live->items;
    if (flags & MF_BYPOSITION) {
        if (position >= items.size()) return FALSE;
        items.erase(items.begin() + position);
        return TRUE;
    }
    // Without MF_BYPOSITION the position is compared to item ids, and only the first match is
    // removed.
    auto it =
        std::find_if(items.begin(), items.end(), [position](const HMENU__::Item& item) { return item.id == position; });
    if (it == items.end()) return FALSE;
    items.erase(it);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    HMENU__* live = liveMenu(menu);
    // -1 marks an unknown or dead menu, as distinct from an empty one.
    return live ? static_cast<int>(live->items.size()) : -1;
}

void DragAcceptFiles(HWND window, BOOL accept) {
    if (HWND__* live = liveWindow(window)) live->acceptFiles = accept != FALSE;
}

BOOL IsDragAcceptFiles(HWND window) {
    HWND__* live = liveWindow(window);
    return live && live->acceptFiles ? TRUE : FALSE;
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT size) {
    HDROP__* live = liveDrop(drop);
    if (live == nullptr) return 0;
    // 0xFFFFFFFF asks for the file count; a null buffer gets the name's length without its
    // terminator.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(live->files.size());
    if (index >= live->files.size()) return 0;
    const std::wstring& name = live->files[index];
    if (file == nullptr) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // Names are truncated to size - 1 units: a 12-unit name with size 5 copies 4 and a zero and
    // returns 4.
    size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(file, name.data(), copied * sizeof(wchar_t));
    file[copied] = 0;
    return static_cast<UINT>(copied);
}

void DragFinish(HDROP drop) {
    // Unknown or already finished handles are ignored, so a second DragFinish does nothing.
    auto& list = openDrops();
    auto it = findHandle(list, drop);
    if (it != list.end()) list.erase(it);
}
