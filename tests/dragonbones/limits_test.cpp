// Hostile data files: deep JSON nesting, key frames that outlast their animation, and files that ask for more
// tables than their size allows are refused or bounded, never allowed to exhaust the stack or memory.
#include "animation/Animation.h"
#include "core/DragonBones.h"
#include "factory/BaseFactory.h"
#include "parser/BinaryDataParser.h"
#include "parser/JSONDataParser.h"

#include "db_test_files.h"

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace dragonBones;

// A one-bone armature whose animation lasts `duration` frames and holds the given bone timelines (JSON members of
// the bone's entry, such as "translateFrame":[...]).
std::string skeleton(int duration, const std::string& boneTimelines, int frameRate = 24) {
    return R"({"frameRate":24,"name":"hostile","version":"5.5","armature":[{"type":"Armature","frameRate":)" +
           std::to_string(frameRate) +
           R"(,"name":"a","bone":[{"name":"root"},{"name":"b","parent":"root"}],)"
           R"("slot":[{"name":"s","parent":"b"}],"skin":[{"slot":[{"name":"s","display":[{"name":"d"}]}]}],)"
           R"("animation":[{"name":"walk","duration":)" +
           std::to_string(duration) + R"(,"bone":[{"name":"b",)" + boneTimelines + "}]}]}]}";
}

// A "DBDT" file: magic, version, header length, header, then the arrays the header's offsets point into.
std::string binaryFile(const std::string& header, const std::string& arrays) {
    std::string out = "DBDT";
    const uint32_t version = 0, length = static_cast<uint32_t>(header.size());
    out.append(reinterpret_cast<const char*>(&version), 4);
    out.append(reinterpret_cast<const char*>(&length), 4);
    return out + header + arrays;
}

struct Parsed {
    DragonBonesData* data = nullptr;
    std::string error;
    explicit Parsed(const std::string& bytes) {
        data = BinaryDataParser::isBinary(bytes.data(), bytes.size())
                   ? BinaryDataParser::parseDragonBonesData(bytes.data(), bytes.size(), 1.0f, &error)
                   : JSONDataParser::parseDragonBonesData(bytes.data(), bytes.size(), 1.0f, &error);
    }
    ~Parsed() {
        if (data != nullptr) {
            data->returnToPool();
        }
    }
};

TEST(HostileData, DeepNestingIsRefusedNotAStackOverflow) {
    const std::string nested(300000, '[');
    const std::string inObject = "{\"armature\":" + nested;
    for (const std::string* text : {&nested, &inObject}) {
        Parsed parsed(*text);
        EXPECT_EQ(parsed.data, nullptr);
        EXPECT_EQ(parsed.error, "Data is not valid JSON.");
        Parsed binary(binaryFile(*text, ""));
        EXPECT_EQ(binary.data, nullptr);
        EXPECT_EQ(binary.error, "Binary header is not valid JSON.");
    }
    // Nesting far below the limit in a member the parser does not read is no reason to refuse a skeleton.
    std::string extra = skeleton(10, R"("translateFrame":[{"x":1}])");
    extra.insert(1, "\"extra\":" + std::string(100, '[') + std::string(100, ']') + ",");
    Parsed accepted(extra);
    EXPECT_NE(accepted.data, nullptr) << accepted.error;
    // Through the factory, as the game loads skeletons and atlases.
    DragonBones instance;
    HeadlessFactory factory(&instance);
    for (const std::string* text : {&nested, &inObject}) {
        EXPECT_EQ(factory.parseDragonBonesData(text->data(), text->size(), "deep"), nullptr);
        EXPECT_EQ(factory.parseTextureAtlasData(text->data(), text->size(), nullptr, "deep"), nullptr);
    }
}

// The case that made the curve sampler allocate one sample per frame of a two-billion-frame key frame.
TEST(HostileData, KeyFrameLastsAtMostToTheEndOfItsAnimation) {
    Parsed parsed(skeleton(10, R"("translateFrame":[{"duration":2147483646,"curve":[0.5,0,0.5,1],"x":0},)"
                               R"({"duration":5,"curve":[0.5,0,0.5,1],"x":10},{"duration":0,"x":20}])"));
    ASSERT_NE(parsed.data, nullptr) << parsed.error;
    const AnimationData* walk = parsed.data->getArmature("a")->animations.at("walk");
    const TimelineData* timeline = walk->getBoneTimelines("b")->front();
    ASSERT_EQ(timeline->frames.size(), 2u) << "the second key frame starts at the end: the third is never reached";
    EXPECT_EQ(timeline->frames[0].samples.size(), 11u) << "one sample per frame of the 10 and one more";
    EXPECT_EQ(timeline->frames[1].position, 10u);
    EXPECT_EQ(timeline->frameIndices.size(), 11u);
}

TEST(HostileData, FilesAskingForMoreTablesThanTheirSizeAllowsAreRefused) {
    const std::string frame = R"([{"duration":1000000,"curve":[0.5,0,0.5,1]},{"duration":0,"x":1}])";
    const struct {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"one long timeline", skeleton(1000000, "\"translateFrame\":[{\"duration\":0}]"), true},
        {"three long timelines", skeleton(1000000, "\"translateFrame\":[{}],\"rotateFrame\":[{}],\"scaleFrame\":[{}]"),
         false},
        {"a long curve", skeleton(1000000, "\"translateFrame\":" + frame), false},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.text);
        EXPECT_EQ(parsed.data != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(parsed.error, "Data asks for more frames than its size allows.") << c.what;
        }
    }
}

// A binary header may name one timeline record any number of times; every copy counts against the file's size.
TEST(HostileData, BinaryTimelinesCountAgainstTheFileSize) {
    // One key frame at position 0 in the frame array; one translate timeline record (scale, offset, 1 key frame,
    // no value count, value offset 0, frame offset 0).
    const int16_t frames[] = {0, 0};
    const uint16_t timelines[] = {100, 0, 1, 0, 0, 0};
    const float floats[] = {0.0f, 0.0f};
    std::string arrays(reinterpret_cast<const char*>(frames), sizeof frames);
    arrays.append(reinterpret_cast<const char*>(timelines), sizeof timelines);
    arrays.append(reinterpret_cast<const char*>(floats), sizeof floats);
    const std::string offsets = R"("offset":[0,0,0,0,0,0,16,8,0,4,4,12],)";
    auto header = [&](int duration, int copies) {
        std::string pairs;
        for (int i = 0; i < copies; ++i) {
            pairs += std::string(i == 0 ? "" : ",") + "11,0";
        }
        return R"({"frameRate":24,"name":"bin","version":"5.5",)" + offsets +
               R"("armature":[{"name":"a","bone":[{"name":"root"}],"slot":[],"skin":[],)"
               R"("animation":[{"name":"walk","duration":)" +
               std::to_string(duration) + R"(,"offset":[0,0,0],"bone":{"root":[)" + pairs + "]}}]}]}";
    };
    {
        Parsed parsed(binaryFile(header(100, 50), arrays));
        ASSERT_NE(parsed.data, nullptr) << parsed.error;
        EXPECT_EQ(parsed.data->getArmature("a")->animations.at("walk")->getBoneTimelines("root")->size(), 50u);
    }
    Parsed hostile(binaryFile(header(1000000, 50), arrays));
    EXPECT_EQ(hostile.data, nullptr);
    EXPECT_EQ(hostile.error, "Data asks for more frames than its size allows.");
}

// A frame cache that would need more places than the file may ask for is not made: the armature plays uncached.
TEST(HostileData, FrameCacheHasACeiling) {
    const std::string text = skeleton(1000000, R"("translateFrame":[{"duration":0,"x":5}])", 1);
    DragonBones instance;
    HeadlessFactory factory(&instance);
    ASSERT_NE(factory.parseDragonBonesData(text.data(), text.size(), "hostile"), nullptr);
    Armature* armature = factory.buildArmature("a", "hostile");
    ASSERT_NE(armature, nullptr);
    instance.getClock()->add(armature);
    armature->setCacheFrameRate(60);
    EXPECT_EQ(armature->getArmatureData()->cacheFrameRate, 0u);
    EXPECT_EQ(armature->getArmatureData()->animations.at("walk")->getCacheFrameCount(), 0u);
    ASSERT_NE(armature->getAnimation()->play("walk"), nullptr);
    for (int i = 0; i < 3; ++i) {
        instance.advanceTime(1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(armature->getBone("b")->globalTransformMatrix.tx, 5.0f);
    armature->dispose();
    instance.advanceTime(0.0f);
    factory.clear(true);
}

}  // namespace
