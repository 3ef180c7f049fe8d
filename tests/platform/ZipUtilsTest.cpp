// gzip/zlib inflation and zip archives read from memory, including truncated and broken input.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "PlatformTestKit.h"
#include "base/ZipUtils.h"

using cocos2d::ZipFile;
using cocos2d::ZipUtils;
using platformtest::TempDir;

namespace {

// Seeded std::mt19937 output, so a seed always gives the same bytes; taking the low 8 bits of each
// draw yields data that deflate can barely shrink.
std::string pseudoRandom(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// windowBits 15+16 gives gzip, 15 zlib, -15 a raw deflate stream.
std::string deflateWith(const std::string& in, int windowBits) {
    // Level Z_BEST_COMPRESSION with memLevel 8; the windowBits argument alone picks the gzip, zlib
    // or raw framing.
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Sized once from deflateBound plus slack, so a single deflate call with Z_FINISH must reach
    // Z_STREAM_END without a second output buffer.
    std::string out(deflateBound(&zs, in.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // total_out is the real compressed length; the rest of the bound-sized buffer is trimmed.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Runs inflateMemory; nullopt-like: ok=false when it reported failure.
struct Inflated {
    // True only when inflateMemory returned a positive length and a non-null buffer.
    bool ok;
    std::string bytes;
};
Inflated inflateString(const std::string& in) {
    // The pointer is first aimed at itself, a value inflateMemory could never produce, so the
    // checks below can tell whether the call wrote the out-parameter at all.
    unsigned char* out = reinterpret_cast<unsigned char*>(&out);  // must be overwritten
    ssize_t n = ZipUtils::inflateMemory(reinterpret_cast<const unsigned char*>(in.data()),
                                        static_cast<ssize_t>(in.size()), &out);
    // An empty payload cannot count as success here, because a result of 0 is treated as failure.
    Inflated r{n > 0 && out != nullptr, std::string()};
    // A zero result must come with out set to null, so a failed call that leaves the sentinel in
    // place fails the test.
    if (n == 0) {
        EXPECT_EQ(out, nullptr);
    }
    if (out) {
        // The returned buffer is malloc-owned by the caller and is released with free once copied.
        r.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(n));
        free(out);
    }
    return r;
}

TEST(ZipUtilsGzip, DetectsTheSignature) {
    // Only the two gzip magic bytes matter: a length of 2 passes, 1 fails, and a null buffer fails
    // even with a length given.
    const unsigned char gz[] = {0x1F, 0x8B, 0x08};
    const unsigned char other[] = {0x1F, 0x8C};
    struct Case {
        const unsigned char* buf;
        ssize_t len;
        bool expected;
    } cases[] = {
        {gz, 3, true}, {gz, 2, true}, {gz, 1, false}, {gz, 0, false}, {other, 2, false}, {nullptr, 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZipUtils::isGZipBuffer(c.buf, c.len), c.expected) << "len " << c.len;
    }
}

TEST(ZipUtilsGzip, InflatesGzipAndZlib) {
    const std::string payloads[] = {
        "a", std::string(1000, '\0'), std::string(1 << 20, 'x'),  // far past the first buffer: growth
        pseudoRandom(100000, 7),                                  // barely compressible
    };
    for (const auto& payload : payloads) {
        // 31 selects gzip framing and 15 selects zlib; inflateMemory must accept both, while
        // isGZipBuffer is true only for gzip.
        for (int bits : {15 + 16, 15}) {
            SCOPED_TRACE("size " + std::to_string(payload.size()) + " bits " + std::to_string(bits));
            std::string packed = deflateWith(payload, bits);
            EXPECT_EQ(ZipUtils::isGZipBuffer(reinterpret_cast<const unsigned char*>(packed.data()),
                                             static_cast<ssize_t>(packed.size())),
                      bits > 15);
            Inflated r = inflateString(packed);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.bytes, payload);
        }
    }
    // Bytes after the end of the stream are ignored.
    Inflated r = inflateString(deflateWith("hello", 15 + 16) + "trailing");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, "hello");
}

TEST(ZipUtilsGzip, BadInputFailsCleanly) {
    std::string gz = deflateWith(pseudoRandom(100000, 3), 15 + 16);
    std::string corrupt = gz;
    // Flipping bits in the middle of the deflate data either breaks the stream or changes its
    // output, and the CRC check catches the latter.
    corrupt[corrupt.size() / 2] ^= 0x55;
    std::string badCrc = gz;
    // The gzip trailer is a CRC32 followed by a 4-byte length; size-6 falls inside the CRC, so the
    // data inflates but the checksum disagrees.
    badCrc[badCrc.size() - 6] ^= 0x01;
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"signature only", gz.substr(0, 2)},
        {"header only", gz.substr(0, 10)},
        {"cut in half", gz.substr(0, gz.size() / 2)},
        {"trailer cut", gz.substr(0, gz.size() - 8)},
        {"last byte missing", gz.substr(0, gz.size() - 1)},
        {"corrupt middle", corrupt},
        {"wrong checksum", badCrc},
        {"raw deflate", deflateWith("raw stream", -15)},
        {"plain text", "not compressed at all"},
    };
    platformtest::LogCapture log;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(inflateString(bytes).ok);
    }
    EXPECT_TRUE(log.contains("Incorrect zlib compressed data!"));

    unsigned char* out = nullptr;
    // Null input with a non-zero length returns 0 and leaves out untouched at null.
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
}

// The limit holds however little input asks for it: a few kilobytes of zeros that would inflate
// to megabytes fail once the output passes the limit, and output of exactly the limit passes.
TEST(ZipUtilsGzip, InflationStopsAtItsLimit) {
    const std::string zeros(1 << 20, '\0');
    const std::string packed = deflateWith(zeros, 15 + 16);
    // Under 2 KB of input inflating to 1 MiB means a ratio above 500, so the limit, not the input
    // size, has to stop it.
    ASSERT_LT(packed.size(), 2048u);
    const auto* in = reinterpret_cast<const unsigned char*>(packed.data());
    const auto inLength = static_cast<ssize_t>(packed.size());
    struct Case {
        ssize_t limit;
        bool ok;
    } cases[] = {
        {1 << 20, true}, {(1 << 20) + 1, true}, {(1 << 20) - 1, false}, {1024, false}, {1, false}, {0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        platformtest::LogCapture log;
        unsigned char* out = nullptr;
        const ssize_t n = ZipUtils::inflateMemoryWithLimit(in, inLength, &out, c.limit);
        // On success the full 1 MiB length is returned; on failure the result is 0 and no buffer
        // is returned.
        EXPECT_EQ(n, c.ok ? 1 << 20 : 0);
        EXPECT_EQ(out != nullptr, c.ok);
        // A limit of 0 must fail, but no "exceeds" log line is required for it.
        if (!c.ok && c.limit > 0) {
            EXPECT_TRUE(log.contains("exceeds"));
        }
        free(out);
    }
}

TEST(ZipUtilsGzip, PrefixInflatesOnlyTheFirstBytes) {
    const std::string text = "0123456789" + std::string(1 << 20, 'z');
    const std::string packed = deflateWith(text, 15 + 16);
    // This is only the first half of the gzip data; a prefix of 12 bytes decodes from its start,
    // so the missing tail is never reached.
    const std::string corruptTail = packed.substr(0, packed.size() / 2);
    struct Case {
        const char* name;
        std::string in;
        ssize_t prefix;
        std::string expected;  // empty: fails
    } cases[] = {
        {"first ten", packed, 10, "0123456789"},
        {"stream shorter than the prefix", deflateWith("abc", 15 + 16), 10, "abc"},
        {"the rest is not read", corruptTail, 12, "0123456789zz"},
        {"garbage", "not gzip at all", 4, ""},
        {"zero prefix", packed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char* out = nullptr;
        const ssize_t n = ZipUtils::inflateMemoryPrefix(reinterpret_cast<const unsigned char*>(c.in.data()),
                                                        static_cast<ssize_t>(c.in.size()), &out, c.prefix);
        // When out is null the length is forced to 0, so a failure compares as an empty string.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), out ? static_cast<size_t>(n) : 0), c.expected);
        EXPECT_EQ(out != nullptr, !c.expected.empty());
        free(out);
    }
}

// ---------------------------------------------------------------------------------------------

struct Entry {
    std::string name;
    std::string data;
    bool stored;
};

const std::vector<Entry>& sampleEntries() {
    // Covers backslashes, a non-ASCII UTF-8 name, repeated dots, an empty entry, a stored entry
    // with embedded NUL and 0xFF, a duplicated name, and 40000 random bytes that stay large after
    // deflate.
    static const std::vector<Entry> entries = {
        {"main.lua", "print('main')", false},
        {"dir/sub/mod.lua", "return { answer = 42 }", false},
        {"odd\\back\\slash.lua", "return 'backslash'", false},
        {"\xe5\x90\x8d\xe5\x89\x8d.lua", "return 'utf8'", false},
        {"dots..in..name.lua", "return 'dots'", false},
        {"empty.txt", "", false},
        {"stored.bin", std::string("st\0red\xff", 7), true},
        {"dup.lua", "first", false},
        {"dup.lua", "second", false},
        {"big.bin", pseudoRandom(40000, 11), false},
    };
    return entries;
}

// Writes the entries with minizip's writer and returns the archive's bytes.
std::string buildZip(const std::vector<Entry>& entries) {
    // The archive file is read back before dir goes out of scope and deletes it.
    TempDir dir;
    std::string path = dir.path("test.zip");
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zf, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        // Method 0 writes the entry stored, without compression.
        int method = e.stored ? 0 : Z_DEFLATED;
        EXPECT_EQ(zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        // Empty entries get no write call, only open and close.
        if (!e.data.empty()) {
            EXPECT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        }
        EXPECT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zf, nullptr), ZIP_OK);
    return platformtest::readFile(path);
}

uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// Offset of the central-directory record of the first entry called name.
size_t centralRecordOf(const std::string& zip, const std::string& name) {
    // The end-of-central-directory record is 22 bytes long when there is no comment; the field at
    // offset 16 holds the start of the central directory.
    size_t eocd = zip.size() - 22;  // no archive comment
    size_t at = le32(zip, eocd + 16);
    // Walks the records while each one begins with the central-directory signature.
    while (le32(zip, at) == 0x02014b50) {
        uint16_t nameLen = le16(zip, at + 28);
        if (zip.compare(at + 46, nameLen, name) == 0) return at;
        // Each record is a 46-byte fixed part followed by the name, extra field and comment, whose
        // lengths sit at offsets 28, 30 and 32.
        at += 46 + nameLen + le16(zip, at + 30) + le16(zip, at + 32);
    }
    ADD_FAILURE() << "no record for " << name;
    return 0;
}

std::string readEntry(ZipFile& zip, const std::string& name, bool* found = nullptr) {
    ssize_t size = -1;
    unsigned char* data = zip.getFileData(name, &size);
    if (found) *found = data != nullptr;
    std::string s = data ? std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)) : std::string();
    if (!data) {
        // A missing or unreadable entry must report size 0, not leave the -1 in place.
        EXPECT_EQ(size, 0);
    }
    free(data);
    return s;
}

class ZipFileTest : public ::testing::Test {
protected:
    // Built once per suite and shared; tests only read it or take copies before damaging it.
    static void SetUpTestSuite() { archive = new std::string(buildZip(sampleEntries())); }
    static void TearDownTestSuite() { delete archive; }
    static std::unique_ptr<ZipFile> open(const std::string& bytes) {
        return std::unique_ptr<ZipFile>(ZipFile::createWithBuffer(bytes.data(), bytes.size()));
    }
    static std::string* archive;
};
std::string* ZipFileTest::archive = nullptr;

TEST_F(ZipFileTest, RejectsWhatIsNotAnArchive) {
    EXPECT_EQ(ZipFile::createWithBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(ZipFile::createWithBuffer(archive->data(), 0), nullptr);
    // 22 zero bytes have the length of an end record but not its signature.
    const std::string notZips[] = {"plain text, no archive here", std::string(22, '\0'),
                                   archive->substr(0, archive->size() / 2), archive->substr(0, 4)};
    for (const auto& bytes : notZips) {
        EXPECT_EQ(open(bytes), nullptr) << bytes.size() << " bytes";
    }
}

TEST_F(ZipFileTest, ListsEntriesInArchiveOrder) {
    auto zip = open(*archive);
    ASSERT_NE(zip, nullptr);
    std::vector<std::string> names;
    for (std::string n = zip->getFirstFilename(); !n.empty(); n = zip->getNextFilename()) names.push_back(n);
    std::vector<std::string> expected;
    for (const auto& e : sampleEntries()) expected.push_back(e.name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(zip->getNextFilename(), "");
}

TEST_F(ZipFileTest, ReadsEveryEntry) {
    auto zip = open(*archive);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : sampleEntries()) {
        // Skipped here because its two entries hold different data; it is checked on its own
        // below.
        if (e.name == "dup.lua") continue;
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(zip->fileExists(e.name));
        bool found = false;
        EXPECT_EQ(readEntry(*zip, e.name, &found), e.data);
        EXPECT_TRUE(found);  // even the empty entry gives a buffer
    }
    EXPECT_EQ(readEntry(*zip, "dup.lua"), "second");  // the later entry of a name wins

    // Lookups are exact: case, a trailing slash or a bare directory prefix do not match.
    for (const std::string unknown : {"missing.lua", "", "dir/", "MAIN.LUA", "main.lua/"}) {
        bool found = true;
        EXPECT_EQ(readEntry(*zip, unknown, &found), "");
        EXPECT_FALSE(found) << unknown;
        EXPECT_FALSE(zip->fileExists(unknown));
    }
}

TEST_F(ZipFileTest, ReadingMovesTheCursor) {
    auto zip = open(*archive);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->getFirstFilename(), "main.lua");
    // Reading an entry moves the cursor to it, so the next name after empty.txt is stored.bin.
    readEntry(*zip, "empty.txt");
    EXPECT_EQ(zip->getNextFilename(), "stored.bin");
    readEntry(*zip, "missing.lua");  // an unknown name leaves the cursor alone
    EXPECT_EQ(zip->getNextFilename(), "dup.lua");
}

TEST_F(ZipFileTest, BrokenEntriesGiveNothing) {
    // Damage big.bin's compressed bytes, which sit just before the central directory.
    std::string damaged = *archive;
    // The central-directory offset is taken from the end record.
    size_t centralDir = le32(damaged, damaged.size() - 22 + 16);
    // big.bin is the last entry, and its compressed data runs close to 40000 bytes, so 2000 bytes
    // before the directory lands inside it.
    damaged[centralDir - 2000] ^= 0x5A;
    // An entry that claims an absurd size must not make us allocate it.
    size_t rec = centralRecordOf(damaged, "main.lua");
    // Offset 24 of the record is the uncompressed size; these bytes set it to 0x7FFFFFFF.
    damaged[rec + 24] = damaged[rec + 25] = damaged[rec + 26] = '\xff';
    damaged[rec + 27] = '\x7f';

    auto zip = open(damaged);
    ASSERT_NE(zip, nullptr);
    bool found = true;
    readEntry(*zip, "big.bin", &found);
    EXPECT_FALSE(found);
    readEntry(*zip, "main.lua", &found);
    EXPECT_FALSE(found);
    // Damage to other entries leaves an untouched entry readable.
    EXPECT_EQ(readEntry(*zip, "dir/sub/mod.lua"), "return { answer = 42 }");
}

TEST_F(ZipFileTest, SurvivesDamageAnywhere) {
    // Cut, shifted or with one byte flipped at many places: never a crash or a read outside the
    // buffer (the sanitizer build watches), whatever each entry then yields.
    std::vector<std::string> variants;
    // Every 97th offset gets three variants: a head cut, a tail cut and one byte flipped.
    for (size_t at = 1; at < archive->size(); at += 97) {
        variants.push_back(archive->substr(0, at));
        variants.push_back(archive->substr(at));
        std::string flipped = *archive;
        // OR-ing in 0x80 makes the mask non-zero, so the byte always changes.
        flipped[at] ^= static_cast<char>(0x80 | at);
        variants.push_back(flipped);
    }
    platformtest::LogCapture quiet;
    // Console logging is switched off for the flood of expected errors and turned back on
    // afterwards.
    cocos2d::setLogToConsole(false);
    int opened = 0;
    for (const auto& bytes : variants) {
        auto zip = open(bytes);
        if (!zip) continue;
        ++opened;
        for (std::string n = zip->getFirstFilename(); !n.empty(); n = zip->getNextFilename()) {
            readEntry(*zip, n);
        }
    }
    cocos2d::setLogToConsole(true);
    // At least one variant must still open, for example one with a byte flipped inside entry data,
    // so the entry-reading path is exercised.
    EXPECT_GT(opened, 0);
}

TEST_F(ZipFileTest, OpensFilesWithAFilter) {
    TempDir dir;
    dir.write("a.zip", *archive);
    // With the filter "dir/", only names starting with it are visible.
    ZipFile filtered(dir.path("a.zip"), "dir/");
    ASSERT_TRUE(filtered.isOpen());
    EXPECT_TRUE(filtered.fileExists("dir/sub/mod.lua"));
    EXPECT_FALSE(filtered.fileExists("main.lua"));
    // An empty filter is accepted and makes every entry visible again.
    EXPECT_TRUE(filtered.setFilter(""));
    EXPECT_EQ(readEntry(filtered, "main.lua"), "print('main')");

    // A path that does not exist gives an object that is not open and lists no names.
    ZipFile missing(dir.path("none.zip"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.getFirstFilename(), "");
}

}  // namespace
