// Cost of db module calls from Lua against the same runtime calls from C++: Animation:play (with an
// advance by 0 after each) and Armature:getSlot, plus pushing a slot that already has its Lua value.
// 1000 calls an iteration.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "LuaBinding.h"
#include "LuaEngine.h"
#include "lua_module_register.h"
#include "animation/Animation.h"
#include "2d/Node.h"
#include "base/ScriptSupport.h"
#include "dragonbones/lua_dragonbones_auto.h"
#include "dragonbones/lua_dragonbones_support.h"
#include "factory/BaseFactory.h"

using namespace dragonBones;

namespace {

constexpr int kCalls = 1000;

// The source tree, from this file's own path (bench/dbbind.cpp).
std::string sourceDir() {
    const std::string self = __FILE__;
    return self.substr(0, self.size() - std::string("bench/dbbind.cpp").size());
}

struct DbBench {
    DbBench() : factory(&instance) {
        engine = LuaEngine::getInstance();
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        lua_module_register(L);
        register_db_module(L);
        std::ifstream in(sourceDir() + "tests/fixtures/dragonbones/mecha_1406/mecha_1406_ske.json");
        std::stringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        factory.parseDragonBonesData(json.c_str(), json.size());
        armature = factory.buildArmature("mecha_1406");
        luab_push_object(L, armature);
        lua_setglobal(L, "arm");
    }
    ~DbBench() {
        armature->dispose();
        instance.advanceTime(0.0f);
        factory.clear();
        cocos2d::ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    void runLoop(benchmark::State& state, const char* body) {
        const std::string code = "local arm, anim = arm, arm:getAnimation() return function() for i = 1, " +
                                 std::to_string(kCalls) + " do " + body + " end end";
        luaL_loadstring(L, code.c_str());
        lua_call(L, 0, 1);
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        for (auto _ : state) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_call(L, 0, 0);
            instance.advanceTime(0.0f);  // returns what the calls handed back, as the clock step does
        }
        state.SetItemsProcessed(state.iterations() * kCalls);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }

    DragonBones instance;
    HeadlessFactory factory;
    Armature* armature = nullptr;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// Each play fades the previous state out; an advance by 0 lets it go, so the state list stays at
// one state and every call costs the same (without it the list grows with the iteration count).
void BM_PlayFromLua(benchmark::State& state) {
    DbBench b;
    b.runLoop(state, "anim:play('walk') arm:advanceTime(0)");
}
void BM_PlayFromCpp(benchmark::State& state) {
    DbBench b;
    Animation* animation = b.armature->getAnimation();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            benchmark::DoNotOptimize(animation->play("walk"));
            b.armature->advanceTime(0.0f);
        }
        b.instance.advanceTime(0.0f);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_GetSlotFromLua(benchmark::State& state) {
    DbBench b;
    b.runLoop(state, "arm:getSlot('foot_l')");
}
void BM_GetSlotFromCpp(benchmark::State& state) {
    DbBench b;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(b.armature->getSlot("foot_l"));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
// The slot's Lua value exists already (held in the registry): the bindings' push finds it in
// tolua's cache.
void BM_PushExistingSlot(benchmark::State& state) {
    DbBench b;
    Slot* slot = b.armature->getSlot("foot_l");
    luab_push_object(b.L, slot);
    const int held = luaL_ref(b.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            dbbind::pushObject(b.L, slot);
            lua_pop(b.L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    luaL_unref(b.L, LUA_REGISTRYINDEX, held);
}

// The reference for the push above: an engine node that already has its Lua value.
void BM_PushExistingEngineNode(benchmark::State& state) {
    DbBench b;
    cocos2d::Node* node = cocos2d::Node::create();
    node->retain();
    luab_push_object(b.L, node);
    const int held = luaL_ref(b.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            luab_push_object(b.L, node);
            lua_pop(b.L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    luaL_unref(b.L, LUA_REGISTRYINDEX, held);
    node->release();
}

BENCHMARK(BM_PlayFromLua);
BENCHMARK(BM_PlayFromCpp);
BENCHMARK(BM_GetSlotFromLua);
BENCHMARK(BM_GetSlotFromCpp);
BENCHMARK(BM_PushExistingSlot);
BENCHMARK(BM_PushExistingEngineNode);

}  // namespace

BENCHMARK_MAIN();
