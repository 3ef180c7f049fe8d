// string.pack / string.unpack with lpack's format letters, counts, byte-order marks and results.
// Unlike the published C code it never reads outside the subject string, rejects positions before
// its start, and refuses values that cannot be stored in the chosen field instead of wrapping.
#include "extensions/Lpack.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "lua.hpp"

namespace {

enum class Kind { kSigned, kUnsigned, kFloat, kDouble, kCountedString, kZeroString, kRawString, kByteOrder, kSkip };

struct Code {
    char letter;
    Kind kind;
    size_t size;  // bytes of the number, or of a string's length prefix
};

const Code kCodes[] = {
    {'z', Kind::kZeroString, 0},    {'p', Kind::kCountedString, 1}, {'P', Kind::kCountedString, 2},
    {'a', Kind::kCountedString, 4}, {'A', Kind::kRawString, 0},     {'f', Kind::kFloat, 4},
    {'d', Kind::kDouble, 8},        {'n', Kind::kDouble, 8},        {'c', Kind::kSigned, 1},
    {'b', Kind::kUnsigned, 1},      {'h', Kind::kSigned, 2},        {'H', Kind::kUnsigned, 2},
    {'i', Kind::kSigned, 4},        {'I', Kind::kUnsigned, 4},      {'l', Kind::kSigned, 4},
    {'L', Kind::kUnsigned, 4},      {'<', Kind::kByteOrder, 0},     {'>', Kind::kByteOrder, 0},
    {'=', Kind::kByteOrder, 0},     {' ', Kind::kSkip, 0},          {',', Kind::kSkip, 0},
};

// Repetitions above this are refused: no call could supply or read that many values.
constexpr size_t kMaxCount = 1u << 30;

// Stores 1 in a 16-bit value and looks at its first byte in memory: a little-endian host keeps the
// bytes as 01 00 and a big-endian one as 00 01, so a zero first byte means big-endian.
bool host_is_big_endian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// One letter of a format with its count (1 when none is written).
struct Item {
    const Code* code;
    size_t count;
    bool counted;
};

// Reads the next item of the format argument `arg`; false at its end.
bool next_item(lua_State* L, int arg, const char*& f, const char* end, Item* item) {
    if (f == end) return false;
    const char letter = *f++;
    item->code = nullptr;
    // Linear scan of kCodes; a letter not in the table leaves code null, and luaL_argerror raises
    // a Lua error, so nothing below runs for it.
    for (const Code& code : kCodes) {
        if (code.letter == letter) item->code = &code;
    }
    if (!item->code) {
        lua_pushfstring(L, "bad code `%c'", letter);
        luaL_argerror(L, arg, lua_tostring(L, -1));
    }
    item->count = 1;
    // Digits right after the letter give the count; "A0" is counted with count 0, which l_unpack
    // tells apart from an uncounted "A".
    item->counted = f != end && *f >= '0' && *f <= '9';
    if (item->counted) {
        item->count = 0;
        while (f != end && *f >= '0' && *f <= '9') {
            item->count = item->count * 10 + static_cast<size_t>(*f++ - '0');
            // Checked after every digit, so the count never grows past ten times kMaxCount plus 9
            // before it is refused, and size_t cannot overflow.
            if (item->count > kMaxCount) luaL_argerror(L, arg, "count too large");
        }
    }
    return true;
}

// Writes the low `size` bytes of bits, most significant first when big; bits 0x0102 with size 2
// gives 01 02 big-endian and 02 01 little-endian.
void add_ordered(luaL_Buffer* b, uint64_t bits, size_t size, bool big) {
    for (size_t k = 0; k < size; ++k) {
        const size_t shift = 8 * (big ? size - 1 - k : k);
        luaL_addchar(b, static_cast<char>((bits >> shift) & 0xFF));
    }
}

uint64_t read_ordered(const char* p, size_t size, bool big) {
    uint64_t bits = 0;
    for (size_t k = 0; k < size; ++k) {
        const size_t shift = 8 * (big ? size - 1 - k : k);
        // The cast through unsigned char keeps bytes of 0x80 and above from sign-extending into
        // the higher bits.
        bits |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << shift;
    }
    return bits;
}

// The integer bits of argument `arg` for a field of `size` bytes, truncated toward zero as a C
// cast does; values outside the field's signed or unsigned range are an error.
uint64_t integer_bits(lua_State* L, int arg, size_t size) {
    const double value = std::trunc(luaL_checknumber(L, arg));
    // limit is 2^(8*size), and the accepted range [-limit/2, limit) covers both the signed and
    // unsigned values of that width. For size 1 that is -128..255, so 300 is refused, and -1
    // passes as all-ones bits, of which add_ordered writes FF. The negated form also refuses NaN.
    const double limit = std::ldexp(1.0, static_cast<int>(8 * size));
    if (!(value >= -limit / 2 && value < limit)) luaL_argerror(L, arg, "number out of range");
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

void pack_one(lua_State* L, luaL_Buffer* b, const Code& code, int arg, bool big) {
    switch (code.kind) {
        case Kind::kSigned:
        case Kind::kUnsigned:
            add_ordered(b, integer_bits(L, arg, code.size), code.size, big);
            break;
        case Kind::kFloat: {
            // Narrowed to float first, so the 4 bytes written are the float's own bit pattern,
            // copied with memcpy rather than cast.
            const float value = static_cast<float>(luaL_checknumber(L, arg));
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            add_ordered(b, bits, 4, big);
            break;
        }
        case Kind::kDouble: {
            const double value = luaL_checknumber(L, arg);
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            add_ordered(b, bits, 8, big);
            break;
        }
        case Kind::kCountedString: {
            size_t length = 0;
            const char* s = luaL_checklstring(L, arg, &length);
            // The prefix must be able to hold the length: 'p' (1 byte) takes strings of at most
            // 255 bytes, and 'a' (4 bytes) takes strings shorter than 2^32 bytes.
            if (code.size < 8 && length >> (8 * code.size) != 0) {
                luaL_argerror(L, arg, "string too long for its length prefix");
            }
            add_ordered(b, length, code.size, big);
            luaL_addlstring(b, s, length);
            break;
        }
        case Kind::kZeroString:
        case Kind::kRawString: {
            size_t length = 0;
            const char* s = luaL_checklstring(L, arg, &length);
            luaL_addlstring(b, s, length);
            // 'z' appends a terminating zero byte; 'A' writes the bytes alone, so its length is
            // not recorded.
            if (code.kind == Kind::kZeroString) luaL_addchar(b, '\0');
            break;
        }
        case Kind::kByteOrder:
        case Kind::kSkip:
            break;
    }
}

// '<' selects little-endian, '>' big-endian, and '=' the host's order.
bool order_is_big(char letter) { return letter == '>' || (letter == '=' && host_is_big_endian()); }

int l_pack(lua_State* L) {
    size_t format_length = 0;
    const char* f = luaL_checklstring(L, 1, &format_length);
    const char* end = f + format_length;
    // The host's order applies until the first byte-order letter in the format.
    bool big = host_is_big_endian();
    int arg = 2;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Item item;
    while (next_item(L, 1, f, end, &item)) {
        if (item.code->kind == Kind::kByteOrder) {
            big = order_is_big(item.code->letter);
        } else if (item.code->kind != Kind::kSkip) {
            // Each repetition takes the next argument, and arg carries on across items, so "i2b"
            // packs arguments 2, 3 and 4.
            for (size_t n = 0; n < item.count; ++n) pack_one(L, &b, *item.code, arg++, big);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// Reads one value at s[*i]; false (nothing pushed, *i unchanged) when s is too short for it.
bool unpack_one(lua_State* L, const Code& code, const char* s, size_t length, size_t* i, bool big) {
    // A position past the end is clamped, giving zero bytes left and p at the string's end, so p
    // never points outside s.
    const size_t left = *i <= length ? length - *i : 0;
    const char* p = s + (*i <= length ? *i : length);
    switch (code.kind) {
        case Kind::kSigned:
        case Kind::kUnsigned: {
            if (left < code.size) return false;
            uint64_t bits = read_ordered(p, code.size, big);
            // Sign extension: with size 2 and bits 0xFFFE the top bit is set, so the higher bits
            // are filled with ones and the value read is -2.
            if (code.kind == Kind::kSigned && code.size < 8 && (bits >> (8 * code.size - 1)) != 0) {
                bits |= ~uint64_t{0} << (8 * code.size);
            }
            lua_pushnumber(L, code.kind == Kind::kSigned ? static_cast<lua_Number>(static_cast<int64_t>(bits))
                                                         : static_cast<lua_Number>(bits));
            *i += code.size;
            return true;
        }
        case Kind::kFloat: {
            if (left < 4) return false;
            const auto bits = static_cast<uint32_t>(read_ordered(p, 4, big));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            lua_pushnumber(L, value);
            *i += 4;
            return true;
        }
        case Kind::kDouble: {
            if (left < 8) return false;
            const uint64_t bits = read_ordered(p, 8, big);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            lua_pushnumber(L, value);
            *i += 8;
            return true;
        }
        case Kind::kCountedString: {
            if (left < code.size) return false;
            const uint64_t count = read_ordered(p, code.size, big);
            // Safe from underflow because left >= code.size was checked just before; a prefix
            // claiming more bytes than remain fails the read instead of reading past s.
            if (left - code.size < count) return false;
            lua_pushlstring(L, p + code.size, static_cast<size_t>(count));
            *i += code.size + static_cast<size_t>(count);
            return true;
        }
        case Kind::kZeroString: {
            if (left == 0) return false;
            const auto* nul = static_cast<const char*>(std::memchr(p, '\0', left));
            // Without a terminator the rest of s is taken. i then moves to length + 1, where the
            // clamp above makes every later read find zero bytes left.
            const size_t count = nul ? static_cast<size_t>(nul - p) : left;
            lua_pushlstring(L, p, count);
            *i += count + 1;  // past the terminator, which may be the end of s
            return true;
        }
        case Kind::kRawString:
        case Kind::kByteOrder:
        case Kind::kSkip:
            break;
    }
    return false;
}

int l_unpack(lua_State* L) {
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    size_t format_length = 0;
    const char* f = luaL_checklstring(L, 2, &format_length);
    const char* end = f + format_length;
    // The position argument is 1-based and truncated, so the default 1 becomes index 0 and 0
    // becomes -1, which is refused.
    const double start = std::trunc(luaL_optnumber(L, 3, 1) - 1);
    luaL_argcheck(L, start >= 0, 3, "position out of range");
    // A start beyond the end reads nothing and is handed back as it came.
    const bool beyond = start > static_cast<double>(length);
    // When the start is beyond the end, i is set to length + 1 so every read fails, and the
    // position is handed back unchanged.
    size_t i = beyond ? length + 1 : static_cast<size_t>(start);
    bool big = host_is_big_endian();
    // A placeholder for the next position, which is filled in last.
    lua_pushnil(L);  // the slot of the position, returned first
    const int first = lua_gettop(L);
    Item item;
    bool exhausted = false;
    while (!exhausted && next_item(L, 2, f, end, &item)) {
        const Code& code = *item.code;
        if (code.kind == Kind::kByteOrder) {
            big = order_is_big(code.letter);
        } else if (code.kind == Kind::kRawString) {
            // A count is the string's length here; "A0" gives the empty string.
            const size_t count = item.counted ? item.count : 1;
            // exhausted also ends the outer loop, so the results stop at the first value that does
            // not fit and no later item is read.
            if (count != 0 && (i > length || length - i < count)) {
                exhausted = true;
            } else {
                // Room for the value and one more slot is ensured before each push.
                luaL_checkstack(L, 2, "too many results to unpack");
                // With count 0, i may be length + 1, so the pointer is taken from s itself to stay
                // within the string.
                lua_pushlstring(L, s + (count ? i : 0), count);
                i += count;
            }
        } else if (code.kind != Kind::kSkip) {
            for (size_t n = 0; n < item.count && !exhausted; ++n) {
                luaL_checkstack(L, 2, "too many results to unpack");
                exhausted = !unpack_one(L, code, s, length, &i, big);
            }
        }
    }
    // The next 1-based position: unpack("\1\0", "<h") moves i from 0 to 2 and returns 3, then 1.
    lua_pushnumber(L, beyond ? start + 1 : static_cast<lua_Number>(i) + 1);
    lua_replace(L, first);
    // The count includes the position slot at `first`.
    return lua_gettop(L) - first + 1;
}

}  // namespace

int luaopen_pack(lua_State* L) {
    static const luaL_Reg kFunctions[] = {{"pack", l_pack}, {"unpack", l_unpack}, {nullptr, nullptr}};
    // luaL_register adds pack and unpack to the existing string table (creating the table if there
    // is none) and leaves that table on the stack, which is popped, so the opener returns no
    // values.
    luaL_register(L, LUA_STRLIBNAME, kFunctions);
    lua_pop(L, 1);
    return 0;
}
