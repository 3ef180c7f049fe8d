// Costs of the preloaded libraries: cjson.decode of a 1 MiB document full of nulls with the
// decode_lua_nil option on, against the published decode in the same run; and the hook module's
// cost per call and return event against the same loop unwatched (both interpreted).
#include <benchmark/benchmark.h>

#include <string>

#include "extensions/CjsonNil.h"
#include "extensions/LuaExtensions.h"
#include "extensions/PublishedOpeners.h"
#include "lua.hpp"

namespace {

// About 1 MiB: records with null members, arrays with null holes, nested objects.
std::string null_heavy_document() {
    std::string json = "[";
    for (int i = 0; json.size() < (1u << 20); ++i) {
        if (i) json += ",";
        json += R"({"id":)" + std::to_string(i) +
                R"(,"name":"item","note":null,"tags":[1,null,"x",null,3],"owner":{"id":null,"level":)" +
                std::to_string(i % 50) + R"(,"guild":null},"score":12.5,"flag":true,"extra":null})";
    }
    return json + "]";
}

const std::string& document() {
    static const std::string json = null_heavy_document();
    return json;
}

struct DecodeState {
    explicit DecodeState(lua_CFunction opener) {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, opener);
        lua_call(L, 0, 1);
        lua_getfield(L, -1, "decode");
        lua_pushlstring(L, document().data(), document().size());
    }
    ~DecodeState() { lua_close(L); }
    void decode_once() {
        lua_pushvalue(L, -2);
        lua_pushvalue(L, -2);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    lua_State* L;
};

void BM_DecodePublished(benchmark::State& state) {
    DecodeState s(luaopen_cjson);
    for (auto _ : state) s.decode_once();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_DecodePublished)->Unit(benchmark::kMillisecond);

void BM_DecodeLuaNil(benchmark::State& state) {
    DecodeState s(luaopen_cjson_lua_nil);
    for (auto _ : state) s.decode_once();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_DecodeLuaNil)->Unit(benchmark::kMillisecond);

// Runs `calls` calls of an empty function, watched by a hook of the module or not. The compiler
// is off in both, so the difference is the hook's own cost: two events per call.
void run_calls(benchmark::State& state, bool watched) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_lua_extensions(L);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    const char* code =
        "local watched, calls = ...\n"
        "local hook = require('hook')\n"
        "local function f() end\n"
        "local h = hook.new({config = {}, save = function() end})\n"
        "if watched then debug.sethook(h, 'cr') end\n"
        "for i = 1, calls do f() end\n"
        "debug.sethook()\n";
    luaL_loadstring(L, code);
    const int calls = 100000;
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushboolean(L, watched);
        lua_pushinteger(L, calls);
        lua_call(L, 2, 0);
    }
    state.SetItemsProcessed(state.iterations() * calls * 2);  // events: a call and a return each
    lua_close(L);
}

void BM_CallsUnwatched(benchmark::State& state) { run_calls(state, false); }
BENCHMARK(BM_CallsUnwatched)->Unit(benchmark::kMillisecond);

void BM_CallsWatched(benchmark::State& state) { run_calls(state, true); }
BENCHMARK(BM_CallsWatched)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
