// Fuzzes the streaming unzipper against the plain one, with and without an entry list. Whatever
// the bytes and however they arrive: nothing is written outside the scratch folders, no temporary
// file is left behind, a cancel always returns, and what the streamer accepts is exactly what
// unpacking the finished archive gives (same files kept and rejected, same bytes), split between
// any number of parts. Seed with fuzz/corpus/zip_stream/ (remade by running the target with
// ZIP_STREAM_SEEDS=<folder> set).
//
// Input: eight control bytes, then either the archive itself or (control bit 0) entries to write
// into a fresh archive followed by byte patches.
//   c0: bit0 build the archive, bits1-2 writer threads - 1, bits3-4 stream parts - 1 (at most 3),
//       bit5 pass over skippable bytes, bit6 feed only a prefix, bit7 use an entry list
//   c1,c2: seed of the arrival piece sizes
//   c3: low 2 bits how to cancel (0 none, 1 the stream after c3>>2 pieces, 2 a plain unpacking
//       before it starts, 3 a plain unpacking from another thread while it runs)
//   c4..c7: two bits per archive entry (in directory order) for the entry list: 0 not listed,
//       1 right md5 and size, 2 right md5 and any size, 3 a wrong md5 or size
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/Md5.h"
#include "base/ZipUnpack.h"

namespace fs = std::filesystem;
using cocos2d::ZipEntryExpectation;
using cocos2d::ZipUnpackOptions;
using cocos2d::ZipUnpackResult;

namespace {

using Tree = std::map<std::string, std::string>;
using Listing = std::unordered_map<std::string, ZipEntryExpectation>;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "fuzz_zip_stream: %s\n", why);
    std::abort();
}

std::string md5Of(const std::string& bytes) {
    cocos2d::Md5Stream md5;
    md5.update(bytes.data(), bytes.size());
    return md5.finish();
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The archive's entry names as the unpackers report them (an entry may be named like a temporary
// file).
std::set<std::string> entryNames;

// Every regular file below root with its bytes; a temporary file left behind, or anything that is
// neither a file nor a folder, is a finding.
Tree tree(const fs::path& root) {
    Tree out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(e.path(), root).generic_string();
        if (e.path().filename().string().rfind(".unzip-", 0) == 0 && entryNames.count(path) == 0)
            fail("a temporary file was left behind");
        if (e.is_symlink() || (!e.is_regular_file() && !e.is_directory())) fail("something other than a file");
        if (e.is_regular_file()) out[path] = readAll(e.path());
    }
    return out;
}

void reset(const fs::path& dir) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
}

// The name as the unpacker reports it: parts without empty and "." ones.
std::string normalName(const std::string& name) {
    std::string out, part;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/') {
            part += name[i];
            continue;
        }
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
        part.clear();
    }
    return out;
}

// The names in the archive's directory, in order, as minizip reads them (empty when unreadable).
std::vector<std::string> directoryNames(const std::string& archive) {
    std::vector<std::string> names;
    unzFile zip = unzOpen64(archive.c_str());
    if (zip == nullptr) return names;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && names.size() < 64; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        names.emplace_back(name, std::min<size_t>(info.size_filename, sizeof name - 1));
    }
    unzClose(zip);
    return names;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string bytes(size_t n) {
        n = std::min(n, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

// Writes the described entries with minizip, then applies the patches to the bytes.
std::string buildArchive(Reader in, const std::string& path) {
    zipFile z = zipOpen64(path.c_str(), 0);
    if (z == nullptr) return std::string();
    std::vector<std::pair<size_t, uint8_t>> patches;
    for (int entries = 0; in.more() && entries < 24; ++entries) {
        const uint8_t flags = in.byte();
        if (flags & 0x80) {
            const size_t offset = in.byte() | static_cast<size_t>(in.byte()) << 8;
            patches.emplace_back(offset, in.byte());
            continue;
        }
        std::string name = in.bytes(in.byte() % 48);
        if (flags & 2) name += '/';
        const size_t length = in.byte() | static_cast<size_t>(in.byte() & 0x0f) << 8;
        std::string content = in.bytes(length);
        // Repeated content stretches an entry past the read buffers without a long input.
        for (int i = 0; i < ((flags >> 4) & 7); ++i) content += content + std::string(4096, 'z');
        if (flags & 2) content.clear();
        zip_fileinfo info{};
        const bool deflate = flags & 1;
        if (zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
                                  deflate ? ((flags >> 2) & 1 ? 1 : 6) : 0, (flags >> 3) & 1) != ZIP_OK)
            break;
        zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    std::string bytes = readAll(path);
    for (const auto& [offset, value] : patches)
        if (!bytes.empty()) bytes[offset % bytes.size()] = static_cast<char>(value);
    return bytes;
}

struct Outcome {
    bool ok = false;
    std::vector<std::string> written, rejected;
    Tree files;
};

Outcome plain(const std::string& archive, const fs::path& dir, const ZipUnpackOptions& options) {
    reset(dir);
    Outcome o;
    ZipUnpackResult result;
    std::string error;
    o.ok = cocos2d::unpackZipArchive(archive, dir.string(), &error, options, &result);
    if (!o.ok && std::getenv("ZIP_STREAM_VERBOSE") != nullptr)
        std::fprintf(stderr, "%s: %s\n", dir.filename().c_str(), error.c_str());
    o.written = result.written;
    o.rejected = result.rejected;
    std::sort(o.written.begin(), o.written.end());
    std::sort(o.rejected.begin(), o.rejected.end());
    o.files = tree(dir);
    return o;
}

uint32_t nextRandom(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

// Feeds the archive into `parts` unpackers in pieces of the chosen sizes; ok only when every part
// finishes. `cancelAfter` > 0 raises the cancel flag after that many pieces.
Outcome stream(const std::string& archive, const std::string& bytes, const fs::path& dir, ZipUnpackOptions options,
               unsigned parts, uint32_t seed, bool skipping, size_t end, unsigned cancelAfter) {
    reset(dir);
    Outcome o;
    o.ok = true;
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    for (unsigned part = 0; part < parts; ++part) {
        cancel = false;
        cocos2d::ZipStreamUnpacker unpacker(dir.string(), options, part, parts);
        uint32_t state = seed;
        unsigned pieces = 0;
        bool cancelled = false;
        for (size_t at = 0; at < end;) {
            if (skipping) {
                if (const uint64_t skip = std::min<uint64_t>(unpacker.skippable(), end - at)) {
                    unpacker.skip(skip);
                    at += skip;
                    continue;
                }
            }
            const uint32_t r = nextRandom(&state);
            const size_t n = std::min<size_t>(1 + r % (size_t{1} << (r % 14)), end - at);
            unpacker.feed(reinterpret_cast<const unsigned char*>(bytes.data()) + at, n);
            if (cancelled && !unpacker.gaveUp()) fail("a cancelled stream went on");
            at += n;
            if (cancelAfter > 0 && ++pieces == cancelAfter) cancel = cancelled = true;
        }
        const bool gaveUp = unpacker.gaveUp();
        ZipUnpackResult share;
        const bool finished = unpacker.finish(archive, &share);
        if (std::getenv("ZIP_STREAM_VERBOSE") != nullptr)
            std::fprintf(stderr, "part %u of %u: %s, %zu written, %zu rejected\n", part, parts,
                         finished ? "finished"
                         : gaveUp ? "gave up"
                                  : "not finished",
                         share.written.size(), share.rejected.size());
        if (finished && gaveUp) fail("an unpacker that gave up finished");
        if (finished && cancelled) fail("a cancelled stream finished");
        o.ok = o.ok && finished;
        o.written.insert(o.written.end(), share.written.begin(), share.written.end());
        o.rejected.insert(o.rejected.end(), share.rejected.begin(), share.rejected.end());
    }
    std::sort(o.written.begin(), o.written.end());
    std::sort(o.rejected.begin(), o.rejected.end());
    o.files = tree(dir);
    return o;
}

void writeSeeds(const std::string& folder);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("ZIP_STREAM_SEEDS")) {
        writeSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path root = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path r = fs::path(tmp != nullptr ? tmp : "/tmp") / ("fuzz_zip_stream_" + std::to_string(getpid()));
        fs::create_directories(r);
        return r;
    }();
    static const std::set<std::string> expectedAtRoot{"in.zip", "full", "whole", "streamed", "cancelled"};
    if (size > 64 * 1024) return 0;

    uint8_t c[8] = {};
    for (size_t i = 0; i < 8 && i < size; ++i) c[i] = data[i];
    Reader body{data + std::min<size_t>(8, size), size - std::min<size_t>(8, size)};
    const std::string archive = (root / "in.zip").string();
    std::string bytes;
    if (c[0] & 1) {
        bytes = buildArchive(body, archive);
    } else {
        bytes = body.bytes(body.size);
    }
    writeAll(archive, bytes);

    const unsigned threads = 1 + ((c[0] >> 1) & 3);
    const unsigned parts = std::min(3u, 1u + ((c[0] >> 3) & 3));
    const bool skipping = c[0] & 0x20, cutShort = c[0] & 0x40, listed = c[0] & 0x80;
    const uint32_t seed = c[1] | static_cast<uint32_t>(c[2]) << 8;
    const uint32_t choices =
        c[4] | static_cast<uint32_t>(c[5]) << 8 | static_cast<uint32_t>(c[6]) << 16 | static_cast<uint32_t>(c[7]) << 24;

    ZipUnpackOptions options;
    options.limits.maxEntries = 64;
    options.limits.maxEntryBytes = 1 << 20;
    options.limits.maxTotalBytes = 4 << 20;

    const std::vector<std::string> names = directoryNames(archive);
    entryNames.clear();
    for (const std::string& name : names) entryNames.insert(normalName(name));

    // Everything, by one writer: the reference the others are held to.
    const Outcome full = plain(archive, root / "full", options);

    // The entry list, built from the directory's names with md5s of what the reference kept.
    Listing only;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = normalName(names[i]);
        ++seen[name];
        const unsigned choice = i < 16 ? (choices >> (2 * i)) & 3 : 0;
        if (choice == 0 || name.empty()) continue;
        auto kept = full.files.find(name);
        const std::string right = kept != full.files.end() ? kept->second : std::string();
        ZipEntryExpectation e{md5Of(right), static_cast<int64_t>(right.size())};
        if (choice == 2) e.size = -1;
        if (choice == 3) {
            if (i % 3 == 0) e.md5 = md5Of(right + "x");
            if (i % 3 == 1) e.size += 1;
            if (i % 3 == 2) e.md5.clear(), e.size = e.size > 0 ? e.size - 1 : 7;
        }
        only[name] = e;
    }
    only["not/in/the/archive"] = ZipEntryExpectation{md5Of(""), 0};
    if (listed) options.only = &only;

    // The same choice by several writers.
    options.threads = threads;
    const Outcome whole = plain(archive, root / "whole", options);
    if (!listed) {
        if (whole.ok != full.ok) fail("the number of writers changed the outcome");
        if (whole.ok && (whole.files != full.files || whole.written != full.written)) fail("writers disagree");
    } else if (full.ok) {
        if (!whole.ok) fail("an entry list made a good archive fail");
        for (const auto& [name, content] : whole.files) {
            if (seen[name] != 1) continue;  // a repeated name keeps whichever copy met the expectation
            auto ref = full.files.find(name);
            if (ref == full.files.end() || ref->second != content) fail("a listed file differs from the reference");
            const ZipEntryExpectation& e = only.at(name);
            if ((!e.md5.empty() && e.md5 != md5Of(content)) ||
                (e.size >= 0 && static_cast<size_t>(e.size) != content.size()))
                fail("a file that misses its expectation was kept");
        }
        for (const std::string& name : whole.rejected) {
            if (seen[name] != 1) continue;
            const ZipEntryExpectation& e = only.at(name);
            const std::string& content = full.files.at(name);
            if ((e.md5.empty() || e.md5 == md5Of(content)) &&
                (e.size < 0 || static_cast<size_t>(e.size) == content.size()))
                fail("a file that meets its expectation was rejected");
        }
    }

    // Streaming: when every part finishes, the result must be the plain one.
    const size_t end = cutShort ? bytes.size() * (seed % 97) / 97 : bytes.size();
    const unsigned cancelAfter = (c[3] & 3) == 1 ? 1 + (c[3] >> 2) : 0;
    const Outcome streamed =
        stream(archive, bytes, root / "streamed", options, parts, seed, skipping, end, cancelAfter);
    if (streamed.ok) {
        if (!whole.ok) fail("the streamer finished an archive the plain unpacking refuses");
        if (streamed.written != whole.written || streamed.rejected != whole.rejected)
            fail("the streamer's result differs from the plain one");
        if (streamed.files != whole.files) fail("the streamer's files differ from the plain ones");
    }

    // A cancelled plain unpacking returns, and fails when cancelled before it starts.
    if ((c[3] & 3) >= 2) {
        std::atomic<bool> cancel{(c[3] & 3) == 2};
        options.cancel = &cancel;
        std::thread canceller;
        if ((c[3] & 3) == 3) canceller = std::thread([&cancel] { cancel = true; });
        const Outcome cancelled = plain(archive, root / "cancelled", options);
        if (canceller.joinable()) canceller.join();
        if ((c[3] & 3) == 2 && cancelled.ok) fail("an unpacking cancelled before it started succeeded");
        if (cancelled.ok && (cancelled.written != whole.written || cancelled.files != whole.files))
            fail("an unpacking that was not stopped in time differs");
    }

    for (const auto& e : fs::directory_iterator(root))
        if (expectedAtRoot.count(e.path().filename().string()) == 0) fail("something was written outside its folder");
    return 0;
}

namespace {

// A few small inputs that reach the interesting paths: built archives (stored, deflated, zip64,
// folders, a repeated name, a patched header) and one raw archive.
void writeSeeds(const std::string& folder) {
    fs::create_directories(folder);
    auto entry = [](uint8_t flags, const std::string& name, const std::string& content) {
        std::string e(1, static_cast<char>(flags));
        e += static_cast<char>(name.size());
        e += name;
        e += static_cast<char>(content.size() & 0xff);
        e += static_cast<char>(content.size() >> 8);
        return e + content;
    };
    auto control = [](uint8_t c0, uint8_t c3, uint32_t choices) {
        std::string c(8, '\0');
        c[0] = static_cast<char>(c0), c[1] = 0x35, c[2] = 0x01, c[3] = static_cast<char>(c3);
        for (int i = 0; i < 4; ++i) c[4 + i] = static_cast<char>(choices >> (8 * i));
        return c;
    };
    const std::string mixed = entry(1, "src/a.lua", "print('a')") + entry(0, "res/b.bin", "0123456789abcdef") +
                              entry(2, "folder", "") + entry(1 | 0x20, "res/big.txt", "big ") +
                              entry(1, "./dot.txt", "d");
    std::map<std::string, std::string> seeds{
        {"stored_deflated", control(1, 0, 0) + mixed},
        {"listed_three_parts", control(1 | 0x80 | 0x10 | 0x20 | 0x04, 0, 0x2d9) + mixed},
        {"zip64_listed", control(1 | 0x80 | 0x08, 0, 0x1f) + entry(1 | 8, "z/a", "zip64 entry") + entry(8, "z/b", "s")},
        {"repeated_name", control(1 | 0x80, 0, 0xf) + entry(1, "same", "first") + entry(1, "same", "second")},
        {"climbing", control(1, 0, 0) + entry(0, "ok", "x") + entry(0, "../x", "y")},
        {"file_and_folder", control(1 | 0x80 | 0x08, 0, 0x3d) + entry(1, "z/a", "inner") + entry(0, "z", "outer")},
        {"stream_cancel", control(1 | 0x80 | 0x02, 0x09, 0x3f) + mixed},
        {"plain_cancel", control(1 | 0x06, 0x03, 0) + mixed},
        {"patched_size",
         control(1, 0, 0) + entry(0, "a", "abcdef") + entry(1, "b", "ghijkl") + std::string("\x80\x16\x00\x02", 4)},
    };
    // One archive given as bytes, so that mutations start from a whole zip too.
    const fs::path scratch = fs::path(folder) / "scratch.zip";
    Reader r{reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size()};
    seeds["raw_archive"] = control(0x20, 0, 0x15) + buildArchive(r, scratch.string());
    fs::remove(scratch);
    for (const auto& [name, bytes] : seeds) writeAll(fs::path(folder) / name, bytes);
}

}  // namespace
