// The Win32 vocabulary the host is written against, provided on Linux over GLFW, iconv and POSIX:
// code pages, the process command line, the module file name, the screen DPI and the game window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Wide text is wchar_t (UTF-32 here); the host only ever moves it between these functions.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef intptr_t LONG_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef BOOL* LPBOOL;
typedef void* LPVOID;
typedef void* HLOCAL;

struct HWND__;
struct HMENU__;
struct HDC__;
struct HINSTANCE__;
struct HDROP__;
typedef HWND__* HWND;
typedef HMENU__* HMENU;
typedef HDC__* HDC;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef HDROP__* HDROP;

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define LOWORD(l) ((WORD)(((ULONG_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((ULONG_PTR)(l)) >> 16) & 0xffff))

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
#define ICC_WIN95_CLASSES 0x000000FF

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

// Window messages that the game window's procedures receive.
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_CLOSE 0x0010
#define WM_COPYDATA 0x004A
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_DROPFILES 0x0233

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Window longs. Pointers are 64 bits here, so the long is a LONG_PTR.
#define GWL_WNDPROC (-4)

// Dialog command ids.
#define IDOK 1
#define IDCANCEL 2

#define SM_CYMENU 15

#define SW_HIDE 0
#define SW_SHOW 5

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

#define MF_STRING 0x00000000
#define MF_BYCOMMAND 0x00000000
#define MF_BYPOSITION 0x00000400
#define MF_SEPARATOR 0x00000800

// Code pages: CP_ACP and CP_OEMCP are the multibyte charset of the process environment's
// LC_CTYPE locale; other numbers name a charset ("CP<n>", 936 = GBK, 28591..28599 = ISO-8859-n).
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF7 65000
#define CP_UTF8 65001

// MultiByteToWideChar: fail on malformed input instead of writing U+FFFD.
#define MB_ERR_INVALID_CHARS 0x00000008

#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_INVALID_WINDOW_HANDLE 1400

DWORD GetLastError();
void SetLastError(DWORD error);

// Code-page conversion. A length of -1 converts through the terminating zero (which is counted);
// a buffer size of 0 asks for the size needed. 0 means failure (see GetLastError). Characters the
// target charset lacks become the default character ('?' unless one is given); malformed input
// becomes U+FFFD.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText, int wideLength, LPSTR multiByteText,
                        int multiByteSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteText, int multiByteLength, LPWSTR wideText,
                        int wideSize);

// The process command line: the whole text, program name first, as the process entry stored it.
LPWSTR GetCommandLineW();
// Splits a command line as the Windows shell does; the block is freed with LocalFree. An empty
// text gives the executable's path as the only entry.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);
HLOCAL LocalFree(HLOCAL memory);

// The process's wide argument vector, parsed from the stored command line (the program first).
extern int __argc;
extern wchar_t** __wargv;

// Not Win32: what the CRT start-up does before the entry function. Stores the command line and
// parses it into __argc/__wargv.
void SetProcessCommandLineW(const std::wstring& commandLine);
// Not Win32: the inverse of CommandLineToArgvW, quoting each argument so that it splits back
// into exactly the same entries (the first entry follows the program-name rule).
std::wstring BuildCommandLineW(const std::vector<std::wstring>& arguments);
// Not Win32: the arguments alone, as the entry function receives them after the program name.
std::wstring BuildArgumentsW(const std::vector<std::wstring>& arguments);

// The executable's path from /proc/self/exe; truncated to size - 1 units (and the error set to
// ERROR_INSUFFICIENT_BUFFER) when it does not fit. Only the process's own module is known.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
BOOL SetCurrentDirectoryA(LPCSTR pathName);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// The screen's device context: LOGPIXELSX/LOGPIXELSY are 96 times the primary monitor's content
// scale, and 96 with no display (headless).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);

// The game window: the GL view's window (headless views have one too, with no screen placement).
// Its procedure receives the view's window events as messages: Close -> WM_CLOSE, Focus ->
// WM_ACTIVATE, Iconify/Restore -> WM_SIZE (SIZE_MINIMIZED/SIZE_RESTORED), Drop -> WM_DROPFILES
// (an HDROP in WPARAM), Destroy -> WM_DESTROY. The first procedure is the view's own, which hands
// each message back to the view's default handling.
BOOL IsWindow(HWND window);
LONG_PTR GetWindowLongW(HWND window, int index);
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR newLong);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetWindowRect(HWND window, LPRECT rect);
// Only the menu bar's height is known: Windows' default of 19 pixels; other metrics are 0.
inline int GetSystemMetrics(int index) { return index == SM_CYMENU ? 19 : 0; }
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// Menus: every window has a system menu, into which items go; a menu bar only when one is set.
HMENU GetSystemMenu(HWND window, BOOL revert);
HMENU CreateMenu();
BOOL DestroyMenu(HMENU menu);
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);

// Dropped files: the window only receives WM_DROPFILES while it accepts them.
void DragAcceptFiles(HWND window, BOOL accept);
BOOL IsDragAcceptFiles(HWND window);  // not Win32: whether the window accepts dropped files
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT size);
void DragFinish(HDROP drop);

namespace cocos2d {
class GLView;
}

namespace win32 {

// The window of a GL view, made on first request and kept until the view ends (its handle then
// stays valid as a dead window for which IsWindow is false).
HWND windowForView(cocos2d::GLView* view);
// The view behind a window, nullptr once it has ended.
cocos2d::GLView* viewForWindow(HWND window);

// 96 times the content scale, rounded; what GetDeviceCaps reports for a monitor of that scale.
int dpiForContentScale(float contentScale);

// The iconv name of a code page (CP_ACP/CP_OEMCP: the environment locale's charset).
std::string charsetForCodePage(UINT codePage);
// The charset of a locale name ("" and "C" are 7-bit ASCII, a ".UTF-8" codeset is UTF-8, other
// names are looked up, and an unknown locale is the C locale).
std::string charsetForLocaleName(const std::string& name);

// Whole-string conversions with a code page; malformed or unmappable text is replaced as the
// two functions above do.
std::string wideToMultiByte(const std::wstring& wide, UINT codePage = CP_UTF8);
std::wstring multiByteToWide(const std::string& text, UINT codePage = CP_UTF8);

}  // namespace win32
