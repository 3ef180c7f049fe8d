// Image decoding through Debian's libpng and libjpeg. Both report errors by longjmp, so each
// decoder is a plain function holding only trivially destructible locals, and a failure frees
// what it allocated and reports false; input is read through bounds-checked callbacks.
#include "platform/Image.h"

#include <png.h>

#include <cctype>
#include <csetjmp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "base/Data.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

namespace cocos2d {

// Read by decode at each PNG load, so changing it affects only images decoded afterwards; an image
// keeps the premultiplied flag it was given when it was decoded.
bool Image::s_pngPremultiply = true;
// Only stored and returned by the static PVR accessors; nothing in this file reads it while
// decoding.
bool Image::s_pvrPremultiplied = false;

namespace {

using PF = Texture2D::PixelFormat;

// What a decoder hands back: a malloc'd buffer of rows, top row first.
struct Decoded {
    // Owned by the receiver once a decoder returns true; the decoders free it themselves on
    // failure.
    unsigned char* pixels;
    // Row bytes times height; for example, 10 RGB rows of 30 bytes each give 300.
    size_t length;
    int width;
    int height;
    PF format;
};

// Shared by the decoders, pngFileBound and initWithRawData. With kMaxSide 16384 and kMaxPixels 64
// Mi, 16384 x 4096 passes, 16384 x 4097 is refused on its pixel count, and any zero side is
// refused.
bool sizeAllowed(unsigned long width, unsigned long height) {
    return width > 0 && height > 0 && width <= static_cast<unsigned long>(Image::kMaxSide) &&
           height <= static_cast<unsigned long>(Image::kMaxSide) &&
           width * height <= static_cast<unsigned long>(Image::kMaxPixels);
}

// ---- PNG

struct PngSource {
    const unsigned char* data;
    size_t size;
    // How many bytes pngRead has handed to libpng so far; it never exceeds size.
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // The check is written as size - offset so that offset + length cannot overflow. png_error
    // does not return, so a short read never reaches the memcpy.
    if (src->size - src->offset < length) png_error(png, "truncated PNG data");
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// Installed as libpng's error handler; it jumps back to the setjmp of the read or write call in
// progress.
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped, and decoding continues.
void pngQuiet(png_structp, png_const_charp) {}

bool decodePng(const unsigned char* data, size_t size, bool premultiply, Decoded* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    // Volatile because these pointers are assigned after setjmp and then read again on the longjmp
    // path. Before malloc they are null, and free(nullptr) does nothing.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // Every png_error below, and every libpng failure, lands here. The fail path frees both
    // buffers and the libpng structs and returns false.
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    // Makes png_read_info itself refuse sides over kMaxSide; sizeAllowed then also enforces the
    // total pixel limit.
    png_set_user_limits(png, Image::kMaxSide, Image::kMaxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!sizeAllowed(width, height)) png_error(png, "image too large");

    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // The transforms below bring every input to 8 bits per channel. Palette images become RGB,
    // low-depth grey becomes 8-bit, tRNS becomes an alpha channel, and 16-bit samples are cut to
    // 8.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    // Needed so that png_read_image assembles all interlace passes into full rows.
    png_set_interlace_handling(png);
    // After this call, rowbytes and the colour type describe the transformed output rather than
    // the file.
    png_read_update_info(png, info);

    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (pixels == nullptr || rows == nullptr) png_error(png, "out of memory");
    // Each row pointer is set into the single pixel buffer, so rows end up contiguous, top row
    // first.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    PF format;
    // Reads the colour type after the transforms, so a palette file with tRNS reports RGB_ALPHA
    // here. The default branch therefore covers RGBA output.
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY:
            format = PF::I8;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format = PF::AI88;
            break;
        case PNG_COLOR_TYPE_RGB:
            format = PF::RGB888;
            break;
        default:
            format = PF::RGBA8888;
            break;
    }
    const size_t length = rowBytes * height;
    if (format == PF::RGBA8888 && premultiply) {
        // (c * (a + 1)) >> 8 keeps every colour exact where alpha is 255.
        for (size_t i = 0; i + 3 < length; i += 4) {
            // Worked values for colour 200: alpha 255 gives (200*256)>>8 = 200, alpha 127 gives
            // (200*128)>>8 = 100, and alpha 0 gives (200*1)>>8 = 0.
            const unsigned a = pixels[i + 3] + 1u;
            pixels[i] = static_cast<unsigned char>((pixels[i] * a) >> 8);
            pixels[i + 1] = static_cast<unsigned char>((pixels[i + 1] * a) >> 8);
            pixels[i + 2] = static_cast<unsigned char>((pixels[i + 2] * a) >> 8);
        }
    }
    *out = Decoded{pixels, length, static_cast<int>(width), static_cast<int>(height), format};
    // On success only the row table is freed; the pixel buffer now belongs to *out.
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- JPEG

struct JpegErrors {
    // Must stay the first member, because jpegFail casts the jpeg_error_mgr pointer in cinfo->err
    // back to JpegErrors.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Installed as libjpeg's error_exit, and also called directly for size and memory failures; it
// never returns.
void jpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// libjpeg pads a file that ends early with grey and only warns; a cut file is a failed load here.
void jpegMessage(j_common_ptr cinfo, int level) {
    // libjpeg calls emit_message with a negative level for warnings. Only the premature-end
    // warning is made fatal; other warnings are ignored.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegFail(cinfo);
}

// Keeps libjpeg from printing its messages.
void jpegQuiet(j_common_ptr) {}

bool decodeJpeg(const unsigned char* data, size_t size, Decoded* out) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpegFail;
    errors.mgr.emit_message = jpegMessage;
    errors.mgr.output_message = jpegQuiet;
    // Volatile for the same reason as in decodePng: it is set after setjmp and freed on the jump
    // path.
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) jpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    // Greyscale files decode to one channel and every other colour space is requested as RGB, so
    // output_components is 1 or 3. The format chosen below follows from that.
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    const size_t length = rowBytes * cinfo.output_height;
    pixels = static_cast<unsigned char*>(std::malloc(length));
    if (pixels == nullptr) jpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows go straight into place in the buffer, one scanline per call, top row first.
        JSAMPROW row = pixels + cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    *out = Decoded{pixels, length, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                   cinfo.output_components == 1 ? PF::I8 : PF::RGB888};
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---- PNG writing

bool writePng(const char* path, const unsigned char* pixels, int width, int height, int channels) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failure in libpng during any later call jumps back into this condition as true. That path
    // destroys the structs, closes the file and returns false.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // One byte per sample; any channel count other than 2, 3 or 4 is written as grey.
    const int colorType = channels == 4   ? PNG_COLOR_TYPE_RGBA
                          : channels == 3 ? PNG_COLOR_TYPE_RGB
                          : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                                          : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * channels));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // The close result is checked because buffered bytes are only flushed to the file at that
    // point.
    return std::fclose(file) == 0;
}

// A negative or short len fails before memcmp is reached, so the comparison never reads past the
// buffer.
bool startsWith(const unsigned char* data, ssize_t len, const char* magic, size_t magicLen) {
    return len >= static_cast<ssize_t>(magicLen) && std::memcmp(data, magic, magicLen) == 0;
}

// Compared over 8 bytes by decode and inflateImage; the JPEG constant below is compared over its
// first 2 bytes.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
const char kJpegSignature[] = "\xff\xd8";

// PNG stores header integers most significant byte first.
uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Room that metadata chunks (profiles, text) of a PNG may take beside its pixels.
constexpr ssize_t kPngMetadataAllowance = 16 * 1024 * 1024;

// The most bytes a PNG file with this header can need: its rows at the declared size and depth
// (two bytes a row for filter bytes and the part bytes of interlace passes), the margin of
// Image::kMaxInflatedBytes and the metadata allowance. 0 for a header no decoder would accept.
ssize_t pngFileBound(const unsigned char* header, ssize_t len) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height, depth, colour type.
    if (len < 26 || std::memcmp(header + 12, "IHDR", 4) != 0) return 0;
    const uint32_t width = bigEndian32(header + 16);
    const uint32_t height = bigEndian32(header + 20);
    const unsigned depth = header[24];
    // PNG colour type 2 (RGB) has 3 samples, 4 (grey+alpha) has 2 and 6 (RGBA) has 4; grey and
    // palette count as 1.
    const unsigned channels = header[25] == 2 ? 3 : header[25] == 4 ? 2 : header[25] == 6 ? 4 : 1;
    if (!sizeAllowed(width, height) || depth == 0 || depth > 16) return 0;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * channels * depth + 7) / 8;
    const uint64_t pixels = (rowBytes + 2) * height;
    // For a 100 x 50 RGBA 8-bit PNG, rowBytes is 400 and pixels is 402 * 50 = 20100. Adding
    // 20100/64 = 314 gives 20414, plus 16 MiB.
    return static_cast<ssize_t>(pixels + pixels / 64) + kPngMetadataAllowance;
}

// Inflates a gzip-wrapped image file, refusing at once data that does not start like an image
// and stopping as soon as the output passes what an image of its header can need.
ssize_t inflateImage(const unsigned char* data, ssize_t dataLen, unsigned char** out) {
    unsigned char* head = nullptr;
    // Only the first 32 inflated bytes are produced, enough to see the signature and the 26 bytes
    // of IHDR that pngFileBound needs.
    const ssize_t headLen = ZipUtils::inflateMemoryPrefix(data, dataLen, &head, 32);
    ssize_t limit = 0;
    if (startsWith(head, headLen, kPngSignature, 8)) {
        limit = pngFileBound(head, headLen);
    } else if (startsWith(head, headLen, kJpegSignature, 2)) {
        limit = Image::kMaxInflatedBytes;
    }
    std::free(head);
    *out = nullptr;
    // Limit stays 0 for data that starts with neither signature, and for a PNG header that
    // pngFileBound rejects.
    if (limit <= 0) {
        log("cocos2d: Image: the gzip data does not hold an image of an accepted size");
        return 0;
    }
    // The bound never exceeds kMaxInflatedBytes, whatever pngFileBound computed.
    return ZipUtils::inflateMemoryWithLimit(data, dataLen, out, std::min(limit, Image::kMaxInflatedBytes));
}

}  // namespace

Image::Image() = default;

// reset frees the pixel buffer; it is released only here or when a later init replaces it.
Image::~Image() { reset(); }

// Clears everything except _filePath, which only initWithImageFile sets.
void Image::reset() {
    std::free(_data);
    _data = nullptr;
    _dataLen = 0;
    _width = _height = 0;
    _renderFormat = PF::NONE;
    _fileType = Format::UNKNOWN;
    _hasPremultipliedAlpha = false;
}

void Image::adopt(unsigned char* pixels, ssize_t len, int width, int height, PF format, Format type) {
    // Frees any earlier buffer and clears the premultiplied flag. Callers that need the flag set
    // it after this call.
    reset();
    _data = pixels;
    _dataLen = len;
    _width = width;
    _height = height;
    _renderFormat = format;
    _fileType = type;
}

bool Image::initWithImageFile(const std::string& path) {
    // The path is stored before the read and kept even when decoding fails.
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    if (_filePath.empty()) return false;
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen <= 0) return false;
    return decode(data, dataLen, 0);
}

bool Image::decode(const unsigned char* data, ssize_t dataLen, int depth) {
    // Zeroed so that no field is read uninitialised when a decoder fails.
    Decoded decoded{};
    if (startsWith(data, dataLen, kPngSignature, 8)) {
        if (!decodePng(data, static_cast<size_t>(dataLen), s_pngPremultiply, &decoded)) return false;
        adopt(decoded.pixels, static_cast<ssize_t>(decoded.length), decoded.width, decoded.height, decoded.format,
              Format::PNG);
        // Only RGBA PNG output is ever premultiplied; grey+alpha keeps straight alpha even with
        // the flag on.
        _hasPremultipliedAlpha = decoded.format == PF::RGBA8888 && s_pngPremultiply;
        return true;
    }
    if (startsWith(data, dataLen, kJpegSignature, 2)) {
        if (!decodeJpeg(data, static_cast<size_t>(dataLen), &decoded)) return false;
        adopt(decoded.pixels, static_cast<ssize_t>(decoded.length), decoded.width, decoded.height, decoded.format,
              Format::JPG);
        return true;
    }
    // A gzipped image file unpacks to one of the above; nested archives are not followed.
    if (depth == 0 && ZipUtils::isGZipBuffer(data, dataLen)) {
        unsigned char* inflated = nullptr;
        const ssize_t inflatedLen = inflateImage(data, dataLen, &inflated);
        // The inflated bytes are only decoder input; the decoders copy pixels into their own
        // buffer, so inflated can be freed right after.
        const bool ok = inflated != nullptr && inflatedLen > 0 && decode(inflated, inflatedLen, depth + 1);
        std::free(inflated);
        return ok;
    }
    log("cocos2d: unsupported image format!");
    return false;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                            bool preMulti) {
    (void)bitsPerComponent;
    // Negative sides are mapped to 0, which sizeAllowed rejects.
    if (data == nullptr || !sizeAllowed(width > 0 ? width : 0, height > 0 ? height : 0)) return false;
    // Always 4 bytes a pixel, whatever bitsPerComponent says. Bytes beyond this length in data are
    // ignored.
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (dataLen < 0 || static_cast<size_t>(dataLen) < length) return false;
    auto* pixels = static_cast<unsigned char*>(std::malloc(length));
    if (pixels == nullptr) return false;
    std::memcpy(pixels, data, length);
    adopt(pixels, static_cast<ssize_t>(length), width, height, PF::RGBA8888, Format::RAW_DATA);
    _hasPremultipliedAlpha = preMulti;
    return true;
}

bool Image::hasAlpha() const {
    return _renderFormat == PF::RGBA8888 || _renderFormat == PF::AI88 || _renderFormat == PF::A8 ||
           _renderFormat == PF::BGRA8888;
}

int Image::getBitPerPixel() const { return static_cast<int>(Texture2D::getBitsPerPixelForFormat(_renderFormat)); }

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    std::string lower(filename);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The extension test is case-insensitive, so "shot.PNG" is accepted. An image with no pixels
    // is refused as well.
    if (_data == nullptr || lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".png") != 0) {
        log("cocos2d: Image: saveToFile writes PNG files only");
        return false;
    }
    int channels = 0;
    switch (_renderFormat) {
        case PF::RGBA8888:
            channels = 4;
            break;
        case PF::RGB888:
            channels = 3;
            break;
        case PF::AI88:
            channels = 2;
            break;
        case PF::I8:
            channels = 1;
            break;
        // Formats with no matching PNG colour type are not written.
        default:
            return false;
    }
    // Alpha is removed only from 4-channel images when isToRGB is set; other formats are written
    // with their own channel count.
    if (channels != 4 || !isToRGB) return writePng(filename.c_str(), _data, _width, _height, channels);
    // Dropping alpha: copy the colour channels out.
    const size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    auto* rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    if (rgb == nullptr) return false;
    // Copies the stored colour bytes as they are, so a premultiplied image is written
    // premultiplied.
    for (size_t i = 0; i < pixels; ++i) std::memcpy(rgb + i * 3, _data + i * 4, 3);
    const bool ok = writePng(filename.c_str(), rgb, _width, _height, 3);
    std::free(rgb);
    return ok;
}

Color4B Image::getPixelColor(int x, int y) const {
    if (_data == nullptr || x < 0 || y < 0 || x >= _width || y >= _height) return Color4B(0, 0, 0, 0);
    const size_t bytesPerPixel = Texture2D::getBitsPerPixelForFormat(_renderFormat) / 8;
    // For RGB888, 3 bytes a pixel, with width 10, pixel (2, 1) starts at (1*10 + 2)*3 = 36.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * bytesPerPixel;
    // A format that reports fewer than 8 bits a pixel yields 0 bytes here and returns transparent
    // black. The length check keeps the read inside _dataLen.
    if (bytesPerPixel == 0 || at + bytesPerPixel > static_cast<size_t>(_dataLen)) return Color4B(0, 0, 0, 0);
    return Texture2D::decodePixelColor(_renderFormat, _data + at);
}

}  // namespace cocos2d
