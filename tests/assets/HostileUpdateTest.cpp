// Updates shaped to confuse the manager: asset ids it uses for its own tasks, packages naming the
// files it keeps beside the assets, assets renamed between versions, and files that become folders
// (and back). Each ends in a whole version in storage, never a crash, a hang or a mix.
#include "AssetsKit.h"

#include <set>

#include "platform/FileUtils.h"

using namespace assets_test;

namespace {

// One asset: its id, its path and bytes; a compressed one is a zip of `entries`.
struct Entry {
    std::string id;
    std::string path;
    std::string bytes;
    bool compressed = false;
};
using Entries = std::vector<Entry>;

class HostileUpdateTest : public AssetsTest {
protected:
    std::string manifestOf(const std::string& version, const Entries& entries, const std::string& extra = "") const {
        std::string out = "{\"version\": \"" + version + "\", \"packageUrl\": \"" + base + "/pkg" + version +
                          "\", \"remoteVersionUrl\": \"" + base + "/version.manifest\", \"remoteManifestUrl\": \"" +
                          base + "/project.manifest\"" + (extra.empty() ? "" : ", " + extra) + ", \"assets\": {";
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            out += std::string(i ? ", " : "") + "\"" + e.id + "\": {\"path\": \"" + e.path + "\", \"md5\": \"" +
                   md5(e.bytes) + "\", \"size\": " + std::to_string(e.bytes.size()) +
                   (e.compressed ? ", \"compressed\": true" : "") + "}";
        }
        return out + "}}";
    }
    void serve(const std::string& version, const Entries& entries, const std::string& extra = "") {
        const std::string text = manifestOf(version, entries, extra);
        dltest::writeFile(serverDir / "project.manifest", text);
        dltest::writeFile(
            serverDir / "version.manifest",
            "{\"version\": \"" + version + "\", \"remoteManifestUrl\": \"" + base + "/project.manifest\"}");
        for (const Entry& e : entries) {
            fs::create_directories((serverDir / ("pkg" + version) / e.path).parent_path());
            dltest::writeFile(serverDir / ("pkg" + version) / e.path, e.bytes);
        }
    }
    std::string bundleOf(const std::string& version, const Entries& entries) {
        dltest::writeFile(caseDir / "app/project.manifest", manifestOf(version, entries));
        return (caseDir / "app/project.manifest").string();
    }
    // Runs an update with a new manager (as after a start) and answers its last event.
    Code updateOnce(const std::string& bundled) {
        clearRecords();
        manager(bundled)->update();
        if (!waitEnd()) return Code::ERROR_NO_LOCAL_MANIFEST;  // no end: a hang shows as a wrong code
        return events.back();
    }
    // The files storage holds besides its manifest, by path.
    Files storedFiles() const {
        Files out;
        for (auto it = fs::recursive_directory_iterator(storage); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            const std::string rel = fs::relative(it->path(), storage).generic_string();
            if (rel != "project.manifest") out[rel] = dltest::readFile(it->path());
        }
        return out;
    }
    static Files filesOf(const Entries& entries) {
        Files out;
        for (const Entry& e : entries) out[e.path] = e.bytes;
        return out;
    }
    std::string cachedVersion() const {
        cocos2d::extension::Manifest cached;
        cached.parseFile(storage + "project.manifest");
        return cached.isLoaded() ? cached.getVersion() : "";
    }
};

const Entries kBundled{{"boot", "src/boot.lua", "print('boot')"}};

}  // namespace

TEST_F(HostileUpdateTest, AssetIdsTheManagerUsesForItsTasksAreOrdinaryAssets) {
    struct Case {
        const char* id;
        bool zipUpdate;  // through a package chain that does not bring the asset
    } cases[] = {{"@zip:1.0.1", false}, {"@zip:1.0.1", true}, {"@version", false}, {"@manifest", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.zipUpdate ? " by package" : ""));
        TearDown();
        SetUp();
        clearRecords();
        const Entries next{{"boot", "src/boot.lua", "print('boot2')"}, {c.id, "res/own.txt", "own bytes"}};
        std::string extra;
        if (c.zipUpdate) {
            fs::create_directories(serverDir / "zips");
            const std::string zip = makeZip((serverDir / "zips/d.zip").string(), {{"src/boot.lua", "print('boot2')"}});
            extra = "\"zipPackages\": [{\"version\": \"1.0.1\", \"from\": \"1.0.0\", \"url\": \"" +
                    servedUrl("zips/d.zip") + "\", \"md5\": \"" + md5(zip) +
                    "\", \"size\": " + std::to_string(zip.size()) + "}]";
        }
        serve("1.0.1", next, extra);
        auto* am = manager(bundleOf("1.0.0", kBundled));
        if (c.zipUpdate) {
            am->checkUpdate();
            ASSERT_TRUE(waitEnd(0, true));
            ASSERT_EQ(events.back(), Code::NEW_VERSION_FOUND);
            clearRecords();
            am->startUpdateZip();
        } else {
            am->update();
        }
        ASSERT_TRUE(waitEnd()) << "the update never ended";
        ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
        EXPECT_NE(std::find(assetIds.begin(), assetIds.end(), c.id), assetIds.end()) << "reported under its own id";
        EXPECT_EQ(storedFiles(), filesOf(next));
        EXPECT_EQ(cachedVersion(), "1.0.1");
    }
}

TEST_F(HostileUpdateTest, PackageNamingTheManagersOwnFilesIsRefusedAndTheUpdateRetried) {
    const Entries v2{{"boot", "src/boot.lua", "print('boot2')"}};
    const std::string forged = "{\"version\": \"9.9.9\", \"assets\": {}}";
    for (const char* name : {"project.manifest.new", "project.manifest", "project.manifest.temp"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        clearRecords();
        // Storage holds 1.0.1; 1.0.2 brings a compressed asset that names one of the manager's files.
        serve("1.0.1", v2);
        ASSERT_EQ(updateOnce(bundleOf("1.0.0", kBundled)), Code::UPDATE_FINISHED);
        const std::string hostile =
            makeZip((caseDir / "hostile.zip").string(), {{"src/new.lua", "print('new')"}, {name, forged}});
        Entries v3 = v2;
        v3.push_back({"pack", "pack.zip", hostile, true});
        serve("1.0.2", v3);
        EXPECT_EQ(updateOnce(bundleOf("1.0.0", kBundled)), Code::UPDATE_FAILED);
        EXPECT_EQ(count(Code::ERROR_DECOMPRESS), 1u);
        EXPECT_EQ(cachedVersion(), "1.0.1");
        EXPECT_EQ(storedFiles(), filesOf(v2)) << "storage keeps the whole old version";

        // The server mends the package: the next start updates.
        const std::string good = makeZip((caseDir / "good.zip").string(), {{"src/new.lua", "print('new')"}});
        v3.back().bytes = good;
        serve("1.0.2", v3);
        EXPECT_EQ(updateOnce(bundleOf("1.0.0", kBundled)), Code::UPDATE_FINISHED);
        EXPECT_EQ(cachedVersion(), "1.0.2");
        Files expected = filesOf(v2);
        expected["src/new.lua"] = "print('new')";
        EXPECT_EQ(storedFiles(), expected);
    }
}

// From one committed version to the next, by a whole update or by a start that finds the journal
// of a commit cut short right after it was written.
TEST_F(HostileUpdateTest, CommitReplacesByPathWhenAssetsAreRenamedOrFilesBecomeFolders) {
    const Entry other{"other", "res/other.txt", "other"};
    struct Case {
        const char* what;
        Entries from, to;
    } cases[] = {
        {"renamed", {{"main", "src/main.lua", "main 2"}, other}, {{"entry", "src/main.lua", "main 3"}, other}},
        {"renamed, same bytes", {{"main", "src/main.lua", "main"}, other}, {{"entry", "src/main.lua", "main"}, other}},
        {"file becomes folder",
         {{"ab", "res/a/b", "file"}, {"x", "res/a/x", "x2"}, other},
         {{"abc", "res/a/b/c", "nested"}, {"x", "res/a/x", "x3"}, other}},
        {"folder becomes file",
         {{"abc", "res/a/b/c", "nested"}, {"abd", "res/a/b/d", "d"}, other},
         {{"ab", "res/a/b", "file"}, other}},
    };
    for (bool interrupted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (interrupted ? ", commit cut short" : ""));
            TearDown();
            SetUp();
            clearRecords();
            serve("1.0.1", c.from);
            ASSERT_EQ(updateOnce(bundleOf("1.0.0", kBundled)), Code::UPDATE_FINISHED);
            ASSERT_EQ(storedFiles(), filesOf(c.from));
            if (interrupted) {
                // The journal is on disk and the new files wait in the temporary folder.
                dltest::writeFile(fs::path(storage) / "project.manifest.new", manifestOf("1.0.2", c.to));
                for (const Entry& e : c.to) {
                    fs::create_directories((fs::path(tempFolder()) / e.path).parent_path());
                    dltest::writeFile(fs::path(tempFolder()) / e.path, e.bytes);
                }
                clearRecords();
                EXPECT_EQ(manager(bundleOf("1.0.0", kBundled))->getLocalManifest()->getVersion(), "1.0.2");
            } else {
                serve("1.0.2", c.to);
                ASSERT_EQ(updateOnce(bundleOf("1.0.0", kBundled)), Code::UPDATE_FINISHED);
            }
            EXPECT_EQ(cachedVersion(), "1.0.2");
            EXPECT_EQ(storedFiles(), filesOf(c.to));
            EXPECT_FALSE(fs::exists(storage + "project.manifest.new"));
            EXPECT_FALSE(fs::exists(tempFolder()));
        }
    }
}
