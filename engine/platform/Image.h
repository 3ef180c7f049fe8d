// A decoded image in memory: PNG (libpng) and JPEG (libjpeg) files or buffers, optionally gzipped,
// or raw RGBA pixels; rows top first. Bad, truncated or oversized input fails cleanly.
#pragma once

#include <string>

#include "base/Ref.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

class Image : public Ref {
public:
    enum class Format { JPG, PNG, TIFF, WEBP, PVR, ETC, S3TC, ATITC, TGA, RAW_DATA, UNKNOWN };

    // Decoding refuses images wider or higher than this, or with more pixels than kMaxPixels.
    static constexpr int kMaxSide = 16384;
    static constexpr long kMaxPixels = 64L * 1024 * 1024;
    // The most a gzip-wrapped image may inflate to: the largest accepted image at 8 bytes a
    // pixel (16-bit RGBA), with a sixty-fourth more for row filters, chunk and block framing.
    static constexpr ssize_t kMaxInflatedBytes = kMaxPixels * 8 + kMaxPixels * 8 / 64;

    Image();
    ~Image() override;

    // Resolves path through FileUtils, reads and decodes it.
    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Copies width x height RGBA pixels (4 bytes each); fails for empty sizes and when dataLen is
    // shorter than that.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    // The image's own buffer (null before a successful init) and its size in bytes.
    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _data ? 1 : 0; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasAlpha() const;
    bool isCompressed() const { return false; }
    int getBitPerPixel() const;
    const std::string& getFilePath() const { return _filePath; }
    // The stored colour of pixel (x, y), row 0 at the top; transparent black {0,0,0,0} outside the
    // image or before a successful init.
    Color4B getPixelColor(int x, int y) const;

    // Writes a PNG (RGBA, or RGB when isToRGB); other extensions are refused.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    // Whether RGBA PNGs get their alpha premultiplied into the colour (on by default).
    static void setPNGPremultipliedAlphaEnabled(bool enabled) { s_pngPremultiply = enabled; }
    static bool isPNGPremultipliedAlphaEnabled() { return s_pngPremultiply; }
    // Whether PVR images hold premultiplied alpha (off by default). Kept for scripts that set it:
    // PVR files are not decoded here.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
        s_pvrPremultiplied = haveAlphaPremultiplied;
    }
    static bool isPVRImagesHavePremultipliedAlpha() { return s_pvrPremultiplied; }

private:
    bool decode(const unsigned char* data, ssize_t dataLen, int depth);
    void reset();
    // Adopts a malloc'd buffer.
    void adopt(unsigned char* pixels, ssize_t len, int width, int height, Texture2D::PixelFormat format, Format type);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    Texture2D::PixelFormat _renderFormat = Texture2D::PixelFormat::NONE;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;

    static bool s_pngPremultiply;
    static bool s_pvrPremultiplied;
};

}  // namespace cocos2d
