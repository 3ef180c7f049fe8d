// Fuzzes the script chunk dispatcher with arbitrary chunks: no read outside the input, a
// plaintext that honours its reported length, and encryption that always round-trips.
#include "ChunkKeys.h"
#include "ScriptChunkCipher.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void checkDecrypted(const unsigned char* input, uint32_t size, const unsigned char* result, uint32_t outLength,
                    bool allocated) {
    if (!allocated) {
        if (result != input || outLength != size) std::abort();
        return;
    }
    if (result == nullptr) {
        if (outLength != 0) std::abort();
        return;
    }
    if (result[outLength] != 0)  // touches the whole reported range's end under ASan
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // An exact-size heap copy so that ASan sees any read past the chunk.
    std::vector<unsigned char> chunk(data, data + size);
    auto* bytes = chunk.empty() ? nullptr : chunk.data();
    const auto length = static_cast<uint32_t>(size);

    uint32_t outLength = 0;
    bool allocated = false;
    unsigned char* plain = decryptScriptChunk(bytes, length, &outLength, &allocated);
    checkDecrypted(bytes, length, plain, outLength, allocated);
    if (allocated) std::free(plain);

    outLength = 0;
    unsigned char* alt = decryptScriptChunkAlt(bytes, length, &outLength);
    if (alt != bytes) std::free(alt);

    // The same bytes as a plaintext: marked after encryption, they must come back unchanged.
    uint32_t cipherLength = 0;
    unsigned char* cipher = encryptWithBuiltInKey(bytes, length, nullptr, 0, &cipherLength);
    if (cipher == nullptr) std::abort();
    static const unsigned char heldMarker[] = CLIENT_CHUNK_MARKER_HELD;
    std::vector<unsigned char> marked(heldMarker, heldMarker + 6);
    for (unsigned char& b : marked) ++b;
    marked.insert(marked.end(), cipher, cipher + cipherLength);
    std::free(cipher);
    outLength = 0;
    allocated = false;
    unsigned char* back =
        decryptScriptChunk(marked.data(), static_cast<uint32_t>(marked.size()), &outLength, &allocated);
    const bool same =
        size == 0 ? back == nullptr : back != nullptr && outLength == length && std::memcmp(back, bytes, size) == 0;
    std::free(back);
    if (!allocated || !same) std::abort();
    return 0;
}
