// Lua bindings of Tarvelon. Every function is a colon call on the class table, which is never
// examined; the texts of the errors are the ones the scripts have always seen.
#include "mytolua_bindings/lua_Tarvelon.h"

#include "LuaBinding.h"
#include "Tarvelon.h"

namespace {

constexpr const char* kTarvelon = "Tarvelon";

LuabCall tarvelonCall(lua_State* L, const char* method, const char* binding) {
    return luab_static(L, kTarvelon, method, binding, LuabCountText::Static);
}

// One handler argument, which is also the result. A value that is not a function gives handler
// 0, whose callback answers nothing.
template <class CallBack>
int callBackSetter(lua_State* L, const char* method, const char* binding, void (*set)(CallBack),
                   CallBack (*make)(lua_State*, int)) {
    auto c = tarvelonCall(L, method, binding);
    if (c.argc == 1) {
        luab_catch(L, [&] { set(make(L, c.handler(2))); });
        lua_pushvalue(L, 2);
        return 1;
    }
    return c.fail(1);
}

// Close requests go through only when the function answers true or a non-zero number.
Tarvelon::CloseWindowCallBack closeCallBack(lua_State*, int handler) {
    return [handler]() { return luab_call_handler(handler) != 0; };
}

// The login callback belongs to the state it was set from; a later state never runs it.
Tarvelon::LoginSDKCallBack loginCallBack(lua_State* L, int handler) {
    return [L, handler](int code, std::string text) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (engine != nullptr && engine->getLuaStack()->getLuaState() == L)
            luab_call_handler(handler, code, text.c_str());
    };
}

}  // namespace

int lua_Tarvelon_runGame(lua_State* L) {
    auto c = tarvelonCall(L, "runGame", __func__);
    if (c.argc == 0) return c.ret(luab_catch(L, [] { return Tarvelon::runGame(); }));
    return c.fail(0);
}

int lua_Tarvelon_getCommandLine(lua_State* L) {
    return luab_static_getter<LuabCText>(L, kTarvelon, "getCommandLine", __func__, &Tarvelon::getCommandLine);
}

int lua_Tarvelon_setCloseWindowCallBack(lua_State* L) {
    return callBackSetter(L, "setCloseWindowCallBack", __func__, &Tarvelon::setCloseWindowCallBack, &closeCallBack);
}

int lua_Tarvelon_getApplicationPath(lua_State* L) {
    return luab_static_getter<LuabCText>(L, kTarvelon, "getApplicationPath", __func__, &Tarvelon::getApplicationPath);
}

int lua_Tarvelon_setLoginSDKCallBack(lua_State* L) {
    return callBackSetter(L, "setLoginSDKCallBack", __func__, &Tarvelon::setLoginSDKCallBack, &loginCallBack);
}

int lua_Tarvelon_encrypt(lua_State* L) {
    auto c = tarvelonCall(L, "encrypt", __func__);
    if (c.argc != 2) return c.wrongCount(2);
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
    if (failed >= 0) return luab_error(L, "%d invalid arguments in function '%s'", failed, __func__);
    return 1;
}

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
const LuabClass<Tarvelon> kTarvelonClass{kTarvelon, "lua_Tarvelon"};
}  // namespace

int lua_register_Tarvelon(lua_State* L) {
    luab_register_class<Tarvelon>(L, kTarvelon, "",
                                  {{"runGame", lua_Tarvelon_runGame},
                                   LUAB_FORWARD(kTarvelonClass, static_action, exitGame),
                                   {"getCommandLine", lua_Tarvelon_getCommandLine},
                                   LUAB_FORWARD(kTarvelonClass, static_setter, setCanClose),
                                   LUAB_FORWARD(kTarvelonClass, static_setter, showWindow),
                                   LUAB_FORWARD(kTarvelonClass, static_action, topWindow),
                                   {"setCloseWindowCallBack", lua_Tarvelon_setCloseWindowCallBack},
                                   LUAB_FORWARD(kTarvelonClass, static_setter, showMessageBox),
                                   {"getApplicationPath", lua_Tarvelon_getApplicationPath},
                                   {"setLoginSDKCallBack", lua_Tarvelon_setLoginSDKCallBack},
                                   LUAB_FORWARD(kTarvelonClass, static_setter, initSDK),
                                   LUAB_FORWARD(kTarvelonClass, static_setter, loginSdk),
                                   {"encrypt", lua_Tarvelon_encrypt},
                                   LUAB_FORWARD(kTarvelonClass, static_setter, showPay)});
    return 1;
}

int register_all_Tarvelon(lua_State* L) { return luab_register_in_global_module(L, {lua_register_Tarvelon}); }
