/*
 * Computes MD5 with OpenSSL's EVP interface: a reusable stream, a pipe that hashes large inputs on
 * its own thread, and a whole-file helper. A failed EVP step sticks in the stream until reset,
 * making the digest "". The pipe hashes inline until its limit is passed, then queues 1 MiB blocks
 * for its thread in FIFO order after the inline bytes, so the digest still covers every byte in
 * order; finish flushes the partial block and joins the thread.
 */
#include "base/Md5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

namespace cocos2d {

Md5Stream::Md5Stream() : _ctx(EVP_MD_CTX_new()) { reset(); }

Md5Stream::~Md5Stream() { EVP_MD_CTX_free(_ctx); }

void Md5Stream::reset() { _ok = _ctx != nullptr && EVP_DigestInit_ex(_ctx, EVP_md5(), nullptr) == 1; }

void Md5Stream::update(const void* bytes, size_t length) {
    // Once a step has failed, later updates are skipped, so finish returns "".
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

Md5Pipe::~Md5Pipe() { stopThread(true); }

void Md5Pipe::update(const void* bytes, size_t length) {
    if (length == 0) return;
    _seen += length;
    // With the 1 MiB default and updates of 600 KiB each, the first is hashed inline and the
    // second passes the limit, starts the thread and is queued. A failed start is retried on every
    // later update.
    if (!_threaded && _seen > _inlineBytes) {
        try {
            _thread = std::thread([this] { hashLoop(); });
            _threaded = true;
        } catch (const std::system_error&) {
            // No thread to spare: hashed here, as a small input is.
        }
    }
    if (!_threaded) {
        _md5.update(bytes, length);
        return;
    }
    const auto* in = static_cast<const unsigned char*>(bytes);
    while (length > 0) {
        if (_block.capacity() < kBlockBytes) _block.reserve(kBlockBytes);
        const size_t n = std::min(length, kBlockBytes - _block.size());
        _block.insert(_block.end(), in, in + n);
        in += n;
        length -= n;
        if (_block.size() == kBlockBytes) handOver();
    }
}

void Md5Pipe::handOver() {
    if (_block.empty()) return;
    std::unique_lock<std::mutex> hold(_lock);
    // The check comes before adding, so the queue may briefly exceed the limit by up to one block.
    _room.wait(hold, [this] { return _waitingBytes < kMaxWaitingBytes; });
    _waitingBytes += _block.size();
    _ready.push_back(std::move(_block));
    _block = std::vector<unsigned char>();
    _wake.notify_one();
}

void Md5Pipe::hashLoop() {
    std::unique_lock<std::mutex> hold(_lock);
    for (;;) {
        _wake.wait(hold, [this] { return _end || !_ready.empty(); });
        // With the end flag set, queued blocks are still hashed first; only an empty queue ends
        // the loop.
        if (_ready.empty()) return;  // the end, and everything hashed
        std::vector<unsigned char> block = std::move(_ready.front());
        _ready.pop_front();
        hold.unlock();
        _md5.update(block.data(), block.size());
        hold.lock();
        _waitingBytes -= block.size();
        _room.notify_one();
    }
}

void Md5Pipe::stopThread(bool dropWaiting) {
    if (!_threaded) return;
    {
        std::lock_guard<std::mutex> hold(_lock);
        if (dropWaiting) {
            // Dropping the queue does not cut short a block already being hashed; join waits for
            // it.
            _ready.clear();
            _waitingBytes = 0;
        }
        _end = true;
        _wake.notify_one();
    }
    _thread.join();
    _threaded = false;
    _end = false;
}

std::string Md5Pipe::finish() {
    if (_threaded) {
        handOver();
        stopThread(false);
    }
    _block.clear();
    // The count starts over, so the next input is hashed inline again until it passes the limit.
    _seen = 0;
    return _md5.finish();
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
        // A short read means end of file or an error, which ferror tells apart; an empty file
        // yields the digest of no bytes.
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
