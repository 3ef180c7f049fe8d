// Small maps for the tile-map tests: a two-tile tileset image written to a temporary folder and
// map text in every encoding Tiled writes.
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Image.h"

namespace tmxtest {

// Tile 1: left half red, right half green. Tile 2: top half white, bottom half black. 8 x 8 each.
inline bool writeTileset(const std::string& path) {
    const int w = 16, h = 8;
    std::vector<unsigned char> px(w * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(y * w + x) * 4];
            p[3] = 255;
            if (x < 8) {
                p[0] = x < 4 ? 255 : 0, p[1] = x < 4 ? 0 : 255, p[2] = 0;
            } else {
                const unsigned char v = y < 4 ? 255 : 0;
                p[0] = p[1] = p[2] = v;
            }
        }
    }
    cocos2d::Image image;
    // Raw RGBA at 8 bits per component, written as a PNG to the given path. The result is false if
    // either step fails.
    return image.initWithRawData(px.data(), static_cast<ssize_t>(px.size()), w, h, 8) && image.saveToFile(path, false);
}

inline std::string base64(const std::vector<unsigned char>& bytes) {
    // EVP_EncodeBlock writes 4 characters for every 3 bytes, rounded up, plus a terminating zero:
    // 48 bytes need 64 + 1. The string is then cut to the count it returns, dropping the zero.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Four little-endian bytes per gid, the layout of Tiled's base64 data: 0x80000001 becomes 01 00 00
// 80.
inline std::vector<unsigned char> leBytes(const std::vector<uint32_t>& gids) {
    std::vector<unsigned char> b;
    for (uint32_t g : gids)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(g >> (8 * k)));
    return b;
}

// zlib (windowBits 15) or gzip (31) of the bytes.
inline std::vector<unsigned char> deflateBytes(const std::vector<unsigned char>& in, int windowBits) {
    // The output buffer is at least deflateBound, so a single deflate call with Z_FINISH
    // compresses all of the input. Return codes are not checked.
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&z, in.size()) + 32);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

enum class Encoding { Xml, Csv, Base64, Zlib, Gzip };

// The <data> element of a layer holding gids.
inline std::string dataElement(const std::vector<uint32_t>& gids, Encoding e) {
    std::string s;
    switch (e) {
        case Encoding::Xml:
            s = "<data>";
            for (uint32_t g : gids) s += "<tile gid=\"" + std::to_string(g) + "\"/>";
            return s + "</data>";
        case Encoding::Csv:
            s = "<data encoding=\"csv\">\n";
            // Commas between values and a newline after the last; with no gids the element holds
            // only the newline.
            for (size_t i = 0; i < gids.size(); ++i) s += std::to_string(gids[i]) + (i + 1 < gids.size() ? "," : "\n");
            return s + "</data>";
        case Encoding::Base64:
            return "<data encoding=\"base64\">\n   " + base64(leBytes(gids)) + "\n  </data>";
        case Encoding::Zlib:
            return "<data encoding=\"base64\" compression=\"zlib\">" + base64(deflateBytes(leBytes(gids), 15)) +
                   "</data>";
        case Encoding::Gzip:
            return "<data encoding=\"base64\" compression=\"gzip\">" + base64(deflateBytes(leBytes(gids), 31)) +
                   "</data>";
    }
    // Reached only by a value outside the five cases, giving an empty string.
    return s;
}

// A map of w x h tiles of 8 x 8 using tiles.png, with one layer named "ground" of the given data.
inline std::string mapText(int w, int h, const std::string& data, const std::string& orientation = "orthogonal",
                           const std::string& extra = std::string(), const std::string& layerSize = std::string()) {
    // layerSize lets the layer state a size different from the map's. The refusal tests use this
    // to make the data not match.
    const std::string size =
        layerSize.empty() ? "width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" : layerSize;
    // The tile with id 1 carries kind = wall; with firstgid 1 that is gid 2. The map property mood
    // = calm is what the tests read back.
    return "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"" + orientation + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" tilewidth=\"8\" tileheight=\"8\">\n"
           " <properties><property name=\"mood\" value=\"calm\"/></properties>\n"
           " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">\n"
           "  <image source=\"tiles.png\" width=\"16\" height=\"8\"/>\n"
           "  <tile id=\"1\"><properties><property name=\"kind\" value=\"wall\"/></properties></tile>\n"
           " </tileset>\n"
           " <layer name=\"ground\" " +
           size + ">\n  " + data + "\n </layer>\n" + extra + "</map>\n";
}

// A temporary folder holding tiles.png, removed at the end.
class TempDir {
public:
    // _folder is declared before _path, so it is made first and _path can be built from its path.
    // When the folder could not be made, _path is just "/" and no tiles.png is written.
    TempDir() : _path(_folder.path() + "/") {
        if (!_folder.path().empty()) writeTileset(_path + "tiles.png");
    }
    // The folder, with a trailing '/'.
    const std::string& path() const { return _path; }
    std::string write(const std::string& name, const std::string& text) const {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(_path + name, std::ios::binary) << text;
        return _path + name;
    }

private:
    testkit::TempFolder _folder{"tmxtest"};
    std::string _path;
};

}  // namespace tmxtest
