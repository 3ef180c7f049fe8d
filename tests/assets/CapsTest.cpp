// Bodies that do not end where they should: a file longer than its manifest says, and a version
// file or manifest that never ends, are cut at the size they may have rather than written on.
#include "AssetsKit.h"

using namespace assets_test;

namespace {

const Version v1{"1.0.0", {{"src/a.lua", "print('a1')"}}, {}, {}, ""};
const Version v2{"1.0.1", {{"src/a.lua", "print('a2')"}, {"res/c.png", dltest::pattern(4096)}}, {}, {}, ""};

class AssetsCapsTest : public AssetsTest {};

}  // namespace

TEST_F(AssetsCapsTest, EndlessBodiesStopAtTheSizeTheyMayHave) {
    struct Case {
        const char* served;
        Code last;     // the run's final event
        Code failure;  // the event that carries the cut (UPDATE_FINISHED: none, the update goes on)
        std::string assetId;
    } cases[] = {
        // The manifest gives 4096 bytes: the body fails as it passes them.
        {"pkg1.0.1/res/c.png", Code::UPDATE_FAILED, Code::ERROR_UPDATING, "res/c.png"},
        // A version file past the document limit is as good as none: the manifest decides.
        {"version.manifest", Code::UPDATE_FINISHED, Code::UPDATE_FINISHED, ""},
        {"project.manifest", Code::ERROR_DOWNLOAD_MANIFEST, Code::ERROR_DOWNLOAD_MANIFEST,
         AssetsManagerEx::MANIFEST_ID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.served);
        TearDown();
        SetUp();
        clearRecords();
        serveVersion(v2);
        ASSERT_TRUE(fault(c.served, "endless"));
        auto* am = manager(bundle(v1));
        am->update();
        ASSERT_TRUE(waitEnd());
        EXPECT_EQ(events.back(), c.last);
        EXPECT_FALSE(fs::exists(tempFolder() + "res/c.png.tmp"));
        if (c.failure == Code::UPDATE_FINISHED) {
            EXPECT_EQ(stored("res/c.png"), dltest::pattern(4096));
            continue;
        }
        ASSERT_EQ(count(c.failure), 1u);
        const size_t at = std::find(events.begin(), events.end(), c.failure) - events.begin();
        EXPECT_EQ(assetIds[at], c.assetId);
        EXPECT_EQ(codes[at], std::make_pair(-3, 63)) << messages[at];  // CURLE_FILESIZE_EXCEEDED
    }
}
