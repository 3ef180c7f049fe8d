// The platform class's statics, its window and script services, and the OEM conversion of wide text.
#include "Tarvelon.h"

#include <utility>
#include <vector>

#include "LuaEngine.h"
#include "base/Director.h"
#include "base/Log.h"
#include "platform/MessageBox.h"

// The host's state, shared by every static method; the strings start empty and the window handle
// null, so the window calls do nothing until setWindowHandle has stored a handle.
std::string Tarvelon::s_commandLine;
std::string Tarvelon::s_applicationPath;
HWND Tarvelon::s_windowHandle = nullptr;
bool Tarvelon::s_canClose = true;
Tarvelon::CloseWindowCallBack Tarvelon::s_closeWindowCallBack;
Tarvelon::LoginSDKCallBack Tarvelon::s_loginSDKCallBack;

// The string is taken by value and moved in, so a caller passing a temporary costs no second copy.
void Tarvelon::setCommandLine(std::string commandLine) { s_commandLine = std::move(commandLine); }

void Tarvelon::setApplicationPath(std::string applicationPath) { s_applicationPath = std::move(applicationPath); }

void Tarvelon::setWindowHandle(HWND windowHandle) { s_windowHandle = windowHandle; }

std::string Tarvelon::getCommandLine() { return s_commandLine; }

std::string Tarvelon::getApplicationPath() { return s_applicationPath; }

HWND Tarvelon::getWindowHandle() { return s_windowHandle; }

// Only a result of 0 from executeScriptFile counts as success here.
bool Tarvelon::runGame() { return LuaEngine::getInstance()->executeScriptFile("main.lua") == 0; }

void Tarvelon::exitGame() { cocos2d::Director::getInstance()->end(); }

void Tarvelon::setCanClose(bool canClose) { s_canClose = canClose; }

bool Tarvelon::getCanClose() { return s_canClose; }

void Tarvelon::showWindow(bool show) {
    if (s_windowHandle != nullptr) ShowWindow(s_windowHandle, show ? SW_SHOW : SW_HIDE);
}

void Tarvelon::topWindow() {
    // SWP_NOSIZE and SWP_NOMOVE make the zero position and size arguments ignored, so only the
    // z-order changes, to topmost.
    if (s_windowHandle != nullptr) SetWindowPos(s_windowHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

void Tarvelon::setCloseWindowCallBack(CloseWindowCallBack callBack) { s_closeWindowCallBack = std::move(callBack); }

bool Tarvelon::callCloseWindowCallBack() {
    if (!s_closeWindowCallBack) return false;
    // A copy: the callback may replace itself while it runs.
    CloseWindowCallBack callBack = s_closeWindowCallBack;
    return callBack();
}

void Tarvelon::showMessageBox(std::string text) { cocos2d::MessageBox(text.c_str(), "title"); }

void Tarvelon::setLoginSDKCallBack(LoginSDKCallBack callBack) { s_loginSDKCallBack = std::move(callBack); }

void Tarvelon::callLoginSDKCallBack(int code, const std::string& text) {
    if (!s_loginSDKCallBack) return;
    // A copy for the same reason as in callCloseWindowCallBack: the callback may replace itself
    // while it runs.
    LoginSDKCallBack callBack = s_loginSDKCallBack;
    callBack(code, text);
}

void Tarvelon::initSDK(std::string) {}

void Tarvelon::loginSdk(std::string) {}

void Tarvelon::showPay(std::string) {}

std::string Tarvelon::encrypt(std::string, std::string) {
    std::string after;
    cocos2d::log("after:%s", after.c_str());
    return after;
}

std::string wstringToString(const wchar_t* text) {
    if (text == nullptr) return std::string();
    // With a length of -1 the first call returns the size needed including the terminating null
    // and the second fills the buffer; a failure of either yields an empty string.
    int size = WideCharToMultiByte(CP_OEMCP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_OEMCP, 0, text, -1, buffer.data(), size, nullptr, nullptr) <= 0) return std::string();
    // Building from data() stops at the first null, so the terminator is not kept in the result.
    return std::string(buffer.data());
}

bool onLoginResult(const wchar_t* text) {
    if (text != nullptr)
        Tarvelon::callLoginSDKCallBack(0, wstringToString(text));
    else
        Tarvelon::callLoginSDKCallBack(1, std::string());
    return true;
}
