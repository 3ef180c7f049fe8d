// The default game's sprite-sheet walker, run by the real client on the shipped game folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "../process/ClientProcess.h"

namespace {

TEST(WalkerDemo, StepsThroughItsSheetFramesOnTheScheduler) {
    // Links the shipped game's src, res and config.json into a new client folder, so the real
    // client runs the default game.
    processtest::ClientFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path game = std::filesystem::path(CLIENT_SOURCE_DIR) / "game";
    for (const char* entry : {"src", "res", "config.json"})
        std::filesystem::create_symlink(game / entry, folder.file(entry));
    processtest::ClientFolder::Options options;
    // The run ends once both lines are logged, or after 15 seconds, and the checks then report the
    // whole output.
    options.until = processtest::ClientFolder::untilLines(
        {"[LUA-print] walker: shown, 4 frames, 0.60 s a loop", "[LUA-print] walker: stepped through every frame"});
    options.limitSeconds = 15;
    processtest::ClientRun run = folder.run({}, options);
    EXPECT_TRUE(run.hasLine("[LUA-print] walker: shown, 4 frames, 0.60 s a loop")) << run.output;
    EXPECT_TRUE(run.hasLine("[LUA-print] walker: stepped through every frame")) << run.output;
    EXPECT_EQ(run.output.find("LUA ERROR"), std::string::npos) << run.output;
}

}  // namespace
