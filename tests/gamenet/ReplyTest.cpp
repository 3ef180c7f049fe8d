// Replies unpacked through the Lua API: field order, unknown and missing fields, short, long and
// broken input, zero bytes, and gzip payloads with the compression flag on and off.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GamenetLua.h"
#include "WireBytes.h"

namespace {

using namespace wire;

// The getter results expected for one reply. The defaults are what an empty or unreadable body is
// expected to give.
struct Reply {
    int msgId = 0;
    int code = 0;
    bool isCompress = false;
    std::string msg;
    // When data is nullopt, GettersGiveTheFieldsRead does not check getData at all.
    std::optional<std::string> data;  // nullopt: the value is not defined (truncated inside it)
};

struct ReplyCase {
    const char* name;
    std::string body;
    // This value is passed to the constructor as its length argument.
    std::optional<int> length;  // nullopt: the body's own size
    Reply expected;
};

// The text has an embedded zero byte and 200 repeated characters. The repetition lets gzip shrink
// it, and the zero byte checks that inflated data keeps every byte.
const std::string kPlain = std::string("hello\0world, ", 13) + std::string(200, 'g');
const std::string kGzip = gzip(kPlain);

// Builds a reply with fields 1 to 5 in ascending order: id as int32, code as zigzag sint32, data
// as bytes, the flag as a varint and msg as bytes.
std::string reply(const std::string& data, bool isCompress) {
    return int32Field(1, 1001) + sint32Field(2, -1) + bytesField(3, data) + varintField(4, isCompress) +
           bytesField(5, "ok");
}

const std::string kFull = reply("abc", false);
const Reply kFullFields{1001, -1, false, "ok", "abc"};

// Each row gives a body, an optional length and the expected getters. In length_shorter_than_body,
// 1001 takes two varint bytes, which with the key byte makes three; code -1 zigzags to 1, which
// with its key makes two. So 5 bytes hold exactly fields 1 and 2. In repeated_field_overwrites,
// the last id read (6) wins. Cases written as {} leave data unset.
const ReplyCase kReplies[] = {
    {"ascending", kFull, {}, kFullFields},
    {"code_minus_one_is_10_01", fromHex("08 01 10 01 1A 00 20 00"), {}, {1, -1, false, "", ""}},
    {"code_one_is_10_02", fromHex("08 01 10 02 1A 00 20 00"), {}, {1, 1, false, "", ""}},
    {"reverse_order",
     bytesField(5, "ok") + varintField(4, 0) + bytesField(3, "abc") + sint32Field(2, -1) + int32Field(1, 1001),
     {},
     kFullFields},
    {"unknown_fields_6_skipped",
     int32Field(1, 1001) + varintField(6, 300) + sint32Field(2, -1) + bytesField(6, "zzz") + bytesField(3, "abc") +
         fromHex("31 01 02 03 04 05 06 07 08") + varintField(4, 0) + fromHex("35 01 02 03 04") + bytesField(5, "ok"),
     {},
     kFullFields},
    {"listed_field_with_wrong_wire_type_skipped", bytesField(1, "xx") + kFull, {}, kFullFields},
    {"repeated_field_overwrites", int32Field(1, 5) + kFull + int32Field(1, 6), {}, {6, -1, false, "ok", "abc"}},
    {"negative_msg_id",
     int32Field(1, -7) + sint32Field(2, -2147483647 - 1) + bytesField(3, "") + varintField(4, 0),
     {},
     {-7, -2147483647 - 1, false, "", ""}},
    {"missing_field_5_is_complete",
     int32Field(1, 3) + sint32Field(2, 4) + bytesField(3, "d") + varintField(4, 0),
     {},
     {3, 4, false, "", "d"}},
    {"missing_field_4_keeps_1_to_3",
     int32Field(1, 3) + sint32Field(2, 4) + bytesField(3, "d") + bytesField(5, "m"),
     {},
     {3, 4, false, "m", "d"}},
    {"empty_body", "", 0, {}},
    {"truncated_in_varint_keeps_earlier_fields",
     int32Field(1, 3) + sint32Field(2, 4) + bytesField(3, "d") + fromHex("20 80"),
     {},
     {3, 4, false, "", "d"}},
    {"truncated_in_bytes_keeps_earlier_fields",
     int32Field(1, 3) + sint32Field(2, 4) + fromHex("1A 05 61 62"),
     {},
     {3, 4, false, "", ""}},
    {"id_cut_inside_its_varint_is_default", fromHex("08 E9"), {}, {}},
    {"cut_inside_a_skipped_field_keeps_earlier_fields",
     int32Field(1, 1001) + fromHex("32 05 61"),
     {},
     {1001, 0, false, "", ""}},
    {"length_shorter_than_body", kFull, 5, {1001, -1, false, "", ""}},
    {"length_longer_than_body_parses_the_body", kFull, 1 << 20, kFullFields},
    {"negative_length_parses_nothing", kFull, -1, {}},
    {"msg_stops_at_zero_byte", int32Field(1, 1) + bytesField(5, std::string("ab\0cd", 5)), {}, {1, 0, false, "ab", ""}},
    {"data_keeps_zero_bytes",
     reply(std::string("a\0b\0", 4), false),
     {},
     {1001, -1, false, "ok", std::string("a\0b\0", 4)}},
    {"gzip_flag_on_inflates", reply(kGzip, true), {}, {1001, -1, true, "ok", kPlain}},
    {"plain_flag_on_gives_empty", reply("abc", true), {}, {1001, -1, true, "ok", ""}},
    {"gzip_flag_off_unchanged", reply(kGzip, false), {}, {1001, -1, false, "ok", kGzip}},
    {"broken_gzip_flag_on_gives_empty",
     reply(fromHex("1F 8B 08 00 FF FF FF FF"), true),
     {},
     {1001, -1, true, "ok", ""}},
    {"truncated_gzip_flag_on_gives_empty",
     reply(kGzip.substr(0, kGzip.size() / 2), true),
     {},
     {1001, -1, true, "ok", ""}},
};

// Prints the body in hex, so a failure shows the exact bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << toHex(c.body); }

class ReplyFields : public GamenetLua, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyFields, GettersGiveTheFieldsRead) {
    const ReplyCase& c = GetParam();
    setBytes("body", c.body);
    // "#body" makes Lua pass the body's own size as the length.
    const std::string length = c.length ? std::to_string(*c.length) : "#body";
    // One object, read through every getter; numbers and booleans come back as text.
    ASSERT_TRUE(run("reply = Q61NetDataReceive:new(body, " + length + ")"));
    // Numbers come back through tostring, so -1 reads as "-1", the same text std::to_string gives.
    EXPECT_EQ(bytesOf("return tostring(reply:getMsgId())"), std::to_string(c.expected.msgId));
    EXPECT_EQ(bytesOf("return tostring(reply:getCode())"), std::to_string(c.expected.code));
    EXPECT_EQ(bytesOf("return tostring(reply:getIsCompress())"), c.expected.isCompress ? "true" : "false");
    // Compared as raw bytes; msg_stops_at_zero_byte expects only the text before the first zero
    // byte.
    EXPECT_EQ(bytesOf("return reply:getMsg()"), c.expected.msg);
    if (c.expected.data) {
        // Compared in hex, so zero bytes and gzip data stay visible in a failure.
        EXPECT_EQ(toHex(bytesOf("return reply:getData()")), toHex(*c.expected.data));
    }
}

INSTANTIATE_TEST_SUITE_P(Gamenet, ReplyFields, ::testing::ValuesIn(kReplies),
                         [](const auto& test) { return std::string(test.param.name); });

// A reply cut after any byte gives exactly the fields that lie whole before the cut, each at
// its value, and defaults for the rest: never part of a number or of a text.
struct Field {
    // The field's complete wire bytes, exactly as they sit in the body.
    std::string wire;
    // Writes the field's value into the expected Reply. The test calls it only once the whole
    // field lies before the cut; unknown fields use skip.
    void (*apply)(Reply&, const std::string& value);
    // The value as text: std::stoi parses the numbers, and the flag is "1" or "0".
    std::string value;
};

void setId(Reply& r, const std::string& v) { r.msgId = std::stoi(v); }
void setCode(Reply& r, const std::string& v) { r.code = std::stoi(v); }
void setData(Reply& r, const std::string& v) { r.data = v; }
void setFlag(Reply& r, const std::string& v) { r.isCompress = v == "1"; }
void setMsg(Reply& r, const std::string& v) { r.msg = v; }
void skip(Reply&, const std::string&) {}

// Each helper pairs a field's wire bytes with its setter, so a case lists a field once and both
// the body and the expectation come from it.
Field idField(int32_t id) { return {int32Field(1, id), setId, std::to_string(id)}; }
Field codeField(int32_t code) { return {sint32Field(2, code), setCode, std::to_string(code)}; }
Field dataField(const std::string& data) { return {bytesField(3, data), setData, data}; }
Field flagField(bool on) { return {varintField(4, on), setFlag, on ? "1" : "0"}; }
Field msgField(const std::string& msg) { return {bytesField(5, msg), setMsg, msg}; }

struct CutCase {
    const char* name;
    std::vector<Field> fields;
};

// 200 is at least 128, so its varint length needs two bytes, and a cut can fall between them.
const std::string kLongText(200, 't');  // a length of two varint bytes

// The cases mix field orders and multi-byte varints. For example, idField(-7) is sign-extended to
// 64 bits, so its varint is ten bytes long. In field_repeated, the second id replaces the first
// only once it is whole.
const CutCase kCutReplies[] = {
    {"two_byte_id", {idField(1001), codeField(-1), dataField("abc"), flagField(false), msgField("ok")}},
    {"three_byte_id_and_code", {idField(300000), codeField(-300000), flagField(false), dataField("xy")}},
    {"negative_id_ten_bytes", {idField(-7), codeField(2147483647), dataField(""), flagField(false)}},
    {"long_texts", {msgField(kLongText), idField(1 << 28), dataField(kLongText + "d"), codeField(64)}},
    {"unknown_fields_between",
     {idField(16384),
      {varintField(6, 1ULL << 40), skip, ""},
      codeField(-65),
      {bytesField(7, "zz"), skip, ""},
      msgField("done"),
      {fromHex("49 01 02 03 04 05 06 07 08"), skip, ""},
      flagField(true)}},
    {"field_repeated", {idField(1001), idField(2002), msgField("one"), msgField("two")}},
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutReplies : public GamenetLua, public ::testing::WithParamInterface<CutCase> {};

// For every cut from 0 up to the body's full size, the expected reply applies only the fields
// whose end offset is at most the cut. For example, in two_byte_id the id field is 3 bytes, so
// cuts 0 to 2 expect id 0 and cut 3 expects 1001.
TEST_P(CutReplies, EveryCutKeepsOnlyWholeFields) {
    const CutCase& c = GetParam();
    std::string body;
    for (const Field& field : c.fields) body += field.wire;
    setBytes("body", body);
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        Reply expected;
        // data starts as "" rather than nullopt, so getData is checked at every cut and must stay
        // empty until field 3 is whole.
        expected.data = "";
        size_t end = 0;
        for (const Field& field : c.fields) {
            end += field.wire.size();
            if (end <= cut) field.apply(expected, field.value);
        }
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + toHex(body));
        // The whole body is always present, and only the length changes. Bytes past the cut exist
        // but must not be read.
        ASSERT_TRUE(run("reply = Q61NetDataReceive:new(body, " + std::to_string(cut) + ")"));
        EXPECT_EQ(bytesOf("return tostring(reply:getMsgId())"), std::to_string(expected.msgId));
        EXPECT_EQ(bytesOf("return tostring(reply:getCode())"), std::to_string(expected.code));
        EXPECT_EQ(bytesOf("return tostring(reply:getIsCompress())"), expected.isCompress ? "true" : "false");
        EXPECT_EQ(bytesOf("return reply:getMsg()"), expected.msg);
        EXPECT_EQ(bytesOf("return reply:getData()"), *expected.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Gamenet, CutReplies, ::testing::ValuesIn(kCutReplies),
                         [](const auto& test) { return std::string(test.param.name); });

using ReplyTypes = GamenetLua;

// Checks the Lua type each getter pushes, not just the value's text.
TEST_F(ReplyTypes, GettersPushNumbersBooleansAndStrings) {
    setBytes("body", kFull);
    EXPECT_EQ(bytesOf("local r = Q61NetDataReceive:new(body, #body)\n"
                      "return table.concat({type(r:getMsgId()), type(r:getCode()), type(r:getIsCompress()),\n"
                      "                     type(r:getMsg()), type(r:getData())}, ',')"),
              "number,number,boolean,string,string");
}

TEST_F(ReplyTypes, BodyAndLengthTakeTheEngineConversions) {
    // A numeric length string is a number; a nil body is an empty one.
    setBytes("body", kFull);
    // The length is given as a numeric string and must be read as the number.
    EXPECT_EQ(bytesOf("return tostring(Q61NetDataReceive:new(body, tostring(#body)):getMsgId())"), "1001");
    // A nil body is treated as empty, so id stays at its default 0 even though the length is 4.
    EXPECT_EQ(bytesOf("return tostring(Q61NetDataReceive:new(nil, 4):getMsgId())"), "0");
}

}  // namespace
