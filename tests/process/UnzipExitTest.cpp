// The client ending (os.exit, or the director's end) while decompressZip unpacks a big archive:
// the process exits cleanly, and the archive's folder holds either all of the archive or none of
// it, with no scratch folder left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ClientProcess.h"

namespace {

namespace fs = std::filesystem;
using processtest::ClientFolder;
using processtest::ClientRun;

// Number of entries in the generated archive. The final check accepts an extracted file count of
// exactly 0 or exactly this value, so a half-finished unpack fails.
constexpr int kEntries = 3000;

// Starts the unpack, then ends the client the given way at once or after a few frames.
std::string exitScript(const std::string& quit, int frames) {
    // The Lua script prints "started <bool>" from decompressZip's return value, and its completion
    // callback prints "done <ok>". The frame count is spliced in twice: with 0, quit() runs
    // straight after the unpack starts, in the same script. Otherwise a scheduled function counts
    // frames and calls quit() on the matching tick. For example, exitScript("os.exit(0)", 3)
    // produces "if 3 == 0", so the scheduled branch runs and os.exit(0) fires on the third tick.
    return R"(
local fu = cc.FileUtils:getInstance()
local started = fu:decompressZip(fu:getWritablePath() .. "pack/big.zip", function(ok)
    print("done " .. tostring(ok))
end)
print("started " .. tostring(started))
local function quit() )" +
           quit + R"( end
local frames = 0
if )" + std::to_string(frames) +
           R"( == 0 then
    quit()
else
    cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
        frames = frames + 1
        if frames == )" +
           std::to_string(frames) + R"( then quit() end
    end, 0, false)
end
)";
}

TEST(UnzipExit, ExitWhileUnpackingEndsCleanlyWithAllOrNothing) {
    struct Case {
        const char* quit;
        int frames;
    } cases[] = {
        {"os.exit(0)", 0},
        {"os.exit(0)", 3},
        {"cc.Director:getInstance():endToLua()", 0},
        {"cc.Director:getInstance():endToLua()", 3},
    };
    for (const Case& c : cases) {
        // Labels each failure with its case, for example "os.exit(0) after 3 frames".
        SCOPED_TRACE(std::string(c.quit) + " after " + std::to_string(c.frames) + " frames");
        // A fresh ClientFolder per case means files left by one case cannot be counted in the
        // next.
        ClientFolder folder;
        ASSERT_FALSE(folder.path().empty());
        folder.write("config.json", R"({"init_cfg":{"name":"Unzip","width":320,"height":240}})");
        folder.startScript(exitScript(c.quit, c.frames));
        // The pack folder must exist before make.py runs, because Python's ZipFile in 'w' mode
        // does not create parent folders.
        fs::create_directories(folder.file("pack"));
        // Entries spread over 50 folders, chosen by i % 50, and each body is the index text
        // repeated 600 times. For example, i = 123 goes to d23/f0123.txt, holding "123 " * 600,
        // which is 2400 bytes, deflated.
        const std::string make =
            "import zipfile\n"
            "z = zipfile.ZipFile('" +
            folder.file("pack/big.zip") +
            "', 'w', zipfile.ZIP_DEFLATED)\n"
            "for i in range(" +
            std::to_string(kEntries) +
            "):\n"
            "    z.writestr('d%02d/f%04d.txt' % (i % 50, i), ('%d ' % i) * 600)\n"
            "z.close()\n";
        folder.write("make.py", make);
        // If the archive cannot be built, the case stops here rather than testing an exit with
        // nothing to unpack.
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + folder.file("make.py") + "'").c_str()), 0);

        ClientFolder::Options options;
        options.limitSeconds = 30;
        const ClientRun run = folder.run({}, options);
        EXPECT_FALSE(run.stopped) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // This line shows that decompressZip accepted the job, so the exit came after a started
        // unpack and not after a refused one.
        EXPECT_TRUE(run.hasLine("[LUA-print] started true")) << run.output;

        size_t files = 0;
        // Walks the whole pack folder, counting every regular file except the archive itself.
        for (const auto& entry : fs::recursive_directory_iterator(folder.file("pack"))) {
            const std::string name = entry.path().filename().string();
            // rfind(".unzip", 0) == 0 holds only when the name starts with ".unzip". Any file or
            // folder so named fails the check as a leftover scratch entry.
            EXPECT_NE(name.rfind(".unzip", 0), 0u) << "left behind: " << entry.path();
            if (entry.is_regular_file() && name != "big.zip") ++files;
        }
        EXPECT_TRUE(files == 0 || files == size_t(kEntries)) << files << " of " << kEntries << " files";
    }
}

}  // namespace
