// Tarvelon and HandlerPlatform as the scripts see them: argument counts, conversions, results,
// the close callback's answers, the window services and the inert SDK entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "HandlerPlatform.h"
#include "LuaBasicConversions.h"
#include "LuaFixture.h"
#include "TempFolder.h"
#include "Tarvelon.h"
#include "base/Director.h"
#include "mytolua_bindings/lua_HandlerPlatform.h"
#include "mytolua_bindings/lua_Tarvelon.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"

namespace {

// The fourteen functions the scripts must find on Tarvelon; the registration test checks both the
// count and each name.
const char* const kTarvelonFunctions[] = {"runGame",
                                          "exitGame",
                                          "getCommandLine",
                                          "setCanClose",
                                          "showWindow",
                                          "topWindow",
                                          "setCloseWindowCallBack",
                                          "showMessageBox",
                                          "getApplicationPath",
                                          "setLoginSDKCallBack",
                                          "initSDK",
                                          "loginSdk",
                                          "encrypt",
                                          "showPay"};

// A call and the error text it must raise.
struct ErrorCase {
    const char* call;
    const char* text;
};

// Sets CLIENT_HEADLESS to 1 and resets Tarvelon's static state around every test, then registers
// both bindings so run() scripts can call them.
class PlatformClass : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Message boxes must never wait for a click here, display or not.
        const char* headless = std::getenv("CLIENT_HEADLESS");
        // Both the value and whether it existed are saved, so TearDown can tell an empty variable
        // from a missing one.
        _headless = headless ? headless : "";
        _hadHeadless = headless != nullptr;
        setenv("CLIENT_HEADLESS", "1", 1);
        // The statics live on past a test, so they are reset before the bindings are registered as
        // well as after the test.
        resetStatics();
        register_all_HandlerPlatform(L);
        register_all_Tarvelon(L);
        lua_settop(L, 0);
    }
    void TearDown() override {
        resetStatics();
        if (_hadHeadless)
            setenv("CLIENT_HEADLESS", _headless.c_str(), 1);
        else
            unsetenv("CLIENT_HEADLESS");
        LuaFixture::TearDown();
    }
    // Puts every static setter that a test can change back to a known state: no callbacks, no
    // window, and closing allowed.
    static void resetStatics() {
        Tarvelon::setCloseWindowCallBack(nullptr);
        Tarvelon::setLoginSDKCallBack(nullptr);
        Tarvelon::setWindowHandle(nullptr);
        Tarvelon::setCanClose(true);
    }

    // N is deduced from the array reference, so the case tables need no separate count.
    template <size_t N>
    void expectErrors(const ErrorCase (&cases)[N]) {
        // Each call is streamed into the failure message, so a mismatch names the script that
        // raised it.
        for (const ErrorCase& c : cases) EXPECT_EQ(runError(c.call), c.text) << c.call;
    }

    // Runs code that must succeed.
    void ok(const std::string& code) {
        std::string error;
        // The Lua error and the script are both printed, so a failing step shows its cause.
        ASSERT_TRUE(run(code, &error)) << error << "\n" << code;
    }

private:
    std::string _headless;
    bool _hadHeadless = false;
};

TEST_F(PlatformClass, RegistersBothClassesWithTheirFunctionsAndTypeNames) {
    // Only names that do not begin with __ are counted, because tolua's metamethods are also
    // functions in the class table.
    ok("names = {}\n"
       "-- tolua's metamethods sit in the class table too\n"
       "for k, v in pairs(Tarvelon) do\n"
       "  if type(v) == 'function' and k:sub(1, 2) ~= '__' then names[#names + 1] = k end\n"
       "end\n"
       "count = #names\n"
       "table.sort(names) joined = table.concat(names, ',')\n"
       "install = type(HandlerPlatform.InstallNewVersion)\n"
       "hasNew = Tarvelon.new ~= nil or HandlerPlatform.new ~= nil");
    EXPECT_EQ(globalNumber("count"), 14) << globalString("joined");
    EXPECT_EQ(globalString("install"), "function");
    // Neither class has a new, so scripts reach both only through the class tables.
    EXPECT_FALSE(globalBool("hasNew"));
    for (const char* name : kTarvelonFunctions) {
        ok(std::string("present = type(Tarvelon.") + name + ") == 'function'");
        EXPECT_TRUE(globalBool("present")) << name;
    }
    // g_luaType is keyed by the C++ typeid name and g_typeCast by the Lua type name; both must map
    // to the same name for each class.
    EXPECT_EQ(g_luaType[typeid(Tarvelon).name()], "Tarvelon");
    EXPECT_EQ(g_typeCast["Tarvelon"], "Tarvelon");
    EXPECT_EQ(g_luaType[typeid(HandlerPlatform).name()], "HandlerPlatform");
    EXPECT_EQ(g_typeCast["HandlerPlatform"], "HandlerPlatform");
}

// The count excludes self: a colon call passes the class table first, so Tarvelon:runGame(1) sees
// two values and reports 1, while a dot call with no arguments reports 0 minus 1, giving -1.
TEST_F(PlatformClass, WrongCountsRaiseTheStaticTextWithTheExpectedCount) {
    const ErrorCase cases[] = {
        {"Tarvelon:runGame(1)", "Tarvelon:runGame has wrong number of arguments: 1, was expecting 0\n "},
        {"Tarvelon:exitGame(1, 2)", "Tarvelon:exitGame has wrong number of arguments: 2, was expecting 0\n "},
        {"Tarvelon.getCommandLine()", "Tarvelon:getCommandLine has wrong number of arguments: -1, was expecting 0\n "},
        {"Tarvelon:setCanClose()", "Tarvelon:setCanClose has wrong number of arguments: 0, was expecting 1\n "},
        {"Tarvelon:showWindow(true, true)", "Tarvelon:showWindow has wrong number of arguments: 2, was expecting 1\n "},
        {"Tarvelon:topWindow(true)", "Tarvelon:topWindow has wrong number of arguments: 1, was expecting 0\n "},
        {"Tarvelon:setCloseWindowCallBack()",
         "Tarvelon:setCloseWindowCallBack has wrong number of arguments: 0, was expecting 1\n "},
        {"Tarvelon:showMessageBox('a', 'b')",
         "Tarvelon:showMessageBox has wrong number of arguments: 2, was expecting 1\n "},
        {"Tarvelon:getApplicationPath(nil)",
         "Tarvelon:getApplicationPath has wrong number of arguments: 1, was expecting 0\n "},
        {"Tarvelon:setLoginSDKCallBack(print, print)",
         "Tarvelon:setLoginSDKCallBack has wrong number of arguments: 2, was expecting 1\n "},
        {"Tarvelon:initSDK()", "Tarvelon:initSDK has wrong number of arguments: 0, was expecting 1\n "},
        {"Tarvelon:loginSdk()", "Tarvelon:loginSdk has wrong number of arguments: 0, was expecting 1\n "},
        {"Tarvelon:encrypt('a')", "Tarvelon:encrypt has wrong number of arguments: 1, was expecting 2\n "},
        {"Tarvelon:encrypt({}, {}, {})", "Tarvelon:encrypt has wrong number of arguments: 3, was expecting 2\n "},
        {"Tarvelon:showPay()", "Tarvelon:showPay has wrong number of arguments: 0, was expecting 1\n "},
        {"HandlerPlatform:InstallNewVersion()",
         "HandlerPlatform:InstallNewVersion has wrong number of arguments: 0, was expecting 1\n "},
        {"HandlerPlatform.InstallNewVersion()",
         "HandlerPlatform:InstallNewVersion has wrong number of arguments: -1, was expecting 1\n "},
    };
    expectErrors(cases);
}

// encrypt's messages start with the index of the first argument that failed: ({}, 'b') and ({},
// {}) fail at 0, while (nil, false) passes nil and fails at 1; setCanClose(1) fails because a
// number is not taken as a boolean.
TEST_F(PlatformClass, FailedConversionsRaiseTheBindingsName) {
    const ErrorCase cases[] = {
        {"Tarvelon:setCanClose('yes')", "invalid arguments in function 'lua_Tarvelon_setCanClose'"},
        {"Tarvelon:setCanClose(1)", "invalid arguments in function 'lua_Tarvelon_setCanClose'"},
        {"Tarvelon:showWindow({})", "invalid arguments in function 'lua_Tarvelon_showWindow'"},
        {"Tarvelon:showMessageBox({})", "invalid arguments in function 'lua_Tarvelon_showMessageBox'"},
        {"Tarvelon:initSDK(true)", "invalid arguments in function 'lua_Tarvelon_initSDK'"},
        {"Tarvelon:loginSdk(print)", "invalid arguments in function 'lua_Tarvelon_loginSdk'"},
        {"Tarvelon:showPay({})", "invalid arguments in function 'lua_Tarvelon_showPay'"},
        {"Tarvelon:encrypt({}, 'b')", "0 invalid arguments in function 'lua_Tarvelon_encrypt'"},
        {"Tarvelon:encrypt({}, {})", "0 invalid arguments in function 'lua_Tarvelon_encrypt'"},
        {"Tarvelon:encrypt('a', {})", "1 invalid arguments in function 'lua_Tarvelon_encrypt'"},
        {"Tarvelon:encrypt(nil, false)", "1 invalid arguments in function 'lua_Tarvelon_encrypt'"},
        {"HandlerPlatform:InstallNewVersion({})",
         "invalid arguments in function 'lua_lua_HanderPlatform_auto_HandlerPlatform_InstallNewVersion'"},
    };
    expectErrors(cases);
}

// Dot calls put first where the class table would go, and each must give back that same table as
// its only result.
TEST_F(PlatformClass, FunctionsWithoutAResultGiveBackTheFirstValue) {
    // The class table is never examined: any first value comes back unchanged.
    const char* const calls[] = {
        "Tarvelon.setCanClose(first, false)", "Tarvelon.showWindow(first, true)",
        "Tarvelon.topWindow(first)",          "Tarvelon.showMessageBox(first, 'x')",
        "Tarvelon.initSDK(first, 'x')",       "Tarvelon.loginSdk(first, 7)",
        "Tarvelon.showPay(first, nil)",       "HandlerPlatform.InstallNewVersion(first, 'p')",
    };
    // InstallNewVersion prints its name, so stdout is captured to keep that text out of the test
    // output.
    testing::internal::CaptureStdout();
    for (const char* call : calls) {
        ok(std::string("first = {}\nsame = rawequal(") + call +
           ", first)\n"
           "n = select('#', " +
           call + ")");
        EXPECT_TRUE(globalBool("same")) << call;
        EXPECT_EQ(globalNumber("n"), 1) << call;
    }
    testing::internal::GetCapturedStdout();
    // A colon call gives back the class table itself.
    ok("same = rawequal(Tarvelon:setCanClose(true), Tarvelon)");
    EXPECT_TRUE(globalBool("same"));
}

TEST_F(PlatformClass, ReadsTheStoredCommandLineAndApplicationPath) {
    ok("line, path = Tarvelon:getCommandLine(), Tarvelon:getApplicationPath()");
    // Both values read as empty strings before anything is stored.
    EXPECT_EQ(globalString("line"), "");
    EXPECT_EQ(globalString("path"), "");

    Tarvelon::setCommandLine("-workdir /tmp/game -console \"a b\"");
    Tarvelon::setApplicationPath("/opt/games/tarvelon");
    ok("line, path = Tarvelon:getCommandLine(), Tarvelon:getApplicationPath()");
    EXPECT_EQ(globalString("line"), "-workdir /tmp/game -console \"a b\"");
    EXPECT_EQ(globalString("path"), "/opt/games/tarvelon");

    // Pushed as C strings: cut at a zero byte.
    Tarvelon::setCommandLine(std::string("before\0after", 12));
    ok("line = Tarvelon:getCommandLine()");
    EXPECT_EQ(globalString("line"), "before");
    // Tarvelon keeps these values between tests and resetStatics does not clear them, so they are
    // emptied here.
    Tarvelon::setCommandLine("");
    Tarvelon::setApplicationPath("");
}

TEST_F(PlatformClass, CloseCallbackAnswersTrueOnlyForTrueOrANonZeroNumber) {
    struct Case {
        const char* body;
        bool allows;
    };
    // As the cases show, '1' and -2 allow while '0', 0.5, 'yes', a table, a function, no result
    // and a raised error all refuse.
    const Case cases[] = {
        {"return true", true}, {"return 1", true},      {"return '1'", true}, {"return -2", true},
        {"return nil", false}, {"return false", false}, {"return 0", false},  {"return '0'", false},
        {"return {}", false},  {"return 'yes'", false}, {"", false},          {"error('no closing')", false},
        {"return 0.5", false}, {"return print", false},
    };
    for (const Case& c : cases) {
        ok(std::string("result = Tarvelon:setCloseWindowCallBack(function() ") + c.body +
           " end)\n"
           "isFunction = type(result) == 'function'");
        // Setting a function gives that function back.
        EXPECT_TRUE(globalBool("isFunction")) << c.body;
        EXPECT_EQ(Tarvelon::callCloseWindowCallBack(), c.allows) << c.body;
        // The stack is empty after every case, even when the callback raises, so
        // callCloseWindowCallBack leaves nothing pushed.
        EXPECT_EQ(lua_gettop(L), 0) << c.body;
    }
}

TEST_F(PlatformClass, CloseRequestsAreRefusedWithoutAWorkingCallback) {
    // Never set.
    EXPECT_FALSE(Tarvelon::callCloseWindowCallBack());

    // A value that is not a function comes back and installs a callback that refuses.
    ok("result = Tarvelon:setCloseWindowCallBack(42)");
    // The non-function comes back unchanged, and the callback it installs refuses.
    EXPECT_EQ(globalNumber("result"), 42);
    EXPECT_FALSE(Tarvelon::callCloseWindowCallBack());
    ok("result = Tarvelon:setCloseWindowCallBack(nil)");
    EXPECT_FALSE(Tarvelon::callCloseWindowCallBack());

    // The close flag takes no part in it.
    ok("Tarvelon:setCloseWindowCallBack(function() return true end)\nTarvelon:setCanClose(false)");
    EXPECT_FALSE(Tarvelon::getCanClose());
    // Closing is still allowed while getCanClose reads false, so that flag does not enter into the
    // callback's answer.
    EXPECT_TRUE(Tarvelon::callCloseWindowCallBack());

    // An error goes to the scripts' traceback function and refuses.
    ok("reported = nil\n"
       "function __G__TRACKBACK__(message) reported = tostring(message) end\n"
       "Tarvelon:setCloseWindowCallBack(function() error('veto failed') end)");
    EXPECT_FALSE(Tarvelon::callCloseWindowCallBack());
    // The error message reaches __G__TRACKBACK__, and the callback still counts as refusing.
    EXPECT_NE(globalString("reported").find("veto failed"), std::string::npos);
    // The traceback function is cleared so that later scripts do not report into it.
    ok("__G__TRACKBACK__ = nil");

    // A callback that replaces itself while it runs.
    ok("Tarvelon:setCloseWindowCallBack(function()\n"
       "  Tarvelon:setCloseWindowCallBack(function() return true end)\n"
       "  return false\n"
       "end)");
    // The old callback's false answers this call, and the replacement it installed answers the
    // next.
    EXPECT_FALSE(Tarvelon::callCloseWindowCallBack());
    EXPECT_TRUE(Tarvelon::callCloseWindowCallBack());
}

TEST_F(PlatformClass, EncryptAlwaysGivesAnEmptyStringAndLogsIt) {
    // nil and a number are accepted as the text and the key, and the result is always exactly one
    // value.
    ok("a = Tarvelon:encrypt('secret', 'key')\nb = Tarvelon:encrypt(nil, 12)\nn = select('#', Tarvelon:encrypt('', "
       "''))");
    EXPECT_EQ(globalString("a"), "");
    EXPECT_EQ(globalString("b"), "");
    EXPECT_EQ(globalNumber("n"), 1);
    EXPECT_TRUE(logContains("after:"));
    // The log records the call but never the plaintext passed in.
    for (const std::string& line : logLines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(PlatformClass, SdkEntryPointsDoNothing) {
    // The line count is taken before the calls, so any logging by the SDK entry points would show
    // as a difference.
    const size_t logged = logLines().size();
    ok("Tarvelon:initSDK('app-id')\nTarvelon:loginSdk(nil)\nTarvelon:showPay('order 7')");
    EXPECT_EQ(logLines().size(), logged);
}

TEST_F(PlatformClass, LoginCallbackGetsTheCodeAndText) {
    // With no callback, onLoginResult still reports true.
    EXPECT_TRUE(onLoginResult(L"nobody listens"));  // no callback: nothing happens

    ok("calls = {}\n"
       "result = Tarvelon:setLoginSDKCallBack(function(code, text) calls[#calls + 1] = {code, text} end)\n"
       "isFunction = type(result) == 'function'");
    EXPECT_TRUE(globalBool("isFunction"));
    EXPECT_TRUE(onLoginResult(L"token-123"));
    // Text gives code 0 and null gives code 1 with an empty string, so the callback always
    // receives a number and a string.
    EXPECT_TRUE(onLoginResult(nullptr));
    ok("n = #calls\n"
       "c1, t1 = calls[1][1], calls[1][2]\n"
       "c2, t2 = calls[2][1], calls[2][2]\n"
       "numeric = type(c1) == 'number' and type(t2) == 'string'");
    EXPECT_EQ(globalNumber("n"), 2);
    EXPECT_EQ(globalNumber("c1"), 0);
    EXPECT_EQ(globalString("t1"), "token-123");
    EXPECT_EQ(globalNumber("c2"), 1);
    EXPECT_EQ(globalString("t2"), "");
    EXPECT_TRUE(globalBool("numeric"));

    // A callback that raises is contained; a non-function one does nothing.
    ok("Tarvelon:setLoginSDKCallBack(function() error('login failed') end)");
    // A raising callback and a non-function callback both leave onLoginResult reporting true.
    EXPECT_TRUE(onLoginResult(L"x"));
    ok("Tarvelon:setLoginSDKCallBack('not a function')");
    EXPECT_TRUE(onLoginResult(L"x"));
}

TEST_F(PlatformClass, WideTextConvertsWithTheOemCodePage) {
    EXPECT_EQ(wstringToString(L"-workdir C:/game"), "-workdir C:/game");
    EXPECT_EQ(wstringToString(L""), "");
    EXPECT_EQ(wstringToString(nullptr), "");
    // The bytes for e-acute depend on the code page, so only the ASCII prefix and a length of at
    // least four are checked.
    const std::string converted = wstringToString(L"caf\u00e9");
    EXPECT_EQ(converted.compare(0, 3, "caf"), 0);
    EXPECT_GE(converted.size(), 4u);
}

TEST_F(PlatformClass, ShowAndTopWindowActOnTheStoredWindowOnly) {
    // Before the host stores its window: nothing happens.
    ok("Tarvelon:showWindow(false)\nTarvelon:topWindow()");

    cocos2d::GLView* view = cocos2d::GLView::createWithRect("platform", cocos2d::Rect(0, 0, 200, 100), 1.0f, false);
    ASSERT_NE(view, nullptr);
    // Retained so that the view survives to the end of the test, when end() and drainPool let it
    // go.
    view->retain();
    HWND window = win32::windowForView(view);
    ASSERT_NE(window, nullptr);
    // Moved to 30, 40 first, so the checks after topWindow show that raising the window keeps its
    // position.
    MoveWindow(window, 30, 40, 200, 100, FALSE);
    Tarvelon::setWindowHandle(window);
    EXPECT_EQ(Tarvelon::getWindowHandle(), window);

    ok("Tarvelon:showWindow(false)");
    EXPECT_FALSE(view->isWindowVisible());
    ok("Tarvelon:showWindow(true)");
    EXPECT_TRUE(view->isWindowVisible());
    ok("Tarvelon:showWindow(nil)");  // nil converts to false
    EXPECT_FALSE(view->isWindowVisible());
    ok("Tarvelon:showWindow(true)");

    EXPECT_FALSE(view->isWindowFloating());
    ok("Tarvelon:topWindow()");
    EXPECT_TRUE(view->isWindowFloating());
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);

    // The handle is cleared before the view ends, so no script call can reach the closed window.
    Tarvelon::setWindowHandle(nullptr);
    view->end();
    drainPool();
}

TEST_F(PlatformClass, MessageBoxesAreLoggedWithoutADisplay) {
    // A message box is logged as "title: " followed by its text: nil gives an empty text and 12
    // gives "12".
    ok("Tarvelon:showMessageBox('hello there')\nTarvelon:showMessageBox(nil)\nTarvelon:showMessageBox(12)");
    EXPECT_TRUE(logContains("title: hello there"));
    EXPECT_TRUE(logContains("title: 12"));
    bool empty = false;
    for (const std::string& line : logLines()) empty = empty || line == "title: ";
    EXPECT_TRUE(empty);
}

TEST_F(PlatformClass, InstallNewVersionWritesItsNameWithoutANewline) {
    testing::internal::CaptureStdout();
    // Each call, nil included, prints the same name with no newline, so the two outputs run
    // together.
    ok("HandlerPlatform:InstallNewVersion('/tmp/update.zip')\nHandlerPlatform:InstallNewVersion(nil)");
    // Flushed so the printed text is in the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "HandlerPlatform::InstallNewVersionHandlerPlatform::InstallNewVersion");
}

TEST_F(PlatformClass, RunGameAnswersFalseOnlyWhenMainReturnsTrueOrNonZero) {
    testkit::TempFolder folder("platformclass-");
    ASSERT_FALSE(folder.path().empty());
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    // The trailing slash lets main.lua be found directly under the temporary folder.
    files->setSearchPaths({folder.path() + "/"});
    const std::string mainPath = folder.file("main.lua");

    struct Case {
        const char* script;  // null: no main.lua at all
        bool answer;
    };
    // Only a main that returns true or a nonzero number gives false; a missing file, text that is
    // not Lua, a raised error, 0, false or no return all give true.
    const Case cases[] = {
        {nullptr, true},    {"this is not Lua", true}, {"error('main failed')", true}, {"ran = true", true},
        {"return 0", true}, {"return false", true},    {"return true", false},         {"return 3", false},
    };
    for (const Case& c : cases) {
        // main.lua is removed on every pass, so the missing-file case has no file and no script
        // carries over into the next case.
        std::remove(mainPath.c_str());
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before runGame reads it.
        if (c.script != nullptr) std::ofstream(mainPath) << c.script;
        ok("answer = Tarvelon:runGame()");
        EXPECT_EQ(globalBool("answer"), c.answer) << (c.script ? c.script : "(missing)");
    }
    ok("ranMain = ran == true");
    // The ran = true case really did run main in this same Lua state.
    EXPECT_TRUE(globalBool("ranMain"));

    // The search paths are restored, since FileUtils is shared by the tests that follow.
    files->setSearchPaths(saved);
}

TEST_F(PlatformClass, ExitGameEndsTheDirector) {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    EXPECT_FALSE(director->isPurgePending());
    // exitGame gives back the class table and only marks the director, which still exists until
    // the main loop runs.
    ok("same = rawequal(Tarvelon:exitGame(), Tarvelon)");
    EXPECT_TRUE(globalBool("same"));
    EXPECT_TRUE(director->isPurgePending());
    director->mainLoop();  // lets the director go, as the application loop would
}

}  // namespace
