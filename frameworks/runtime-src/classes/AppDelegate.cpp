// The client's launch, in the order the scripts depend on: every module is registered and
// decryption is on before the first line of the start script runs.
#include "AppDelegate.h"

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptLaunchKeys.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "lua_module_register.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "dragonbones/lua_dragonbones_auto.h"
#include "extensions/Lpack.h"
#include "mytolua_bindings/lua_BorderImage.h"
#include "mytolua_bindings/lua_CheckCSLoaderState.h"
#include "mytolua_bindings/lua_HandlerPlatform.h"
#include "mytolua_bindings/lua_ManagerDownload.h"
#include "mytolua_bindings/lua_MyLua.h"
#include "mytolua_bindings/lua_Q61NetData.h"
#include "mytolua_bindings/lua_Tarvelon.h"

using namespace cocos2d;

namespace {

const char kStartScript[] = "src/tarvelonMain.lua";

// Modules that scripts get from require without a file; the table ends with a null opener.
const luaL_Reg lua_preload_modules[] = {
    {"pack", luaopen_pack},
    {nullptr, nullptr},
};

using ModuleEntry = int (*)(lua_State*);

// The client's modules in their fixed order, ended by a null entry.
const ModuleEntry kGameModules[] = {
    register_all_Q61NetData,      register_db_module,           register_all_CheckCSLoaderState,
    register_all_ManagerDownload, register_all_HandlerPlatform, register_all_MyLua,
    lua_register_BorderImage,     register_all_Tarvelon,        nullptr,
};

}  // namespace

// Every package the scripts use is registered by lua_module_register or the preload table, so
// this hook has nothing to add; it stays as the launch's one place for package registrations.
int register_packages() { return 0; }

void register_preload_modules(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* entry = lua_preload_modules; entry->func != nullptr; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, -2, entry->name);
    }
    lua_pop(L, 2);
}

int register_game_modules(lua_State* L) {
    for (const ModuleEntry* entry = kGameModules; *entry != nullptr; ++entry) (*entry)(L);
    return 0;
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director::getInstance()->setAnimationInterval(1.0f / 60);

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_module_register(L);
    register_packages();
    engine->getLuaStack()->setXXTEAKeyAndSign(clientScriptKey(), CLIENT_SCRIPT_KEY_LENGTH, clientScriptSign(),
                                              CLIENT_SCRIPT_SIGN_LENGTH);
    register_preload_modules(L);
    register_game_modules(L);

    FileUtils::getInstance()->addSearchPath("src/");
    FileUtils::getInstance()->addSearchPath("res/");
    log("mainLua:%s", kStartScript);
    return engine->executeScriptFile(kStartScript) == 0;
}

void AppDelegate::applicationDidEnterBackground() {
    Director* director = Director::getInstance();
    director->stopAnimation();
    director->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::applicationWillEnterForeground() {
    Director* director = Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_FOREGROUND_EVENT");
}

int AppDelegate::runGame() {
    log("runGame>>>>>>>>>>>>>>>>>");
    return LuaEngine::getInstance()->executeScriptFile("main.lua");
}
