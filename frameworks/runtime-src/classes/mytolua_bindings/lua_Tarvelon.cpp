// Lua bindings of Tarvelon. Every function is a colon call on the class table, which is never
// examined; the texts of the errors are the ones the scripts have always seen.
#include "mytolua_bindings/lua_Tarvelon.h"

#include "LuaBinding.h"
#include "Tarvelon.h"

namespace {

constexpr const char* kTarvelon = "Tarvelon";

LuabCall tarvelonCall(lua_State* L, const char* method, const char* binding)
{
    return luab_static(L, kTarvelon, method, binding, LuabCountText::Static);
}

// No arguments; the result is the first value.
int action(lua_State* L, const char* method, const char* binding, void (*call)())
{
    auto c = tarvelonCall(L, method, binding);
    if (c.argc == 0) {
        call();
        return c.returnSelf();
    }
    return c.fail(0);
}

// No arguments; pushes a stored text, cut at its first zero as a C string would be.
int textGetter(lua_State* L, const char* method, const char* binding, std::string (*get)())
{
    auto c = tarvelonCall(L, method, binding);
    if (c.argc == 0)
        return c.ret(get().c_str());
    return c.fail(0);
}

// One boolean argument; the result is the first value.
int flagSetter(lua_State* L, const char* method, const char* binding, void (*set)(bool))
{
    auto c = tarvelonCall(L, method, binding);
    bool flag = false;
    if (c.argc == 1 && c.arg(2, &flag)) {
        set(flag);
        return c.returnSelf();
    }
    return c.fail(1);
}

// One handler argument, which is also the result. A value that is not a function gives handler
// 0, whose callback answers nothing.
template <class CallBack>
int callBackSetter(lua_State* L, const char* method, const char* binding, void (*set)(CallBack),
                   CallBack (*make)(lua_State*, int))
{
    auto c = tarvelonCall(L, method, binding);
    if (c.argc == 1) {
        luab_catch(L, [&] { set(make(L, c.handler(2))); });
        lua_pushvalue(L, 2);
        return 1;
    }
    return c.fail(1);
}

// Close requests go through only when the function answers true or a non-zero number.
Tarvelon::CloseWindowCallBack closeCallBack(lua_State*, int handler)
{
    return [handler]() { return luab_call_handler(handler) != 0; };
}

// The login callback belongs to the state it was set from; a later state never runs it.
Tarvelon::LoginSDKCallBack loginCallBack(lua_State* L, int handler)
{
    return [L, handler](int code, std::string text) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (engine != nullptr && engine->getLuaStack()->getLuaState() == L)
            luab_call_handler(handler, code, text.c_str());
    };
}

}  // namespace

int lua_static_text_call(lua_State* L, const char* luaType, const char* method, const char* binding,
                          void (*call)(std::string))
{
    auto c = luab_static(L, luaType, method, binding, LuabCountText::Static);
    if (c.argc == 1) {
        bool converted = false;
        {
            std::string text;
            converted = c.arg(2, &text);
            if (converted)
                luab_catch(L, [&] { call(std::move(text)); });
        }
        if (converted)
            return c.returnSelf();
    }
    return c.fail(1);
}

int lua_Tarvelon_runGame(lua_State* L)
{
    auto c = tarvelonCall(L, "runGame", __func__);
    if (c.argc == 0) {
        bool ok = false;
        luab_catch(L, [&] { ok = Tarvelon::runGame(); });
        return c.ret(ok);
    }
    return c.fail(0);
}

int lua_Tarvelon_exitGame(lua_State* L) { return action(L, "exitGame", __func__, &Tarvelon::exitGame); }

int lua_Tarvelon_getCommandLine(lua_State* L)
{
    return textGetter(L, "getCommandLine", __func__, &Tarvelon::getCommandLine);
}

int lua_Tarvelon_setCanClose(lua_State* L) { return flagSetter(L, "setCanClose", __func__, &Tarvelon::setCanClose); }

int lua_Tarvelon_showWindow(lua_State* L) { return flagSetter(L, "showWindow", __func__, &Tarvelon::showWindow); }

int lua_Tarvelon_topWindow(lua_State* L) { return action(L, "topWindow", __func__, &Tarvelon::topWindow); }

int lua_Tarvelon_setCloseWindowCallBack(lua_State* L)
{
    return callBackSetter(L, "setCloseWindowCallBack", __func__, &Tarvelon::setCloseWindowCallBack, &closeCallBack);
}

int lua_Tarvelon_showMessageBox(lua_State* L)
{
    return lua_static_text_call(L, kTarvelon, "showMessageBox", __func__, &Tarvelon::showMessageBox);
}

int lua_Tarvelon_getApplicationPath(lua_State* L)
{
    return textGetter(L, "getApplicationPath", __func__, &Tarvelon::getApplicationPath);
}

int lua_Tarvelon_setLoginSDKCallBack(lua_State* L)
{
    return callBackSetter(L, "setLoginSDKCallBack", __func__, &Tarvelon::setLoginSDKCallBack, &loginCallBack);
}

int lua_Tarvelon_initSDK(lua_State* L)
{
    return lua_static_text_call(L, kTarvelon, "initSDK", __func__, &Tarvelon::initSDK);
}

int lua_Tarvelon_loginSdk(lua_State* L)
{
    return lua_static_text_call(L, kTarvelon, "loginSdk", __func__, &Tarvelon::loginSdk);
}

int lua_Tarvelon_encrypt(lua_State* L)
{
    auto c = tarvelonCall(L, "encrypt", __func__);
    if (c.argc != 2)
        return c.wrongCount(2);
    // Which argument failed to convert, -1 for none; each has its own numbered text.
    int failed = -1;
    {
        std::string a;
        std::string b;
        if (!c.arg(2, &a))
            failed = 0;
        else if (!c.arg(3, &b))
            failed = 1;
        else
            luab_catch(L, [&] { c.ret(Tarvelon::encrypt(std::move(a), std::move(b)).c_str()); });
    }
    if (failed >= 0)
        return luab_error(L, "%d invalid arguments in function '%s'", failed, __func__);
    return 1;
}

int lua_Tarvelon_showPay(lua_State* L)
{
    return lua_static_text_call(L, kTarvelon, "showPay", __func__, &Tarvelon::showPay);
}

int lua_register_Tarvelon(lua_State* L)
{
    luab_register_class<Tarvelon>(L, kTarvelon, "",
                                  {{"runGame", lua_Tarvelon_runGame},
                                   {"exitGame", lua_Tarvelon_exitGame},
                                   {"getCommandLine", lua_Tarvelon_getCommandLine},
                                   {"setCanClose", lua_Tarvelon_setCanClose},
                                   {"showWindow", lua_Tarvelon_showWindow},
                                   {"topWindow", lua_Tarvelon_topWindow},
                                   {"setCloseWindowCallBack", lua_Tarvelon_setCloseWindowCallBack},
                                   {"showMessageBox", lua_Tarvelon_showMessageBox},
                                   {"getApplicationPath", lua_Tarvelon_getApplicationPath},
                                   {"setLoginSDKCallBack", lua_Tarvelon_setLoginSDKCallBack},
                                   {"initSDK", lua_Tarvelon_initSDK},
                                   {"loginSdk", lua_Tarvelon_loginSdk},
                                   {"encrypt", lua_Tarvelon_encrypt},
                                   {"showPay", lua_Tarvelon_showPay}});
    return 1;
}

int register_all_Tarvelon(lua_State* L) { return luab_register_in_global_module(L, {lua_register_Tarvelon}); }
