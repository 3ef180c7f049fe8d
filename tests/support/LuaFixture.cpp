// The shared Lua test fixture: engine booted headless, Lua engine installed as the script
// engine, modules registered as the launch does.
#include "LuaFixture.h"

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "lua_module_register.h"
#include "platform/GLView.h"

using namespace cocos2d;

void LuaFixture::SetUp() {
    // Lines from the previous test are dropped before the sink starts capturing, so logLines and
    // logContains see only this test's output.
    _logLines.clear();
    setLogSink([this](const std::string& line) { _logLines.push_back(line); });

    Director* director = Director::getInstance();
    // A view is made only when the Director has none, so a view installed earlier is kept; if
    // create returns null, no view is set.
    if (director->getOpenGLView() == nullptr) {
        if (GLView* view = GLView::create("lua-tests")) director->setOpenGLView(view);
    }

    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    stack = engine->getLuaStack();
    L = stack->getLuaState();
    lua_module_register(L);
    // Emptying the stack after registration lets TearDown expect a depth of exactly zero.
    lua_settop(L, 0);
}

void LuaFixture::TearDown() {
    EXPECT_EQ(lua_gettop(L), 0) << "the Lua stack is unbalanced after the test";
    drainPool();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    engine = nullptr;
    stack = nullptr;
    L = nullptr;
    setLogSink(nullptr);
}

double LuaFixture::globalNumber(const char* name) {
    lua_getglobal(L, name);
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

std::string LuaFixture::globalString(const char* name) {
    // tostring is pushed under the value so lua_call converts any type; an unset global comes back
    // as "nil".
    lua_getglobal(L, "tostring");
    lua_getglobal(L, name);
    lua_call(L, 1, 1);
    std::string v = lua_tostring(L, -1);
    lua_pop(L, 1);
    return v;
}

bool LuaFixture::globalBool(const char* name) {
    lua_getglobal(L, name);
    const bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
}

int LuaFixture::liveHandlers() {
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    int n = 0;
    lua_pushnil(L);
    // Only the value is popped, because lua_next needs the previous key on top to step on; each
    // entry counts one handler.
    while (lua_next(L, -2) != 0) {
        ++n;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
}

void LuaFixture::drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

bool LuaFixture::logContains(const std::string& text) const {
    for (const std::string& line : _logLines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

LuaStackBalance::LuaStackBalance(lua_State* L) : _L(L), _top(lua_gettop(L)) {}

// Compares against the depth recorded at construction, so nested scopes each check their own span.
LuaStackBalance::~LuaStackBalance() { EXPECT_EQ(lua_gettop(_L), _top) << "Lua stack unbalanced in this scope"; }
