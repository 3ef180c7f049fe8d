// Shared bits of the frame tests: a temporary folder and a small PNG written through Image.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Image.h"

namespace frames_test {

class TempDir : public testkit::TempFolder {
public:
    TempDir() : TempFolder("frames_tests_") {}
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(file(name), std::ios::binary);
        out << bytes;
        return file(name);
    }
};

// A w x h RGBA PNG of one colour.
inline std::string writePng(const TempDir& dir, const std::string& name, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0xff);
    auto* image = new cocos2d::Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<cocos2d::ssize_t>(pixels.size()), w, h, 8));
    EXPECT_TRUE(image->saveToFile(dir.file(name), false));
    image->release();
    return dir.file(name);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace frames_test
