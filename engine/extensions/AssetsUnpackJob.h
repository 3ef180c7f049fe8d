// One archive of an update unpacked on a worker thread: a zip package of the chain (only the
// files the manifest lists, each checked while it is inflated) or a compressed asset (unpacked
// beside itself). A package can be followed while it downloads.
//
// The worker reads only the fields set before it starts, the archive's growing length and the
// input's end; it publishes its outcome through `finished`, after which the main thread reads it
// (or the main thread calls stop() and joins). Nothing of the manager is reachable from the worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "base/ZipUnpack.h"

namespace cocos2d {
namespace extension {

class AssetsUnpackJob {
public:
    std::string archive;
    std::string partial;     // where the download writes it until it is whole
    std::string stage;       // scratch folder of this job alone; gone when the job ends
    std::string dest;        // where the kept files go, by their path inside the archive
    std::string destInTemp;  // dest below the temporary folder ("" at its top)
    bool filtered = false;
    bool package = false;  // a zip package of the chain, not a compressed asset
    std::unordered_map<std::string, ZipEntryExpectation> only;
    bool streaming = false;  // followed while the download writes it
    std::string md5;         // the archive's, checked before anything leaves the stage ("": none)

    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool ok = false;
    bool refused = false;  // the archive is not the one the manifest names
    std::string error;
    ZipUnpackResult result;
    std::thread thread;
    // Called on the worker once `finished` is set; the job stays alive meanwhile.
    std::function<void()> onFinished;

    // Download thread: this many more bytes of the archive are written.
    void arrived(size_t length);
    // Main thread: the archive is whole, at `archive`, and its size checked.
    void endInput();
    void stop();

    // The archive is consumed either way; on failure nothing this job wrote stays.
    void run();

private:
    // Unpacks (and hashes) the archive while it downloads; true when every part got through.
    bool unpackWhileStreaming(const ZipUnpackOptions& options, std::string* streamedMd5);
    // Checks the names against the temporary folder's own files, then moves the staged files
    // into dest; on failure nothing stays.
    void moveIntoDest();
    // Hands the archive's bytes to sink as the download writes them, through a descriptor of its
    // own (which stays valid when the finished file is renamed), passing over the bytes that skip()
    // says it took without a look; true when every byte up to the input's end was handed over.
    bool follow(const std::function<void(const unsigned char*, size_t)>& sink, const std::function<uint64_t()>& skip);

    std::mutex _lock;
    std::condition_variable _wake;
    uint64_t _available = 0;   // under _lock
    bool _inputEnded = false;  // under _lock
};

}  // namespace extension
}  // namespace cocos2d
