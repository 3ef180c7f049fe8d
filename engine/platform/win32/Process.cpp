// Process services: the module file name, the current directory, common controls and the
// screen's DPI (from the primary monitor's content scale through GLFW).
#include <GLFW/glfw3.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "platform/GLView.h"
#include "platform/win32/Win32.h"

// The screen device context's handle type; its one field only gives the struct a body, so that
// g_screenDC can be defined and its address handed out as the single HDC.
struct HDC__ {
    int unused;
};

namespace {

// The screen has one device context; handing out the same one keeps GetDC/ReleaseDC trivial.
HDC__ g_screenDC = {0};

// readlink neither adds a terminating zero nor reports truncation, so a result that fills the
// buffer is retried with twice the room: a 300-byte path returns 256 at first, then 300 of 512,
// and is cut to 300. Empty when the link cannot be read.
std::string readExecutableLink() {
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Headless runs and a failed glfwInit give 1.0, so the DPI falls back to 96; a missing primary
// monitor does too.
float primaryMonitorContentScale(bool horizontal) {
    if (cocos2d::GLView::headlessRequested() || glfwInit() != GLFW_TRUE) return 1.0f;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return 1.0f;
    float x = 1.0f;
    float y = 1.0f;
    glfwGetMonitorContentScale(monitor, &x, &y);
    return horizontal ? x : y;
}

}  // namespace

namespace win32 {

int dpiForContentScale(float contentScale) {
    // Non-finite, non-positive or absurd (above 64) scales give the Windows default of 96;
    // otherwise 1.25 gives 120 and 1.5 gives 144.
    if (!std::isfinite(contentScale) || contentScale <= 0.0f || contentScale > 64.0f) return 96;
    return static_cast<int>(std::lround(96.0f * contentScale));
}

}  // namespace win32

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    // Only a null module, meaning this process, is known; any other handle is
    // ERROR_INVALID_HANDLE, and a null or empty buffer is ERROR_INSUFFICIENT_BUFFER.
    if (module != nullptr || fileName == nullptr || size == 0) {
        SetLastError(module != nullptr ? ERROR_INVALID_HANDLE : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path = readExecutableLink();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::wstring wide = win32::multiByteToWide(path);
    if (wide.empty()) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A path of size or more units is truncated: for a 10-unit path and size 8, seven units and a
    // zero are written, and 8 is returned.
    if (wide.size() >= size) {
        std::memcpy(fileName, wide.data(), (size - 1) * sizeof(wchar_t));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    if (pathName == nullptr || *pathName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(pathName) != 0) {
        // Only a missing path is told apart; every other chdir failure reports
        // ERROR_INVALID_PARAMETER.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
    // There are no common control classes to register here; only the request is checked.
    return controls != nullptr && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

HDC GetDC(HWND window) {
    (void)window;
    return &g_screenDC;
}

int ReleaseDC(HWND window, HDC dc) {
    (void)window;
    return dc == &g_screenDC ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    // Only the one screen DC is answered; LOGPIXELSX reads the horizontal content scale and
    // LOGPIXELSY the vertical, and other indexes are 0.
    if (dc != &g_screenDC) return 0;
    if (index == LOGPIXELSX || index == LOGPIXELSY)
        return win32::dpiForContentScale(primaryMonitorContentScale(index == LOGPIXELSX));
    return 0;
}
