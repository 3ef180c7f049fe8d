// Manifest parsing, the default version comparison, the asset diff, and what hostile manifests
// are refused.
#include <gtest/gtest.h>

#include <string>

#include "extensions/Manifest.h"

using cocos2d::extension::Manifest;

namespace {

// Heap-allocates a manifest from text; full=false reads it as a version file. The caller owns the
// result and should wrap it in Owned.
Manifest* parsed(const std::string& text, bool full = true) {
    auto* m = new Manifest();
    m->parseText(text, full);
    return m;
}

// Releases the manifest when the scope ends, so it is freed even when an ASSERT returns from the
// test early.
struct Owned {
    explicit Owned(Manifest* m) : p(m) {}
    ~Owned() { p->release(); }
    Manifest* operator->() const { return p; }
    Manifest* p;
};

}  // namespace

TEST(ManifestTest, ReadsStockKeysAndAdditions) {
    Owned m(parsed(R"({
        "packageUrl": "http://h/pkg", "remoteManifestUrl": "http://h/p.manifest",
        "remoteVersionUrl": "http://h/v.manifest", "version": "1.2.3", "engineVersion": "3.17",
        "groupVersions": {"b": "2", "a": 5},
        "forceUpdateUrlAndroid": "market://x", "forceUpdateUrlIos": "itms://y",
        "assets": {
            "src/a.lua": {"md5": "abc", "size": 12},
            "big.pak": {"md5": "b", "size": 16777217},
            "k": {"path": "res/b.png", "compressed": true, "size": 7.0, "md5": 5},
            "bad": "not an object"
        },
        "searchPaths": ["src", 3, "res/"],
        "zipPackages": [{"version": "1.2.3", "from": "1.2.2", "url": "d.zip", "md5": "m", "size": 100},
                        {"version": "1.2.3", "url": "http://other/full.zip", "size": 1000},
                        {"from": "x"}],
        "custom": {"kept": true}
    })"));
    ASSERT_TRUE(m->isLoaded());
    // The package URL gains a trailing slash so relative names can be appended.
    EXPECT_EQ(m->getPackageUrl(), "http://h/pkg/");
    EXPECT_EQ(m->getManifestFileUrl(), "http://h/p.manifest");
    EXPECT_EQ(m->getVersionFileUrl(), "http://h/v.manifest");
    EXPECT_EQ(m->getVersion(), "1.2.3");
    EXPECT_EQ(m->getForceUpdateUrlAndroid(), "market://x");
    EXPECT_EQ(m->getForceUpdateUrlIos(), "itms://y");
    using GV = std::vector<std::pair<std::string, std::string>>;
    // Group versions keep the order they are listed in, and the non-string value 5 becomes "0".
    EXPECT_EQ(m->getGroupVersions(), (GV{{"b", "2"}, {"a", "0"}}));
    // The asset "bad" is not an object, so it is dropped and three remain.
    ASSERT_EQ(m->getAssets().size(), 3u);
    // With no "path" key, the asset's id serves as its path.
    EXPECT_EQ(m->getAssets().at("src/a.lua").path, "src/a.lua");
    EXPECT_EQ(m->getAssets().at("src/a.lua").size, 12.0);
    // Past 16 MiB a float would round this size and the file's exact length would never match it.
    EXPECT_EQ(m->getAssets().at("big.pak").size, 16777217.0);
    EXPECT_EQ(m->getAssets().at("k").path, "res/b.png");
    EXPECT_TRUE(m->getAssets().at("k").compressed);
    // A non-string md5 (here the number 5) is read as empty.
    EXPECT_EQ(m->getAssets().at("k").md5, "");
    // The number 3 is skipped, and "res/" is kept as it is written.
    EXPECT_EQ(m->getRawSearchPaths(), (std::vector<std::string>{"src", "res/"}));
    // The third entry, with neither version nor url, is dropped.
    ASSERT_EQ(m->getZipPackages().size(), 2u);
    // A relative url is joined to the package URL; an absolute one is kept unchanged.
    EXPECT_EQ(m->resolveUrl(m->getZipPackages()[0].url), "http://h/pkg/d.zip");
    EXPECT_EQ(m->resolveUrl(m->getZipPackages()[1].url), "http://other/full.zip");
}

TEST(ManifestTest, VersionFileReadsVersionKeysOnly) {
    Owned m(parsed(R"({"version": "2", "remoteManifestUrl": "u", "forceUpdateUrlIos": "i",
                       "packageUrl": "p", "assets": {"a": {}}})",
                   false));
    // With full=false only the version keys are read: the version counts as loaded but the
    // manifest does not.
    EXPECT_TRUE(m->isVersionLoaded());
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(m->getForceUpdateUrlIos(), "i");
    // packageUrl and assets belong to the full manifest and are ignored here, while the
    // force-update URL is still read.
    EXPECT_EQ(m->getPackageUrl(), "");
    EXPECT_TRUE(m->getAssets().empty());
}

TEST(ManifestTest, DefaultVersionComparison) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.0.0", "1.0.0", 0},
        {"1.0.1", "1.0.0", 1},
        {"1.0", "1.0.0.0", 0},
        {"1.10", "1.9", 1},
        {"1.0.0-beta", "1.0.0", 0},
        {"1.2.3.4.5", "1.2.3.4", 0},
        {"", "0.0.0", 0},
        {"", "0.1", -1},
        {"v1.2", "v1.3", -1},
        {"abc", "1.0", 1},
        {"2", "10", -1},
        {"99999999999999999999", "1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Manifest::compareVersions(c.a, c.b), c.expected);
        EXPECT_EQ(Manifest::compareVersions(c.b, c.a), -c.expected);
    }
}

TEST(ManifestTest, DiffByIdAndMd5) {
    Owned a(parsed(R"({"assets": {"same": {"md5": "1"}, "changed": {"md5": "1"}, "gone": {"md5": "1"},
                                  "nomd5": {}}})"));
    Owned b(parsed(R"({"assets": {"same": {"md5": "1"}, "changed": {"md5": "2", "size": 3},
                                  "new": {"md5": "3"}, "nomd5": {}}})"));
    // "same" and "nomd5" match by md5 (both empty for "nomd5") and give no entry, so only three
    // ids differ.
    auto diff = a->genDiff(b.p);
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_EQ(diff.at("changed").type, Manifest::DiffType::MODIFIED);
    // A modified entry carries the asset from the argument manifest, here md5 "2".
    EXPECT_EQ(diff.at("changed").asset.md5, "2");
    EXPECT_EQ(diff.at("gone").type, Manifest::DiffType::DELETED);
    EXPECT_EQ(diff.at("new").type, Manifest::DiffType::ADDED);
}

TEST(ManifestTest, HostileManifestsAreRefused) {
    // 100 nested arrays must be refused, while 500 brackets inside a string value add no depth and
    // load.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    std::string deepInString = R"({"version": ")" + std::string(500, '[') + R"(", "assets": {}})";
    struct Case {
        const char* what;
        std::string text;
        bool loads;
    } cases[] = {
        {"malformed", R"({"version": "1", )", false},
        {"not an object", R"(["version"])", false},
        {"empty", "", false},
        {"deeply nested", R"({"x": )" + deep + "}", false},
        {"brackets inside strings do not count", deepInString, true},
        {"absolute path", R"({"assets": {"a": {"path": "/etc/passwd"}}})", false},
        {"climbing path", R"({"assets": {"a": {"path": "src/../../x"}}})", false},
        {"climbing key", R"({"assets": {"../x": {"md5": "1"}}})", false},
        {"backslash", R"({"assets": {"a": {"path": "..\\x"}}})", false},
        {"drive letter", R"({"assets": {"a": {"path": "C:/x"}}})", false},
        {"the cached manifest's name", R"({"assets": {"a": {"path": "project.manifest"}}})", false},
        {"a folder", R"({"assets": {"a": {"path": "src/"}}})", false},
        {"negative size", R"({"assets": {"a": {"size": -1}}})", false},
        {"absurd size", R"({"assets": {"a": {"size": 1e300}}})", false},
        {"wrong types fall back", R"({"version": 3, "assets": {"a": {"size": "9", "md5": [],
                                       "compressed": 1}}, "searchPaths": {}, "groupVersions": []})",
         true},
        {"empty object", "{}", true},
        {"a number past the double range", R"({"x": 2e+00308})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Owned m(parsed(c.text));
        EXPECT_EQ(m->isLoaded(), c.loads);
        // A refused document keeps no assets from its partial parse.
        if (!c.loads) {
            EXPECT_TRUE(m->getAssets().empty());
        }
    }
    // The string alone is kMaxDocumentBytes long, so with its surrounding bytes the document is
    // past the limit.
    Owned huge(parsed("{\"x\": \"" + std::string(Manifest::kMaxDocumentBytes, 'a') + "\"}"));
    EXPECT_FALSE(huge->isLoaded());
}

TEST(ManifestTest, SearchPathsThatClimbAreSkipped) {
    // "../up" and "/abs" are skipped, and "" maps to the root itself. Each remaining path is
    // joined to the root and ends with a slash.
    Owned m(parsed(R"({"searchPaths": ["ok", "../up", "/abs", ""]})"));
    m->setManifestRoot("/store/");
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{"/store/ok/", "/store/"}));
}

// From "1", d13 (one step) wins over d12 then d23 (two steps) even though it is listed later, and
// d19 is never taken because it leads to 9, not 3.
TEST(ManifestTest, ZipChainFromTheLocalVersion) {
    // Deltas 1->2->3 and a shortcut 1->3 that comes last, a full 3, a delta into a dead end.
    Owned m(parsed(R"({"version": "3", "zipPackages": [
        {"version": "2", "from": "1", "url": "d12"}, {"version": "3", "from": "2", "url": "d23"},
        {"version": "3", "url": "full3"}, {"version": "9", "from": "1", "url": "d19"},
        {"version": "3", "from": "1", "url": "d13"}, {"version": "2", "url": "full2"}]})"));
    struct Case {
        const char* local;
        const char* only;
        std::vector<std::string> urls;
    } cases[] = {
        {"1", "", {"d13"}},                           // the shortest chain, whatever the order listed
        {"2", "", {"d23"}},    {"0", "", {"full3"}},  // no way by deltas: the full package
        {"1", "2", {"d12"}},                          // one version: its delta from the local version
        {"0", "2", {"full2"}},                        // else its full package
        {"0", "9", {}},                               // neither
    };
    // With `only` set, the chain is the delta from the local version into that version, else its
    // full package, else nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " only " + c.only);
        std::vector<std::string> urls;
        for (const auto& z : m->zipChain(c.local, c.only)) urls.push_back(z.url);
        EXPECT_EQ(urls, c.urls);
    }
    Owned none(parsed(R"({"version": "2"})"));
    // Without zipPackages there is no chain, from any local version.
    EXPECT_TRUE(none->zipChain("1").empty());
}
