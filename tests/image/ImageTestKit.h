// Small image fixtures for the image tests: PNG and JPEG files written with libpng and libjpeg
// into a per-test temporary folder, and a raw PNG chunk writer for malformed headers.
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace image_test {

// A fresh folder under the system temp dir, removed with its files at the end.
class TempDir : public testkit::TempFolder {
public:
    TempDir() : TempFolder("image_tests_") {}
};

// Writes pixels (rows top first, `channels` bytes a pixel: 1 gray, 2 gray+alpha, 3 RGB, 4 RGBA).
inline bool writePng(const std::string& path, int width, int height, int channels,
                     const std::vector<unsigned char>& pixels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    const int type = channels == 4   ? PNG_COLOR_TYPE_RGBA
                     : channels == 3 ? PNG_COLOR_TYPE_RGB
                     : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                                     : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width * channels));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// An RGBA mask whose red channel holds `values` (alpha 255, other channels 0).
inline bool writeMaskPng(const std::string& path, int width, int height, const std::vector<unsigned char>& values) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        rgba[i * 4] = values[i];
        rgba[i * 4 + 3] = 255;
    }
    return writePng(path, width, height, 4, rgba);
}

inline bool writeJpeg(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

inline std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(ch));
        std::fclose(f);
    }
    return bytes;
}

// A PNG signature and IHDR chunk (correct CRC) declaring the given size, with nothing after it.
inline std::vector<unsigned char> pngHeaderOnly(unsigned width, unsigned height) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    for (unsigned v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<unsigned char>(v >> shift));
    }
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    const uLong crc = crc32(0, chunk.data(), static_cast<uInt>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(crc >> shift));
    return out;
}

}  // namespace image_test
