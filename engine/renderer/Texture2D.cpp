// Texture creation, format conversion of uncompressed pixels, and the GL upload (GL 2.1: A8 is
// GL_ALPHA, I8 GL_LUMINANCE, AI88 GL_LUMINANCE_ALPHA).
#include "renderer/Texture2D.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "base/Director.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"

namespace cocos2d {

namespace {

// The format initWithImage(image) asks for when none is given; setDefaultAlphaPixelFormat changes
// it for every later call.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = Texture2D::PixelFormat::DEFAULT;

// Per-format facts: bits per pixel, block compression, alpha, and the GL format and type handed to
// glTexImage2D. Compressed formats have 0 for both GL values because nothing here uploads them.
struct FormatInfo {
    unsigned int bitsPerPixel;
    bool compressed;
    bool hasAlpha;
    GLenum glFormat;
    GLenum glType;
    const char* name;
};

// Indexed by the enum value (AUTO and NONE have no entry of their own).
FormatInfo formatInfo(Texture2D::PixelFormat format) {
    using PF = Texture2D::PixelFormat;
    switch (format) {
        case PF::BGRA8888:
            return {32, false, true, GL_BGRA, GL_UNSIGNED_BYTE, "BGRA8888"};
        case PF::RGBA8888:
            return {32, false, true, GL_RGBA, GL_UNSIGNED_BYTE, "RGBA8888"};
        case PF::RGB888:
            return {24, false, false, GL_RGB, GL_UNSIGNED_BYTE, "RGB888"};
        case PF::RGB565:
            return {16, false, false, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, "RGB565"};
        case PF::A8:
            return {8, false, true, GL_ALPHA, GL_UNSIGNED_BYTE, "A8"};
        case PF::I8:
            return {8, false, false, GL_LUMINANCE, GL_UNSIGNED_BYTE, "I8"};
        case PF::AI88:
            return {16, false, true, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, "AI88"};
        case PF::RGBA4444:
            return {16, false, true, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, "RGBA4444"};
        case PF::RGB5A1:
            return {16, false, true, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, "RGB5A1"};
        case PF::PVRTC4:
            return {4, true, false, 0, 0, "PVRTC4"};
        case PF::PVRTC4A:
            return {4, true, true, 0, 0, "PVRTC4A"};
        case PF::PVRTC2:
            return {2, true, false, 0, 0, "PVRTC2"};
        case PF::PVRTC2A:
            return {2, true, true, 0, 0, "PVRTC2A"};
        case PF::ETC:
            return {4, true, false, 0, 0, "ETC"};
        case PF::S3TC_DXT1:
            return {4, true, false, 0, 0, "S3TC_DXT1"};
        case PF::S3TC_DXT3:
            return {8, true, true, 0, 0, "S3TC_DXT3"};
        case PF::S3TC_DXT5:
            return {8, true, true, 0, 0, "S3TC_DXT5"};
        case PF::ATC_RGB:
            return {4, true, false, 0, 0, "ATC_RGB"};
        case PF::ATC_EXPLICIT_ALPHA:
            return {8, true, true, 0, 0, "ATC_EXPLICIT_ALPHA"};
        case PF::ATC_INTERPOLATED_ALPHA:
            return {8, true, true, 0, 0, "ATC_INTERPOLATED_ALPHA"};
        case PF::AUTO:
        case PF::NONE:
            break;
    }
    // AUTO, NONE and any value no case names give 0 bits, which isUncompressed reads as unusable.
    return {0, false, false, 0, 0, "NONE"};
}

// True only for formats with a size and no block compression, the only ones this file converts or
// uploads.
bool isUncompressed(Texture2D::PixelFormat format) {
    const FormatInfo info = formatInfo(format);
    return info.bitsPerPixel != 0 && !info.compressed;
}

struct Rgba {
    uint8_t r, g, b, a;
};

// Weights 0.299, 0.587 and 0.114 in thousandths, with 500 added to round: pure red 255 gives
// (76245 + 500) / 1000 = 76.
uint8_t luminance(const Rgba& p) { return static_cast<uint8_t>((p.r * 299u + p.g * 587u + p.b * 114u + 500u) / 1000u); }

// Expands one source pixel to 8-bit RGBA; channels the format lacks become 255, so A8 reads as
// white carrying its alpha.
Rgba decodePixel(Texture2D::PixelFormat format, const uint8_t* s) {
    using PF = Texture2D::PixelFormat;
    switch (format) {
        case PF::BGRA8888:
            return {s[2], s[1], s[0], s[3]};
        case PF::RGBA8888:
            return {s[0], s[1], s[2], s[3]};
        case PF::RGB888:
            return {s[0], s[1], s[2], 255};
        case PF::A8:
            return {255, 255, 255, s[0]};
        case PF::I8:
            return {s[0], s[0], s[0], 255};
        case PF::AI88:
            return {s[0], s[0], s[0], s[1]};
        default: {
            // 16-bit pixels are read low byte first, the order put16 writes.
            const unsigned v = s[0] | (s[1] << 8);
            // 5-bit channels scale by 255/31 and 6-bit by 255/63: 31 gives 255, 16 gives 131.
            if (format == PF::RGB565)
                return {uint8_t(((v >> 11) & 31) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63),
                        uint8_t((v & 31) * 255 / 31), 255};
            // 4-bit channels times 17 fill the byte: 15 gives 255, 8 gives 136.
            if (format == PF::RGBA4444)
                return {uint8_t((v >> 12) * 17), uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17),
                        uint8_t((v & 15) * 17)};
            // The callers here pass only uncompressed formats, so what reaches this line is
            // RGB5A1: three 5-bit channels above a 1-bit alpha at bit 0.
            return {uint8_t((v >> 11) * 255 / 31), uint8_t(((v >> 6) & 31) * 255 / 31),
                    uint8_t(((v >> 1) & 31) * 255 / 31), uint8_t((v & 1) ? 255 : 0)};
        }
    }
}

// Formats without alpha give A8 their luminance, as the stock converters do.
void encodePixel(Texture2D::PixelFormat format, const Rgba& p, bool sourceHasAlpha, uint8_t* d) {
    using PF = Texture2D::PixelFormat;
    // Low byte first, matching what decodePixel reads.
    auto put16 = [d](unsigned v) {
        d[0] = static_cast<uint8_t>(v & 0xff);
        d[1] = static_cast<uint8_t>(v >> 8);
    };
    switch (format) {
        case PF::BGRA8888:
            d[0] = p.b;
            d[1] = p.g;
            d[2] = p.r;
            d[3] = p.a;
            break;
        case PF::RGBA8888:
            d[0] = p.r;
            d[1] = p.g;
            d[2] = p.b;
            d[3] = p.a;
            break;
        case PF::RGB888:
            d[0] = p.r;
            d[1] = p.g;
            d[2] = p.b;
            break;
        case PF::A8:
            d[0] = sourceHasAlpha ? p.a : luminance(p);
            break;
        case PF::I8:
            d[0] = luminance(p);
            break;
        case PF::AI88:
            d[0] = luminance(p);
            d[1] = p.a;
            break;
        case PF::RGB565:
            // Keeps only the top bits of each channel, truncating: r 255 gives 31, g 255 gives 63,
            // r 7 gives 0.
            put16(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
            break;
        case PF::RGBA4444:
            put16(((p.r >> 4) << 12) | ((p.g >> 4) << 8) | ((p.b >> 4) << 4) | (p.a >> 4));
            break;
        case PF::RGB5A1:
            // p.a >> 7 keeps alpha's top bit, so any alpha of 128 or more sets it.
            put16(((p.r >> 3) << 11) | ((p.g >> 3) << 6) | ((p.b >> 3) << 1) | (p.a >> 7));
            break;
        // Compressed or unknown targets get nothing written.
        default:
            break;
    }
}

// src must hold pixels times the source's bytes per pixel, which initWithImage checks first since
// nothing here bounds the reads. The output is packed with no row padding, and the source's alpha
// flag tells an A8 target whether to take alpha or luminance.
std::vector<uint8_t> convertPixels(const uint8_t* src, size_t pixels, Texture2D::PixelFormat from,
                                   Texture2D::PixelFormat to) {
    // Every uncompressed format has a whole number of bytes per pixel, so the division by 8 is
    // exact.
    const size_t inBytes = formatInfo(from).bitsPerPixel / 8;
    const size_t outBytes = formatInfo(to).bitsPerPixel / 8;
    const bool alpha = formatInfo(from).hasAlpha;
    std::vector<uint8_t> out(pixels * outBytes);
    for (size_t i = 0; i < pixels; ++i)
        encodePixel(to, decodePixel(from, src + i * inBytes), alpha, &out[i * outBytes]);
    return out;
}

}  // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() { releaseGLTexture(); }

// GL is used only when a Director exists, its renderer has GL on, and its view is present, not
// headless and has its context ready.
bool Texture2D::isGLAvailable() {
    Director* director = Director::peekInstance();
    if (director == nullptr || !director->getRenderer()->isGLEnabled()) return false;
    GLView* view = director->getOpenGLView();
    return view != nullptr && !view->isHeadless() && view->isOpenGLReady();
}

void Texture2D::releaseGLTexture() {
    // A context that has gone took its textures with it.
    if (_name != 0 && isGLAvailable()) {
        const GLuint name = _name;
        glDeleteTextures(1, &name);
    }
    _name = 0;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                             const Size& contentSize) {
    // Compressed formats, AUTO, NONE and negative sizes are refused before any state is touched.
    if (!isUncompressed(pixelFormat) || pixelsWide < 0 || pixelsHigh < 0) return false;
    const size_t needed =
        static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * formatInfo(pixelFormat).bitsPerPixel / 8;
    // A zero-area texture needs no data; otherwise data must hold at least needed bytes, e.g. 4 x
    // 2 RGB565 needs 4 * 2 * 16 / 8 = 16.
    if (needed > 0 && (data == nullptr || dataLen < 0 || static_cast<size_t>(dataLen) < needed)) return false;

    // From here the old texture is gone, whatever the upload below returns.
    releaseGLTexture();
    _pendingPixels.clear();
    _pixelFormat = pixelFormat;
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = contentSize;
    // Texture coordinates where the content ends: content 100 wide in a 128-pixel texture gives
    // 0.78125.
    _maxS = pixelsWide > 0 ? contentSize.width / static_cast<float>(pixelsWide) : 0.0f;
    _maxT = pixelsHigh > 0 ? contentSize.height / static_cast<float>(pixelsHigh) : 0.0f;
    // initWithImage sets this from the image after this returns.
    _hasPremultipliedAlpha = false;
    if (needed == 0) return true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With GL up the pixels go straight to GL and no copy is kept; the result is whether the
    // upload succeeded.
    if (isGLAvailable()) return upload(bytes);
    // Textures are often made before the window opens; the copy waits for the first draw.
    _pendingPixels.assign(bytes, bytes + needed);
    return true;
}

// Called before a texture is drawn, as drawRun does. It returns whether a GL texture exists, so a
// texture still waiting for GL makes the caller skip that draw.
bool Texture2D::uploadPendingPixels() {
    if (!_pendingPixels.empty() && isGLAvailable()) {
        // A failed upload is not retried every frame: the pixels would fail the same way.
        upload(_pendingPixels.data());
        // Swapping with an empty vector frees the memory, which clear() would keep.
        std::vector<unsigned char>().swap(_pendingPixels);
    }
    return _name != 0;
}

bool Texture2D::upload(const unsigned char* data) {
    const FormatInfo info = formatInfo(_pixelFormat);
    const unsigned rowBytes = static_cast<unsigned>(_pixelsWide) * info.bitsPerPixel / 8;
    // Rows are packed; tell GL the largest alignment they honour.
    glPixelStorei(GL_UNPACK_ALIGNMENT, rowBytes % 8 == 0 ? 8 : rowBytes % 4 == 0 ? 4 : rowBytes % 2 == 0 ? 2 : 1);
    // Errors left over from earlier GL work must not be taken for this upload's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Set before setFilter, which does nothing while the name is 0, so the filter chosen earlier
    // reaches the new texture.
    _name = name;
    setFilter(_antialias);
    // GL_BGRA serves only as the source layout; the texture itself is stored as GL_RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info.glFormat == GL_BGRA ? GL_RGBA : info.glFormat), _pixelsWide,
                 _pixelsHigh, 0, info.glFormat, info.glType, data);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Any error raised by the calls since the error queue was drained counts as failure.
    return glGetError() == GL_NO_ERROR;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultAlphaPixelFormat); }

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr || image->getData() == nullptr || image->getWidth() <= 0 || image->getHeight() <= 0)
        return false;
    // The image's own layout; images in a compressed format are refused.
    const PixelFormat own = image->getRenderFormat();
    if (!isUncompressed(own)) return false;
    const size_t pixels = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    const Size size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()));
    bool ok;
    // No conversion when the target is AUTO, NONE, the image's own format or one this file cannot
    // write: the image keeps its own format.
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE || format == own || !isUncompressed(format)) {
        ok = initWithData(image->getData(), image->getDataLen(), own, image->getWidth(), image->getHeight(), size);
    } else {
        // Checked here because convertPixels reads the source without bounds.
        if (static_cast<size_t>(image->getDataLen()) < pixels * formatInfo(own).bitsPerPixel / 8) return false;
        std::vector<uint8_t> converted = convertPixels(image->getData(), pixels, own, format);
        ok = initWithData(converted.data(), static_cast<ssize_t>(converted.size()), format, image->getWidth(),
                          image->getHeight(), size);
    }
    // Set after initWithData, which resets it to false; it is set whether or not that call
    // succeeded.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return ok;
}

uint64_t Texture2D::s_drawClock = 0;

// The base level plus, with mipmaps, every smaller level, summed in 64 bits and clamped to
// INT32_MAX. For 4 x 2 RGBA8888 with mipmaps: 32 + 8 (2 x 1) + 4 (1 x 1) = 44.
int32_t Texture2D::getMemoryBytes() const {
    const uint64_t bpp = getBitsPerPixelForFormat();
    uint64_t w = static_cast<uint64_t>(_pixelsWide > 0 ? _pixelsWide : 0);
    uint64_t h = static_cast<uint64_t>(_pixelsHigh > 0 ? _pixelsHigh : 0);
    uint64_t bytes = w * h * bpp / 8;
    if (hasMipmaps()) {
        // Each level halves both sides (never below one pixel) down to 1 x 1.
        while (w > 1 || h > 1) {
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            bytes += w * h * bpp / 8;
        }
    }
    return bytes > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}

// Transparent black for a null pixel or a format that cannot be decoded.
Color4B Texture2D::decodePixelColor(PixelFormat format, const unsigned char* pixel) {
    if (pixel == nullptr || !isUncompressed(format)) return Color4B(0, 0, 0, 0);
    const Rgba p = decodePixel(format, pixel);
    return Color4B(p.r, p.g, p.b, p.a);
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) { return formatInfo(format).bitsPerPixel; }

const char* Texture2D::getStringForFormat() const { return formatInfo(_pixelFormat).name; }

// The flag is kept even with no GL texture yet, so upload() applies it when the texture is made;
// with GL the texture is left bound.
void Texture2D::setFilter(bool linear) {
    _antialias = linear;
    if (_name == 0 || !isGLAvailable()) return;
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture2D::setAntiAliasTexParameters() { setFilter(true); }

void Texture2D::setAliasTexParameters() { setFilter(false); }

// Affects only initWithImage(image) calls made after this.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

}  // namespace cocos2d
