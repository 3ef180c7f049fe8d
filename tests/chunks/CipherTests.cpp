// The script chunk cipher: round trips, hand-built marked and prefixed chunks, the dispatcher's
// order and length boundaries, and chunks that must not decrypt.
#include "ChunkTestKit.h"
#include "ScriptChunkCipher.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace chunktest;

namespace {

// Keeps what decryptScriptChunk hands back; `owned` takes the buffer only when `allocated` is set,
// so a pointer that still points into the caller's chunk is never freed. `outLength` starts at a
// value no test expects, so each check shows that the call wrote it.
struct DecryptResult {
    unsigned char* pointer = nullptr;
    MallocBuffer owned;
    uint32_t outLength = 0xDEADBEEF;
    bool allocated = false;
    Bytes text() const { return asBytes(pointer, outLength); }
};

// The chunk is taken by non-const reference because bytesOf needs writable bytes. When nothing is
// allocated, r.pointer points into `chunk`, so the chunk must outlive the result.
DecryptResult decrypt(Bytes& chunk) {
    DecryptResult r;
    r.pointer = decryptScriptChunk(bytesOf(chunk), static_cast<uint32_t>(chunk.size()), &r.outLength, &r.allocated);
    if (r.allocated) r.owned.reset(r.pointer);
    return r;
}

// Deterministic filler. The (i >> 8) term shifts each 256-byte block, so long inputs do not repeat
// every 256 bytes. With seed 7, byte 0 is 119 and byte 1 is 250.
Bytes patterned(size_t length, unsigned seed = 7) {
    Bytes b(length, '\0');
    for (size_t i = 0; i < length; ++i) b[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return b;
}

}  // namespace

// Only referenceEncrypt is checked against the vector table here; the later tests that compare the
// real cipher with it rely on this check.
TEST(ChunkCipherReference, MatchesPublishedXxteaVectors) {
    struct Vector {
        std::vector<uint32_t> key, plain, cipher;
    };
    const Vector vectors[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x053704AB, 0x575D8C80}},
        {{0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF}, {0x01020304, 0x05060708}, {0x961D49FC, 0x61FF12D6}},
        {{0, 0, 0, 0}, {0, 0, 0}, {0x5E3CD3F0, 0xE109E3CE, 0x79D7C945}},
        {{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210},
         {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555},
         {0x848D23EB, 0xF2F9F385, 0x4B856C79, 0xE9B5CC84, 0xD409BA69}},
    };
    for (const Vector& v : vectors) EXPECT_EQ(referenceEncrypt(v.plain, v.key), v.cipher);
}

TEST(ChunkCipher, EncryptionRoundTripsThroughTheMarkedFormat) {
    const size_t lengths[] = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 203, 4093, 65536, (1u << 20) + 3};
    // The lengths cover every remainder modulo 4 around one and four words, plus sizes of several
    // pages and just over a mebibyte.
    for (size_t m : lengths) {
        SCOPED_TRACE(m);
        Bytes plain = patterned(m);
        uint32_t cipherLength = 1;
        MallocBuffer cipher(encryptWithBuiltInKey(bytesOf(plain), static_cast<uint32_t>(m), nullptr, 0, &cipherLength));
        ASSERT_TRUE(cipher);
        // The payload is the plaintext rounded up to whole words plus one length word. For m = 5:
        // (5 + 3) / 4 = 2 words, plus 1, so 12 bytes.
        ASSERT_EQ(cipherLength, 4 * ((m + 3) / 4 + 1));
        // Reads one byte past cipherLength, so the buffer must hold a closing zero after the
        // payload.
        EXPECT_EQ(cipher.get()[cipherLength], 0);
        // Same words as the independent encryptor under the marker key.
        ASSERT_EQ(asBytes(cipher.get(), cipherLength), encryptPayload(plain, markerKey()));

        // The marker is six bytes long, the count that chunkMarker unscrambles, which is why the
        // in-place position checked below is chunk + 6.
        Bytes chunk = chunkMarker() + asBytes(cipher.get(), cipherLength);
        DecryptResult r = decrypt(chunk);
        ASSERT_TRUE(r.allocated);
        ASSERT_NE(r.pointer, nullptr);
        // A marked chunk decrypts into a fresh buffer, never in place inside the chunk.
        EXPECT_NE(r.pointer, bytesOf(chunk) + 6);
        ASSERT_EQ(r.outLength, m);
        EXPECT_TRUE(r.text() == plain);
        EXPECT_EQ(r.pointer[m], 0) << "the plaintext is followed by one zero byte";
    }
}

// Both calls must give the same bytes, so a caller cannot pick the key by passing one.
TEST(ChunkCipher, EncryptionIgnoresTheGivenKey) {
    Bytes plain = "print('x')";
    const unsigned char otherKey[] = "0123456789abcdef";
    uint32_t a = 0, b = 0;
    MallocBuffer withKey(encryptWithBuiltInKey(bytesOf(plain), 10, otherKey, 16, &a));
    MallocBuffer without(encryptWithBuiltInKey(bytesOf(plain), 10, nullptr, 0, &b));
    ASSERT_EQ(a, b);
    EXPECT_EQ(asBytes(withKey.get(), a), asBytes(without.get(), b));
}

// The empty plaintext's payload is recognised as a marked chunk, since allocated is set, but it
// still yields null and a zero length.
TEST(ChunkCipher, EmptyPlaintextEncryptsToOneWordThatNeverDecrypts) {
    uint32_t length = 99;
    MallocBuffer cipher(encryptWithBuiltInKey(nullptr, 0, nullptr, 0, &length));
    ASSERT_TRUE(cipher);
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(asBytes(cipher.get(), 5), Bytes(5, '\0')) << "one word holding 0, then the closing zero";
    Bytes chunk = chunkMarker() + asBytes(cipher.get(), 4);
    DecryptResult r = decrypt(chunk);
    EXPECT_TRUE(r.allocated);
    EXPECT_EQ(r.pointer, nullptr);
    EXPECT_EQ(r.outLength, 0u);
}

// The free byte after the six prefix bytes takes values 'x', zero, 0xFF and the marker's first
// byte; decryption succeeds for each, so its value does not matter.
TEST(ChunkCipher, HandBuiltMarkedAndPrefixedChunksDecrypt) {
    const Bytes plain = "return { answer = 42 }\n";
    struct Case {
        const char* name;
        Bytes chunk;
    };
    const Case cases[] = {
        {"marked", markedChunk(plain)},
        {"prefixed, free byte x", prefixedChunk(plain, 'x')},
        {"prefixed, free byte 0", prefixedChunk(plain, '\0')},
        {"prefixed, free byte FF", prefixedChunk(plain, '\xFF')},
        {"prefixed, free byte is the marker's first", prefixedChunk(plain, chunkMarker()[0])},
    };
    // Each case is copied because decrypt needs a mutable chunk and the case array is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        DecryptResult r = decrypt(c.chunk);
        ASSERT_TRUE(r.allocated);
        ASSERT_NE(r.pointer, nullptr);
        EXPECT_EQ(r.text(), plain);
        EXPECT_EQ(r.pointer[plain.size()], 0);
    }
}

// An unrecognised chunk returns the input pointer, with allocated false and outLength set to the
// input size. Exactly six marker bytes, or six prefix bytes plus the free byte, are not enough;
// one more byte makes a chunk recognised, as the null-result test below shows.
TEST(ChunkCipher, UnrecognisedAndShortChunksComeBackUnchanged) {
    struct Case {
        const char* name;
        Bytes chunk;
    };
    // prefixWord is five bytes, so "!" sits where the prefix key's zero byte belongs.
    Bytes prefixWrongZero = prefixWord() + "!" + encryptPayload("x = 1", prefixKey());
    const Case cases[] = {
        {"plain source", "print('hello')"},
        {"exactly the marker", chunkMarker()},
        {"marker with its last byte changed",
         chunkMarker().substr(0, 5) + static_cast<char>(chunkMarker()[5] ^ 1) + encryptPayload("x", markerKey())},
        {"prefix, zero and free byte: 7 bytes", prefixKey().substr(0, 6) + "x"},
        {"prefix word without its zero byte", prefixWrongZero},
        {"prefix word at 6 bytes", prefixKey().substr(0, 6)},
        {"a single byte", "\x1b"},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        DecryptResult r = decrypt(c.chunk);
        EXPECT_FALSE(r.allocated);
        EXPECT_EQ(r.pointer, bytesOf(c.chunk)) << "the same pointer, not a copy";
        EXPECT_EQ(r.outLength, c.chunk.size());
    }
}

// An empty chunk comes back as the same pointer with length 0, and `allocated` keeps whatever the
// caller stored in it. A null input with length 0 gives null.
TEST(ChunkCipher, EmptyChunkLeavesTheAllocatedFlagAlone) {
    Bytes empty;
    for (bool preset : {false, true}) {
        uint32_t outLength = 77;
        bool allocated = preset;
        EXPECT_EQ(decryptScriptChunk(bytesOf(empty), 0, &outLength, &allocated), bytesOf(empty));
        EXPECT_EQ(outLength, 0u);
        EXPECT_EQ(allocated, preset);
    }
    uint32_t outLength = 77;
    bool allocated = false;
    EXPECT_EQ(decryptScriptChunk(nullptr, 0, &outLength, &allocated), nullptr);
    EXPECT_EQ(outLength, 0u);
    EXPECT_FALSE(allocated);
}

// A recognised chunk that fails reports allocated with a null pointer and length 0, so the caller
// has nothing to free and must not fall back to the raw bytes.
TEST(ChunkCipher, RecognisedChunksThatDoNotDecryptGiveNull) {
    Bytes good = markedChunk("local t = {}\nreturn t\n");
    Bytes corrupt = good;
    // Byte 9 lies inside the payload's first word, just past the six marker bytes.
    corrupt[9] = static_cast<char>(corrupt[9] ^ 0x40);
    struct Case {
        const char* name;
        Bytes chunk;
    };
    const Case cases[] = {
        {"marker and a 1-byte payload", chunkMarker() + "A"},
        {"marker and a 4-byte payload", chunkMarker() + "ABCD"},
        {"marker and one word holding a plausible length", chunkMarker() + Bytes("\0\0\0\0", 4)},
        {"prefix and a 1-byte payload", prefixKey().substr(0, 6) + "xA"},
        {"prefix and a 4-byte payload", prefixKey().substr(0, 6) + "x" + Bytes("\0\0\0\0", 4)},
        {"marked under the second key", markedChunk("return 1", secondKey())},
        {"marked under the prefix key", markedChunk("return 1", prefixKey())},
        {"prefixed under the marker key", prefixedChunk("return 1", 'x', markerKey())},
        {"truncated by a byte", good.substr(0, good.size() - 1)},
        {"truncated by a word", good.substr(0, good.size() - 4)},
        {"truncated by five bytes", good.substr(0, good.size() - 5)},
        {"a byte flipped", corrupt},
        {"a word too many", good + "WXYZ"},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        DecryptResult r = decrypt(c.chunk);
        EXPECT_TRUE(r.allocated);
        EXPECT_EQ(r.pointer, nullptr);
        EXPECT_EQ(r.outLength, 0u);
    }
}

// The marked layer is removed first, and the decrypted text is not searched again for a prefix.
TEST(ChunkCipher, MarkerIsTestedBeforeThePrefixAndOnlyOneLayerIsRemoved) {
    // A marked chunk whose plaintext is itself a prefixed chunk comes back as that prefixed chunk.
    const Bytes inner = prefixedChunk("return 'inner'");
    Bytes chunk = markedChunk(inner);
    DecryptResult r = decrypt(chunk);
    ASSERT_NE(r.pointer, nullptr);
    EXPECT_EQ(r.text(), inner);
}

// Eight bytes become two words plus the length word, so n = 3. The length word must then be at
// least 4 * 3 - 7 = 5 and at most 4 * 3 - 4 = 8.
TEST(ChunkCipher, LengthWordMustFitThePayload) {
    // Three words of payload: the plaintext length must lie in [4n - 7, 4n - 4] = [5, 8].
    const Bytes eightBytes = "ABCDEFGH";
    struct Case {
        uint32_t lengthWord;
        bool decrypts;
    };
    const Case cases[] = {{0, false}, {4, false}, {5, true},   {6, true},
                          {8, true},  {9, false}, {12, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthWord);
        Bytes chunk = chunkMarker() + encryptPayloadWithLength(eightBytes, c.lengthWord, markerKey());
        DecryptResult r = decrypt(chunk);
        EXPECT_TRUE(r.allocated);
        if (c.decrypts) {
            ASSERT_NE(r.pointer, nullptr);
            // A length word below eight keeps only that many leading bytes; for 5, that is
            // "ABCDE".
            EXPECT_EQ(r.text(), eightBytes.substr(0, c.lengthWord));
            EXPECT_EQ(r.pointer[c.lengthWord], 0);
        } else {
            EXPECT_EQ(r.pointer, nullptr);
            EXPECT_EQ(r.outLength, 0u);
        }
    }
}

// Roughly one payload in 256 ends in a zero byte, so 4096 seeds are almost sure to find one.
TEST(ChunkCipher, ShortTailIsZeroPaddedToAWord) {
    // Find a payload whose last ciphertext byte is zero; dropping that byte must not matter.
    for (int seed = 0; seed < 4096; ++seed) {
        const Bytes plain = "return " + std::to_string(seed);
        Bytes payload = encryptPayload(plain, markerKey());
        if (payload.back() != '\0') continue;
        // The dropped last byte must be made up with a zero that completes the word before
        // decrypting.
        Bytes chunk = chunkMarker() + payload.substr(0, payload.size() - 1);
        DecryptResult r = decrypt(chunk);
        ASSERT_NE(r.pointer, nullptr);
        EXPECT_EQ(r.text(), plain);
        return;
    }
    FAIL() << "no payload ending in a zero byte found";
}

// decryptWithKey takes a bare payload with no marker. It uses the first 16 key bytes, zero-pads a
// shorter key, and uses the marker key instead when useBuiltInKey is set.
TEST(ChunkCipherKeys, DecryptWithKeyPadsCutsOrReplacesTheKey) {
    const Bytes plain = "key handling";
    const Bytes key16 = "0123456789ABCDEF";
    Bytes payload16 = encryptPayload(plain, key16);
    // keyWords already pads to 16 bytes, so the explicit zero only makes visible the key that the
    // 15-byte case must match.
    Bytes payload15 = encryptPayload(plain, key16.substr(0, 15) + '\0');
    Bytes payloadBuiltIn = encryptPayload(plain, markerKey());
    const Bytes longKey = key16 + "tail that does not count";
    struct Case {
        const char* name;
        Bytes* payload;
        Bytes key;
        bool useBuiltInKey;
    };
    const Case cases[] = {
        {"16-byte key", &payload16, key16, false},
        {"longer key, first 16 bytes", &payload16, longKey, false},
        {"15-byte key, zero-padded", &payload15, key16.substr(0, 15), false},
        {"built-in key replaces the given one", &payloadBuiltIn, key16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t outLength = 5;
        MallocBuffer out(decryptWithKey(bytesOf(*c.payload), static_cast<uint32_t>(c.payload->size()),
                                        reinterpret_cast<const unsigned char*>(c.key.data()),
                                        static_cast<uint32_t>(c.key.size()), &outLength, c.useBuiltInKey));
        ASSERT_TRUE(out);
        EXPECT_EQ(asBytes(out.get(), outLength), plain);
    }
    uint32_t outLength = 5;
    // A null payload gives null and resets outLength from 5 to 0.
    EXPECT_EQ(decryptWithKey(nullptr, 0, nullptr, 0, &outLength, false), nullptr);
    EXPECT_EQ(outLength, 0u);
}

// The alternate entry point decrypts marked chunks under the second key only, so a chunk made with
// the marker key fails. Prefixed chunks still decrypt with the prefix key.
TEST(ChunkCipherAlt, DecryptsMarkedChunksWithTheSecondKey) {
    const Bytes plain = "return 'alt'";
    struct Case {
        const char* name;
        Bytes chunk;
        bool decrypts;
    };
    const Case cases[] = {
        {"marked under the second key", markedChunk(plain, secondKey()), true},
        {"marked under the marker key", markedChunk(plain), false},
        {"prefixed", prefixedChunk(plain), true},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t outLength = 3;
        MallocBuffer out(decryptScriptChunkAlt(bytesOf(c.chunk), static_cast<uint32_t>(c.chunk.size()), &outLength));
        if (c.decrypts) {
            ASSERT_TRUE(out);
            EXPECT_EQ(asBytes(out.get(), outLength), plain);
        } else {
            EXPECT_FALSE(out);
            EXPECT_EQ(outLength, 0u);
        }
    }
    // Unlike decryptScriptChunk, an unrecognised chunk here returns the same pointer and leaves
    // outLength at its old value of 3.
    Bytes plainChunk = "print(1)";
    uint32_t outLength = 3;
    EXPECT_EQ(decryptScriptChunkAlt(bytesOf(plainChunk), 8, &outLength), bytesOf(plainChunk));
    EXPECT_EQ(outLength, 3u) << "an unrecognised chunk leaves outLength as it was";
}

// Adds one to each of the first `count` bytes only, wrapping 0xFF to 0x00; the fifth byte stays
// 0x10. This is the same transform heldPlusOne applies, and the call returns its argument.
TEST(ChunkCipherKeys, UnscrambleAddsOneToEachByteInPlace) {
    unsigned char bytes[] = {0x00, 0x41, 0xFE, 0xFF, 0x10};
    EXPECT_EQ(unscrambleBytes(bytes, 4), bytes);
    const unsigned char expected[] = {0x01, 0x42, 0xFF, 0x00, 0x10};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
}
