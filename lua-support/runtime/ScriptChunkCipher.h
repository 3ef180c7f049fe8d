// Recognises encrypted script chunks (marked or prefixed) and turns them back into plaintext with
// XXTEA under the built-in keys; the Lua stack's chunk loaders are its only users.
#pragma once

#include <cstdint>

// Returns data itself when the chunk is neither marked nor prefixed (outLength = length). A
// recognised chunk sets *allocated to true and returns a new malloc'd plaintext (m bytes and one
// uncounted zero byte, to be released with free), or null when it does not decrypt. *allocated is
// only ever set to true; the caller starts it at false.
unsigned char* decryptScriptChunk(unsigned char* data, uint32_t length, uint32_t* outLength, bool* allocated);

// XXTEA-decrypts length bytes under key (zero-padded or cut to 16 bytes); useBuiltInKey takes the
// marker key instead. Returns a new malloc'd plaintext with a trailing zero byte, or null (and
// *outLength 0) when the embedded length word does not fit the payload.
unsigned char* decryptWithKey(const unsigned char* data, uint32_t length, const unsigned char* key, uint32_t keyLength,
                              uint32_t* outLength, bool useBuiltInKey);

// The dispatcher with the second key on the marked path and no allocation flag; when nothing is
// recognised it returns data and leaves *outLength alone.
unsigned char* decryptScriptChunkAlt(unsigned char* data, uint32_t length, uint32_t* outLength);

// Encrypts under the marker key (key and keyLength are not used): ceil(length / 4) words plus a
// length word, 4n bytes in a malloc'd buffer of 4n + 1 with a closing zero. Prefixed with the chunk
// marker, the result is a marked chunk. Null when the output would not fit 32 bits or memory runs out.
unsigned char* encryptWithBuiltInKey(const unsigned char* data, uint32_t length, const unsigned char* key,
                                     uint32_t keyLength, uint32_t* outLength);

// Adds 1 to each of length bytes in place; returns buffer.
unsigned char* unscrambleBytes(unsigned char* buffer, uint32_t length);
