// A 2D texture: pixels in one of the engine's formats, uploaded to GL when a live context exists.
// Made with no live context (headless, or before the view opens) it keeps its pixels until first drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Types.h"

namespace cocos2d {

class Image;
using ssize_t = long;

class Texture2D : public Ref {
public:
    // The stock values: scripts and data files carry them as numbers.
    enum class PixelFormat {
        NONE = -1,
        AUTO = 0,
        BGRA8888,
        RGBA8888,
        RGB888,
        RGB565,
        A8,
        I8,
        AI88,
        RGBA4444,
        RGB5A1,
        PVRTC4,
        PVRTC4A,
        PVRTC2,
        PVRTC2A,
        ETC,
        S3TC_DXT1,
        S3TC_DXT3,
        S3TC_DXT5,
        ATC_RGB,
        ATC_EXPLICIT_ALPHA,
        ATC_INTERPOLATED_ALPHA,
        DEFAULT = AUTO,
    };

    Texture2D();
    ~Texture2D() override;

    // Takes pixelsWide x pixelsHigh pixels of pixelFormat from data (rows packed, dataLen bytes at
    // least). False for a compressed or unknown format, negative sizes or too little data.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // The image's pixels, converted to the default alpha pixel format unless that is AUTO.
    bool initWithImage(Image* image);
    // The image's pixels converted to format (AUTO or NONE keep the image's own format).
    bool initWithImage(Image* image, PixelFormat format);

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    // The GL texture name; 0 while nothing was uploaded (headless, no pixels, or not drawn yet).
    unsigned int getName() const { return _name; }
    // Uploads the pixels kept while there was no live GL context, once there is one, and drops the
    // copy. True when the texture has a GL name to bind. The renderer calls it before drawing.
    bool uploadPendingPixels();
    // True while pixels wait for a live GL context.
    bool hasPendingPixels() const { return !_pendingPixels.empty(); }
    Size getContentSize() const { return _contentSize; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return false; }
    // The file the texture came from, when the cache loaded it.
    const std::string& getPath() const { return _filePath; }
    void setPath(const std::string& path) { _filePath = path; }

    unsigned int getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);
    // The colour of one pixel stored in an uncompressed format (transparent black otherwise).
    static Color4B decodePixelColor(PixelFormat format, const unsigned char* pixel);
    const char* getStringForFormat() const;

    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // True when a non-headless view with a ready OpenGL context drives the Director's renderer.
    static bool isGLAvailable();

    // Stamps the texture as drawn now; the cache frees the least recently drawn first.
    void markDrawn() { _lastDrawn = ++s_drawClock; }
    // 0 until first drawn; later draws have larger stamps.
    uint64_t getLastDrawn() const { return _lastDrawn; }
    // Bytes the texture's pixels take (width x height x bits per pixel / 8, every mipmap level
    // counted); capped at INT32_MAX, the width of the cache's memory figure.
    int32_t getMemoryBytes() const;

private:
    void releaseGLTexture();
    bool upload(const unsigned char* data);
    void setFilter(bool linear);

    PixelFormat _pixelFormat = PixelFormat::NONE;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    unsigned int _name = 0;
    Size _contentSize;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    bool _hasPremultipliedAlpha = false;
    bool _antialias = true;
    std::string _filePath;
    std::vector<unsigned char> _pendingPixels;
    uint64_t _lastDrawn = 0;

    static uint64_t s_drawClock;
};

}  // namespace cocos2d
