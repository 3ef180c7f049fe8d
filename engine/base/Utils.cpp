// Base64 through OpenSSL's EVP decoder, sprites made from encoded images, node searches by
// name, and md5 digests of files and bytes.
#include "base/Utils.h"

#include <openssl/evp.h>

#include <cstring>
// GCC 12 reports std::function members inside std::regex's automaton as maybe uninitialised when
// the sanitizers instrument it (a known false positive of that compiler); nothing here reads one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "2d/Sprite.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/Md5.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cocos2d {
namespace utils {

// Skips a "data:" header up to its first comma, runs OpenSSL's EVP decoder over the rest and trims
// out to the bytes produced; on any failure out ends empty.
bool decodeBase64(const std::string& text, std::vector<unsigned char>* out) {
    out->clear();
    size_t start = 0;
    if (text.compare(0, 5, "data:") == 0) {
        const size_t comma = text.find(',');
        // The header must hold ";base64" before its comma, so "data:text/plain,abc" is refused.
        if (comma == std::string::npos || text.rfind(";base64", comma) == std::string::npos) return false;
        start = comma + 1;
    }
    const size_t length = text.size() - start;
    // Keeps the length within int, the type EVP_DecodeUpdate takes.
    if (length > static_cast<size_t>(INT32_MAX) / 2) return false;
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    if (ctx == nullptr) return false;
    // Allows three bytes per four characters plus slack for the decoder's output and the final
    // flush.
    out->resize(length / 4 * 3 + 3 + 80);
    EVP_DecodeInit(ctx);
    int produced = 0;
    int tail = 0;
    // EVP_DecodeUpdate returns -1 on bad input, so only a negative result fails; EVP_DecodeFinal
    // must return 1.
    bool ok = EVP_DecodeUpdate(ctx, out->data(), &produced, reinterpret_cast<const unsigned char*>(text.data() + start),
                               static_cast<int>(length)) >= 0;
    if (ok) ok = EVP_DecodeFinal(ctx, out->data() + produced, &tail) == 1;
    EVP_ENCODE_CTX_free(ctx);
    if (!ok) {
        out->clear();
        return false;
    }
    // Eight characters without padding end at six bytes.
    out->resize(static_cast<size_t>(produced + tail));
    return true;
}

Sprite* createSpriteFromBase64(const char* base64String) {
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    static const unsigned char kJpeg[] = {0xff, 0xd8, 0xff};
    std::vector<unsigned char> bytes;
    // The decoded bytes must begin with one of these two tables before Image is tried.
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
    // image and texture are released here after their last use, whether or not the sprite was
    // made.
    auto* image = new Image();
    Sprite* sprite = nullptr;
    if (image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()))) {
        auto* texture = new Texture2D();
        if (texture->initWithImage(image)) sprite = Sprite::createWithTexture(texture);
        texture->release();
    }
    image->release();
    // A single log line covers an image that fails to load, a texture that fails to build or a
    // sprite that is not created.
    if (sprite == nullptr) log("createSpriteFromBase64: the image does not decode");
    return sprite;
}

namespace {

// Visits the children of node matched by steps[at..] in turn; false once visit asked to stop.
bool walkPath(const Node& node, const std::vector<std::regex>& steps, size_t at,
              const std::function<bool(Node*)>& visit) {
    for (Node* child : node.getChildren()) {
        // regex_match needs the whole name to match: step "en" matches "en" but not "enemy".
        if (!std::regex_match(child->getName(), steps[at])) continue;
        // At the last step the child goes to visit; otherwise the walk descends with the next
        // step, and a false from either ends the whole walk.
        if (at + 1 == steps.size() ? !visit(child) : !walkPath(*child, steps, at + 1, visit)) return false;
    }
    return true;
}

// walkPath from node and then from every node below it, depth first.
bool walkSubtree(const Node& node, const std::vector<std::regex>& steps, const std::function<bool(Node*)>& visit) {
    // Runs the path from node itself first, then from each descendant in child order.
    if (!walkPath(node, steps, 0, visit)) return false;
    for (Node* child : node.getChildren()) {
        if (!walkSubtree(*child, steps, visit)) return false;
    }
    return true;
}

}  // namespace

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    std::string path = name;
    const bool everywhere = path.compare(0, 2, "//") == 0;
    if (everywhere) path.erase(0, 2);
    const bool parents = path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0;
    if (parents) path.erase(path.size() - 3);
    std::vector<std::regex> steps;
    try {
        size_t start = 0;
        for (;;) {
            const size_t slash = path.find('/', start);
            // Each slash-separated part becomes one regex; an invalid pattern throws regex_error,
            // and the search then returns nothing.
            steps.emplace_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    } catch (const std::regex_error&) {
        log("findChildren: '%s' is not a valid name pattern", name.c_str());
        return found;
    }
    const std::function<bool(Node*)> collect = [&](Node* match) {
        // With "/.." each match contributes its parent, so two matching siblings add the same
        // parent twice.
        Node* hit = parents ? match->getParent() : match;
        if (hit != nullptr) found.push_back(hit);
        // Always true, so the walk never stops early and every match is collected.
        return true;
    };
    if (everywhere) {
        walkSubtree(node, steps, collect);
    } else {
        walkPath(node, steps, 0, collect);
    }
    return found;
}

Node* findChild(Node* levelRoot, const std::string& name) {
    if (levelRoot == nullptr || name.empty()) return nullptr;
    // Every direct child is checked before any grandchild; below that the search goes depth first,
    // child by child.
    if (Node* direct = levelRoot->getChildByName(name)) return direct;
    for (Node* child : levelRoot->getChildren()) {
        if (Node* deeper = findChild(child, name)) return deeper;
    }
    return nullptr;
}

std::string getFileMD5Hash(const std::string& filename) {
    return getDataMD5Hash(FileUtils::getInstance()->getDataFromFile(filename));
}

std::string getDataMD5Hash(const Data& data) {
    // Null or empty data returns "" without hashing, so a file that yields no bytes also gives "".
    if (data.getBytes() == nullptr || data.getSize() <= 0) return "";
    Md5Stream md5;
    md5.update(data.getBytes(), static_cast<size_t>(data.getSize()));
    return md5.finish();
}

}  // namespace utils
}  // namespace cocos2d

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
