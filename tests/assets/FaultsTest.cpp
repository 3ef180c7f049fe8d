// Transfers that go wrong half-way (a body cut short, a server that falls silent) and progress
// reports with and without lengths from the server.
#include "AssetsKit.h"

#include <cmath>

#include "network/Downloader.h"

using namespace assets_test;
using cocos2d::extension::Manifest;

namespace {

const Version v1{"1.0.0", {{"src/a.lua", "print('a1')"}, {"src/b.lua", "print('b1')"}}, {}, {}, ""};
const Version v2{"1.0.1",
                 {{"src/a.lua", "print('a2')"}, {"src/b.lua", "print('b1')"}, {"res/c.png", dltest::pattern(50000)}},
                 {},
                 {},
                 ""};

// Sets the process-wide low-speed window for the life of the object.
class LowSpeedTime {
public:
    explicit LowSpeedTime(long seconds) : _saved(cocos2d::network::Downloader::getLowSpeedTime()) {
        cocos2d::network::Downloader::setLowSpeedTime(seconds);
    }
    ~LowSpeedTime() { cocos2d::network::Downloader::setLowSpeedTime(_saved); }

private:
    long _saved;
};

class AssetsFaultsTest : public AssetsTest {
protected:
    // The download state the resumable temporary manifest on disk gives an asset.
    int savedState(const std::string& key) const {
        Manifest temp;
        temp.parseFile(tempFolder() + "project.manifest.temp");
        auto it = temp.getAssets().find(key);
        return it == temp.getAssets().end() ? -1 : it->second.downloadState;
    }
    bool allFinite() const {
        return std::all_of(percents.begin(), percents.end(),
                           [](const auto& p) { return std::isfinite(p.first) && std::isfinite(p.second); });
    }
    long requestsFor(const std::string& served) const {
        const auto seen = requestsSeen();
        return std::count(seen.begin(), seen.end(), "/file" + prefix + "/" + served);
    }
};

}  // namespace

TEST_F(AssetsFaultsTest, CutOrStalledTransferFailsOnlyThatFileAndARetryFinishes) {
    struct Case {
        const char* what;
        const char* mode;
        int curlCode;  // what the "CURLM" field carries: curl's own code
        bool retryWithUpdate;
    } cases[] = {
        {"body cut short", "cut", 18, false},                  // CURLE_PARTIAL_FILE
        {"headers, then silence", "stall&wait=30", 28, true},  // CURLE_OPERATION_TIMEDOUT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        clearRecords();
        serveVersion(v2);
        ASSERT_TRUE(fault("pkg1.0.1/res/c.png", c.mode));
        auto* am = manager(bundle(v1));
        {
            LowSpeedTime quick(1);
            am->update();
            ASSERT_TRUE(waitEnd());
        }
        EXPECT_EQ(events.back(), Code::UPDATE_FAILED);
        ASSERT_EQ(count(Code::ERROR_UPDATING), 1u);
        const size_t error = std::find(events.begin(), events.end(), Code::ERROR_UPDATING) - events.begin();
        EXPECT_EQ(assetIds[error], "res/c.png");
        EXPECT_EQ(codes[error], std::make_pair(-3, c.curlCode)) << messages[error];
        EXPECT_EQ(count(Code::ASSET_UPDATED), 1u);
        EXPECT_EQ(am->getState(), AssetsManagerEx::State::FAIL_TO_UPDATE);
        EXPECT_EQ(am->getTotalUndownload(), 1);
        // No part of the file stays where a commit or a resume could take it, and the saved
        // manifest does not count it.
        EXPECT_FALSE(fs::exists(tempFolder() + "res/c.png"));
        EXPECT_FALSE(fs::exists(tempFolder() + "res/c.png.tmp"));
        EXPECT_EQ(savedState("res/c.png"), static_cast<int>(Manifest::DownloadState::UNSTARTED));
        EXPECT_EQ(savedState("src/a.lua"), static_cast<int>(Manifest::DownloadState::SUCCESSED));
        EXPECT_FALSE(storedExists("src/a.lua")) << "nothing is committed";

        // The fault was for one request: the retry fetches only the failed file and commits.
        clearRecords();
        if (c.retryWithUpdate)
            am->update();
        else
            am->downloadFailedAssets();
        ASSERT_TRUE(waitEnd());
        EXPECT_EQ(events.back(), Code::UPDATE_FINISHED);
        EXPECT_EQ(count(Code::ERROR_UPDATING), 0u);
        EXPECT_TRUE(stored("res/c.png") == dltest::pattern(50000));
        EXPECT_EQ(stored("src/a.lua"), "print('a2')");
        EXPECT_EQ(requestsFor("pkg1.0.1/src/a.lua"), 1);
        EXPECT_EQ(requestsFor("pkg1.0.1/res/c.png"), 2);
    }
}

// The byte percentage only moves forward and the file percentage too, both end at 100, and a
// server that gives no length (the manifest's sizes are the totals then) or a manifest without
// sizes changes neither.
TEST_F(AssetsFaultsTest, ProgressByBytesAndByFilesIsMonotoneAndEndsAt100) {
    struct Case {
        const char* what;
        const char* mode;  // how the server answers every file ("" as usual)
        bool sizesInManifest;
    } cases[] = {
        {"with lengths", "", true},
        {"chunked", "chunked", true},
        {"without length, closing", "nolength", true},
        {"chunked, no sizes in the manifest", "chunked", false},
    };
    Version v{"2.0.0",
              {{"big.bin", dltest::pattern(600000)}, {"s1.lua", "one"}, {"s2.lua", "two"}, {"s3.lua", "three"}},
              {},
              {},
              ""};
    double total = 0;
    for (const auto& [name, bytes] : v.files) total += static_cast<double>(bytes.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        clearRecords();
        Version served = v;
        if (!c.sizesInManifest)
            for (const auto& [name, bytes] : v.files) served.sizeOverride[name] = 0;
        serveVersion(served);
        // The small files come late, so the big one finishes first while its bytes already
        // moved the byte percentage well past one file in four.
        for (const auto& [name, bytes] : v.files) {
            const std::string mode = std::string(*c.mode ? c.mode : "delay") + (name == "big.bin" ? "" : "&wait=0.3");
            ASSERT_TRUE(fault("pkg2.0.0/" + name, mode, -1));
        }
        // Neither does the version file or the manifest come with a length then.
        if (!c.sizesInManifest) {
            ASSERT_TRUE(fault("version.manifest", c.mode, -1));
            ASSERT_TRUE(fault("project.manifest", c.mode, -1));
        }
        auto* am = manager(bundle(v1));
        am->checkUpdate();
        ASSERT_TRUE(waitEnd(0, true));
        ASSERT_EQ(events.back(), Code::NEW_VERSION_FOUND);
        EXPECT_TRUE(allFinite());
        clearRecords();
        std::vector<float> needed;
        onEvent = [&](EventAssetsManagerEx* e) {
            const bool asset = e->getAssetId().empty() || e->getAssetId()[0] != '@';
            if (e->getEventCode() == Code::UPDATE_PROGRESSION && asset) needed.push_back(am->getNeedDownloadSize());
        };
        am->update();
        ASSERT_TRUE(waitEnd());
        onEvent = nullptr;
        ASSERT_EQ(events.back(), Code::UPDATE_FINISHED);
        EXPECT_EQ(count(Code::ASSET_UPDATED), 4u);

        const auto start = std::find(messages.begin(), messages.end(), "Start to update 4 files from remote package.");
        ASSERT_NE(start, messages.end());
        EXPECT_TRUE(allFinite());
        size_t byBytes = 0;
        std::pair<float, float> last{0, 0};
        for (size_t i = start - messages.begin(); i < events.size(); ++i) {
            const auto [bytes, files] = percents[i];
            EXPECT_GE(bytes, last.first) << "event " << i << " (" << static_cast<int>(events[i]) << ")";
            EXPECT_GE(files, last.second) << "event " << i;
            EXPECT_LE(bytes, 100.0f);
            last = percents[i];
            if (events[i] == Code::UPDATE_PROGRESSION && assetIds[i] == "big.bin") ++byBytes;
        }
        EXPECT_EQ(last, std::make_pair(100.0f, 100.0f));
        // Bytes are counted against the manifest's sizes whether or not the server gives a length;
        // with neither there is no byte count at all, and the files make the percentage.
        if (c.sizesInManifest)
            EXPECT_GT(byBytes, 0u);
        else
            EXPECT_EQ(byBytes, 0u);

        ASSERT_FALSE(needed.empty());
        EXPECT_EQ(needed.front(), c.sizesInManifest ? static_cast<float>(total) : 0.0f);
        for (size_t i = 1; i < needed.size(); ++i) EXPECT_LE(needed[i], needed[i - 1]) << i;
        EXPECT_TRUE(stored("big.bin") == dltest::pattern(600000));
        EXPECT_EQ(stored("s3.lua"), "three");
    }
}
