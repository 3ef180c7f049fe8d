// Request frames built through the Lua API: byte-exact against hand-written wire bytes and
// against protoc's own decoder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "GamenetLua.h"
#include "WireBytes.h"

namespace {

struct FrameCase {
    const char* name;
    int msgId;
    std::string payload;
    std::string frame;  // prefix and body
};

std::string payload300() {
    std::string p;
    for (int i = 0; i < 300; ++i) p.push_back(static_cast<char>(i * 37));
    return p;
}

const FrameCase kFrames[] = {
    {"id1001_abc", 1001, "abc", wire::fromHex("00 00 00 08  08 E9 07  12 03 61 62 63")},
    {"id0_empty", 0, "", wire::fromHex("00 00 00 04  08 00  12 00")},
    {"id1_300bytes", 1, payload300(), wire::fromHex("00 00 01 31  08 01  12 AC 02") + payload300()},
    {"negative_id", -1, "", wire::fromHex("00 00 00 0D  08 FF FF FF FF FF FF FF FF FF 01  12 00")},
    {"int_min_id", INT_MIN, "x", wire::fromHex("00 00 00 0E  08 80 80 80 80 F8 FF FF FF FF 01  12 01 78")},
    {"int_max_id", INT_MAX, "", wire::fromHex("00 00 00 08  08 FF FF FF FF 07  12 00")},
    {"zero_bytes_kept", 7, std::string("a\0b\0", 4), wire::fromHex("00 00 00 08  08 07  12 04 61 00 62 00")},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.msgId << ", " << wire::toHex(c.payload); }

class Frame : public GamenetLua, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Frame, ConvertToCharsGivesTheExactFrame) {
    const FrameCase& c = GetParam();
    setBytes("payload", c.payload);
    const std::string frame =
        bytesOf("return Q61NetDataSend:new(" + std::to_string(c.msgId) + ", payload):convert2chars()");
    EXPECT_EQ(wire::toHex(frame), wire::toHex(c.frame));
}

INSTANTIATE_TEST_SUITE_P(Gamenet, Frame, ::testing::ValuesIn(kFrames),
                         [](const auto& test) { return std::string(test.param.name); });

using FrameConversions = GamenetLua;

// The engine's conversions: numeric strings count as numbers, numbers and nil as strings.
TEST_F(FrameConversions, AcceptsWhatTheEngineConversionsAccept) {
    EXPECT_EQ(wire::toHex(bytesOf("return Q61NetDataSend:new('42', 5):convert2chars()")), "00 00 00 05 08 2A 12 01 35");
    EXPECT_EQ(wire::toHex(bytesOf("return Q61NetDataSend:new(3, nil):convert2chars()")), "00 00 00 04 08 03 12 00");
}

TEST_F(FrameConversions, NegativeIdReadsBackFromTheBody) {
    // The request body's field 1 is the reply's field 1 too; its field 2 (bytes) is not the
    // reply's code (a varint), so it is skipped as a field of the wrong wire type.
    const std::string msgId = bytesOf(
        "local f = Q61NetDataSend:new(-123456, 'zz'):convert2chars()\n"
        "return tostring(Q61NetDataReceive:new(f:sub(5), #f - 4):getMsgId())");
    EXPECT_EQ(msgId, "-123456");
}

// protoc is an independent decoder: it must read our body as the two fields we meant.
TEST_F(FrameConversions, ProtocDecodesTheBody) {
    if (std::system("protoc --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "protoc is not installed; no independent decoder to compare with";

    setBytes("payload", std::string("abc\0xyz", 7));
    const std::string frame = bytesOf("return Q61NetDataSend:new(1001, payload):convert2chars()");
    ASSERT_EQ(frame.size(), 4u + 12u);
    ASSERT_EQ(wire::toHex(frame.substr(0, 4)), "00 00 00 0C");

    const std::string dir = ::testing::TempDir();
    const std::string bodyPath = dir + "gamenet_body.bin";
    const std::string textPath = dir + "gamenet_body.txt";
    std::ofstream(bodyPath, std::ios::binary) << frame.substr(4);
    const std::string command = "protoc --decode_raw < '" + bodyPath + "' > '" + textPath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream text(textPath);
    const std::string decoded((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_EQ(decoded, "1: 1001\n2: \"abc\\000xyz\"\n");
    std::remove(bodyPath.c_str());
    std::remove(textPath.c_str());
}

}  // namespace
