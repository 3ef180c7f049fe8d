// The update flow against a loopback server: first update, up to date, faults of single files,
// retries, zip packages, channel parameters, the commit journal and listener lifetimes.
#include "AssetsKit.h"

#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"

using namespace assets_test;
using cocos2d::FileUtils;

// The suite's scratch root and server are made once in SetUpTestSuite. caseCounter only grows, so
// every SetUp, including those the loops below call, gets new folders caseN and server cN.
dltest::ScratchDir* AssetsTest::root = nullptr;
dltest::LoopbackServer* AssetsTest::server = nullptr;
int AssetsTest::caseCounter = 0;

// Reads the server's request log and keeps only the lines of this case's served folder.
std::vector<std::string> AssetsTest::requestsSeen() const {
    const std::string body = dltest::httpGet(server->url("/requests"));
    std::vector<std::string> lines;
    for (size_t start = 0; start < body.size();) {
        size_t nl = body.find('\n', start);
        // A last line with no newline ends at the body's end; start then becomes size + 1, which
        // ends the loop.
        if (nl == std::string::npos) nl = body.size();
        // The prefix.size() + 6 counts "/file" (5 characters) and the trailing "/" (1). With
        // prefix "/c3" it compares 9 characters against "/file/c3/", so a line of case c31,
        // "/file/c31/...", fails at its ninth character.
        if (body.compare(start, prefix.size() + 6, "/file" + prefix + "/") == 0)
            lines.push_back(body.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

namespace {

// v2 changes a.lua, keeps b.lua byte for byte and adds a 5000-byte c.png. An update from v1
// therefore downloads exactly two files, the count several tests below depend on.
const Version v1{"1.0.0", {{"src/a.lua", "print('a1')"}, {"src/b.lua", "print('b1')"}}, {}, {}, ""};
const Version v2{"1.0.1",
                 {{"src/a.lua", "print('a2')"}, {"src/b.lua", "print('b1')"}, {"res/c.png", std::string(5000, 'c')}},
                 {},
                 {},
                 ""};

}  // namespace

TEST_F(AssetsTest, FirstUpdateFromBundledManifestCommitsEveryChangedFile) {
    serveVersion(v2);
    auto* am = manager(bundle(v1));
    ASSERT_TRUE(am->getLocalManifest()->isLoaded());
    am->update();
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
    EXPECT_EQ(count(Code::NEW_VERSION_FOUND), 1u);
    // b.lua is unchanged between the two manifests, so it is neither downloaded nor written to
    // storage.
    EXPECT_EQ(count(Code::ASSET_UPDATED), 2u);  // a.lua changed, c.png added; b.lua untouched
    EXPECT_EQ(stored("src/a.lua"), "print('a2')");
    EXPECT_TRUE(stored("res/c.png") == std::string(5000, 'c'));
    EXPECT_FALSE(storedExists("src/b.lua"));
    EXPECT_FALSE(fs::exists(tempFolder()));
    // The temporary folder is freed after the finish, on a thread of its own.
    const std::string aside = tempFolder().substr(0, tempFolder().size() - 1) + ".gone";
    // Per the comment above, the temporary folder is renamed to "<storage>_temp.gone" and deleted
    // later, so frames are run until that name is gone.
    EXPECT_TRUE(dltest::runFramesUntil([&] { return !fs::exists(aside); }));
    EXPECT_EQ(am->getState(), AssetsManagerEx::State::UP_TO_DATE);
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
    // After a finish only the local manifest is kept; it now carries 1.0.1.
    EXPECT_EQ(am->getRemoteManifest(), nullptr);
    // The storage folder and its search path lead the look-ups, once each.
    const auto& paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[0], storage + "src/");
    EXPECT_EQ(paths[1], storage);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), storage), 1);

    // A fresh start finds the cached version newer than the bundled one and is up to date; it
    // frees what a removal cut short left aside.
    fs::create_directories(aside + "/res");
    // A file in the ".gone" folder stands for a removal that was cut short. Creating the next
    // manager is enough to delete the folder, with frames run meanwhile.
    dltest::writeFile(aside + "/res/left.png", "left by a kill");
    // Only events is cleared, so waitEnd(0, ...) looks at nothing but the second manager's events.
    events.clear();
    auto* again = manager(bundle(v1));
    EXPECT_TRUE(dltest::runFramesUntil([&] { return !fs::exists(aside); }));
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "1.0.1");
    again->checkUpdate();
    // With check set, NEW_VERSION_FOUND would also end the wait, so the next line tells "up to
    // date" apart from "found newer".
    ASSERT_TRUE(waitEnd(0, true));
    EXPECT_EQ(events.back(), Code::ALREADY_UP_TO_DATE);
}

TEST_F(AssetsTest, EqualBundledAndCachedVersionsKeepStorage) {
    serveVersion(v2);
    auto* am = manager(bundle(v1));
    am->update();
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);

    // The application now ships 1.0.1 itself: equal versions, the cache stays.
    events.clear();
    auto* again = manager(bundle(v2));
    again->checkUpdate();
    ASSERT_TRUE(waitEnd(0, true));
    EXPECT_EQ(events.back(), Code::ALREADY_UP_TO_DATE);
    EXPECT_EQ(stored("src/a.lua"), "print('a2')");
    // The stored manifest survives as well as the files, so the cache is not wiped when versions
    // are equal.
    EXPECT_TRUE(storedExists("project.manifest"));
}

TEST_F(AssetsTest, CheckReportsNewVersionAndSizesThenUpdateContinues) {
    serveVersion(v2);
    auto* am = manager(bundle(v1));
    am->checkUpdate();
    ASSERT_TRUE(waitEnd(0, true));
    EXPECT_EQ(events.back(), Code::NEW_VERSION_FOUND);
    EXPECT_EQ(am->getState(), AssetsManagerEx::State::NEED_UPDATE);
    // Only the version file was read so far; the manifest comes with update().
    am->update();
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
}

TEST_F(AssetsTest, SizesAndCountsFromNeedUpdateOn) {
    serveVersion(v2, false);  // no version file: the manifest itself is checked
    auto* am = manager(bundle(v1));
    // Before any check nothing is known, so the size is 0.
    EXPECT_EQ(am->getUpdateSize(), 0);
    am->checkUpdate();
    ASSERT_TRUE(waitEnd(0, true));
    ASSERT_EQ(events.back(), Code::NEW_VERSION_FOUND);
    // "print('a2')" is 11 bytes and c.png 5000. The unchanged b.lua counts for nothing, giving
    // 5011.
    EXPECT_EQ(am->getUpdateSize(), 11 + 5000);
    EXPECT_EQ(am->getNeedDownloadSize(), 11.0f + 5000.0f);
    EXPECT_EQ(am->getTotalUndownload(), 2);
    // The manifest has no zipPackages, so there is no zip size.
    EXPECT_EQ(am->getTotalZipSize(), 0);
}

TEST_F(AssetsTest, FaultyFileFailsTheUpdateIsDeletedAndARetryFinishes) {
    struct Case {
        const char* what;
        std::function<void(Version&)> fault;
        bool servedMissing;
    } cases[] = {
        {"wrong md5", [](Version& v) { v.md5Override["res/c.png"] = std::string(32, '0'); }, false},
        {"wrong size", [](Version& v) { v.sizeOverride["res/c.png"] = 4999; }, false},
        {"404", [](Version&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown and SetUp are called by hand, so each case gets fresh folders and the previous
        // case's manager and listener are released. events is a fixture member, so it must be
        // cleared as well.
        TearDown();
        SetUp();
        events.clear();
        Version bad = v2;
        c.fault(bad);
        serveVersion(bad);
        // The file is removed after serveVersion, which writes every file of the version.
        if (c.servedMissing) removeServed(v2.version, "res/c.png");
        auto* am = manager(bundle(v1));
        am->update();
        ASSERT_TRUE(waitEnd());
        EXPECT_EQ(events.back(), Code::UPDATE_FAILED);
        EXPECT_EQ(count(Code::ERROR_UPDATING), 1u);
        // a.lua was verified before the failure, so exactly one asset was updated and one is left.
        EXPECT_EQ(count(Code::ASSET_UPDATED), 1u);
        EXPECT_EQ(am->getState(), AssetsManagerEx::State::FAIL_TO_UPDATE);
        EXPECT_EQ(am->getTotalUndownload(), 1);
        EXPECT_FALSE(fs::exists(tempFolder() + "res/c.png")) << "a failing file is deleted";
        EXPECT_FALSE(storedExists("src/a.lua")) << "nothing is committed";
        EXPECT_FALSE(storedExists("project.manifest"));

        // The server is mended. A missing file: update() again resumes, fetching only what failed.
        // A wrong manifest entry: restartUpdate fetches the manifest anew and resumes.
        serveVersion(v2);
        events.clear();
        if (c.servedMissing)
            am->update();
        else
            am->restartUpdate();
        ASSERT_TRUE(waitEnd());
        EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
        // Only c.png is fetched again; the a.lua verified in the failed run is kept.
        EXPECT_EQ(count(Code::ASSET_UPDATED), 1u);
        EXPECT_TRUE(stored("res/c.png") == std::string(5000, 'c'));
        EXPECT_EQ(stored("src/a.lua"), "print('a2')");
    }
}

TEST_F(AssetsTest, RetryPathsAfterFailure) {
    // downloadFailedAssets and restartUpdate both finish once the file is back.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "downloadFailedAssets" : "restartUpdate");
        TearDown();
        SetUp();
        events.clear();
        serveVersion(v2);
        removeServed(v2.version, "res/c.png");
        auto* am = manager(bundle(v1));
        am->update();
        ASSERT_TRUE(waitEnd());
        ASSERT_EQ(events.back(), Code::UPDATE_FAILED);
        // Only the file comes back; the served manifest is never changed in this test.
        writeServed(v2.version, "res/c.png", std::string(5000, 'c'));
        events.clear();
        if (way == 0)
            am->downloadFailedAssets();
        else
            am->restartUpdate();
        ASSERT_TRUE(waitEnd());
        EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
        EXPECT_TRUE(stored("res/c.png") == std::string(5000, 'c'));
    }
}

TEST_F(AssetsTest, ChannelParametersGoWithVersionAndManifestRequestsOnly) {
    serveVersion(v2);
    auto* am = manager(bundle(v1));
    am->setChannelId("tv 1");
    am->setChannelVersion("7");
    am->setSelfIP("10.0.0.2");
    am->update();
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
    // The space in "tv 1" is sent percent-encoded as %20, and the three parameters come in this
    // order.
    const std::string q = "?channelId=tv%201&channelVersion=7&selfIP=10.0.0.2";
    const auto seen = requestsSeen();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/file" + prefix + "/version.manifest" + q), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/file" + prefix + "/project.manifest" + q), seen.end());
    int assets = 0;
    for (const auto& r : seen) {
        // Asset downloads are the requests under a pkg folder; none of them may carry a query
        // string.
        if (r.find("/pkg") == std::string::npos) continue;
        ++assets;
        EXPECT_EQ(r.find('?'), std::string::npos) << r;
    }
    EXPECT_EQ(assets, 2);
}

namespace {

// Builds one element of zipPackages. An empty `from` drops the "from" key, which the refusing case
// below uses for a full package. md5 and size are those of the zip bytes themselves.
std::string zipEntry(const std::string& version, const std::string& from, const std::string& url,
                     const std::string& bytes) {
    return "{\"version\": \"" + version + "\", " + (from.empty() ? "" : "\"from\": \"" + from + "\", ") +
           "\"url\": \"" + url + "\", \"md5\": \"" + md5(bytes) + "\", \"size\": " + std::to_string(bytes.size()) + "}";
}

}  // namespace

TEST_F(AssetsTest, ZipChainUpdateTakesOnlyListedVerifiedFiles) {
    Version v3{"1.0.2", v2.files, {}, {}, ""};
    v3.files["src/a.lua"] = "print('a3')";
    v3.files["src/d.lua"] = "print('d3')";
    fs::create_directories(serverDir / "zips");
    // d12 takes 1.0.0 to 1.0.1; d23 takes 1.0.1 to 1.0.2 and also holds junk.txt, which no
    // manifest lists.
    const std::string d12 = makeZip((serverDir / "zips/d12.zip").string(),
                                    {{"src/a.lua", "print('a2')"}, {"res/c.png", std::string(5000, 'c')}});
    const std::string d23 =
        makeZip((serverDir / "zips/d23.zip").string(), {{"src/a.lua", "print('a3')"}, {"junk.txt", "x"}});
    // d.lua is in no package: it comes file by file after the chain.
    v3.extra = "\"zipPackages\": [" + zipEntry("1.0.1", "1.0.0", servedUrl("zips/d12.zip"), d12) + ", " +
               zipEntry("1.0.2", "1.0.1", servedUrl("zips/d23.zip"), d23) + "]";
    serveVersion(v3);
    auto* am = manager(bundle(v1));
    am->checkUpdate();
    ASSERT_TRUE(waitEnd(0, true));
    ASSERT_EQ(events.back(), Code::NEW_VERSION_FOUND);
    events.clear();
    // The zip path is started after a check that found the new version.
    am->startUpdateZip();
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
    EXPECT_EQ(stored("src/a.lua"), "print('a3')");
    EXPECT_TRUE(stored("res/c.png") == std::string(5000, 'c'));
    EXPECT_EQ(stored("src/d.lua"), "print('d3')");
    EXPECT_FALSE(storedExists("junk.txt")) << "an entry the manifest does not list is dropped";
    const auto seen = requestsSeen();
    std::vector<std::string> files;
    for (const auto& r : seen)
        if (r.find("/pkg") != std::string::npos || r.find("/zips/") != std::string::npos) files.push_back(r);
    const std::string p = "/file" + prefix + "/";
    // The chain's two zips are fetched in order, then d.lua alone from pkg1.0.2. a.lua and c.png
    // are never fetched one by one.
    EXPECT_EQ(files, (std::vector<std::string>{p + "zips/d12.zip", p + "zips/d23.zip", p + "pkg1.0.2/src/d.lua"}));
}

TEST_F(AssetsTest, ZipPathsFallBackOrRefuse) {
    struct Case {
        const char* what;
        bool deltaMissing;   // the chain has no way from 1.0.0
        bool climbingEntry;  // a full package holding "../x"
    } cases[] = {{"delta missing: file by file", true, false}, {"entry ../x refused", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        events.clear();
        Version v = v2;
        fs::create_directories(serverDir / "zips");
        if (c.deltaMissing) {
            const std::string d = makeZip((serverDir / "zips/d.zip").string(), {{"src/a.lua", "print('a2')"}});
            // The delta starts at 0.9.0, which no chain from the bundled 1.0.0 reaches, so the zip
            // size is 0 and the update goes file by file.
            v.extra = "\"zipPackages\": [" + zipEntry("1.0.1", "0.9.0", servedUrl("zips/d.zip"), d) + "]";
        } else {
            const std::string f =
                makeZip((serverDir / "zips/full.zip").string(), {{"src/a.lua", "print('a2')"}, {"../x", "escaped"}});
            // An entry with no "from" is a full package, so it is counted and tried; its "../x"
            // entry must make it fail.
            v.extra = "\"zipPackages\": [" + zipEntry("1.0.1", "", servedUrl("zips/full.zip"), f) + "]";
        }
        // There is no version file, so the check reads the manifest itself.
        serveVersion(v, false);
        auto* am = manager(bundle(v1));
        am->checkUpdate();
        ASSERT_TRUE(waitEnd(0, true));
        ASSERT_EQ(events.back(), Code::NEW_VERSION_FOUND);
        if (c.deltaMissing)
            EXPECT_EQ(am->getTotalZipSize(), 0);
        else
            EXPECT_GT(am->getTotalZipSize(), 0);
        events.clear();
        am->startUpdateZip();
        ASSERT_TRUE(waitEnd());
        if (c.deltaMissing) {
            EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
            EXPECT_EQ(stored("src/a.lua"), "print('a2')");
        } else {
            EXPECT_EQ(events.back(), Code::UPDATE_FAILED);
            EXPECT_EQ(count(Code::ERROR_DECOMPRESS), 1u);
            EXPECT_FALSE(fs::exists(caseDir / "x"));
            // tempFolder() ends in "/", so the first parent_path drops only the empty last
            // element, and the two calls lead to the case folder.
            EXPECT_FALSE(fs::exists(fs::path(tempFolder()).parent_path().parent_path() / "x"));
            EXPECT_FALSE(storedExists("src/a.lua"));
        }
    }
}

TEST_F(AssetsTest, InterruptedCommitIsFinishedAtTheNextStart) {
    serveVersion(v2);
    auto* am = manager(bundle(v1));
    am->update();
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);

    // A commit to 1.0.2 cut short after its journal and one move: storage holds a new a.lua
    // beside the old manifest, the rest still waits in the temporary folder.
    Version v3{"1.0.2", v2.files, {}, {}, ""};
    v3.files["src/a.lua"] = "print('a3')";
    v3.files["src/e.lua"] = "print('e3')";
    // project.manifest.new in storage is the journal: the text of the manifest being committed.
    std::string journal = manifestText(v3, base);
    dltest::writeFile(fs::path(storage) / "project.manifest.new", journal);
    dltest::writeFile(fs::path(storage) / "src/a.lua", "print('a3')");
    fs::create_directories(tempFolder() + "src");
    // b.lua and c.png are already in storage from the 1.0.1 update; only e.lua still waits in the
    // temporary folder.
    dltest::writeFile(tempFolder() + "src/e.lua", "print('e3')");

    events.clear();
    auto* again = manager(bundle(v1));
    // No frames run before these checks, so creating the manager alone completes the journal's
    // commit.
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "1.0.2");
    EXPECT_EQ(stored("src/e.lua"), "print('e3')");
    EXPECT_FALSE(storedExists("project.manifest.new"));
    EXPECT_FALSE(fs::exists(tempFolder()));
}

TEST_F(AssetsTest, ListenerMayReleaseTheManagerInsideAnEvent) {
    serveVersion(v2);
    // This manager is not put in `managers`, so TearDown does not release it a second time.
    auto* am = new AssetsManagerEx(bundle(v1), storage);
    auto* listener = cocos2d::extension::EventListenerAssetsManagerEx::create(am, [&](EventAssetsManagerEx* e) {
        events.push_back(e->getEventCode());
        // The null check makes only the first ASSET_UPDATED release it; `am` is captured by
        // reference.
        if (e->getEventCode() == Code::ASSET_UPDATED && am != nullptr) {
            am->release();
            am = nullptr;
        }
    });
    auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    am->update();
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
    dispatcher->removeEventListener(listener);
    // The pool holds the references that event-dispatching calls handed to it; clearing it is what
    // finally frees the manager.
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
}

// The commit runs on a worker: a manager released as it starts (at the last file) waits for it,
// and the next start finds the new version whole, with nothing left of the update.
TEST_F(AssetsTest, ManagerReleasedAsItsCommitStartsLeavesTheNewVersionWhole) {
    serveVersion(v2);
    auto* am = new AssetsManagerEx(bundle(v1), storage);
    // Counts down at each ASSET_UPDATED; at the second, the last changed file, the manager is
    // released.
    int left = 2;  // a.lua and c.png change
    auto* listener = cocos2d::extension::EventListenerAssetsManagerEx::create(am, [&](EventAssetsManagerEx* e) {
        events.push_back(e->getEventCode());
        if (e->getEventCode() == Code::ASSET_UPDATED && --left == 0) {
            am->release();
            am = nullptr;
        }
    });
    auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    am->update();
    // A released manager sends no terminal event, so the wait is on the counter, not on waitEnd.
    ASSERT_TRUE(dltest::runFramesUntil([&] { return left == 0; }, 20));
    dispatcher->removeEventListener(listener);
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();  // the manager goes here
    // Frames run a moment longer, so that any callback still pending would have been recorded.
    dltest::runFramesFor(0.1);
    EXPECT_EQ(count(Code::UPDATE_FINISHED), 0u) << "nobody is called back";

    events.clear();
    auto* again = manager(bundle(v1));
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "1.0.1");
    EXPECT_EQ(stored("src/a.lua"), "print('a2')");
    EXPECT_TRUE(stored("res/c.png") == std::string(5000, 'c'));
    EXPECT_FALSE(storedExists("project.manifest.new"));
    // Either the temporary folder was removed, or it was left empty.
    EXPECT_TRUE(!fs::exists(tempFolder()) || fs::is_empty(tempFolder()));
}

TEST_F(AssetsTest, NoLocalManifestAndUnreachableManifest) {
    // No file is written at this path, so the manager has no local manifest.
    auto* missing = manager((caseDir / "app/none.manifest").string());
    EXPECT_EQ(missing->getLocalManifest(), nullptr);
    missing->update();
    // No frames run, so the error is dispatched from within update() itself.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), Code::ERROR_NO_LOCAL_MANIFEST);

    // Neither file on the server: the version step is skipped, the manifest fails, update() again works.
    events.clear();
    // This case's server folder is still empty, so neither the version file nor the manifest can
    // be fetched.
    auto* am = manager(bundle(v1));
    am->update();
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(events.back(), Code::ERROR_DOWNLOAD_MANIFEST);
    // The manifest failure is reported under the asset id "@manifest".
    EXPECT_EQ(assetIds.back(), "@manifest");
    serveVersion(v2);
    events.clear();
    am->update();
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
}

TEST_F(AssetsTest, ANewManagerResumesFromTheTemporaryManifest) {
    serveVersion(v2);
    removeServed(v2.version, "res/c.png");
    // The first manager fails on c.png, leaving a verified a.lua in the temporary folder.
    auto* first = manager(bundle(v1));
    first->update();
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(events.back(), Code::UPDATE_FAILED);

    // As after a restart: a new manager finds the verified a.lua and fetches only c.png.
    writeServed(v2.version, "res/c.png", std::string(5000, 'c'));
    events.clear();
    messages.clear();
    // This manager shares storage with the first, and so finds the temporary manifest.
    auto* second = manager(bundle(v1));
    second->update();
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Resuming from previous unfinished update, 1 files remains..."),
        messages.end());
    const auto seen = requestsSeen();
    // a.lua was requested once in all, by the first manager only.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "/file" + prefix + "/pkg1.0.1/src/a.lua"), 1);
    EXPECT_EQ(stored("src/a.lua"), "print('a2')");
}
