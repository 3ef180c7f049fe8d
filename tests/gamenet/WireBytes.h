// Hand-made protobuf wire bytes, hex for readable failures, and gzip, so that the game-server
// tests build their inputs without the generated message code they are checking.
#pragma once

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace wire {

// "00 0a FF" -> the three bytes; anything but hex digits separates.
inline std::string fromHex(const std::string& hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = nibble;
        } else {
            out.push_back(static_cast<char>(high << 4 | nibble));
            high = -1;
        }
    }
    return out;
}

inline std::string toHex(const std::string& bytes) {
    std::string out;
    char byte[4];
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof byte, out.empty() ? "%02X" : " %02X", c);
        out += byte;
    }
    return out;
}

inline std::string varint(uint64_t value) {
    std::string out;
    do {
        const auto low = static_cast<char>(value & 0x7F);
        value >>= 7;
        out.push_back(value ? static_cast<char>(low | 0x80) : low);
    } while (value);
    return out;
}

// A varint field; an int32 is sign-extended to 64 bits first, as the wire format wants.
inline std::string varintField(int number, uint64_t value) { return static_cast<char>(number << 3) + varint(value); }
inline std::string int32Field(int number, int32_t value) {
    return varintField(number, static_cast<uint64_t>(static_cast<int64_t>(value)));
}
inline std::string sint32Field(int number, int32_t value) {
    const auto zigzag = (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
    return varintField(number, zigzag);
}
inline std::string bytesField(int number, const std::string& bytes) {
    return static_cast<char>(number << 3 | 2) + varint(bytes.size()) + bytes;
}

inline std::string gzip(const std::string& plain) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, plain.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace wire
