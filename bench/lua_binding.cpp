// Cost of a bound member call from Lua against a bare lua_CFunction call, and of pushing an
// object that already has its userdata. Each iteration runs 1000 calls inside one Lua loop.
#include <benchmark/benchmark.h>

#include "LuaBinding.h"
#include "LuaEngine.h"
#include "lua_module_register.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/ScriptSupport.h"

using namespace cocos2d;

namespace {

constexpr int kCallsPerIteration = 1000;

// The reference: a C function doing the least a getter can (read the payload, push a number).
int bareGetter(lua_State* L) {
    void** u = static_cast<void**>(lua_touserdata(L, 1));
    lua_pushinteger(L, u != nullptr && *u != nullptr ? 1 : 0);
    return 1;
}

struct LuaBench {
    LuaBench() {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        lua_module_register(L);
        parent = Scene::create();
        parent->retain();
        node = Node::create();
        parent->addChild(node);
        luab_push_object(L, node, "cc.Node");
        lua_setglobal(L, "node");
        lua_pushcfunction(L, bareGetter);
        lua_setglobal(L, "bare");
    }
    ~LuaBench() {
        parent->release();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    // A function running `body` kCallsPerIteration times, left on the stack's registry.
    // `prelude` runs once per iteration before the loop (lookups the loop must not pay for).
    int compile(const char* body, const char* prelude = "") {
        std::string code = "local node, bare = node, bare return function() " + std::string(prelude) + " for i = 1, " +
                           std::to_string(kCallsPerIteration) + " do " + body + " end end";
        luaL_loadstring(L, code.c_str());
        lua_call(L, 0, 1);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void runLoop(benchmark::State& state, const char* body, const char* prelude = "") {
        const int ref = compile(body, prelude);
        for (auto _ : state) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_call(L, 0, 0);
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }

    LuaEngine* engine;
    lua_State* L;
    Scene* parent;
    Node* node;
};

LuaBench& bench() {
    static LuaBench b;
    return b;
}

void BM_BareCFunctionCall(benchmark::State& state) { bench().runLoop(state, "bare(node)"); }
void BM_BoundMemberCall(benchmark::State& state) { bench().runLoop(state, "node:getLocalZOrder()"); }
// The binding called without the method lookup (done once, before the loop): what the self
// check and the call cost.
void BM_BoundFunctionCalledDirectly(benchmark::State& state) {
    bench().runLoop(state, "f(node)", "local f = node.getLocalZOrder");
}
// getParent pushes the parent scene, which already has its userdata.
void BM_BoundCallPushingExistingObject(benchmark::State& state) { bench().runLoop(state, "node:getParent()"); }
// A cc.Node method called on a cc.Scene (the base-class self check).
void BM_BoundInheritedMemberCall(benchmark::State& state) {
    luab_push_object(bench().L, bench().parent, "cc.Scene");
    lua_setglobal(bench().L, "scene");
    bench().runLoop(state, "scene:getLocalZOrder()");
}

// Native side: pushing an object that already has its userdata, against pushing a number.
void BM_NativePushExistingObject(benchmark::State& state) {
    lua_State* L = bench().L;
    Node* node = bench().node;
    for (auto _ : state) {
        luab_push_object(L, node, "cc.Node");
        lua_pop(L, 1);
    }
}
void BM_NativePushNumber(benchmark::State& state) {
    lua_State* L = bench().L;
    for (auto _ : state) {
        lua_pushinteger(L, 1);
        lua_pop(L, 1);
    }
}

}  // namespace

BENCHMARK(BM_BareCFunctionCall);
BENCHMARK(BM_BoundMemberCall);
BENCHMARK(BM_BoundFunctionCalledDirectly);
BENCHMARK(BM_BoundCallPushingExistingObject);
BENCHMARK(BM_BoundInheritedMemberCall);
BENCHMARK(BM_NativePushExistingObject);
BENCHMARK(BM_NativePushNumber);

BENCHMARK_MAIN();
