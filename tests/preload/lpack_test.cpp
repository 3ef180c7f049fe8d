// string.pack / string.unpack: byte layouts and round trips of every letter in both byte orders,
// counts, the position returned first, short data and malformed formats.
#include "PreloadState.h"

namespace {

class Lpack : public PreloadState {
protected:
    // require installs string.pack and string.unpack. The parentheses in hex drop gsub's count so
    // only the two-digit lowercase hex string is returned.
    void SetUp() override {
        PreloadState::SetUp();
        ASSERT_TRUE(
            run("require('pack')\n"
                "function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end"));
    }
};

struct LayoutCase {
    const char* call;   // Lua expression giving a packed string
    const char* bytes;  // its bytes in hex
};

TEST_F(Lpack, PackLaysOutBytes) {
    // 'b' accepts 255 and -1 as the same byte and truncates 7.9 to 7. 'p', 'P' and 'a' prefix a
    // 1-, 2- or 4-byte length; 'z' appends a zero and 'A' adds nothing. A count repeats a letter
    // over the next arguments, and 'b0' packs nothing. Commas and spaces are skipped. In '>b<h=',
    // h packs little-endian as 0200 and the trailing '=' adds no bytes.
    const LayoutCase kCases[] = {
        {"string.pack('>i', 1)", "00000001"},
        {"string.pack('<i', 1)", "01000000"},
        {"string.pack('>I', 4294967295)", "ffffffff"},
        {"string.pack('<h', -2)", "feff"},
        {"string.pack('>H', 0x1234)", "1234"},
        {"string.pack('>l', -1)", "ffffffff"},
        {"string.pack('<L', 0x01020304)", "04030201"},
        {"string.pack('c', -1)", "ff"},
        {"string.pack('b', 255)", "ff"},
        {"string.pack('b', -1)", "ff"},
        {"string.pack('b', 7.9)", "07"},
        {"string.pack('>f', 1.5)", "3fc00000"},
        {"string.pack('>d', -2)", "c000000000000000"},
        {"string.pack('<n', 1)", "000000000000f03f"},
        {"string.pack('z', 'ab')", "616200"},
        {"string.pack('A', 'ab')", "6162"},
        {"string.pack('p', 'ab')", "026162"},
        {"string.pack('>P', 'ab')", "00026162"},
        {"string.pack('<P', 'ab')", "02006162"},
        {"string.pack('>a', 'ab')", "000000026162"},
        {"string.pack('<a', '')", "00000000"},
        {"string.pack('b3', 1, 2, 3)", "010203"},
        {"string.pack('A2', 'x', 'yz')", "78797a"},
        {"string.pack('b, b b0', 1, 2)", "0102"},
        {"string.pack('>b<h=', 1, 2)", "010200"},
        {"string.pack('')", ""},
    };
    for (const LayoutCase& c : kCases) {
        EXPECT_EQ(eval(std::string("return hex(") + c.call + ")"), std::string("\"") + c.bytes + "\"") << c.call;
    }
}

TEST_F(Lpack, EveryLetterRoundTripsInBothByteOrders) {
    struct Case {
        const char* letter;
        const char* value;
        int size;
    };
    const Case kCases[] = {
        {"z", "'text'", 5},     {"p", "'text'", 5},     {"P", "'text'", 6},     {"a", "'text'", 8},
        {"f", "-0.25", 4},      {"d", "math.pi", 8},    {"n", "-1e300", 8},     {"c", "-128", 1},
        {"b", "200", 1},        {"h", "-32768", 2},     {"H", "65535", 2},      {"i", "-2147483648", 4},
        {"I", "4294967295", 4}, {"l", "-123456789", 4}, {"L", "3000000000", 4},
    };
    // '=' means native order.
    for (const char* order : {"<", ">", "="}) {
        for (const Case& c : kCases) {
            const std::string format = std::string(order) + c.letter;
            const std::string code = "local v = " + std::string(c.value) + "\nlocal s = string.pack('" + format +
                                     "', v)\nlocal pos, back = string.unpack(s, '" + format +
                                     "')\nreturn #s, pos, back == v";
            // Packed size plus one, because unpack returns the next position first. For example
            // 'z' with "text" packs 4 characters and a zero into 5 bytes, giving position 6.
            const std::string want = std::to_string(c.size) + "," + std::to_string(c.size + 1) + ",true";
            EXPECT_EQ(eval(code), want) << format;
        }
    }
    // "A" reads as many characters as its count says.
    EXPECT_EQ(eval("return string.unpack(string.pack('A', 'hello'), 'A5')"), "6,\"hello\"");
    // The two orders differ for multi-byte values and agree with each other reversed.
    EXPECT_EQ(eval("return string.pack('>i', 0x01020304) == string.pack('<i', 0x01020304):reverse()"), "true");
}

TEST_F(Lpack, UnpackReturnsThePositionThenWhatItCouldRead) {
    // 'A2A0A' from position 2 reads "bc", then "", then one character "d" because 'A' without a
    // count reads 1, ending at 5. A position of 2.9 truncates to 2. 'zz' on "ab\0cd" reads "ab",
    // then "cd" up to the end, giving 5 bytes plus 2. In 'ii' over 5 bytes, only the first four
    // fit. A position beyond the data, even 1e300, comes back unchanged with nothing read.
    const char* const kCases[][2] = {
        // Counts, start positions, byte orders, separators.
        {"string.unpack(string.pack('i3', 1, 2, 3), 'i3')", "13,1,2,3"},
        {"string.unpack('abcdef', 'A2A0A', 2)", "5,\"bc\",\"\",\"d\""},
        {"string.unpack('\\1\\2\\3', 'b', 3)", "4,3"},
        {"string.unpack('\\1\\2\\3', 'b', 2.9)", "3,2"},
        {"string.unpack('ab\\0cd', 'zz')", "7,\"ab\",\"cd\""},  // past the missing terminator
        {"string.unpack('\\255\\255', 'cb')", "3,-1,255"},
        {"string.unpack('\\255\\255', 'h')", "3,-1"},
        {"string.unpack('\\1\\2', '>H <H', 1)", "3,258"},
        {"string.unpack('\\1\\2\\1\\2', '>H,<H')", "5,258,513"},
        {"string.unpack('', '')", "1"},
        // Short data: unpack stops at the first item that does not fit, reading nothing past s.
        {"string.unpack('\\1\\2', 'i')", "1"},
        {"string.unpack('\\1\\2\\3\\4\\5', 'ii')", "5,67305985"},
        {"string.unpack('\\1\\2\\3', 'b5')", "4,1,2,3"},
        {"string.unpack('\\5ab', 'pb')", "1"},  // length says 5, 2 bytes follow
        {"string.unpack('\\0\\0\\0\\9', '>ab')", "1"},
        {"string.unpack('\\255\\255\\255\\255', '<a')", "1"},
        {"string.unpack('ab', 'A3')", "1"},
        {"string.unpack('ab', 'zz')", "4,\"ab\""},  // no terminator: the rest, then done
        {"string.unpack('ab', 'b', 3)", "3"},
        {"string.unpack('ab', 'A0b', 10)", "10,\"\""},  // beyond the end: nothing read
        {"string.unpack('ab', 'b', 1e300)", "1e+300"},
    };
    for (const auto& c : kCases) EXPECT_EQ(eval(std::string("return ") + c[0]), c[1]) << c[0];
}

TEST_F(Lpack, BadFormatsAndValuesRaiseClearErrors) {
    const char* const kCases[][2] = {
        {"string.pack('q', 1)", "bad argument #1 to 'pack' (bad code `q')"},
        {"string.unpack('x', 'bq')", "bad argument #2 to 'unpack' (bad code `q')"},
        {"string.pack('5i', 1)", "bad code `5'"},
        {"string.pack('i99999999999', 1)", "count too large"},
        {"string.pack('i2', 1)", "bad argument #3 to 'pack' (number expected, got no value)"},
        {"string.pack('b', 'x')", "bad argument #2 to 'pack' (number expected, got string)"},
        {"string.pack('z', {})", "bad argument #2 to 'pack' (string expected, got table)"},
        {"string.pack('b', 256)", "bad argument #2 to 'pack' (number out of range)"},
        {"string.pack('h', -32769)", "number out of range"},
        {"string.pack('I', 2^32)", "number out of range"},
        {"string.pack('i', 0/0)", "number out of range"},
        {"string.pack('p', string.rep('x', 256))", "string too long for its length prefix"},
        {"string.pack('P', string.rep('x', 65536))", "string too long for its length prefix"},
        {"string.unpack('abc', 'b', 0)", "bad argument #3 to 'unpack' (position out of range)"},
        {"string.unpack('abc', 'b', -1)", "position out of range"},
        {"string.unpack(string.rep('x', 100000), 'b100000')", "too many results to unpack"},
        {"string.unpack(nil, 'b')", "bad argument #1 to 'unpack' (string expected, got nil)"},
    };
    // For pack, argument #1 is the format and values start at #2. For unpack, #1 is the data and
    // #2 the format. 256 is the first length too long for 'p' and 65536 for 'P'; 255 and 65535
    // still fit, packing to 256 and 65537 bytes.
    for (const auto& c : kCases) {
        const std::string result = eval(std::string("return (") + c[0] + ")");
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << c[0] << " gave " << result;
        EXPECT_NE(result.find(c[1]), std::string::npos) << c[0] << " gave " << result;
    }
    // Lengths that just fit are fine.
    EXPECT_EQ(eval("return #string.pack('p', string.rep('x', 255)), #string.pack('P', string.rep('x', 65535))"),
              "256,65537");
}

}  // namespace
