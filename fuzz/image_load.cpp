// Fuzzes image decoding from memory (PNG, JPEG, gzipped images, anything else refused), and the
// mask packer on whatever decodes, since BorderImage packs every image it loads.
#include <cstdint>
#include <cstring>

#include "BorderImage.h"
#include "base/Log.h"
#include "platform/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        cocos2d::setLogToConsole(false);
        return true;
    }();
    (void)quiet;
    cocos2d::Image image;
    const bool ok = image.initWithImageData(data, static_cast<cocos2d::ssize_t>(size));
    if (ok) {
        // The decoded size must match what the image says it holds.
        const long bytesPerPixel = image.getBitPerPixel() / 8;
        if (image.getData() == nullptr ||
            image.getDataLen() != static_cast<long>(image.getWidth()) * image.getHeight() * bytesPerPixel)
            __builtin_trap();
        volatile unsigned char sink = image.getData()[image.getDataLen() - 1];
        (void)sink;
        pack_piece_mask(image.getData(), image.getDataLen());
    } else if (image.getData() != nullptr || image.getDataLen() != 0 || image.getWidth() != 0) {
        __builtin_trap();
    }
    return 0;
}
