// A hot update inside the client process, killed (SIGKILL) while it downloads and at points
// searched across its commit: each next start finds the game's files whole at one version, and
// the update then resumes and completes.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "../assets/AssetsKit.h"
#include "ClientProcess.h"

namespace {

namespace fs = std::filesystem;
using assets_test::Version;
using processtest::ClientFolder;
using processtest::ClientRun;

// Enough files that the commit takes a while to sweep across.
constexpr int kFiles = 600;

// Reports what the game sees once the manager is built (an interrupted commit is finished by
// then), updates and reports each step.
const char kUpdateScript[] = R"(
local am = cc.AssetsManagerEx:create("project.manifest", "storage")
am:retain()
local files = cc.FileUtils:getInstance()
print("local version " .. am:getLocalManifest():getVersion())
print("reads " .. files:getStringFromFile("data/f0000.txt"))
local function stop(line)
    print(line)
    cc.Director:getInstance():endToLua()
end
local listener = cc.EventListenerAssetsManagerEx:create(am, function(event)
    local code = event:getEventCode()
    if code == 6 then
        print(string.format("left %d", am:getDownloadNum()))
    elseif code == 5 and event:getMessage() ~= "" then
        print("progress " .. event:getMessage())
    elseif code == 8 then
        stop("finished")
    elseif code == 4 then
        stop("up to date")
    elseif code == 1 or code == 2 or code == 9 then
        stop("failed " .. code .. " " .. event:getMessage())
    end
end)
cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
am:update()
)";

// Every file changes from one version to the next; one is dropped and one added.
Version gameVersion(const std::string& v, const std::string& only) {
    Version out{v, {}, {}, {}, ""};
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "data/f%04d.txt", i);
        out.files[name] = v + " " + name;
    }
    out.files["data/" + only + ".txt"] = v + " " + only;
    return out;
}

std::string printed(const std::string& line) { return "[LUA-print] " + line; }

class AssetsProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(server.running());
        base = server.url("/file");
        // The client's writable path is its own folder (the application path), so the script's
        // "storage" is made below it and nothing reaches the user's folders.
        folder.write("config.json", R"({"init_cfg":{"name":"Updater","width":320,"height":240}})");
        folder.startScript(kUpdateScript);
    }

    void serve(const Version& v) const {
        dltest::writeFile(serverRoot.path() / "version.manifest", assets_test::manifestText(v, base, false));
        dltest::writeFile(serverRoot.path() / "project.manifest", assets_test::manifestText(v, base));
        for (const auto& [name, bytes] : v.files) {
            const fs::path target = serverRoot.path() / ("pkg" + v.version) / name;
            fs::create_directories(target.parent_path());
            dltest::writeFile(target, bytes);
        }
    }

    // Runs the update; once `until` holds for the output, the client is killed after killAfter
    // seconds unless it ended by itself.
    ClientRun update(std::function<bool(const ClientRun&)> until = nullptr, double killAfter = 0) const {
        ClientFolder::Options options;
        options.until = std::move(until);
        options.watchSeconds = killAfter;
        options.limitSeconds = 30;
        return folder.run({}, options);
    }

    // The version the game found at the run's start, checked against a file it reads.
    static std::string seenAtStart(const ClientRun& run) {
        const auto lines = run.linesStartingWith(printed("local version "));
        if (lines.size() != 1) return "";
        const std::string v = lines[0].substr(printed("local version ").size());
        EXPECT_TRUE(run.hasLine(printed("reads " + v + " data/f0000.txt"))) << run.output;
        return v;
    }
    bool journalExists() const { return fs::exists(folder.file("storage/project.manifest.new")); }

    // Storage holds exactly the version's files and its manifest, nothing of another version;
    // or, without a version, nothing at all (the application's own files are in use).
    ::testing::AssertionResult storageIs(const Version* version) const {
        const fs::path storage = folder.file("storage");
        const Version none;
        const Version& v = version ? *version : none;
        cocos2d::extension::Manifest cached;
        if (fs::exists(storage / "project.manifest")) cached.parseFile((storage / "project.manifest").string());
        if (cached.isLoaded() != (version != nullptr) || cached.getVersion() != v.version)
            return ::testing::AssertionFailure() << "the cached manifest is not " << (version ? v.version : "absent");
        std::set<std::string> seen;
        for (auto it = fs::recursive_directory_iterator(storage); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            const std::string rel = fs::relative(it->path(), storage).generic_string();
            if (version && rel == "project.manifest") continue;
            seen.insert(rel);
            auto expected = v.files.find(rel);
            if (expected == v.files.end())
                return ::testing::AssertionFailure() << rel << " does not belong to " << v.version;
            if (dltest::readFile(it->path()) != expected->second)
                return ::testing::AssertionFailure() << rel << " is not the file of " << v.version;
        }
        if (seen.size() != v.files.size())
            return ::testing::AssertionFailure()
                   << seen.size() << " of " << v.files.size() << " files of " << v.version;
        return ::testing::AssertionSuccess();
    }

    void copyFolders(const std::string& from, const std::string& to) const {
        for (const char* name : {"storage", "storage_temp"}) {
            fs::remove_all(folder.file(to + name));
            fs::create_directories(fs::path(folder.file(to + name)).parent_path());
            if (fs::exists(folder.file(from + name)))
                fs::copy(folder.file(from + name), folder.file(to + name), fs::copy_options::recursive);
        }
    }

    dltest::ScratchDir serverRoot;
    dltest::LoopbackServer server{serverRoot.path().string()};
    ClientFolder folder;
    std::string base;
};

TEST_F(AssetsProcess, KilledWhileDownloadingOrCommittingNeverLeavesAMixOfVersions) {
    using Clock = std::chrono::steady_clock;
    // The application ships 1.0.0 with its files; the server has 2.0.0, in which every file changed.
    const Version v1 = gameVersion("1.0.0", "old-only");
    const Version v2 = gameVersion("2.0.0", "new-only");
    for (const auto& [name, bytes] : v1.files) folder.write(name, bytes);
    folder.write("project.manifest", assets_test::manifestText(v1, base));
    serve(v2);

    // Killed while downloading: once with most of the files still to come, once with only the
    // last one left, which the server holds back meanwhile.
    const std::string held = server.url("/fault?name=pkg2.0.0/data/new-only.txt");
    ASSERT_EQ(dltest::httpGet(held + "&mode=stall&sent=4&wait=60"), "ok");
    for (int left : {kFiles * 3 / 4, 1}) {
        SCOPED_TRACE("killed with " + std::to_string(left) + " files left");
        ClientRun run = update(ClientFolder::untilLines({printed("left " + std::to_string(left))}));
        ASSERT_TRUE(run.stopped) << run.output;
        EXPECT_EQ(seenAtStart(run), "1.0.0");
        EXPECT_FALSE(journalExists());
        EXPECT_TRUE(storageIs(nullptr));
    }
    ASSERT_EQ(dltest::httpGet(held + "&times=0"), "ok");
    // From here every start resumes with the few files done since the last save and commits.
    copyFolders("", "before-commit/");

    // One run to the end times the commit: from the last file's arrival to the end.
    Clock::time_point downloaded, finished;
    ClientRun whole = update([&](const ClientRun& run) {
        if (downloaded == Clock::time_point() && run.hasLine(printed("left 0"))) downloaded = Clock::now();
        if (finished == Clock::time_point() && run.hasLine(printed("finished"))) finished = Clock::now();
        return false;
    });
    EXPECT_EQ(seenAtStart(whole), "1.0.0");
    ASSERT_TRUE(whole.hasLine(printed("finished"))) << whole.output;
    ASSERT_TRUE(storageIs(&v2));
    const double window = std::chrono::duration<double>(finished - downloaded).count();

    // Killed at points from the last file's arrival on, searching for the commit: a kill that
    // came before the journal moves the next point later, one after the commit (or none) earlier,
    // so the points close in on the journal's window however short the commit is. Once a kill
    // fell inside it, the points move past the end until a run completes.
    double early = 0, late = window * 1.5;
    int midCommit = 0, kills = 0;
    bool completed = false;
    for (int i = 1; i <= 30 && !completed; ++i) {
        const double delay = midCommit > 0 ? late : (early + late) / 2;
        SCOPED_TRACE("killed " + std::to_string(delay * 1000) + " ms after the downloads");
        copyFolders("before-commit/", "");
        ClientRun run = update(ClientFolder::untilLines({printed("left 0")}), delay);
        ASSERT_FALSE(run.linesStartingWith(printed("progress Resuming from previous unfinished update, ")).empty())
            << run.output;
        const bool journal = journalExists();
        if (run.stopped) {
            ++kills;
            midCommit += journal ? 1 : 0;
        }
        // Without a journal the storage must be whole as it stands; with one, the next start
        // finishes the commit before the game sees anything.
        const ::testing::AssertionResult old = storageIs(nullptr), fresh = storageIs(&v2);
        const bool wasOld = old, wasNew = fresh;
        EXPECT_TRUE(journal || wasOld || wasNew)
            << "a mix of versions and no journal: " << old.message() << "; " << fresh.message();
        completed = !run.stopped && midCommit > 0;
        if (journal)
            late = std::max(late, delay) * 2;
        else if (run.stopped && wasOld)
            early = delay;
        else
            late = midCommit > 0 ? late * 2 : delay;
        ClientRun next = update();
        const std::string seen = seenAtStart(next);
        EXPECT_EQ(seen, wasOld && !journal ? "1.0.0" : "2.0.0") << next.output;
        EXPECT_TRUE(next.hasLine(printed(seen == "1.0.0" ? "finished" : "up to date"))) << next.output;
        ASSERT_TRUE(storageIs(&v2));
    }
    EXPECT_TRUE(completed) << "no kill came after the commit";
    EXPECT_GT(midCommit, 0) << kills << " kills, none between the journal and the end of the commit (window "
                            << window * 1000 << " ms)";
    RecordProperty("commit_window_ms", static_cast<int>(window * 1000));
    RecordProperty("kills_mid_commit", midCommit);
}

}  // namespace
