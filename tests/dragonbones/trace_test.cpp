// Compares dbtrace output with reference traces of the 5.6 runtime, tick by tick.
#include "db_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Root of the fixture files; both the skeleton and atlas inputs and the traces/ reference CSVs are
// resolved under it.
const std::string kFixtures = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/";

// The first line is dropped as a header, and cells are split on commas with no quoting. A missing
// file gives no rows. getline yields no final empty field, so a trailing comma is added back by
// hand: "a,b," gives three cells "a", "b", "".
std::vector<std::vector<std::string>> readCsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) {
            cells.push_back(cell);
        }
        if (!line.empty() && line.back() == ',') {
            cells.emplace_back();
        }
        rows.push_back(cells);
    }
    return rows;
}

// Rows keyed by their identifying columns; the rest compared as numbers.
std::map<std::string, std::vector<std::string>> keyed(const std::vector<std::vector<std::string>>& rows,
                                                      std::vector<int> keyColumns) {
    // The key joins the key columns, each followed by "|", and a column past the row's end counts
    // as empty. For columns {0,2,3}, the row 5,x,hip,7 gives "5|hip|7|". A later row with the same
    // key replaces the earlier one.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& row : rows) {
        std::string key;
        for (int c : keyColumns) {
            key += (static_cast<std::size_t>(c) < row.size() ? row[static_cast<std::size_t>(c)] : "") + "|";
        }
        out[key] = row;
    }
    return out;
}

// Columns beyond either row are skipped. Cells holding ';' are compared element by element and
// stop at the shorter list. atof reads non-numeric text as 0. A tolerance of 0 demands equal
// parsed values. Every mismatch increments failures, but only the first ten are reported.
void compareNumbers(const std::string& what, const std::vector<std::string>& expected,
                    const std::vector<std::string>& actual, const std::vector<int>& columns, double tolerance,
                    int& failures) {
    for (int c : columns) {
        const auto i = static_cast<std::size_t>(c);
        if (i >= expected.size() || i >= actual.size()) {
            continue;
        }
        if (expected[i].find(';') != std::string::npos || actual[i].find(';') != std::string::npos) {
            std::stringstream e(expected[i]), a(actual[i]);
            std::string ev, av;
            while (std::getline(e, ev, ';') && std::getline(a, av, ';')) {
                if (std::fabs(std::atof(ev.c_str()) - std::atof(av.c_str())) > tolerance && failures++ < 10) {
                    ADD_FAILURE() << what << " column " << c << ": " << expected[i] << " vs " << actual[i];
                }
            }
            continue;
        }
        const double ev = std::atof(expected[i].c_str()), av = std::atof(actual[i].c_str());
        if (std::fabs(ev - av) > tolerance && failures++ < 10) {
            ADD_FAILURE() << what << " column " << c << ": expected " << expected[i] << " got " << actual[i];
        }
    }
}

// prefix names the reference files traces/<prefix>_*.csv and also the temporary output; ticks is
// passed to dbtrace as text.
struct TraceRun {
    const char* prefix;
    const char* skeleton;
    const char* atlas;
    const char* armature;
    const char* animation;
    int ticks;
};

class DBTraceTest : public ::testing::TestWithParam<TraceRun> {};

TEST_P(DBTraceTest, MatchesReference) {
    const TraceRun& run = GetParam();
    // The process id keeps output paths apart when several test processes run at once.
    const std::string out = ::testing::TempDir() + "dbtrace_" + run.prefix + "_" + std::to_string(getpid());
    // dbtrace takes six arguments: skeleton, atlas, armature, animation, tick count and output
    // prefix. It must exit with 0.
    ASSERT_EQ(dbtest::runDbtrace({kFixtures + run.skeleton, kFixtures + run.atlas, run.armature, run.animation,
                                  std::to_string(run.ticks), out}),
              0);
    const std::string ref = kFixtures + "traces/" + run.prefix;
    int failures = 0;

    // Bone rows are matched by columns 0, 2 and 3. The size check catches rows present only in the
    // output, which the loop below would miss.
    auto expectedBones = keyed(readCsv(ref + "_bones.csv"), {0, 2, 3});
    auto actualBones = keyed(readCsv(out + "_bones.csv"), {0, 2, 3});
    EXPECT_EQ(expectedBones.size(), actualBones.size());
    for (const auto& pair : expectedBones) {
        auto it = actualBones.find(pair.first);
        if (it == actualBones.end()) {
            if (failures++ < 10) ADD_FAILURE() << "missing bone row " << pair.first;
            continue;
        }
        // Columns 10 to 13 allow 2e-3, while columns 14 and 15 are held only to 2e-2.
        compareNumbers("bone " + pair.first, pair.second, it->second, {10, 11, 12, 13}, 2e-3, failures);
        compareNumbers("bone " + pair.first, pair.second, it->second, {14, 15}, 2e-2, failures);
    }

    auto expectedSlots = keyed(readCsv(ref + "_slots.csv"), {0, 1, 2});
    auto actualSlots = keyed(readCsv(out + "_slots.csv"), {0, 1, 2});
    EXPECT_EQ(expectedSlots.size(), actualSlots.size());
    for (const auto& pair : expectedSlots) {
        auto it = actualSlots.find(pair.first);
        if (it == actualSlots.end()) {
            if (failures++ < 10) ADD_FAILURE() << "missing slot row " << pair.first;
            continue;
        }
        // Columns 3, 4 and 9 to 12 must match exactly; the other slot columns allow 2e-3 or 2e-2.
        compareNumbers("slot " + pair.first, pair.second, it->second, {3, 4, 9, 10, 11, 12}, 0.0, failures);
        compareNumbers("slot " + pair.first, pair.second, it->second, {5, 6, 7, 8, 13, 14, 15, 16}, 2e-3, failures);
        compareNumbers("slot " + pair.first, pair.second, it->second, {17, 18, 19}, 2e-2, failures);
    }

    // Mesh rows also include column 4 in their key, so that column must match exactly rather than
    // within a tolerance.
    auto expectedMeshes = keyed(readCsv(ref + "_meshes.csv"), {0, 1, 2, 4});
    auto actualMeshes = keyed(readCsv(out + "_meshes.csv"), {0, 1, 2, 4});
    EXPECT_EQ(expectedMeshes.size(), actualMeshes.size());
    for (const auto& pair : expectedMeshes) {
        auto it = actualMeshes.find(pair.first);
        if (it == actualMeshes.end()) {
            if (failures++ < 10) ADD_FAILURE() << "missing mesh row " << pair.first;
            continue;
        }
        compareNumbers("mesh " + pair.first, pair.second, it->second, {5, 6}, 2e-2, failures);
    }

    const auto expectedEvents = readCsv(ref + "_events.csv");
    const auto actualEvents = readCsv(out + "_events.csv");
    // Events are compared as whole string rows in file order. A fatal assert on the count keeps
    // the loop from indexing past the shorter list.
    ASSERT_EQ(expectedEvents.size(), actualEvents.size());
    for (std::size_t i = 0; i < expectedEvents.size(); ++i) {
        EXPECT_EQ(expectedEvents[i], actualEvents[i]) << "event row " << i;
    }
    // Counts every numeric mismatch and missing row, including those not reported.
    EXPECT_EQ(failures, 0);
    // Reached only when no fatal assert fired, so a failed run leaves its output files in the
    // temporary directory.
    for (const char* suffix : {"_bones.csv", "_slots.csv", "_meshes.csv", "_events.csv"}) {
        std::remove((out + suffix).c_str());
    }
}

// Each run's test name is its prefix, which must therefore be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(
    ReferenceRuns, DBTraceTest,
    ::testing::Values(TraceRun{"bullet_01_idle", "bullet_01/bullet_01_ske.json", "bullet_01/bullet_01_tex.json",
                               "bullet_01", "idle", 60},
                      TraceRun{"progress_bar_idle", "progress_bar/progress_bar_ske.json",
                               "progress_bar/progress_bar_tex.json", "progress_bar", "idle", 270},
                      TraceRun{"replace_slot_display_main_idle", "replace_slot_display_main/main_ske.json",
                               "replace_slot_display_main/main_tex.json", "MyArmature", "idle", 90}),
    [](const ::testing::TestParamInfo<TraceRun>& param) { return std::string(param.param.prefix); });

// Both no arguments and five arguments, one short of the six used above, must give exit code 2.
TEST(DBTraceArgs, WrongArgumentsGiveUsageError) {
    EXPECT_EQ(dbtest::runDbtrace({}), 2);
    EXPECT_EQ(dbtest::runDbtrace({"a", "b", "c", "d", "1"}), 2);
}

}  // namespace
