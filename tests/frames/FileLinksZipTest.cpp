// File links in path look-ups, and background zip unpacking that never writes outside the
// archive's folder, with the Lua methods' edge cases.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FramesTestKit.h"
#include "LuaFixture.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "base/ZipUnpack.h"
#include "platform/FileUtils.h"

using namespace cocos2d;
using frames_test::TempDir;
namespace fs = std::filesystem;

namespace {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Writes zips with python3's zipfile (one run for all): entries as name/content pairs, names kept
// byte for byte.
void makeZips(const std::vector<std::pair<std::string, ZipEntries>>& archives) {
    // One Python script writes every archive, so only one interpreter is started. Each name goes
    // into its own ZipInfo so its bytes reach the archive as given. Backslashes are doubled so the
    // single-quoted literal yields one backslash byte each. Names and contents are pasted into
    // quoted literals unescaped, so they must not contain a single quote.
    std::string script = "import zipfile\n";
    for (const auto& archive : archives) {
        script += "z=zipfile.ZipFile('" + archive.first + "','w',zipfile.ZIP_DEFLATED)\n";
        for (const auto& e : archive.second) {
            std::string name;
            for (char ch : e.first) name += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            script += "z.writestr(zipfile.ZipInfo('" + name + "'), b'" + e.second + "')\n";
        }
        script += "z.close()\n";
    }
    // The script lives in a scratch folder of its own, away from the folders the tests list
    // afterwards.
    TempDir scratch;
    const std::string py = scratch.write("make.py", script);
    // An ASSERT failure here returns from makeZips only; the calling test goes on running.
    ASSERT_EQ(std::system(("python3 '" + py + "'").c_str()), 0) << script;
}

void makeZip(const std::string& path, const ZipEntries& entries) { makeZips({{path, entries}}); }

// Everything below root, as relative paths.
std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    // Folders are listed as well as files. Sorting makes the result comparable with fixed lists
    // whatever order the directory walk yields.
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs frames until pred holds or 20 s pass.
bool pumpUntil(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// calls counts reports, ok keeps the last result reported, and onMainThread records whether that
// report ran on the thread that started the work.
struct Outcome {
    int calls = 0;
    bool ok = false;
    bool onMainThread = false;
};

// Starts decompressZip and waits for its report; false when it did not start.
bool unzipAndWait(const std::string& archive, Outcome* out) {
    const auto mainThread = std::this_thread::get_id();
    const bool started = FileUtils::getInstance()->decompressZip(archive, [out, mainThread](bool ok) {
        ++out->calls;
        out->ok = ok;
        out->onMainThread = std::this_thread::get_id() == mainThread;
    });
    if (!started) return false;
    EXPECT_TRUE(pumpUntil([out] { return out->calls > 0; })) << "no report within the deadline";
    for (int i = 0; i < 5; ++i) Director::getInstance()->getScheduler()->update(1.0f / 60);
    return true;
}

TEST(ZipUnpack, GoodArchiveUnpacksIntoItsOwnFolderOnceOnTheMainThread) {
    TempDir dir;
    const std::string archive = dir.file("pack.zip");
    // "sub/" becomes a folder and "./dot.txt" lands as dot.txt. The exact listing shows that
    // nothing else is created.
    makeZip(archive, {{"top.txt", "hello"}, {"sub/", ""}, {"sub/deep/file.bin", "0123456789"}, {"./dot.txt", "d"}});
    Outcome out;
    ASSERT_TRUE(unzipAndWait(archive, &out));
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.onMainThread);
    EXPECT_EQ(frames_test::readFile(dir.file("top.txt")), "hello");
    EXPECT_EQ(frames_test::readFile(dir.file("sub/deep/file.bin")), "0123456789");
    EXPECT_EQ(listTree(dir.path()),
              (std::vector<std::string>{"dot.txt", "pack.zip", "sub", "sub/deep", "sub/deep/file.bin", "top.txt"}));
}

TEST(ZipUnpack, HostileNamesAreRefusedBeforeAnythingIsWritten) {
    // Each hostile name comes after a harmless entry, in an archive inside an "in" folder of its
    // own temporary folder. Any write above "in" shows up in the outer listing, and first.txt
    // missing from it shows the names are checked before anything is written.
    const char* names[] = {
        "../evil.txt", "/abs/evil.txt", "a\\..\\evil.txt", "C:/evil.txt", "sub/../../evil.txt", "ok/..", ".."};
    std::vector<std::unique_ptr<TempDir>> outers;
    std::vector<std::pair<std::string, ZipEntries>> archives;
    for (const char* name : names) {
        outers.push_back(std::make_unique<TempDir>());
        ASSERT_TRUE(fs::create_directory(outers.back()->file("in")));
        archives.push_back({outers.back()->file("in/bad.zip"), {{"first.txt", "harmless"}, {name, "owned"}}});
    }
    makeZips(archives);
    for (size_t i = 0; i < archives.size(); ++i) {
        Outcome out;
        ASSERT_TRUE(unzipAndWait(archives[i].first, &out)) << names[i];
        EXPECT_EQ(out.calls, 1) << names[i];
        EXPECT_FALSE(out.ok) << names[i];
        EXPECT_EQ(listTree(outers[i]->path()), (std::vector<std::string>{"in", "in/bad.zip"})) << names[i];
    }
    // Also checks the absolute name's target outside every temporary folder.
    EXPECT_FALSE(fs::exists("/abs/evil.txt"));
}

TEST(ZipUnpack, ExistingLinksInTheFolderAreNotFollowed) {
    TempDir outside, dir;
    // The folder holds a link to another temporary folder. The archive's path through that link
    // must be refused and leave the other folder empty.
    fs::create_directory_symlink(outside.path(), dir.file("link"));
    const std::string archive = dir.file("pack.zip");
    makeZip(archive, {{"link/escaped.txt", "owned"}});
    std::string error;
    EXPECT_FALSE(unpackZipArchive(archive, dir.path(), &error));
    EXPECT_TRUE(listTree(outside.path()).empty()) << error;
}

TEST(ZipUnpack, DamagedArchivesReportFalseAndLeaveNoPartialFile) {
    TempDir dir;
    const std::string good = dir.file("good.zip");
    std::string big(40000, 'x');
    // Letters follow 'a' + (i*7919) % 26. For i = 1, 7919 % 26 is 15, giving 'p', so the text
    // changes from byte to byte rather than repeating one letter.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
    makeZip(good, {{"a.txt", "first"}, {"big.txt", big}});
    const std::string bytes = frames_test::readFile(good);

    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"empty", ""},
        {"not a zip", "PK\x03\x04 this is not really an archive"},
        {"damaged data",
         [&] {
             std::string d = bytes;
             const size_t at = d.find("big.txt") + 7 + 200;  // inside big.txt's compressed data
             // XOR with 0x55 is certain to change both bytes.
             d[at] = static_cast<char>(d[at] ^ 0x55);
             d[at + 1] = static_cast<char>(d[at + 1] ^ 0x55);
             return d;
         }()},
    };
    // Each damaged archive sits in a fresh folder. The file exists, so the work still starts and
    // reports false. Only a.txt may be left, and only with its full content.
    for (const Case& c : cases) {
        TempDir target;
        const std::string archive = target.write("x.zip", c.data);
        Outcome out;
        ASSERT_TRUE(unzipAndWait(archive, &out)) << c.name;
        EXPECT_FALSE(out.ok) << c.name;
        for (const std::string& f : listTree(target.path())) {
            EXPECT_TRUE(f == "x.zip" || f == "a.txt") << c.name << ": left " << f;
            if (f == "a.txt") {
                EXPECT_EQ(frames_test::readFile(target.file(f)), "first") << "whole files only";
            }
        }
    }
}

// Every path below root with its content ("/" for a folder).
std::map<std::string, std::string> snapshot(const std::string& root) {
    // Maps each path to its content, or "/" for a folder, so comparing a before and after copy
    // catches any file added, removed or changed.
    std::map<std::string, std::string> out;
    for (const std::string& path : listTree(root))
        out[path] = fs::is_directory(root + "/" + path) ? "/" : frames_test::readFile(root + "/" + path);
    return out;
}

// A folder holding older copies changes only when every entry is good: a damaged entry, or a
// path the folder cannot take, leaves every older copy as it was; a good archive replaces them.
TEST(ZipUnpack, ArchiveReplacesOlderCopiesAllOrNothing) {
    std::string big(40000, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
    struct Case {
        const char* name;
        bool damaged;         // big.txt's compressed bytes are spoilt
        bool folderInTheWay;  // the folder holds a folder where the archive has the file d.txt
    } cases[] = {{"good", false, false}, {"damaged entry", true, false}, {"folder in the way", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(fs::create_directory(dir.file("sub")));
        dir.write("a.txt", "old a");
        dir.write("big.txt", "old big");
        dir.write("sub/c.txt", "old c");
        // d.txt/inside makes d.txt a non-empty folder, so the archive's file d.txt cannot be
        // written. d.txt is the last entry, so any write of the three entries before it would show
        // in the comparison.
        if (c.folderInTheWay) fs::create_directories(dir.file("d.txt/inside"));
        const std::string archive = dir.file("pack.zip");
        makeZip(archive, {{"a.txt", "new a"}, {"sub/c.txt", "new c"}, {"big.txt", big}, {"d.txt", "new d"}});
        if (c.damaged) {
            std::string bytes = frames_test::readFile(archive);
            const size_t at = bytes.find("big.txt") + 7 + 200;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
            bytes[at + 1] = static_cast<char>(bytes[at + 1] ^ 0x55);
            dir.write("pack.zip", bytes);
        }
        const auto before = snapshot(dir.path());
        Outcome out;
        ASSERT_TRUE(unzipAndWait(archive, &out));
        EXPECT_EQ(out.calls, 1);
        const auto after = snapshot(dir.path());
        if (c.damaged || c.folderInTheWay) {
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_TRUE(out.ok);
        // The good case keeps pack.zip and everything else, changes three files and adds d.txt.
        auto expected = before;
        expected["a.txt"] = "new a";
        expected["sub/c.txt"] = "new c";
        expected["big.txt"] = big;
        expected["d.txt"] = "new d";
        EXPECT_EQ(after, expected);
    }
}

TEST(ZipUnpack, FullFolderLeavesNoHalfWrittenFile) {
    TempDir dir;
    const std::string archive = dir.file("pack.zip");
    makeZip(archive, {{"big.txt", std::string(20000, 'z')}});
    // A file-size limit makes every write past it fail as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Outcome out;
    const bool started = unzipAndWait(archive, &out);
    // Limit and handler are restored before the assertions, so a failed assertion does not leave
    // them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(started);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"pack.zip"});
}

TEST(ZipUnpack, ReadOnlyFolderReportsFalse) {
    // Root ignores folder permissions, so the test is skipped for it.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const std::string archive = dir.file("pack.zip");
    makeZip(archive, {{"a.txt", "x"}});
    // 0555 removes write permission for everyone. It is put back to 0755 before the checks, so a
    // failure does not leave the folder read-only.
    chmod(dir.path().c_str(), 0555);
    Outcome out;
    ASSERT_TRUE(unzipAndWait(archive, &out));
    chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"pack.zip"});
}

TEST(ZipUnpack, DeclaredSizesOverTheLimitAreRefused) {
    TempDir dir;
    const std::string archive = dir.file("pack.zip");
    // Each entry declares 10 bytes. Per entry, 10 > 5 is refused. In total, 20 > 15 is refused.
    // Two entries exceed a limit of 1. Each refusal comes before anything is written.
    makeZip(archive, {{"a.txt", "0123456789"}, {"b.txt", "0123456789"}});
    ZipUnpackLimits limits;
    limits.maxEntryBytes = 5;
    std::string error;
    EXPECT_FALSE(unpackZipArchive(archive, dir.path(), &error, limits));
    limits = ZipUnpackLimits();
    limits.maxTotalBytes = 15;
    EXPECT_FALSE(unpackZipArchive(archive, dir.path(), &error, limits));
    limits = ZipUnpackLimits();
    limits.maxEntries = 1;
    EXPECT_FALSE(unpackZipArchive(archive, dir.path(), &error, limits));
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"pack.zip"});
}

TEST(ZipUnpack, MissingArchiveDoesNotStart) {
    int calls = 0;
    // A missing archive and an empty path both return false, and the callback never runs even
    // after an update.
    EXPECT_FALSE(FileUtils::getInstance()->decompressZip("/nonexistent/x.zip", [&](bool) { ++calls; }));
    EXPECT_FALSE(FileUtils::getInstance()->decompressZip("", [&](bool) { ++calls; }));
    Director::getInstance()->getScheduler()->update(0.1f);
    EXPECT_EQ(calls, 0);
}

class FileLinks : public ::testing::Test {
protected:
    // FileUtils is one shared instance, so the fixture saves the search paths and adds the
    // temporary folder. TearDown turns links off, loads an empty table and puts the saved paths
    // back.
    void SetUp() override {
        fu = FileUtils::getInstance();
        saved = fu->getSearchPaths();
        fu->addSearchPath(dir.path(), true);
        dir.write("logical.png", "L");
        dir.write("stored-v2.png", "S");
    }
    void TearDown() override {
        fu->setFileLinkEnable(false);
        fu->loadFileLink(dir.write("reset.json", "{}"));
        fu->setSearchPaths(saved);
    }
    TempDir dir;
    FileUtils* fu = nullptr;
    std::vector<std::string> saved;
};

TEST_F(FileLinks, LinksRedirectOnlyWhileEnabledAndChangesClearTheCache) {
    // Loading a table does not switch links on. Once enabled, logical.png resolves to its stored
    // file. A link whose stored file is missing resolves to "", because gone.png does not exist
    // either.
    fu->loadFileLink(dir.write("links.json", R"({"logical.png": "stored-v2.png", "gone.png": "nowhere.png"})"));
    EXPECT_EQ(fu->fullPathForFilename("logical.png"), dir.file("logical.png")) << "links start switched off";
    fu->setFileLinkEnable(true);
    EXPECT_EQ(fu->fullPathForFilename("logical.png"), dir.file("stored-v2.png"));
    EXPECT_EQ(fu->getStringFromFile("logical.png"), "S");
    EXPECT_EQ(fu->fullPathForFilename("gone.png"), "") << "a missing stored file falls back to the name itself";
    fu->setFileLinkEnable(false);
    EXPECT_EQ(fu->fullPathForFilename("logical.png"), dir.file("logical.png"));
    fu->setFileLinkEnable(true);
    // The earlier look-up of logical.png had resolved through the link. After an empty table is
    // loaded it resolves to the file itself, so the cached result was dropped.
    fu->loadFileLink(dir.write("none.json", "{}"));
    EXPECT_EQ(fu->fullPathForFilename("logical.png"), dir.file("logical.png")) << "a new table empties the cache";
}

TEST_F(FileLinks, BadLinkFilesChangeNothing) {
    fu->loadFileLink(dir.write("links.json", R"({"logical.png": "stored-v2.png"})"));
    fu->setFileLinkEnable(true);
    std::string deep(100000, '[');
    // Not JSON, an array, a non-string value, text after the object, nesting 100000 deep, and
    // empty text. After each one, the single earlier link still holds, as it does after a missing
    // file.
    const std::string bad[] = {
        "not json", "[\"logical.png\"]", R"({"logical.png": 3})", R"({"a": "b"} trailing)", "{\"a\": " + deep, ""};
    int i = 0;
    for (const std::string& text : bad) {
        fu->loadFileLink(dir.write("bad" + std::to_string(i++) + ".json", text));
        EXPECT_EQ(fu->fullPathForFilename("logical.png"), dir.file("stored-v2.png")) << text.substr(0, 40);
        EXPECT_EQ(fu->getFileLinks().size(), 1u);
    }
    fu->loadFileLink(dir.file("missing.json"));
    EXPECT_EQ(fu->getFileLinks().size(), 1u);
}

class FileLinksLua : public LuaFixture {
protected:
    // Links are switched off before the base teardown, since the setting lives in the shared
    // FileUtils.
    void TearDown() override {
        FileUtils::getInstance()->setFileLinkEnable(false);
        LuaFixture::TearDown();
    }
    TempDir dir;
};

TEST_F(FileLinksLua, EdgeCasesOfTheThreeMethods) {
    ASSERT_TRUE(run("fu = cc.FileUtils:getInstance()"));
    // select('#') counts returned values. A wrong argument count returns nothing and makes no
    // call, so links stay off.
    ASSERT_TRUE(
        run("n1 = select('#', fu:loadFileLink()); n2 = select('#', fu:loadFileLink('a', 'b'))"
            "n3 = select('#', fu:setFileLinkEnable()); n4 = select('#', fu:setFileLinkEnable(true, 1))"));
    EXPECT_EQ(globalNumber("n1"), 0);
    EXPECT_EQ(globalNumber("n2"), 0);
    EXPECT_EQ(globalNumber("n3"), 0);
    EXPECT_EQ(globalNumber("n4"), 0);
    EXPECT_FALSE(FileUtils::getInstance()->isFileLinkEnabled()) << "a wrong count makes no call";

    // setFileLinkEnable returns the same FileUtils object, and nil reads as false.
    ASSERT_TRUE(run("r = fu:setFileLinkEnable(true) == fu"));
    EXPECT_TRUE(globalBool("r"));
    EXPECT_TRUE(FileUtils::getInstance()->isFileLinkEnabled());
    ASSERT_TRUE(run("fu:setFileLinkEnable(nil)"));
    EXPECT_FALSE(FileUtils::getInstance()->isFileLinkEnabled()) << "nil reads as false";

    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"fu:setFileLinkEnable(1)",
         "cc.FileUtils:setFileLinkEnable has wrong number of arguments: 1, was expecting 1 \n"},
        {"fu:loadFileLink({})", "cc.FileUtils:loadFileLink has wrong number of arguments: 1, was expecting 1 \n"},
        {"fu:decompressZip('x.zip')",
         "cc.FileUtils:decompressZip has wrong number of arguments: 1, was expecting 2 \n"},
        {"fu:decompressZip({}, print)", "invalid arguments in function 'lua_cocos2dx_FileUtils_decompressZip'"},
    };
    // A number for setFileLinkEnable, a table for loadFileLink and a missing handler raise the
    // count message shown. A table path for decompressZip raises the invalid-arguments message.
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.error) << c.code;

    const std::string links = dir.write("l.json", R"({"x.txt": "y.txt"})");
    ASSERT_TRUE(run("r = fu:loadFileLink('" + links + "') == fu"));
    EXPECT_TRUE(globalBool("r"));
    EXPECT_EQ(FileUtils::getInstance()->getFileLinks().at("x.txt"), "y.txt");
}

TEST_F(FileLinksLua, DecompressZipReportsThroughTheHandler) {
    const std::string archive = dir.file("p.zip");
    makeZip(archive, {{"a.txt", "A"}});
    // liveHandlers is read first, so the checks below show that the Lua handler is dropped after
    // its single report.
    const int before = liveHandlers();
    ASSERT_TRUE(run("calls = 0; started = cc.FileUtils:getInstance():decompressZip('" + archive +
                    "', function(ok) calls = calls + 1; result = ok end)"));
    EXPECT_TRUE(globalBool("started"));
    ASSERT_TRUE(pumpUntil([this] { return globalNumber("calls") > 0; }));
    for (int i = 0; i < 5; ++i) Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(globalNumber("calls"), 1);
    EXPECT_TRUE(globalBool("result"));
    EXPECT_EQ(liveHandlers(), before) << "the handler goes with its one report";

    const std::string second = dir.file("n");
    ASSERT_TRUE(fs::create_directory(second));
    makeZip(second + "/q.zip", {{"b.txt", "B"}});
    // A nil handler still starts the work; the new file appearing is the only sign that it ran.
    ASSERT_TRUE(run("started = cc.FileUtils:getInstance():decompressZip('" + second + "/q.zip', nil)"));
    EXPECT_TRUE(globalBool("started")) << "a nil handler still starts the work";
    EXPECT_TRUE(pumpUntil([&] { return fs::exists(second + "/b.txt"); }));
    ASSERT_TRUE(run("missing = cc.FileUtils:getInstance():decompressZip('" + dir.file("none.zip") + "', print)"));
    EXPECT_FALSE(globalBool("missing"));
    EXPECT_EQ(liveHandlers(), before) << "a handler of work that never started is dropped";
    // Extra frames show that the first handler is never called again: calls stays 1.
    for (int i = 0; i < 20; ++i) {
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(globalNumber("calls"), 1);
}

}  // namespace
