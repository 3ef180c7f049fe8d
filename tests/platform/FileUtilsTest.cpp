// FileUtils: search-path resolution order, the full-path cache, reading, writing and renaming.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "PlatformTestKit.h"
#include "platform/FileUtils.h"

using cocos2d::Data;
using cocos2d::FileUtils;
using platformtest::LogCapture;
using platformtest::TempDir;

namespace {

// Each test gets a fresh FileUtils singleton whose default resource root, and so its only search
// path, is a temporary folder holding a small tree of files.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // destroyInstance comes first, so search paths, resolution order and the full-path cache
        // of an earlier test cannot leak in.
        FileUtils::destroyInstance();
        // Popup notify is set on the class, not the instance, so it is reset here and again in
        // TearDown after destroyInstance.
        FileUtils::setPopupNotify(true);
        fu = FileUtils::getInstance();
        // Each file holds distinct text, and a.txt and c.txt exist in several folders, so which
        // copy a lookup returns shows the search order.
        tmp.write("a.txt", "root-a");
        tmp.write("only-root.txt", "root-only");
        tmp.write("src/a.txt", "src-a");
        tmp.write("src/sub/b.txt", "src-sub-b");
        tmp.write("res/a.txt", "res-a");
        tmp.write("res/c.txt", "res-c");
        tmp.write("res/hd/c.txt", "res-hd-c");
        tmp.write("res/hd/a.txt", "res-hd-a");
        tmp.write("res/plain.txt", "res-plain");
        tmp.write("res/hd/only-hd.txt", "res-hd-only");
        tmp.write("front/a.txt", "front-a");
        tmp.mkdir("dir/inner");
        fu->setDefaultResourceRootPath(tmp.root());
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        FileUtils::setPopupNotify(true);
    }

    // "$" in a test path stands for the temporary root.
    std::string expand(const std::string& s) const { return s.size() && s[0] == '$' ? tmp.root() + s.substr(1) : s; }

    TempDir tmp;
    FileUtils* fu = nullptr;
};

// One search setup, applied in a fixed order (setSearchPaths, then the addSearchPath calls, then
// the resolution order), followed by a single lookup of file.
struct SearchCase {
    const char* what;
    std::vector<std::string> setPaths;               // applied first with setSearchPaths (when not empty)
    std::vector<std::pair<std::string, bool>> adds;  // then addSearchPath(path, front)
    std::vector<std::string> resolutions;            // then setSearchResolutionsOrder (when not empty)
    const char* file;
    const char* expected;  // relative to the root ("$" prefix), "" for a miss, else as is
};

const SearchCase kSearchCases[] = {
    {"root alone", {}, {}, {}, "a.txt", "$a.txt"},
    {"added at the back comes after the root", {}, {{"src", false}}, {}, "a.txt", "$a.txt"},
    {"added at the front comes first", {}, {{"src", true}}, {}, "a.txt", "$src/a.txt"},
    {"latest front entry wins", {}, {{"src", true}, {"res", true}}, {}, "a.txt", "$res/a.txt"},
    {"back entries keep their order", {}, {{"res", false}, {"src", false}}, {}, "c.txt", "$res/c.txt"},
    {"absolute entry", {}, {{"$res", true}}, {}, "c.txt", "$res/c.txt"},
    {"trailing slash kept single", {}, {{"src/", true}}, {}, "sub/b.txt", "$src/sub/b.txt"},
    {"set paths in order", {"src", "res"}, {}, {}, "a.txt", "$src/a.txt"},
    {"set paths append the root", {"src", "res"}, {}, {}, "only-root.txt", "$only-root.txt"},
    {"front after set", {"src", "res"}, {{"front", true}}, {}, "a.txt", "$front/a.txt"},
    {"resolution folder first", {"res"}, {}, {"hd"}, "c.txt", "$res/hd/c.txt"},
    {"resolution falls back to the search path", {"res"}, {}, {"hd"}, "plain.txt", "$res/plain.txt"},
    {"resolution sits between dir and base", {}, {}, {"hd/"}, "res/c.txt", "$res/hd/c.txt"},
    {"search path is the outer loop", {"src", "res"}, {}, {"hd"}, "a.txt", "$src/a.txt"},
    {"resolution is the inner loop", {"res", "src"}, {}, {"hd"}, "a.txt", "$res/hd/a.txt"},
    {"directories count as found", {}, {}, {}, "dir", "$dir"},
    {"nested directory", {}, {{"dir", true}}, {}, "inner", "$dir/inner"},
    {"missing", {"src", "res"}, {}, {"hd"}, "nope.txt", ""},
    {"empty name", {}, {}, {}, "", ""},
    {"absolute name unchecked", {}, {}, {}, "/no/such/file.txt", "/no/such/file.txt"},
};

TEST_F(FileUtilsTest, ResolutionOrder) {
    // Off so the misses in the table log nothing; each case then builds a new instance so its
    // paths and cache start empty.
    FileUtils::setPopupNotify(false);
    for (const auto& c : kSearchCases) {
        SCOPED_TRACE(c.what);
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        fu->setDefaultResourceRootPath(tmp.root());
        if (!c.setPaths.empty()) {
            std::vector<std::string> paths;
            for (const auto& p : c.setPaths) paths.push_back(expand(p));
            fu->setSearchPaths(paths);
        }
        for (const auto& [path, front] : c.adds) fu->addSearchPath(expand(path), front);
        if (!c.resolutions.empty()) fu->setSearchResolutionsOrder(c.resolutions);
        EXPECT_EQ(fu->fullPathForFilename(c.file), expand(c.expected));
        // isFileExist must be true only for names that resolved under the root; the "$" test
        // excludes misses and the absolute name returned unchecked.
        EXPECT_EQ(fu->isFileExist(c.file), std::string(c.expected).size() > 0 && c.expected[0] == '$');
    }
}

// Relative entries get the root as prefix and a trailing slash, absolute ones stay as given; front
// entries go before the root, back entries after it.
TEST_F(FileUtilsTest, SearchPathListShape) {
    std::string root = tmp.root();
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>{root});

    fu->addSearchPath("src");
    fu->addSearchPath("/abs/dir/", true);
    fu->addSearchPath("src");  // duplicates are allowed
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"/abs/dir/", root, root + "src/", root + "src/"}));

    fu->setSearchPaths({"res", "", root});  // the root given explicitly is not appended again
    // The empty entry becomes the root and the explicit root stays, while no further root is
    // appended, giving res/, root, root.
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{root + "res/", root, root}));

    fu->setSearchPaths({"res"});
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{root + "res/", root}));
    // getOriginalSearchPaths keeps the entries as given, without prefix, slash or appended root;
    // they are what a new root rebuilds the list from below.
    EXPECT_EQ(fu->getOriginalSearchPaths(), std::vector<std::string>{"res"});

    // A new root rebuilds the list from the entries given so far.
    TempDir other;
    // The root is given without its trailing slash; the getter returns it with one, and the list
    // becomes res/ under the new root followed by the new root.
    fu->setDefaultResourceRootPath(other.root().substr(0, other.root().size() - 1));
    EXPECT_EQ(fu->getDefaultResourceRootPath(), other.root());
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{other.root() + "res/", other.root()}));
}

// The fixture's instance is destroyed so a new one picks its own default root: the folder holding
// the running executable, with a trailing slash, which is also the sole search path.
TEST_F(FileUtilsTest, DefaultRootIsTheExecutableFolder) {
    FileUtils::destroyInstance();
    char exe[4096] = {};
    // readlink writes no terminating zero; the zeroed buffer and the size minus one keep exe a
    // terminated string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string expected = std::filesystem::path(exe).parent_path().string() + "/";
    EXPECT_EQ(FileUtils::getInstance()->getDefaultResourceRootPath(), expected);
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), std::vector<std::string>{expected});
}

TEST_F(FileUtilsTest, CacheKeepsHitsNotMisses) {
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), tmp.path("a.txt"));

    // addSearchPath keeps the cache: the earlier answer stands until it is purged.
    fu->addSearchPath("src", true);
    // Still the root copy although src now comes first: the cached answer for "a.txt" stands until
    // purgeCachedEntries.
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), tmp.path("a.txt"));
    EXPECT_EQ(fu->getFullPathCache().count("a.txt"), 1u);
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), tmp.path("src/a.txt"));

    // setSearchPaths empties it.
    fu->setSearchPaths({"res"});
    EXPECT_EQ(fu->fullPathForFilename("a.txt"), tmp.path("res/a.txt"));

    // A miss is not remembered: the file is found once it appears.
    FileUtils::setPopupNotify(false);
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), "");
    // Nothing is cached for the miss, which is why the lookup after writing late.txt finds it.
    EXPECT_EQ(fu->getFullPathCache().count("late.txt"), 0u);
    tmp.write("late.txt", "x");
    EXPECT_EQ(fu->fullPathForFilename("late.txt"), tmp.path("late.txt"));
}

TEST_F(FileUtilsTest, MissLogsOnlyWithPopupNotify) {
    const std::string text = "cocos2d: fullPathForFilename: No file found at ghost.png. Possible missing file.";
    {
        LogCapture log;
        EXPECT_TRUE(FileUtils::isPopupNotify());
        EXPECT_EQ(fu->fullPathForFilename("ghost.png"), "");
        EXPECT_FALSE(fu->isFileExist("ghost.png"));
        // Both the fullPathForFilename and the isFileExist miss log, giving two lines; only the
        // first line's text is checked.
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], text);
    }
    {
        LogCapture log;
        FileUtils::setPopupNotify(false);
        EXPECT_EQ(fu->fullPathForFilename("ghost.png"), "");
        EXPECT_TRUE(log.lines.empty());
    }
}

// Directory names are resolved through the search paths like files, and a hit is stored in the
// full-path cache.
TEST_F(FileUtilsTest, DirectoryChecks) {
    fu->addSearchPath("res", true);
    EXPECT_TRUE(fu->isDirectoryExist("hd"));   // res/hd
    EXPECT_TRUE(fu->isDirectoryExist("dir"));  // root/dir
    EXPECT_FALSE(fu->isDirectoryExist("a.txt"));
    EXPECT_FALSE(fu->isDirectoryExist("nothing"));
    EXPECT_FALSE(fu->isDirectoryExist(""));
    EXPECT_TRUE(fu->isDirectoryExist(tmp.path("dir/inner")));
    EXPECT_FALSE(fu->isDirectoryExist(tmp.path("a.txt")));
    // The cached path for "hd" is the folder under res with no trailing slash.
    EXPECT_EQ(fu->getFullPathCache().at("hd"), tmp.path("res/hd"));

    // A resolution folder is tried inside the named folder.
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(fu->isDirectoryExist("res"));
    // With resolution hd, "res" resolves to its hd subfolder, and this cache entry ends in a
    // slash.
    EXPECT_EQ(fu->getFullPathCache().at("res"), tmp.path("res/hd/"));

    EXPECT_TRUE(fu->isAbsolutePath("/x"));
    EXPECT_FALSE(fu->isAbsolutePath("x/y"));
    EXPECT_FALSE(fu->isAbsolutePath(""));
    EXPECT_TRUE(fu->isFileExist(tmp.path("a.txt")));
    EXPECT_FALSE(fu->isFileExist(tmp.path("missing")));
}

TEST_F(FileUtilsTest, ReadWriteRoundTrip) {
    // The literal's 11 characters plus its terminating zero give the 12 bytes, with an embedded
    // zero and a 0xff byte among them, so the round trip must keep every byte.
    const std::string bytes("zero\0byte\xff\x01", 12);
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(fu->writeDataToFile(data, tmp.path("bin.dat")));
    Data back = fu->getDataFromFile("bin.dat");
    ASSERT_EQ(back.getSize(), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.getBytes()), 12), bytes);
    // getStringFromFile returns all 12 bytes, zeros included, not just the text before the first
    // zero.
    EXPECT_EQ(fu->getStringFromFile("bin.dat"), bytes);
    // The size is found both for the bare name, through the search paths, and for the absolute
    // path.
    EXPECT_EQ(fu->getFileSize("bin.dat"), 12);
    EXPECT_EQ(fu->getFileSize(tmp.path("bin.dat")), 12);

    ASSERT_TRUE(fu->writeStringToFile("text", tmp.path("t.txt")));
    EXPECT_EQ(fu->getStringFromFile(tmp.path("t.txt")), "text");
    // Writing into folders that do not exist returns false, as does an empty path.
    EXPECT_FALSE(fu->writeStringToFile("x", tmp.path("no/such/dir/t.txt")));
    EXPECT_FALSE(fu->writeStringToFile("x", ""));
}

TEST_F(FileUtilsTest, MissingFilesReadEmpty) {
    FileUtils::setPopupNotify(false);
    // A miss, an empty name, a directory and a missing absolute path all read as null Data and an
    // empty string.
    for (const std::string name : {"missing.bin", "", "dir", "/no/such/file"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fu->getDataFromFile(name).isNull());
        EXPECT_EQ(fu->getStringFromFile(name), "");
    }
    EXPECT_EQ(fu->getFileSize("missing.bin"), 0);
    // The two misses differ: the relative name gives 0, the missing absolute path -1.
    EXPECT_EQ(fu->getFileSize("/no/such/file"), -1);
}

TEST_F(FileUtilsTest, RenameBothForms) {
    tmp.write("old.txt", "payload");
    EXPECT_TRUE(fu->renameFile(tmp.path("old.txt"), tmp.path("new.txt")));
    EXPECT_EQ(platformtest::readFile(tmp.path("new.txt")), "payload");
    EXPECT_FALSE(fu->isFileExist(tmp.path("old.txt")));

    // The three-argument form joins the parts as they are.
    EXPECT_TRUE(fu->renameFile(tmp.root(), "new.txt", "third.txt"));
    EXPECT_EQ(platformtest::readFile(tmp.path("third.txt")), "payload");
    tmp.write("prefix-a", "pa");
    EXPECT_TRUE(fu->renameFile(tmp.path("prefix-"), "a", "b"));
    EXPECT_EQ(platformtest::readFile(tmp.path("prefix-b")), "pa");

    LogCapture log;
    // A failed rename returns false and logs both paths and the error code.
    EXPECT_FALSE(fu->renameFile(tmp.path("absent"), tmp.path("x")));
    EXPECT_TRUE(
        log.contains("Fail to rename file " + tmp.path("absent") + " to " + tmp.path("x") + " !Error code is "));
    EXPECT_FALSE(fu->renameFile("", tmp.path("x")));
}

TEST_F(FileUtilsTest, DirectoriesCreatedAndRemoved) {
    std::string deep = tmp.path("n1/n2/n3");
    // Missing parents are created too; an existing folder still gives true, and a path through a
    // file gives false.
    EXPECT_TRUE(fu->createDirectory(deep));
    EXPECT_TRUE(fu->isDirectoryExist(deep));
    EXPECT_TRUE(fu->createDirectory(deep));  // already there
    EXPECT_FALSE(fu->createDirectory(tmp.path("a.txt/child")));

    tmp.write("n1/n2/f.txt", "f");
    // A link inside is removed, never followed.
    std::filesystem::create_directory_symlink(tmp.path("src"), tmp.path("n1/link"));
    // A trailing slash is accepted; n1 goes with its file and its link, while src, the link's
    // target, keeps its contents.
    EXPECT_TRUE(fu->removeDirectory(tmp.path("n1/")));
    EXPECT_FALSE(fu->isDirectoryExist(tmp.path("n1")));
    EXPECT_TRUE(fu->isFileExist(tmp.path("src/a.txt")));
    EXPECT_FALSE(fu->removeDirectory(tmp.path("n1")));

    EXPECT_TRUE(fu->removeFile(tmp.path("a.txt")));
    // removeFile fails on a file already removed and on a directory.
    EXPECT_FALSE(fu->removeFile(tmp.path("a.txt")));
    EXPECT_FALSE(fu->removeFile(tmp.path("dir")));
}

TEST_F(FileUtilsTest, WritablePath) {
    TempDir config;
    std::string savedXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    // XDG_CONFIG_HOME points into a temporary folder; the writable path is expected to be its cfg/
    // plus the executable's name and a slash, created as a directory.
    setenv("XDG_CONFIG_HOME", config.path("cfg").c_str(), 1);
    std::string path = fu->getWritablePath();
    // The variable is restored right after the call, before any ASSERT below can return from the
    // test with it still changed.
    if (savedXdg.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);

    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(path, config.path("cfg/") + std::filesystem::path(exe).filename().string() + "/");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);  // private to the user

    fu->setWritablePath(tmp.root());
    EXPECT_EQ(fu->getWritablePath(), tmp.root());
}

TEST_F(FileUtilsTest, HelpersOnNames) {
    // The extension is lowercased and keeps its dot; a dot in a folder name does not count.
    EXPECT_EQ(fu->getFileExtension("a/b/Script.LUAC"), ".luac");
    EXPECT_EQ(fu->getFileExtension("a.dir/noext"), "");
    // fullPathFromRelativeFile keeps the relative file's folder up to its last slash; with no
    // slash the name comes back alone.
    EXPECT_EQ(fu->fullPathFromRelativeFile("x.png", "/res/ui/panel.json"), "/res/ui/x.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("x.png", "panel.json"), "x.png");
}

}  // namespace
