// Script chunk decryption against a plain XXTEA loop over the same words, and loading an encrypted
// script against the same script in plain text.
#include "ChunkKeys.h"
#include "LuaStack.h"
#include "ScriptChunkCipher.h"
#include "ScriptLaunchKeys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kChunkBytes = 1u << 20;

std::string restoredMarker() {
    static const unsigned char held[] = CLIENT_CHUNK_MARKER_HELD;
    std::string marker(reinterpret_cast<const char*>(held), 6);
    for (char& c : marker) c = static_cast<char>(c + 1);
    return marker;
}

std::vector<unsigned char> patternedPlaintext(size_t length) {
    std::vector<unsigned char> plain(length);
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>("local x = 1 -- text\n"[i % 20]);
    return plain;
}

// A marked chunk of `plain`, built with the cipher's own encryption.
std::vector<unsigned char> markedChunk(const std::vector<unsigned char>& plain) {
    uint32_t cipherLength = 0;
    unsigned char* cipher =
        encryptWithBuiltInKey(plain.data(), static_cast<uint32_t>(plain.size()), nullptr, 0, &cipherLength);
    const std::string marker = restoredMarker();
    std::vector<unsigned char> chunk(marker.size() + cipherLength);
    std::memcpy(chunk.data(), marker.data(), marker.size());
    std::memcpy(chunk.data() + marker.size(), cipher, cipherLength);
    std::free(cipher);
    return chunk;
}

// The reference: the published decryption loop, in place, over already packed words.
void referenceDecrypt(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = rounds * 0x9E3779B9u;
    uint32_t y = v[0], z;
    do {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; p--) {
            z = v[p - 1];
            y = v[p] -= (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        }
        z = v[n - 1];
        y = v[0] -= (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        sum -= 0x9E3779B9u;
    } while (--rounds);
}

template <typename Work>
double secondsFor(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration times the reference loop and then the dispatcher on the same 1 MiB payload;
// the iteration time is the dispatcher's, and reference_ratio = reference time / dispatcher time.
void BM_DecryptScriptChunk1MiB(benchmark::State& state) {
    std::vector<unsigned char> chunk = markedChunk(patternedPlaintext(kChunkBytes));
    const size_t payload = chunk.size() - 6;
    std::vector<uint32_t> words(payload / 4);
    std::memcpy(words.data(), chunk.data() + 6, payload);
    const uint32_t key[4] = {1, 2, 3, 4};  // the key's value does not change the work
    double referenceSeconds = 0, chunkSeconds = 0;
    for (auto _ : state) {
        // Decrypting the result again costs the same as decrypting the original words.
        referenceSeconds += secondsFor([&] {
            referenceDecrypt(words.data(), static_cast<uint32_t>(words.size()), key);
            benchmark::DoNotOptimize(words.data());
            benchmark::ClobberMemory();
        });
        uint32_t outLength = 0;
        const double seconds = secondsFor([&] {
            bool allocated = false;
            unsigned char* plain =
                decryptScriptChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), &outLength, &allocated);
            benchmark::DoNotOptimize(plain);
            std::free(plain);
        });
        chunkSeconds += seconds;
        state.SetIterationTime(seconds);
        if (outLength != kChunkBytes) state.SkipWithError("chunk did not decrypt");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kChunkBytes));
    state.counters["reference_ms"] = 1e3 * referenceSeconds / static_cast<double>(state.iterations());
    state.counters["reference_ratio"] = chunkSeconds > 0 ? referenceSeconds / chunkSeconds : 0;
}
BENCHMARK(BM_DecryptScriptChunk1MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

// A script of about 200 KiB: many small functions and a data table, as game scripts have.
std::vector<unsigned char> script200KiB() {
    std::string source = "local M = {}\n";
    for (int i = 0; source.size() < 200 * 1024; ++i) {
        source += "function M.handler" + std::to_string(i) +
                  "(self, event, value)\n"
                  "    if event == 'touch' then return self.items[" +
                  std::to_string(i % 97) + "] + value * 2 end\n    return { id = " + std::to_string(i) +
                  ", name = 'item_" + std::to_string(i) + "', tags = { 'a', 'b', 'c' } }\nend\n";
    }
    source += "return M\n";
    return std::vector<unsigned char>(source.begin(), source.end());
}

// Loads (compiles, without running) the plain script and its marked form through luaLoadBuffer
// with decryption on; the iteration time is the encrypted load's, plain_ms the plain one's.
void BM_LoadEncryptedScript200KiB(benchmark::State& state) {
    std::unique_ptr<LuaStack> stack(LuaStack::create());
    stack->setXXTEAKeyAndSign(clientScriptKey(), CLIENT_SCRIPT_KEY_LENGTH, clientScriptSign(),
                              CLIENT_SCRIPT_SIGN_LENGTH);
    lua_State* L = stack->getLuaState();
    const std::vector<unsigned char> plain = script200KiB();
    const std::vector<unsigned char> marked = markedChunk(plain);
    auto load = [&](const std::vector<unsigned char>& chunk) {
        if (stack->luaLoadBuffer(L, reinterpret_cast<const char*>(chunk.data()), static_cast<int>(chunk.size()),
                                 "bench") != 0)
            state.SkipWithError("script did not load");
        lua_settop(L, 0);
    };
    double plainSeconds = 0, encryptedSeconds = 0;
    for (auto _ : state) {
        plainSeconds += secondsFor([&] { load(plain); });
        const double seconds = secondsFor([&] { load(marked); });
        encryptedSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain.size()));
    state.counters["plain_ms"] = 1e3 * plainSeconds / static_cast<double>(state.iterations());
    state.counters["encrypted_overhead"] = plainSeconds > 0 ? encryptedSeconds / plainSeconds - 1 : 0;
}
BENCHMARK(BM_LoadEncryptedScript200KiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
