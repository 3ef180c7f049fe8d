// The binary "DBDT" parser: the mecha sample and its JSON twin give the same model and the same animation, and
// damaged binary data is refused or read without leaving its arrays.
#include "factory/BaseFactory.h"
#include "parser/BinaryDataParser.h"
#include "parser/JSONDataParser.h"

#include "db_test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace dragonBones;

// Directory holding the mecha sample files in both formats.
const std::string kMecha = std::string(CLIENT_FIXTURES_DIR) + "/dragonbones/mecha_1406/";

using dbtest::readAll;
using dbtest::runDbtrace;

// Picks the parser by BinaryDataParser::isBinary on the bytes and owns the result. data is nullptr
// when the bytes are refused. The destructor returns parsed data to its pool.
struct Parsed {
    DragonBonesData* data;
    explicit Parsed(const std::string& bytes)
        : data(BinaryDataParser::isBinary(bytes.data(), bytes.size())
                   ? BinaryDataParser::parseDragonBonesData(bytes.data(), bytes.size())
                   : JSONDataParser::parseDragonBonesData(bytes.data(), bytes.size())) {}
    ~Parsed() {
        if (data != nullptr) {
            data->returnToPool();
        }
    }
};

// Bones, sorted bones and sorted slots must match by name in order. Animations must match in frame
// count, play times and fade-in. Bone timelines must match in type, frames, frame indices and
// values within 1e-4.
TEST(BinaryParser, MechaMatchesItsJsonTwin) {
    Parsed bin(readAll(kMecha + "mecha_1406_ske.dbbin"));
    Parsed json(readAll(kMecha + "mecha_1406_ske.json"));
    ASSERT_NE(bin.data, nullptr);
    ASSERT_NE(json.data, nullptr);
    EXPECT_EQ(bin.data->name, json.data->name);
    EXPECT_EQ(bin.data->frameRate, json.data->frameRate);
    ASSERT_EQ(bin.data->armatureNames, json.data->armatureNames);
    for (const std::string& name : json.data->armatureNames) {
        const ArmatureData* b = bin.data->getArmature(name);
        const ArmatureData* j = json.data->getArmature(name);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->bones.size(), j->bones.size());
        for (std::size_t i = 0; i < j->bones.size(); ++i) {
            EXPECT_EQ(b->bones[i]->name, j->bones[i]->name);
            EXPECT_EQ(b->sortedBones[i]->name, j->sortedBones[i]->name);
        }
        ASSERT_EQ(b->sortedSlots.size(), j->sortedSlots.size());
        for (std::size_t i = 0; i < j->sortedSlots.size(); ++i) {
            EXPECT_EQ(b->sortedSlots[i]->name, j->sortedSlots[i]->name);
        }
        EXPECT_EQ(b->constraints.size(), j->constraints.size());
        EXPECT_EQ(b->animationNames, j->animationNames);
        for (const std::string& animationName : j->animationNames) {
            const AnimationData* ba = b->getAnimation(animationName);
            const AnimationData* ja = j->getAnimation(animationName);
            ASSERT_NE(ba, nullptr);
            EXPECT_EQ(ba->frameCount, ja->frameCount);
            EXPECT_EQ(ba->playTimes, ja->playTimes);
            EXPECT_FLOAT_EQ(ba->fadeInTime, ja->fadeInTime);
            ASSERT_EQ(ba->boneTimelines.size(), ja->boneTimelines.size()) << animationName;
            for (const auto& pair : ja->boneTimelines) {
                const auto* list = ba->getBoneTimelines(pair.first);
                ASSERT_NE(list, nullptr) << animationName << " " << pair.first;
                ASSERT_EQ(list->size(), pair.second.size());
                for (std::size_t t = 0; t < list->size(); ++t) {
                    const TimelineData* bt = (*list)[t];
                    const TimelineData* jt = pair.second[t];
                    EXPECT_EQ(bt->type, jt->type);
                    ASSERT_EQ(bt->frames.size(), jt->frames.size());
                    EXPECT_EQ(bt->frameIndices, jt->frameIndices);
                    ASSERT_EQ(bt->values.size(), jt->values.size());
                    for (std::size_t v = 0; v < bt->values.size(); ++v) {
                        EXPECT_NEAR(bt->values[v], jt->values[v], 1e-4) << animationName << " " << pair.first;
                    }
                }
            }
        }
    }
}

// Runs dbtrace on the skeleton with the mecha texture for the given animation and ticks. The
// output prefix includes the tag and process id, so the two runs don't overwrite each other's
// files. It deletes all four CSVs and returns only the bones trace; a non-zero exit fails the
// test.
std::string runTrace(const std::string& skeleton, const char* animation, int ticks, const std::string& tag) {
    const std::string out = ::testing::TempDir() + "dbbin_" + tag + "_" + std::to_string(getpid());
    EXPECT_EQ(
        runDbtrace({skeleton, kMecha + "mecha_1406_tex.json", "mecha_1406", animation, std::to_string(ticks), out}), 0);
    std::string bones = readAll(out + "_bones.csv");
    for (const char* suffix : {"_bones.csv", "_slots.csv", "_meshes.csv", "_events.csv"}) {
        std::remove((out + suffix).c_str());
    }
    return bones;
}

// Bone traces of both files, compared number by number (the text differs only in float noise, if at all).
TEST(BinaryParser, MechaPlaysLikeItsJsonTwin) {
    // The header row and the first four columns of every row are compared as text; the other cells
    // are compared as numbers within 1e-3.
    for (const char* animation : {"walk", "attack_01", "aim"}) {
        std::stringstream b(runTrace(kMecha + "mecha_1406_ske.dbbin", animation, 45, "bin"));
        std::stringstream j(runTrace(kMecha + "mecha_1406_ske.json", animation, 45, "json"));
        std::string bl, jl;
        int rows = 0;
        while (std::getline(j, jl)) {
            ASSERT_TRUE(static_cast<bool>(std::getline(b, bl))) << animation << " row " << rows;
            std::stringstream bs(bl), js(jl);
            std::string bc, jc;
            for (int column = 0; std::getline(js, jc, ','); ++column) {
                ASSERT_TRUE(static_cast<bool>(std::getline(bs, bc, ',')));
                if (column >= 4 && rows > 0) {
                    EXPECT_NEAR(std::atof(bc.c_str()), std::atof(jc.c_str()), 1e-3) << animation << " row " << rows;
                } else {
                    EXPECT_EQ(bc, jc);
                }
            }
            ++rows;
        }
        // For 45 ticks the JSON trace must have more than 450 rows, and the binary trace must have
        // no extra rows.
        EXPECT_GT(rows, 45 * 10);
        EXPECT_FALSE(static_cast<bool>(std::getline(b, bl)));
    }
}

// Overwrites the four bytes at offset 8 with length in host byte order. The header's JSON follows
// at offset 12, so the arrays begin at 12 + length.
std::string withHeaderLength(std::string bytes, uint32_t length) {
    std::memcpy(&bytes[8], &length, sizeof length);
    return bytes;
}

// Damaged files: refused (nullptr) or parsed with the broken records dropped; never a read outside the data.
TEST(BinaryParser, DamagedDataIsRefusedOrTrimmed) {
    const std::string good = readAll(kMecha + "mecha_1406_ske.dbbin");
    uint32_t headerLength = 0;
    std::memcpy(&headerLength, good.data() + 8, sizeof headerLength);
    struct Case {
        const char* what;
        std::string bytes;
        bool parses;
    };
    std::string badOffsets = good;
    // Puts a 9 in front of the first number after the first "offset":[. The header grows by one
    // byte, so its length is raised by one to keep the array data where the parser expects it.
    const std::size_t at = badOffsets.find("\"offset\":[");
    ASSERT_NE(at, std::string::npos);
    badOffsets.replace(at, 10, "\"offset\":[9");  // every array offset pushed far out
    badOffsets = withHeaderLength(badOffsets, headerLength + 1);
    // The first four cases damage the header and must be refused. The last two damage only the
    // array data, and parsing must still succeed.
    const std::vector<Case> cases = {
        {"too short", good.substr(0, 10), false},
        {"header only partly there", good.substr(0, 12 + headerLength / 2), false},
        {"header length past the end", withHeaderLength(good, 0x7fffffff), false},
        {"header not JSON", withHeaderLength(good, 3), false},
        {"arrays cut off", good.substr(0, 12 + headerLength + 100), true},
        {"array offsets outside", badOffsets, true},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.bytes);
        EXPECT_EQ(parsed.data != nullptr, c.parses) << c.what;
        if (parsed.data == nullptr) {
            continue;
        }
        // Whatever survived must be self-consistent: every timeline has values for each of its key frames.
        for (const auto& armature : parsed.data->armatures) {
            for (const auto& animation : armature.second->animations) {
                for (const auto& pair : animation.second->boneTimelines) {
                    for (const TimelineData* t : pair.second) {
                        // values must hold valueCount numbers for each frame, and frameIndices
                        // must hold frameCount + 1 entries.
                        EXPECT_EQ(t->values.size(), t->frames.size() * t->valueCount) << c.what;
                        EXPECT_EQ(t->frameIndices.size(), animation.second->frameCount + 1u) << c.what;
                    }
                }
            }
        }
    }
}

}  // namespace
