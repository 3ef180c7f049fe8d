// Builds script chunks for the chunk tests: the built-in values as the build settings give them, an
// independent XXTEA encryptor (checked against published vectors) and the marked/prefixed layouts.
#pragma once

#include "ChunkKeys.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace chunktest {

// Byte strings; std::string keeps zero bytes and compares and prints well in assertions.
using Bytes = std::string;

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

inline Bytes heldPlusOne(const unsigned char* held, size_t length) {
    Bytes value(reinterpret_cast<const char*>(held), length);
    for (char& c : value) c = static_cast<char>(c + 1);
    return value;
}

inline Bytes chunkMarker() {
    static const unsigned char held[] = CLIENT_CHUNK_MARKER_HELD;
    return heldPlusOne(held, 6);
}

inline Bytes markerKey() {
    static const unsigned char held[] = CLIENT_CHUNK_MARKER_KEY_HELD;
    return heldPlusOne(held, 15);
}

inline Bytes secondKey() {
    static const unsigned char held[] = CLIENT_CHUNK_SECOND_KEY_HELD;
    return heldPlusOne(held, 15);
}

// 15 bytes: the prefix word, its zero byte and nine more.
inline Bytes prefixKey() {
    static const unsigned char bytes[] = CLIENT_CHUNK_PREFIX_KEY_BYTES;
    return Bytes(reinterpret_cast<const char*>(bytes), 15);
}

inline Bytes prefixWord() { return prefixKey().substr(0, 5); }

inline std::vector<uint32_t> toWords(const Bytes& bytes) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        words[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    return words;
}

inline Bytes fromWords(const std::vector<uint32_t>& words) {
    Bytes bytes;
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((w >> shift) & 0xFF));
    return bytes;
}

inline std::vector<uint32_t> keyWords(const Bytes& key) {
    Bytes padded = key.substr(0, 16);
    padded.resize(16, '\0');
    return toWords(padded);
}

// Corrected Block TEA encryption written from its round definition (neighbours taken modulo n),
// so that it shares no loop structure with the cipher under test.
inline std::vector<uint32_t> referenceEncrypt(std::vector<uint32_t> v, const std::vector<uint32_t>& k) {
    const size_t n = v.size();
    if (n < 2) return v;
    uint32_t sum = 0;
    for (size_t round = 0; round < 6 + 52 / n; ++round) {
        sum += 0x9E3779B9u;
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            const uint32_t y = v[(p + 1) % n];
            const uint32_t z = v[(p + n - 1) % n];
            const uint32_t mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
            v[p] += mx;
        }
    }
    return v;
}

// A payload as the client ships it: the plaintext's words, then a word holding `lengthWord`.
inline Bytes encryptPayloadWithLength(const Bytes& plain, uint32_t lengthWord, const Bytes& key) {
    std::vector<uint32_t> words = toWords(plain);
    words.push_back(lengthWord);
    return fromWords(referenceEncrypt(words, keyWords(key)));
}

inline Bytes encryptPayload(const Bytes& plain, const Bytes& key) {
    return encryptPayloadWithLength(plain, static_cast<uint32_t>(plain.size()), key);
}

inline Bytes markedChunk(const Bytes& plain, const Bytes& key = markerKey()) {
    return chunkMarker() + encryptPayload(plain, key);
}

inline Bytes prefixedChunk(const Bytes& plain, char freeByte = 'x', const Bytes& key = prefixKey()) {
    return prefixKey().substr(0, 6) + freeByte + encryptPayload(plain, key);
}

inline unsigned char* bytesOf(Bytes& b) { return reinterpret_cast<unsigned char*>(&b[0]); }
inline Bytes asBytes(const unsigned char* p, size_t n) { return Bytes(reinterpret_cast<const char*>(p), n); }

}  // namespace chunktest
