// Base64 through OpenSSL's EVP decoder, and sprites made from encoded images.
#include "base/Utils.h"

#include <openssl/evp.h>

#include <cstring>

#include "2d/Sprite.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cocos2d {
namespace utils {

bool decodeBase64(const std::string& text, std::vector<unsigned char>* out) {
    out->clear();
    size_t start = 0;
    if (text.compare(0, 5, "data:") == 0) {
        const size_t comma = text.find(',');
        if (comma == std::string::npos || text.rfind(";base64", comma) == std::string::npos) return false;
        start = comma + 1;
    }
    const size_t length = text.size() - start;
    if (length > static_cast<size_t>(INT32_MAX) / 2) return false;
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    if (ctx == nullptr) return false;
    out->resize(length / 4 * 3 + 3 + 80);
    EVP_DecodeInit(ctx);
    int produced = 0;
    int tail = 0;
    bool ok = EVP_DecodeUpdate(ctx, out->data(), &produced, reinterpret_cast<const unsigned char*>(text.data() + start),
                               static_cast<int>(length)) >= 0;
    if (ok) ok = EVP_DecodeFinal(ctx, out->data() + produced, &tail) == 1;
    EVP_ENCODE_CTX_free(ctx);
    if (!ok) {
        out->clear();
        return false;
    }
    out->resize(static_cast<size_t>(produced + tail));
    return true;
}

Sprite* createSpriteFromBase64(const char* base64String) {
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    static const unsigned char kJpeg[] = {0xff, 0xd8, 0xff};
    std::vector<unsigned char> bytes;
    if (base64String == nullptr || !decodeBase64(base64String, &bytes) || bytes.empty()) {
        log("createSpriteFromBase64: the text is not Base64");
        return nullptr;
    }
    const bool png = bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0;
    const bool jpeg = bytes.size() >= sizeof kJpeg && std::memcmp(bytes.data(), kJpeg, sizeof kJpeg) == 0;
    if (!png && !jpeg) {
        log("createSpriteFromBase64: the decoded bytes are neither a PNG nor a JPEG");
        return nullptr;
    }
    auto* image = new Image();
    Sprite* sprite = nullptr;
    if (image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()))) {
        auto* texture = new Texture2D();
        if (texture->initWithImage(image)) sprite = Sprite::createWithTexture(texture);
        texture->release();
    }
    image->release();
    if (sprite == nullptr) log("createSpriteFromBase64: the image does not decode");
    return sprite;
}

}  // namespace utils
}  // namespace cocos2d
