// MD5 over bytes that arrive in pieces (downloads, inflated zip entries), and over a whole file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// An md5 stream for large inputs: once more than inlineBytes have come, it hashes on a thread of
// its own and update() only copies, so the thread receiving a large body is not held up by the
// hash (md5 runs at about the speed of a fast local transfer). Small inputs never start the thread.
// One caller thread at a time.
class Md5Pipe {
public:
    static constexpr size_t kInlineBytes = 1u << 20;
    explicit Md5Pipe(size_t inlineBytes = kInlineBytes) : _inlineBytes(inlineBytes) {}
    ~Md5Pipe();
    Md5Pipe(const Md5Pipe&) = delete;
    Md5Pipe& operator=(const Md5Pipe&) = delete;

    void update(const void* bytes, size_t length);
    // As Md5Stream::finish, once the thread has hashed everything handed over.
    std::string finish();

private:
    // Blocks handed over, and how much may wait before update() waits for the thread.
    static constexpr size_t kBlockBytes = 1u << 20;
    static constexpr size_t kMaxWaitingBytes = 16u << 20;

    void handOver();
    void hashLoop();
    void stopThread(bool dropWaiting);

    Md5Stream _md5;  // the caller's until the thread starts, then the thread's until it is joined
    const size_t _inlineBytes;
    size_t _seen = 0;
    bool _threaded = false;
    std::vector<unsigned char> _block;  // the caller's, filling up
    std::thread _thread;
    std::mutex _lock;
    std::condition_variable _wake;                  // for the thread
    std::condition_variable _room;                  // for the caller
    std::deque<std::vector<unsigned char>> _ready;  // under _lock
    size_t _waitingBytes = 0;                       // under _lock
    bool _end = false;                              // under _lock
};

// The lower-case hex md5 of a file, or "" when it cannot be read.
std::string fileMd5(const std::string& path);

}  // namespace cocos2d
