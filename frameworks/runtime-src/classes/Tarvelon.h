// The platform class that the scripts talk to the host through: the command line, the application
// path, the game window, message boxes, the close veto and the platform SDK's (inert) entry points.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/Win32.h"

class Tarvelon {
public:
    using CloseWindowCallBack = std::function<bool()>;
    using LoginSDKCallBack = std::function<void(int code, std::string text)>;

    static void setCommandLine(std::string commandLine);
    static void setApplicationPath(std::string applicationPath);
    static void setWindowHandle(HWND windowHandle);

    static std::string getCommandLine();
    static std::string getApplicationPath();
    static HWND getWindowHandle();

    // Runs "main.lua" through the search paths; true unless the script returns true or non-zero.
    static bool runGame();
    // Ends the director; the application loop then returns.
    static void exitGame();

    // Kept for the scripts; close requests never look at it.
    static void setCanClose(bool canClose);
    static bool getCanClose();

    // Show or hide, and keep above other windows; nothing before the host stored its window.
    static void showWindow(bool show);
    static void topWindow();

    static void setCloseWindowCallBack(CloseWindowCallBack callBack);
    // Whether a close request may go through: only when a callback is set and answers true.
    static bool callCloseWindowCallBack();

    static void showMessageBox(std::string text);

    static void setLoginSDKCallBack(LoginSDKCallBack callBack);
    // Hands a login result to the login callback, when one is set.
    static void callLoginSDKCallBack(int code, const std::string& text);

    // The SDK's entry points: this build has no SDK, so they do nothing.
    static void initSDK(std::string text);
    static void loginSdk(std::string text);
    static void showPay(std::string text);
    // Always empty (logged as "after:").
    static std::string encrypt(std::string a, std::string b);

    // The command line without the program name, in the OEM code page.
    static std::string s_commandLine;
    // The executable's folder, UTF-8, '/' separators, no trailing '/'.
    static std::string s_applicationPath;
    // The game window, null until the host has made it.
    static HWND s_windowHandle;
    static bool s_canClose;
    static CloseWindowCallBack s_closeWindowCallBack;
    static LoginSDKCallBack s_loginSDKCallBack;
};

// Wide text in the OEM code page; empty when the conversion yields nothing.
std::string wstringToString(const wchar_t* text);

// The SDK's login answer: code 0 with the text, or code 1 with no text for null. Always true.
bool onLoginResult(const wchar_t* text);
