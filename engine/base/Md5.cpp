#include "base/Md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <vector>

namespace cocos2d {

Md5Stream::Md5Stream() : _ctx(EVP_MD_CTX_new()) { reset(); }

Md5Stream::~Md5Stream() { EVP_MD_CTX_free(_ctx); }

void Md5Stream::reset() { _ok = _ctx != nullptr && EVP_DigestInit_ex(_ctx, EVP_md5(), nullptr) == 1; }

void Md5Stream::update(const void* bytes, size_t length) {
    if (_ok && length > 0) _ok = EVP_DigestUpdate(_ctx, bytes, length) == 1;
}

std::string Md5Stream::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    const bool ok = _ok && EVP_DigestFinal_ex(_ctx, digest, &len) == 1;
    reset();
    if (!ok) return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string fileMd5(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "";
    Md5Stream md5;
    std::vector<unsigned char> buffer(256 * 1024);
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        md5.update(buffer.data(), n);
        if (n < buffer.size()) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    std::string digest = md5.finish();
    return ok ? digest : "";
}

}  // namespace cocos2d
