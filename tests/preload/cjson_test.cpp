// The "cjson" module with its decode_lua_nil option: null handling on and off, per-instance
// settings, the option's argument errors, and the module table.
#include "PreloadState.h"

namespace {

// Every test gets a fresh state whose global cjson is the preloaded module. The null option is per
// instance, so each test starts with it on.
class Cjson : public PreloadState {
protected:
    void SetUp() override {
        PreloadState::SetUp();
        ASSERT_TRUE(run("cjson = require('cjson')"));
    }
};

struct DecodeCase {
    const char* json;
    // The probe may return several values. eval joins them with commas and quotes strings, which
    // is the form of the two expected columns.
    const char* probe;      // Lua expression over the decoded value `v`
    const char* with_nil;   // its value with the option on
    const char* with_null;  // and with the option off
};

TEST_F(Cjson, NullDecodesToNilOnlyWithTheOption) {
    // With "[1,null,3]" and the option on, v[2] is a real hole, so rawget gives nil. The length
    // may then be 1 or 3, since either is a valid border. In the last case the option on drops all
    // six nulls and pairs counts 1; with it off all 7 keys stay as cjson.null.
    const DecodeCase kCases[] = {
        {R"({"a":null,"b":1})", "v.a == nil, v.a == cjson.null, v.b", "true,false,1", "false,true,1"},
        {"[1,null,3]", "v[1], v[2] == nil, v[3], rawget(v, 2) == cjson.null", "1,true,3,false", "1,false,3,true"},
        {"[1,null,3]", "#v == 1 or #v == 3", "true", "true"},
        {"null", "v == nil, select('#', cjson.decode('null'))", "true,1", "false,1"},
        {R"({"x":[null,{"y":null,"z":[null,2]}]})", "v.x[1] == nil, v.x[2].y == nil, v.x[2].z[2]", "true,true,2",
         "false,false,2"},
        {R"(["null", "nullish"])", "v[1], v[2]", "\"null\",\"nullish\"", "\"null\",\"nullish\""},
        {R"({"a":[],"b":{}})", "type(v.a), type(v.b)", "\"table\",\"table\"", "\"table\",\"table\""},
        {"true", "v", "true", "true"},
        // Every member cleared while the object is walked; only the one value stays.
        {R"({"a":null,"b":null,"c":null,"d":null,"e":null,"f":1,"g":null})",
         "v.f, (function() local n = 0 for _ in pairs(v) do n = n + 1 end return n end)()", "1,1", "1,7"},
    };
    for (const DecodeCase& c : kCases) {
        // Long brackets let the JSON keep its quotes and brackets unescaped. The option is set
        // again before every decode.
        const std::string body = std::string("local v = cjson.decode([==[") + c.json + "]==]) return " + c.probe;
        EXPECT_EQ(eval("cjson.decode_lua_nil(true) " + body), c.with_nil) << c.json;
        EXPECT_EQ(eval("cjson.decode_lua_nil(false) " + body), c.with_null) << c.json;
    }
}

TEST_F(Cjson, NullIsClearedAtTheDeepestNestingTheDecoderAllows) {
    // 1000 nested arrays is the deepest accepted. After 999 steps the innermost array has length 0
    // because its null was cleared. One more level fails with the depth and character position in
    // the message.
    EXPECT_EQ(eval("local s = string.rep('[', 1000) .. 'null' .. string.rep(']', 1000)\n"
                   "local v = cjson.decode(s) for i = 1, 999 do v = v[1] end\n"
                   "return #v, rawget(v, 1) == nil"),
              "0,true");
    EXPECT_EQ(eval("return pcall(cjson.decode, string.rep('[', 1001) .. 'null' .. string.rep(']', 1001))"),
              "false,\"Found too many nested data structures (1001) at character 1001\"");
}

TEST_F(Cjson, OptionIsPerInstanceAndOnByDefault) {
    EXPECT_EQ(eval("return cjson.decode_lua_nil()"), "true");
    // Turning instance a off leaves b and the module on, and a.new() starts on again.
    // decode_invalid_numbers is per instance in the same way.
    EXPECT_EQ(eval("local a, b = cjson.new(), cjson.new()\n"
                   "local off = a.decode_lua_nil('off')\n"
                   "return off, a.decode_lua_nil(), b.decode_lua_nil(), cjson.decode_lua_nil(),\n"
                   "  a.decode('[null]')[1] == cjson.null, b.decode('[null]')[1] == nil,\n"
                   "  a.new().decode_lua_nil()"),
              "false,false,true,true,true,true,true");
    // The published options stay per instance as well.
    EXPECT_EQ(eval("local a = cjson.new() a.decode_invalid_numbers(false)\n"
                   "return a.decode_invalid_numbers(), cjson.decode_invalid_numbers()"),
              "false,true");
}

TEST_F(Cjson, OptionArgumentsAreHandledLikeDecodeInvalidNumbers) {
    struct Case {
        const char* args;
        const char* result;
    };
    // Each call returns the setting as it stands afterwards. No argument or nil just reports the
    // current value, which is true here because 'off' and false always come after it.
    const Case kCases[] = {
        {"", "true"}, {"nil", "true"}, {"'off'", "false"}, {"'on'", "true"}, {"false", "false"}, {"true", "true"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(eval(std::string("return cjson.decode_lua_nil(") + c.args + ")"), c.result) << c.args;
    }
    const char* const kBadArgs[] = {"1", "'maybe'", "true, 2", "{}"};
    for (const char* args : kBadArgs) {
        const std::string mine = eval(std::string("return cjson.decode_lua_nil(") + args + ")");
        const std::string published = eval(std::string("return cjson.decode_invalid_numbers(") + args + ")");
        // A bad argument must fail, giving a result that starts with "error: ", and the message
        // must match decode_invalid_numbers word for word.
        EXPECT_EQ(mine.rfind("error: ", 0), 0u) << args;
        EXPECT_EQ(mine, published) << args;
    }
    EXPECT_NE(eval("return cjson.decode_lua_nil(1)").find("invalid option '1'"), std::string::npos);
    EXPECT_NE(eval("return cjson.decode_lua_nil(true, 2)").find("found too many arguments"), std::string::npos);
    // The failed calls above did not change the setting.
    EXPECT_EQ(eval("return cjson.decode_lua_nil()"), "true");  // errors changed nothing
}

TEST_F(Cjson, ModuleTableHoldsTheFunctionsAndFields) {
    // 11 function fields plus _NAME, _VERSION and null give 14 keys. One null value is shared by
    // every instance.
    EXPECT_EQ(eval("local names = {}\n"
                   "for k, v in pairs(cjson) do if type(v) == 'function' then names[#names + 1] = k end end\n"
                   "table.sort(names)\n"
                   "local n = 0 for _ in pairs(cjson) do n = n + 1 end\n"
                   "return table.concat(names, ' '), n, cjson._NAME, cjson._VERSION,\n"
                   "  type(cjson.null), cjson.null == cjson.new().null"),
              "\"decode decode_invalid_numbers decode_lua_nil decode_max_depth encode "
              "encode_invalid_numbers encode_keep_buffer encode_max_depth encode_number_precision "
              "encode_sparse_array new\",14,\"cjson\",\"2.1devel\",\"userdata\",true");
}

TEST_F(Cjson, EncodingAndDecodeErrorsAreThePublishedOnes) {
    EXPECT_EQ(eval("return cjson.encode({1, cjson.null, 3}), cjson.encode(cjson.null)"), "\"[1,null,3]\",\"null\"");
    EXPECT_NE(eval("return cjson.decode()").find("expected 1 argument"), std::string::npos);
    EXPECT_NE(eval("return cjson.decode('[1', 2)").find("expected 1 argument"), std::string::npos);
    EXPECT_NE(eval("return cjson.decode({})").find("string expected, got table"), std::string::npos);
    EXPECT_NE(eval("return cjson.decode('[1,')").find("Expected value"), std::string::npos);
    // A number argument is accepted and decodes as the JSON text "12".
    EXPECT_EQ(eval("return cjson.decode(12)"), "12");
    // A depth limit of 3 rejects four nested arrays.
    EXPECT_NE(eval("cjson.decode_max_depth(3) return cjson.decode('[[[[null]]]]')").find("too many nested"),
              std::string::npos);
}

}  // namespace
