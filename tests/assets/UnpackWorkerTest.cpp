// Zip packages and compressed assets unpacked on a worker: each entry is checked against the
// manifest while it is inflated, failures leave nothing behind, and a manager released while a
// worker runs is never called back.
#include "AssetsKit.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <unordered_map>

#include <cstring>

#include "base/AutoreleasePool.h"
#include "base/ZipUnpack.h"

using namespace assets_test;

namespace {

const Version base1{"1.0.0", {{"src/a.lua", "print('a1')"}}, {}, {}, ""};
const Version next2{"1.0.1", {{"src/a.lua", "print('a2')"}, {"src/b.lua", "print('b2')"}}, {}, {}, ""};

std::string package(const std::string& url, const std::string& md5Hex, size_t size) {
    return "\"zipPackages\": [{\"version\": \"1.0.1\", \"url\": \"" + url + "\", \"md5\": \"" + md5Hex +
           "\", \"size\": " + std::to_string(size) + "}]";
}

// Incompressible bytes, so that unpacking takes a while.
std::string noise(size_t size, uint64_t seed) {
    std::string out(size, '\0');
    for (size_t k = 0; k + 8 <= size; k += 8) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        std::memcpy(&out[k], &seed, 8);
    }
    return out;
}

class UnpackWorkerTest : public AssetsTest {
protected:
    // Serves `v` with one compressed asset "pack.zip" holding `entries` in place of its files.
    void serveCompressed(const std::string& zipBytes) {
        fs::create_directories(serverDir / "pkg1.0.1");
        dltest::writeFile(serverDir / "pkg1.0.1/pack.zip", zipBytes);
        const std::string head = "{\"version\": \"1.0.1\", \"packageUrl\": \"" + base + "/pkg1.0.1\"";
        dltest::writeFile(serverDir / "project.manifest",
                          head + ", \"assets\": {\"pack.zip\": {\"md5\": \"" + md5(zipBytes) +
                              "\", \"size\": " + std::to_string(zipBytes.size()) + ", \"compressed\": true}}}");
    }
    bool leftovers() const {
        const std::string temp = tempFolder();
        return fs::exists(temp + "@zipstage") || fs::exists(temp + "@zip/0.zip") || fs::exists(temp + "@unpack1") ||
               fs::exists(temp + "pack.zip");
    }
};

}  // namespace

TEST_F(UnpackWorkerTest, RefusedPackagesAndEntriesLeaveNothingBehind) {
    struct Case {
        const char* what;
        bool wrongZipMd5;    // the package's md5 in the manifest is not the file's
        bool tamperedEntry;  // src/a.lua in the package is not the manifest's (same length)
    } cases[] = {{"wrong package md5", true, false}, {"tampered entry", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        events.clear();
        fs::create_directories(serverDir / "zips");
        const std::string zip = makeZip((serverDir / "zips/full.zip").string(),
                                        {{"src/a.lua", c.tamperedEntry ? "print('XX')" : "print('a2')"},
                                         {"src/b.lua", "print('b2')"},
                                         {"extra.lua", "not listed"}});
        Version v = next2;
        v.extra = package(servedUrl("zips/full.zip"), c.wrongZipMd5 ? md5("something else") : md5(zip), zip.size());
        serveVersion(v, false);
        auto* am = manager(bundle(base1));
        am->checkUpdate();
        ASSERT_TRUE(waitEnd(0, true));
        ASSERT_EQ(events.back(), Code::NEW_VERSION_FOUND);
        events.clear();
        am->startUpdateZip();
        ASSERT_TRUE(waitEnd());
        EXPECT_FALSE(leftovers());
        EXPECT_FALSE(fs::exists(tempFolder() + "extra.lua"));
        if (c.wrongZipMd5) {
            EXPECT_EQ(events.back(), Code::UPDATE_FAILED);
            EXPECT_EQ(count(Code::ERROR_DECOMPRESS), 0u) << "a refused package is never opened";
            EXPECT_FALSE(fs::exists(tempFolder() + "src/a.lua"));
            EXPECT_FALSE(fs::exists(tempFolder() + "src/b.lua"));
            EXPECT_FALSE(storedExists("src/a.lua"));
        } else {
            // The tampered entry is dropped and fetched on its own; the good one comes from the package.
            ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
            EXPECT_EQ(stored("src/a.lua"), "print('a2')");
            EXPECT_EQ(stored("src/b.lua"), "print('b2')");
            EXPECT_FALSE(storedExists("extra.lua"));
            std::vector<std::string> fetched;
            for (const auto& r : requestsSeen())
                if (r.find("/pkg") != std::string::npos) fetched.push_back(r);
            EXPECT_EQ(fetched, std::vector<std::string>{"/file" + prefix + "/pkg1.0.1/src/a.lua"});
        }
    }
}

TEST_F(UnpackWorkerTest, CompressedAssetIsUnpackedBesideItselfOrRefusedWhole) {
    struct Case {
        const char* what;
        Files entries;
        bool ok;
    } cases[] = {{"unpacked", {{"src/x.lua", "print('x')"}, {"data/y/z.txt", std::string(70000, 'z')}}, true},
                 {"climbing entry", {{"src/x.lua", "print('x')"}, {"../evil.txt", "out"}}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        events.clear();
        serveCompressed(makeZip((caseDir / "pack.zip").string(), c.entries));
        auto* am = manager(bundle(base1));
        am->update();
        ASSERT_TRUE(waitEnd());
        EXPECT_FALSE(leftovers());
        EXPECT_FALSE(storedExists("pack.zip"));
        if (c.ok) {
            ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
            EXPECT_EQ(stored("src/x.lua"), "print('x')");
            EXPECT_TRUE(stored("data/y/z.txt") == std::string(70000, 'z'));
        } else {
            EXPECT_EQ(events.back(), Code::UPDATE_FAILED);
            EXPECT_EQ(count(Code::ERROR_DECOMPRESS), 1u);
            EXPECT_FALSE(fs::exists(tempFolder() + "src/x.lua")) << "names are checked before anything is written";
            EXPECT_FALSE(fs::exists(fs::path(storage).parent_path().parent_path() / "evil.txt"));
            EXPECT_FALSE(storedExists("src/x.lua"));
        }
    }
}

TEST_F(UnpackWorkerTest, ManagerReleasedWhileUnpackingIsNeverCalledBack) {
    fs::create_directories(serverDir / "zips");
    Version v = next2;
    Files entries;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "res/n" + std::to_string(i) + ".bin";
        v.files[name] = noise(3u << 20, 0x9e3779b97f4a7c15ull + i);
        entries[name] = v.files[name];
    }
    const std::string zip = makeZip((serverDir / "zips/full.zip").string(), entries);
    v.extra = package(servedUrl("zips/full.zip"), md5(zip), zip.size());
    serveVersion(v, false);

    auto* am = new AssetsManagerEx(bundle(base1), storage);
    bool heard = false;
    auto* listener =
        cocos2d::extension::EventListenerAssetsManagerEx::create(am, [&](EventAssetsManagerEx*) { heard = true; });
    auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    am->checkUpdate();
    ASSERT_TRUE(dltest::runFramesUntil([&] { return am->getState() == AssetsManagerEx::State::NEED_UPDATE; }, 20));
    am->startUpdateZip();
    // The state changes in the frame the package arrives; the worker's result comes a frame later
    // at the earliest, so the release below always beats it.
    ASSERT_TRUE(dltest::runFramesUntil([&] { return am->getState() == AssetsManagerEx::State::UNZIPPING; }, 30));
    dispatcher->removeEventListener(listener);
    am->release();
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    // The last reference is gone: the worker was stopped and waited for, and cleaned up after itself.
    EXPECT_FALSE(leftovers());
    heard = false;
    dltest::runFramesFor(0.5);
    EXPECT_FALSE(heard);
    EXPECT_FALSE(storedExists("res/n0.bin"));

    // The same storage updates fully afterwards.
    events.clear();
    auto* again = manager(bundle(base1));
    again->checkUpdate();
    ASSERT_TRUE(waitEnd(0, true));
    events.clear();
    again->startUpdateZip();
    ASSERT_TRUE(waitEnd(0, false, 60));
    ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
    EXPECT_TRUE(stored("res/n5.bin") == v.files["res/n5.bin"]);
}

TEST_F(UnpackWorkerTest, ManagerReleasedWhileAPackageStreamsInStopsItsWorkers) {
    // The package stalls half way, so the release comes while the worker follows the download.
    const std::string url = server->url("/data?size=3000000&stall=3");
    Version v = next2;
    v.extra = package(url, md5(dltest::pattern(3000000)), 3000000);
    serveVersion(v, false);
    auto* am = new AssetsManagerEx(bundle(base1), storage);
    am->checkUpdate();
    ASSERT_TRUE(dltest::runFramesUntil([&] { return am->getState() == AssetsManagerEx::State::NEED_UPDATE; }, 20));
    am->startUpdateZip();
    ASSERT_TRUE(dltest::runFramesUntil([&] { return fs::exists(tempFolder() + "@zip/0.zip.tmp"); }, 20));
    dltest::runFramesFor(0.3);
    am->release();
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(leftovers());
    EXPECT_FALSE(fs::exists(tempFolder() + "@zip/0.zip.tmp"));
    dltest::runFramesFor(0.3);
}

namespace {

// A zip of (name, bytes, deflated?) in order, as minizip writes it.
std::string writeZip(const fs::path& path, const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
    zipFile z = zipOpen64(path.string().c_str(), 0);
    for (const auto& [name, bytes, deflated] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, deflated ? Z_DEFLATED : 0,
                              deflated ? 6 : 0, 1);
        zipWriteInFileInZip(z, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    return dltest::readFile(path);
}

// Every regular file below root, with its bytes.
Files tree(const fs::path& root) {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = dltest::readFile(e.path());
    return out;
}

}  // namespace

// What the streaming unpacker keeps must be exactly what unpacking the finished archive keeps;
// where it cannot be sure, it must say so (and leave the work to unpackZipArchive).
TEST(ZipStreamUnpacker, MatchesUnpackingTheWholeArchiveOrGivesUp) {
    dltest::ScratchDir dir;
    const std::string big = noise(300000, 7) + std::string(200000, 'r');
    const auto entries = std::vector<std::tuple<std::string, std::string, bool>>{
        {"src/a.lua", "print('a')", true},    {"res/big.bin", big, false},
        {"res/big2.bin", big, true},          {"folder/", "", false},
        {"extra.txt", "not asked for", true}, {"src/wrong.lua", "tampered", true}};
    const std::string good = writeZip(dir.path() / "good.zip", entries);
    std::unordered_map<std::string, cocos2d::ZipEntryExpectation> only{
        {"src/a.lua", {md5("print('a')"), 10}},
        {"res/big.bin", {md5(big), static_cast<int64_t>(big.size())}},
        {"res/big2.bin", {md5(big), -1}},
        {"src/wrong.lua", {md5("expected"), -1}}};
    // The same archive with the directory's copy of one name changed (the local header keeps "src/a.lua").
    std::string renamed = good;
    renamed[renamed.rfind("src/a.lua")] = 'x';
    struct Case {
        const char* what;
        std::string bytes;
        size_t feedCut;  // bytes fed (the rest is missing); npos for all
        bool filtered;
        bool streams;
    } cases[] = {
        {"filtered", good, std::string::npos, true, true},
        {"everything", good, std::string::npos, false, true},
        {"junk before the archive", "MZ-stub" + good, std::string::npos, false, false},
        {"directory disagrees with a local header", renamed, std::string::npos, false, false},
        {"cut short", good, good.size() / 2, false, false},
        {"climbing entry", writeZip(dir.path() / "climb.zip", {{"a.txt", "a", false}, {"../x", "x", false}}),
         std::string::npos, false, false},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t{1} << 30, size_t{4093}, size_t{7}}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            if (piece == 7 && c.bytes.size() > 100000 && std::string(c.what) != "filtered")
                continue;  // slow, same path
            const fs::path archive = dir.path() / "in.zip", streamed = dir.path() / "streamed",
                           whole = dir.path() / "whole";
            fs::remove_all(streamed);
            fs::remove_all(whole);
            fs::create_directories(streamed);
            fs::create_directories(whole);
            dltest::writeFile(archive, c.bytes);
            cocos2d::ZipUnpackOptions options;
            options.only = c.filtered ? &only : nullptr;
            cocos2d::ZipUnpackResult fromStream, fromWhole;
            // Whole-archive feeds are also split between three unpackers that pass over what is
            // not theirs; their results together must be the one result.
            const unsigned parts = piece == (size_t{1} << 30) ? 3 : 1;
            for (unsigned part = 0; part < parts; ++part) {
                cocos2d::ZipStreamUnpacker unpacker(streamed.string(), options, part, parts);
                const size_t end = std::min(c.feedCut, c.bytes.size());
                for (size_t at = 0; at < end;) {
                    if (const uint64_t skip = std::min<uint64_t>(unpacker.skippable(), end - at)) {
                        unpacker.skip(skip);
                        at += skip;
                        continue;
                    }
                    const size_t n = std::min(piece, end - at);
                    unpacker.feed(reinterpret_cast<const unsigned char*>(c.bytes.data()) + at, n);
                    at += n;
                }
                cocos2d::ZipUnpackResult share;
                EXPECT_EQ(unpacker.finish(archive.string(), &share), c.streams);
                fromStream.written.insert(fromStream.written.end(), share.written.begin(), share.written.end());
                fromStream.rejected.insert(fromStream.rejected.end(), share.rejected.begin(), share.rejected.end());
            }
            std::sort(fromStream.written.begin(), fromStream.written.end());
            if (!c.streams) continue;
            std::string error;
            options.threads = 3;  // the reference is unpacked by several writers
            ASSERT_TRUE(cocos2d::unpackZipArchive(archive.string(), whole.string(), &error, options, &fromWhole))
                << error;
            std::sort(fromWhole.written.begin(), fromWhole.written.end());
            EXPECT_EQ(fromStream.written, fromWhole.written);
            EXPECT_EQ(fromStream.rejected, fromWhole.rejected);
            EXPECT_TRUE(tree(streamed) == tree(whole));
            if (c.filtered) {
                EXPECT_EQ(fromStream.rejected, std::vector<std::string>{"src/wrong.lua"});
                EXPECT_EQ(tree(streamed).count("extra.txt"), 0u);
                EXPECT_EQ(tree(streamed).size(), 3u);
            } else {
                EXPECT_TRUE(fs::is_directory(streamed / "folder"));
            }
        }
    }
}

namespace {

struct BothWays {
    bool plainOk = false, streamOk = false;
    cocos2d::ZipUnpackResult plain, streamed;
    Files plainFiles, streamedFiles;
};

// Unpacks `bytes` with unpackZipArchive (by `writers` threads) and, fed in pieces of `piece`, with
// `parts` ZipStreamUnpackers (each fed everything), each way into a fresh folder below dir.
BothWays unpackBothWays(const fs::path& dir, const std::string& bytes, cocos2d::ZipUnpackOptions options,
                        size_t piece = 4093, unsigned parts = 1, unsigned writers = 1) {
    const fs::path archive = dir / "in.zip", streamed = dir / "streamed", whole = dir / "whole";
    for (const fs::path& folder : {streamed, whole}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    dltest::writeFile(archive, bytes);
    BothWays out;
    std::string error;
    options.threads = writers;
    out.plainOk = cocos2d::unpackZipArchive(archive.string(), whole.string(), &error, options, &out.plain);
    out.streamOk = true;
    for (unsigned part = 0; part < parts; ++part) {
        cocos2d::ZipStreamUnpacker unpacker(streamed.string(), options, part, parts);
        for (size_t at = 0; at < bytes.size(); at += piece)
            unpacker.feed(reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                          std::min(piece, bytes.size() - at));
        cocos2d::ZipUnpackResult share;
        out.streamOk = unpacker.finish(archive.string(), &share) && out.streamOk;
        out.streamed.written.insert(out.streamed.written.end(), share.written.begin(), share.written.end());
        out.streamed.rejected.insert(out.streamed.rejected.end(), share.rejected.begin(), share.rejected.end());
    }
    out.plainFiles = tree(whole);
    out.streamedFiles = tree(streamed);
    return out;
}

}  // namespace

// An entry whose recorded CRC disagrees with its bytes: a file listed with an md5 is judged by
// that md5 alone, by both unpackers alike (kept when it matches, rejected when not); without an
// md5 the archive is broken for both.
TEST(ZipStreamUnpacker, EntryWithAWrongCrcIsJudgedByItsMd5LikeUnpackingTheWholeArchive) {
    dltest::ScratchDir dir;
    const std::string good = "the right bytes";
    const fs::path path = dir.path() / "crc.zip";
    {
        zipFile z = zipOpen64(path.string().c_str(), 0);
        zip_fileinfo info{};
        zipOpenNewFileInZip2(z, "ok.txt", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        zipWriteInFileInZip(z, "fine", 4);
        zipCloseFileInZip(z);
        // Written raw, so that the recorded CRC is the one given here.
        zipOpenNewFileInZip2(z, "bad.txt", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
        zipWriteInFileInZip(z, good.data(), static_cast<unsigned>(good.size()));
        zipCloseFileInZipRaw(z, good.size(), 0x12345678);
        zipClose(z, nullptr);
    }
    const std::string bytes = dltest::readFile(path);
    const int64_t size = static_cast<int64_t>(good.size());
    struct Case {
        const char* what;
        bool listed;
        cocos2d::ZipEntryExpectation expect;
        bool ok;
        std::vector<std::string> written, rejected;
    } cases[] = {
        {"right md5", true, {md5(good), size}, true, {"ok.txt", "bad.txt"}, {}},
        {"wrong md5", true, {md5("other bytes"), -1}, true, {"ok.txt"}, {"bad.txt"}},
        {"size only", true, {"", size}, false, {}, {}},
        {"not listed", false, {}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unordered_map<std::string, cocos2d::ZipEntryExpectation> only{{"ok.txt", {md5("fine"), 4}},
                                                                           {"bad.txt", c.expect}};
        cocos2d::ZipUnpackOptions options;
        options.only = c.listed ? &only : nullptr;
        for (size_t piece : {size_t{1} << 20, size_t{3}}) {
            const BothWays r = unpackBothWays(dir.path(), bytes, options, piece);
            EXPECT_EQ(r.plainOk, c.ok);
            EXPECT_EQ(r.streamOk, c.ok);
            if (!c.ok) continue;
            EXPECT_EQ(r.plain.written, c.written);
            EXPECT_EQ(r.plain.rejected, c.rejected);
            EXPECT_EQ(r.streamed.written, c.written);
            EXPECT_EQ(r.streamed.rejected, c.rejected);
            EXPECT_TRUE(r.plainFiles == r.streamedFiles);
        }
    }
}

// A file and a folder of one name ("z" beside "z/a") is refused whole by both unpackers, whatever
// the order of the entries, the number of writers or parts, and whether the file would be kept:
// before, the outcome hung on which writer reached its entry first.
TEST(ZipStreamUnpacker, FileAndFolderOfOneNameAreRefusedWhateverTheOrder) {
    dltest::ScratchDir dir;
    using Entries = std::vector<std::tuple<std::string, std::string, bool>>;
    const Entries folderFirst{{"other.txt", "o", false}, {"z/a", "inner", true}, {"z", "outer", false}};
    const Entries fileFirst{{"other.txt", "o", false}, {"z", "outer", false}, {"z/a", "inner", true}};
    const Entries folderEntry{{"z", "outer", false}, {"z/", "", false}};
    std::unordered_map<std::string, cocos2d::ZipEntryExpectation> rejectingZ{{"z/a", {md5("inner"), 5}},
                                                                             {"z", {md5("not outer"), -1}}};
    std::unordered_map<std::string, cocos2d::ZipEntryExpectation> onlyOther{{"other.txt", {md5("o"), 1}},
                                                                            {"z/a", {md5("inner"), 5}}};
    struct Case {
        const char* what;
        const Entries& entries;
        const std::unordered_map<std::string, cocos2d::ZipEntryExpectation>* only;
        bool ok;
    } cases[] = {
        {"folder first", folderFirst, nullptr, false},
        {"file first", fileFirst, nullptr, false},
        {"folder first, the file rejected", folderFirst, &rejectingZ, false},
        {"file first, the file rejected", fileFirst, &rejectingZ, false},
        {"folder entry", folderEntry, nullptr, false},
        {"the file not listed", fileFirst, &onlyOther, true},
    };
    for (const auto& c : cases) {
        const std::string bytes = writeZip(dir.path() / "clash.zip", c.entries);
        cocos2d::ZipUnpackOptions options;
        options.only = c.only;
        for (unsigned spread : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(spread) + " writers and parts");
            const BothWays r = unpackBothWays(dir.path(), bytes, options, 4093, spread, spread);
            EXPECT_EQ(r.plainOk, c.ok);
            EXPECT_EQ(r.streamOk, c.ok);
            if (c.ok) {
                EXPECT_EQ(r.plainFiles, (Files{{"other.txt", "o"}, {"z/a", "inner"}}));
                EXPECT_TRUE(r.streamedFiles == r.plainFiles);
            }
        }
    }
}

// A cancel raised once every byte has arrived still stops the streamed unpacking, as it stops
// unpackZipArchive; before, finish() accepted it.
TEST(ZipStreamUnpacker, CancelAfterTheLastByteStillStops) {
    dltest::ScratchDir dir;
    const std::string bytes = writeZip(dir.path() / "a.zip", {{"a.txt", "a", true}});
    fs::create_directories(dir.path() / "out");
    std::atomic<bool> cancel{false};
    cocos2d::ZipUnpackOptions options;
    options.cancel = &cancel;
    cocos2d::ZipStreamUnpacker unpacker((dir.path() / "out").string(), options);
    unpacker.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    cancel = true;
    cocos2d::ZipUnpackResult result;
    EXPECT_FALSE(unpacker.finish((dir.path() / "a.zip").string(), &result));
    EXPECT_TRUE(result.written.empty());
}
