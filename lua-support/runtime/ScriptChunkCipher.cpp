// Script chunk cipher: marker/prefix recognition and XXTEA (Corrected Block TEA) over 32-bit
// little-endian words. The marker and keys come from the build settings (generated ChunkKeys.h).
#include "ScriptChunkCipher.h"

#include "ChunkKeys.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr uint32_t kMarkerLength = 6;
constexpr uint32_t kBuiltInKeyLength = 15;
constexpr uint32_t kKeyBytes = 16;

// Held one less per byte (and one byte longer for a terminating zero) until start-up restores them.
unsigned char s_markerKey[kBuiltInKeyLength + 1] = CLIENT_CHUNK_MARKER_KEY_HELD;
unsigned char s_chunkMarker[kMarkerLength + 1] = CLIENT_CHUNK_MARKER_HELD;
unsigned char s_secondKey[kBuiltInKeyLength + 1] = CLIENT_CHUNK_SECOND_KEY_HELD;

// The prefix key is the constant data that begins at the prefix word, so its first six bytes are
// the word and its terminating zero.
const unsigned char s_prefixKey[kBuiltInKeyLength + 1] = CLIENT_CHUNK_PREFIX_KEY_BYTES;
constexpr uint32_t kPrefixCompared = 6;  // the word and its zero; the 7th prefix byte is free
constexpr uint32_t kPrefixLength = 7;

// Start-up initialisers; dynamic initialisation within one file runs in this order, before main.
const bool s_markerKeyRestored = unscrambleBytes(s_markerKey, kBuiltInKeyLength) != nullptr;
const bool s_markerRestored = unscrambleBytes(s_chunkMarker, kMarkerLength) != nullptr;
const bool s_secondKeyRestored = unscrambleBytes(s_secondKey, kBuiltInKeyLength) != nullptr;

uint32_t wordCount(uint32_t length) { return length / 4 + (length % 4 != 0 ? 1 : 0); }

// Byte i goes to word i / 4 at bit 8 * (i % 4); the words must hold wordCount(length) entries.
void packWords(const unsigned char* bytes, uint32_t length, uint32_t* words) {
    const uint32_t n = wordCount(length);
    if (n == 0) return;
    words[n - 1] = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(words, bytes, length);
#else
    for (uint32_t w = 0; w < n; ++w) words[w] = 0;
    for (uint32_t i = 0; i < length; ++i) words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
#endif
}

// Puts each word's bytes in little-endian order where they lie (nothing to do on such hosts).
void wordsToBytesInPlace(uint32_t* words, uint32_t n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    (void)words;
    (void)n;
#else
    for (uint32_t w = 0; w < n; ++w) {
        const uint32_t v = words[w];
        auto* b = reinterpret_cast<unsigned char*>(&words[w]);
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    }
#endif
}

// The key always counts as 16 bytes: shorter keys are zero-padded, longer ones cut.
void packKey(const unsigned char* key, uint32_t keyLength, uint32_t keyWords[4]) {
    unsigned char padded[kKeyBytes] = {};
    if (key != nullptr && keyLength > 0) std::memcpy(padded, key, keyLength < kKeyBytes ? keyLength : kKeyBytes);
    packWords(padded, kKeyBytes, keyWords);
}

inline uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e, const uint32_t k[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

uint32_t cycleCount(uint32_t n) { return 6 + 52 / n; }

// XXTEA over n > 1 words; a single word is left as it is.
void xxteaEncrypt(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    if (n < 2) return;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    for (uint32_t cycles = cycleCount(n); cycles > 0; --cycles) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p) z = v[p] += mix(v[p + 1], z, sum, p, e, k);
        z = v[n - 1] += mix(v[0], z, sum, p, e, k);
    }
}

void xxteaDecrypt(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    if (n < 2) return;
    const uint32_t cycles = cycleCount(n);
    uint32_t sum = cycles * kDelta;
    uint32_t y = v[0];
    for (uint32_t c = cycles; c > 0; --c) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        for (; p > 0; --p) y = v[p] -= mix(y, v[p - 1], sum, p, e, k);
        y = v[0] -= mix(y, v[n - 1], sum, p, e, k);
        sum -= kDelta;
    }
}

// A new array of n words holding the packed bytes (n may exceed what they fill), with one spare
// byte so that the array can end as a zero-terminated result. Null when memory runs out.
uint32_t* newPackedWords(const unsigned char* bytes, uint32_t length, uint32_t n) {
    auto* words = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(uint32_t) + 1));
    if (words != nullptr) packWords(bytes, length, words);
    return words;
}

// The tests shared by both dispatchers, in their fixed order. `recognised` reports whether the
// chunk was taken as marked or prefixed; the caller decides what an unrecognised chunk reports.
unsigned char* dispatch(unsigned char* data, uint32_t length, uint32_t* outLength, const unsigned char* markerKey,
                        bool* recognised) {
    *recognised = false;
    if (length == 0) {
        *outLength = 0;
        return data;
    }
    if (length > kMarkerLength && std::memcmp(data, s_chunkMarker, kMarkerLength) == 0) {
        *recognised = true;
        return decryptWithKey(data + kMarkerLength, length - kMarkerLength, markerKey, kBuiltInKeyLength, outLength,
                              false);
    }
    if (length > kPrefixLength && std::memcmp(data, s_prefixKey, kPrefixCompared) == 0) {
        *recognised = true;
        return decryptWithKey(data + kPrefixLength, length - kPrefixLength, s_prefixKey, kBuiltInKeyLength, outLength,
                              false);
    }
    return data;
}

}  // namespace

unsigned char* decryptScriptChunk(unsigned char* data, uint32_t length, uint32_t* outLength, bool* allocated) {
    bool recognised = false;
    unsigned char* result = dispatch(data, length, outLength, s_markerKey, &recognised);
    if (recognised)
        *allocated = true;
    else if (length != 0)
        *outLength = length;
    return result;
}

unsigned char* decryptScriptChunkAlt(unsigned char* data, uint32_t length, uint32_t* outLength) {
    bool recognised = false;
    return dispatch(data, length, outLength, s_secondKey, &recognised);
}

unsigned char* decryptWithKey(const unsigned char* data, uint32_t length, const unsigned char* key, uint32_t keyLength,
                              uint32_t* outLength, bool useBuiltInKey) {
    *outLength = 0;
    if (useBuiltInKey) {
        key = s_markerKey;
        keyLength = kBuiltInKeyLength;
    }
    const uint32_t n = wordCount(length);
    if (n == 0) return nullptr;  // no length word to read
    uint32_t keyWords[4];
    packKey(key, keyLength, keyWords);
    uint32_t* words = newPackedWords(data, length, n);
    if (words == nullptr) return nullptr;
    xxteaDecrypt(words, n, keyWords);

    // Unsigned 32-bit on purpose: for n = 1 the lower bound wraps and nothing passes.
    const uint32_t m = words[n - 1];
    const uint32_t byteCount = 4u * n;
    if (m < byteCount - 7u || m > byteCount - 4u) {
        std::free(words);
        return nullptr;
    }
    // The plaintext already lies at the start of the word array in byte order, so the array itself
    // becomes the m + 1 byte result: no second 1 MiB allocation and copy for a large chunk.
    auto* plain = reinterpret_cast<unsigned char*>(words);
    wordsToBytesInPlace(words, n);
    plain[m] = 0;
    auto* result = static_cast<unsigned char*>(std::realloc(plain, static_cast<size_t>(m) + 1));
    *outLength = m;
    return result != nullptr ? result : plain;
}

unsigned char* encryptWithBuiltInKey(const unsigned char* data, uint32_t length, const unsigned char* /*key*/,
                                     uint32_t /*keyLength*/, uint32_t* outLength) {
    *outLength = 0;
    const uint64_t n64 = static_cast<uint64_t>(wordCount(length)) + 1;
    if (n64 * 4 > UINT32_MAX) return nullptr;
    const auto n = static_cast<uint32_t>(n64);
    uint32_t keyWords[4];
    packKey(s_markerKey, kBuiltInKeyLength, keyWords);
    uint32_t* words = newPackedWords(data, length, n);
    if (words == nullptr) return nullptr;
    words[n - 1] = length;
    xxteaEncrypt(words, n, keyWords);

    wordsToBytesInPlace(words, n);
    auto* cipher = reinterpret_cast<unsigned char*>(words);
    const uint32_t byteCount = 4u * n;
    cipher[byteCount] = 0;
    *outLength = byteCount;
    return cipher;
}

unsigned char* unscrambleBytes(unsigned char* buffer, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
    return buffer;
}
