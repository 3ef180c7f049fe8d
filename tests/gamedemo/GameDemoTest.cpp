// The default game's demos run by the real client on the shipped game folder: the message demo's
// log, the loopback-only download demo, the image demo, the DragonBones demo, the preloaded panel
// over its scrolling map and the absence of Lua errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../download/LoopbackServer.h"
#include "../process/ClientProcess.h"

namespace {

using processtest::ClientFolder;
using processtest::ClientRun;

const char kReplyLine[] = "[LUA-print] gamenet: reply msgId=1001 code=-1 compressed=false msg=ok data=hello";
const char kBorderMaskLine[] = "[LUA-print] images: border mask shown, 12x12 at 100,100";

// A client folder whose scripts, resources and configuration are the shipped game's own.
class GameDemo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        for (const char* entry : {"src", "res", "config.json"})
            std::filesystem::create_symlink(game / entry, folder.file(entry));
        // What the build makes for the game beside the binary.
        std::filesystem::create_symlink(std::filesystem::path(CLIENT_BINARY_DIR) / "bin" / "ui", folder.file("ui"));
    }

    // Runs the client until every one of `lines` has been logged, or its deadline is up.
    ClientRun runUntil(const std::vector<std::string>& args, const std::vector<std::string>& lines) {
        ClientFolder::Options options;
        options.until = ClientFolder::untilLines(lines);
        return folder.run(args, options);
    }

    static void expectNoLuaError(const ClientRun& run) {
        EXPECT_EQ(run.output.find("LUA ERROR"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("stack traceback"), std::string::npos) << run.output;
    }

    const std::filesystem::path game = std::filesystem::path(CLIENT_SOURCE_DIR) / "game";
    ClientFolder folder;
};

TEST_F(GameDemo, MessageDemoFramesARequestAndReadsAReply) {
    // The other demos run after it; without an argument the download demo stays quiet.
    ClientRun run = runUntil({}, {kReplyLine, kBorderMaskLine});
    EXPECT_TRUE(run.hasLine("[LUA-print] gamenet: request frame 12 bytes: 0000000808e9071203616263")) << run.output;
    EXPECT_TRUE(run.hasLine(kReplyLine)) << run.output;
    EXPECT_TRUE(run.hasLine(kBorderMaskLine)) << run.output;
    EXPECT_TRUE(run.linesStartingWith("[LUA-print] download:").empty()) << run.output;
    expectNoLuaError(run);
}

TEST_F(GameDemo, DownloadDemoFetchesFromLoopbackOnly) {
    dltest::LoopbackServer server;
    ASSERT_TRUE(server.running());
    const std::string url = server.url("/data?size=3000");
    ClientRun run = runUntil({"-download", url}, {"[LUA-print] download: done: " + folder.file("downloads/data")});
    EXPECT_TRUE(run.hasLine("[LUA-print] download: done: " + folder.file("downloads/data"))) << run.output;
    EXPECT_FALSE(run.linesStartingWith("[LUA-print] download: progress ").empty()) << run.output;
    EXPECT_EQ(dltest::readFile(folder.file("downloads/data")), dltest::pattern(3000));
    expectNoLuaError(run);

    // Other hosts are refused before any request is made.
    for (const char* refused : {"http://10.0.0.1/x", "http://127.0.0.1.example/x", "file:///etc/passwd"}) {
        SCOPED_TRACE(refused);
        const std::string refusal =
            std::string("[LUA-print] download: refused, not a loopback http address: ") + refused;
        ClientRun other = runUntil({"-download", refused}, {refusal, kReplyLine});
        EXPECT_TRUE(other.hasLine(refusal)) << other.output;
        EXPECT_TRUE(other.linesStartingWith("[LUA-print] download: started").empty()) << other.output;
        expectNoLuaError(other);
    }
}

// With a real GL context the blurred screenshot becomes a sprite (under xvfb-run in the suite).
TEST_F(GameDemo, ImageDemoShowsTheBlurredScreenshotWithGL) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        GTEST_SKIP() << "no DISPLAY: run the suite under xvfb-run -a for the GL tests";
    ClientFolder::Options options;
    // The capture waits for the first drawn frame, which under load may take a while.
    options.until = [](const ClientRun& r) {
        return !r.linesStartingWith("[LUA-print] images: blurred screenshot").empty();
    };
    options.environment = {{"CLIENT_HEADLESS", "0"}};
    ClientRun run = folder.run({}, options);
    const auto blurred = run.linesStartingWith("[LUA-print] images: blurred screenshot shown, ");
    ASSERT_EQ(blurred.size(), 1u) << run.output;
    // A quarter of the 1500x750 window of config.json, rounded down.
    EXPECT_EQ(blurred[0], "[LUA-print] images: blurred screenshot shown, 375x187 at 300,200");
    expectNoLuaError(run);
}

// Walk, a cross-fade into the attack when it has walked a while, and back when the attack's
// complete event arrives: every step is heard through the display's own event dispatcher.
TEST_F(GameDemo, DragonBonesDemoWalksAttacksAndHearsItsEvents) {
    const std::string say = "[LUA-print] dragonbones: ";
    ClientFolder::Options options;
    options.until = [&say](const ClientRun& r) {
        return r.hasLine(say + "fade back to walk over 0.2s #1") &&
               !r.linesStartingWith(say + "walk again (1); events so far: ").empty();
    };
    ClientRun run = folder.run({}, options);
    for (const char* line : {
             "armature mecha_1406 built, attack animation: attack_01",
             "playing walk",
             "shown in the running scene at 150,160",
             "event fadeIn (last played walk) #1",
             "event fadeInComplete (last played walk) #1",
             "event start (last played walk) #1",
             "event loopComplete (last played walk) #1",
             "fade to attack_01 over 0.2s #1",
             "event fadeOut (last played attack_01) #1",  // the walk going
             "event fadeIn (last played attack_01) #2",
             "event fadeOutComplete (last played attack_01) #1",
             "event start (last played attack_01) #2",
             "event complete (last played attack_01) #1",
             "fade back to walk over 0.2s #1",
         })
        EXPECT_TRUE(run.hasLine(say + line)) << line << "\n" << run.output;
    // Counted when the walk came back: the attack's one complete (the looping walk never completes).
    const auto counts = run.linesStartingWith(say + "walk again (1); events so far: ");
    ASSERT_EQ(counts.size(), 1u) << run.output;
    EXPECT_NE(counts[0].find(" complete=1"), std::string::npos) << counts[0];
    EXPECT_TRUE(run.linesStartingWith(say + "could not").empty()) << run.output;
    expectNoLuaError(run);
}

// Without its files the demo says which one is missing and leaves the other demos running.
TEST_F(GameDemo, DragonBonesDemoWithoutItsFilesSaysSo) {
    // The shipped resources but the DragonBones ones: the image demo's stay.
    std::filesystem::remove(folder.file("res"));  // the link only
    std::filesystem::create_directories(folder.file("res"));
    std::filesystem::create_symlink(game / "res" / "demo", folder.file("res/demo"));
    const std::string missing =
        "[LUA-print] dragonbones: could not load the skeleton "
        "res/dragonbones/mecha_1406/mecha_1406_ske.json";
    ClientRun run = runUntil({}, {missing, kBorderMaskLine});
    EXPECT_TRUE(run.hasLine(missing)) << run.output;
    EXPECT_TRUE(run.hasLine(kBorderMaskLine)) << run.output;
    EXPECT_TRUE(run.linesStartingWith("[LUA-print] dragonbones: event ").empty()) << run.output;
    expectNoLuaError(run);
}

// The panel is built from the file the build made, a frame at a time, then taken from the pool and
// shown; its buttons are found by their callback names; the map behind it moves from frame to frame.
TEST_F(GameDemo, PanelDemoPreloadsItsPanelBindsItsButtonsAndScrollsTheMap) {
    const std::string say = "[LUA-print] panel: ";
    ClientFolder::Options options;
    options.until = [&say](const ClientRun& r) {
        return r.hasLine(say + "preload finished") && r.linesStartingWith(say + "backdrop at x=").size() >= 3;
    };
    ClientRun run = folder.run({}, options);
    EXPECT_TRUE(run.hasLine(say + "backdrop 56x24 tiles, wraps every 256 points")) << run.output;

    // Progress counts up to the pool's two panels; finish comes once, after it.
    const auto progress = run.linesStartingWith(say + "preloaded ");
    ASSERT_FALSE(progress.empty()) << run.output;
    EXPECT_EQ(progress.back(), say + "preloaded 2");
    EXPECT_EQ(run.linesStartingWith(say + "preload finished").size(), 1u) << run.output;
    EXPECT_LT(run.output.find(progress.back()), run.output.find(say + "preload finished"));

    for (const char* line :
         {"MainPanel shown at 40,240 with 7 children", "bound onPlay to PlayButton", "bound onInfo to InfoButton"})
        EXPECT_TRUE(run.hasLine(say + line)) << line << "\n" << run.output;
    EXPECT_TRUE(run.linesStartingWith(say + "no handler").empty()) << run.output;
    EXPECT_TRUE(run.linesStartingWith(say + "could not").empty()) << run.output;

    // Slowly leftwards: every report further left than the one before (no wrap this early).
    std::vector<double> xs;
    for (const std::string& line : run.linesStartingWith(say + "backdrop at x="))
        xs.push_back(std::stod(line.substr((say + "backdrop at x=").size())));
    ASSERT_EQ(xs.size(), 3u) << run.output;
    EXPECT_LT(xs[0], 0.0);
    EXPECT_LT(xs[1], xs[0]);
    EXPECT_LT(xs[2], xs[1]);
    expectNoLuaError(run);
    EXPECT_TRUE(run.linesStartingWith("CSLoader:").empty()) << run.output;
    EXPECT_TRUE(run.linesStartingWith("CSPreload:").empty()) << run.output;
}

}  // namespace
