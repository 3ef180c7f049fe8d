// Makes an AngelCode text .fnt and its one page image from a TrueType face, for bitmap-font
// labels: fntgen <font.ttf> <pixel size> <characters (UTF-8)> <out.fnt> <page.png>
// The page holds white glyphs with their coverage as alpha; the .fnt names the page by file name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "2d/FontFreeType.h"
#include "platform/Image.h"

using namespace cocos2d;

namespace {

// Decodes UTF-8 by taking the continuation count n from the lead byte and masking its payload with
// 0x3F >> n. For example, C3 A9 gives n=1 and payload 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
// Continuation bytes are not checked, and a sequence cut off at the end keeps only its partial
// bits.
std::u32string decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
        char32_t code = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n && i + static_cast<size_t>(k) < s.size(); ++k) code = (code << 6) | (s[i + k] & 0x3F);
        out.push_back(code);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

// Returns an empty vector when the file cannot be opened, which leaves FontFreeType::create to
// fail.
std::vector<uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits only on '/'.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s font.ttf size characters out.fnt page.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    auto font = FontFreeType::create(readFile(argv[1]), static_cast<float>(size), 0);
    if (!font) {
        std::fprintf(stderr, "cannot read %s at size %d\n", argv[1], size);
        return 1;
    }
    // Glyphs are packed left to right in rows on one 256x256 page, with a 1-pixel gap; each row is
    // as tall as its tallest glyph.
    constexpr int kPage = 256, kPad = 1;
    std::vector<uint8_t> rgba(static_cast<size_t>(kPage) * kPage * 4, 0);
    std::string chars;
    int count = 0, x = kPad, y = kPad, rowHeight = 0;
    for (char32_t code : decode(argv[3])) {
        GlyphBitmap g;
        // Glyphs that fail to render are left out of both the page and the char count.
        if (!font->renderGlyph(code, g)) continue;
        // Wraps to a new row when the glyph and its pad cross the right edge. For example, x=240
        // with width 20 gives 261 > 256, so x becomes 1 and y advances by rowHeight+1.
        if (x + g.width + kPad > kPage) {
            x = kPad;
            y += rowHeight + kPad;
            rowHeight = 0;
        }
        if (y + g.height + kPad > kPage) {
            std::fprintf(stderr, "the characters do not fit one %dx%d page\n", kPage, kPage);
            return 1;
        }
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                uint8_t* p = &rgba[(static_cast<size_t>(y + row) * kPage + static_cast<size_t>(x + col)) * 4];
                // Colour is always white and coverage goes to alpha; pixels outside glyphs stay
                // fully transparent zero.
                p[0] = p[1] = p[2] = 255;
                p[3] = g.fill[static_cast<size_t>(row) * static_cast<size_t>(g.width) + static_cast<size_t>(col)];
            }
        }
        char line[256];
        // yoffset is the distance from the line top to the glyph top: with ascender 30 and
        // bearingY 22 it is 8.
        std::snprintf(line, sizeof line,
                      "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
                      static_cast<unsigned>(code), x, y, g.width, g.height, g.bearingX,
                      font->getAscender() - g.bearingY, g.xAdvance);
        chars += line;
        ++count;
        x += g.width + kPad;
        rowHeight = std::max(rowHeight, g.height);
    }
    Image page;
    // Premultiplication is turned off so the saved PNG keeps white colour with a separate alpha
    // channel.
    Image::setPNGPremultipliedAlphaEnabled(false);
    if (!page.initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kPage, kPage, 8) ||
        !page.saveToFile(argv[5], false)) {
        std::fprintf(stderr, "cannot write %s\n", argv[5]);
        return 1;
    }
    // The page is written before the .fnt, so a .fnt failure still leaves the PNG on disk.
    std::ofstream fnt(argv[4], std::ios::binary);
    // The spacing field reports the same 1-pixel pad used when packing.
    fnt << "info face=\"" << baseName(argv[1]) << "\" size=" << size << " bold=0 italic=0 charset=\"\" unicode=1"
        << " stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << kPad << "," << kPad << "\n";
    fnt << "common lineHeight=" << font->getLineHeight() << " base=" << font->getAscender() << " scaleW=" << kPage
        << " scaleH=" << kPage << " pages=1 packed=0\n";
    fnt << "page id=0 file=\"" << baseName(argv[5]) << "\"\n";
    fnt << "chars count=" << count << "\n" << chars;
    // Returns 1 if any write to the .fnt stream failed.
    return fnt.good() ? 0 : 1;
}
