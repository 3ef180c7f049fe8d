// MD5 over bytes that arrive in pieces (downloads, inflated zip entries), and over a whole file.
#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace cocos2d {

class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void update(const void* bytes, size_t length);
    // The lower-case hex digest of everything given since the start (or the last reset), or ""
    // when the digest could not be computed; the stream starts over afterwards.
    std::string finish();
    void reset();

private:
    ::evp_md_ctx_st* _ctx;
    bool _ok = false;
};

// The lower-case hex md5 of a file, or "" when it cannot be read.
std::string fileMd5(const std::string& path);

}  // namespace cocos2d
