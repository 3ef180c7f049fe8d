// Texture cache: loading through Image, lookup by raw key then full path, purges, and the memory
// limit that frees the least recently drawn unused textures.
#include "renderer/TextureCache.h"

#include <algorithm>
#include <vector>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

// Keeps one Texture2D per string key in a map whose TexInfo entries also hold the size, bits per
// pixel and memory figure recorded when the texture was inserted. The path overload of addImage
// resolves the name through FileUtils, decodes it with Image and stores the texture under the full
// path, while the Image overload uses the caller's key as given. Lookups and removal by key try
// the raw key first, then the resolved full path. Each entry owns the reference the texture got
// from new and releases it when the entry leaves the map. A reference count of 1 therefore marks a
// texture only the cache holds, and those are what removeUnusedTextures and checkReleaseTex free.
std::string TextureCache::s_etc1AlphaFileSuffix = "@alpha";

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() { removeAllTextures(); }

// The memory figure is taken once here and never refreshed, so later changes to the texture do not
// reach the cache's totals.
void TextureCache::insert(const std::string& key, Texture2D* texture) {
    TexInfo info;
    info.width = texture->getPixelsWide();
    info.height = texture->getPixelsHigh();
    info.bitsPerPixel = static_cast<int32_t>(texture->getBitsPerPixelForFormat());
    info.memory = texture->getMemoryBytes();
    info.texture = texture;
    // emplace leaves an existing entry under the same key untouched; both addImage overloads look
    // the key up before calling this.
    _textures.emplace(key, info);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    // Keyed by the resolved path, so "a.png" and its full path share one texture and one load.
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) return found->second.texture;

    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            texture->setPath(fullPath);
            insert(fullPath, texture);
        } else {
            // Gives back the reference from new, so a texture that failed to initialise is not
            // kept.
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    if (texture == nullptr) log("cocos2d: Couldn't create texture for file:%s in TextureCache", path.c_str());
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (image == nullptr) return nullptr;
    auto found = _textures.find(key);
    if (found != _textures.end()) return found->second.texture;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    insert(key, texture);
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = _textures.find(key);
    // Falls back to treating the key as a file name, matching how the path overload of addImage
    // stores it.
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return found == _textures.end() ? nullptr : found->second.texture;
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures)
        if (entry.second.texture == texture) return entry.first;
    return std::string();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    // Scans every entry, so a texture stored under two keys is erased from both and released once
    // per entry.
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second.texture == texture) {
            it->second.texture->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (found == _textures.end()) return;
    found->second.texture->release();
    _textures.erase(found);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // 1 is the cache's own reference; a sprite still holding the texture makes it 2, so that
        // texture stays.
        if (it->second.texture->getReferenceCount() == 1) {
            it->second.texture->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) entry.second.texture->release();
    _textures.clear();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    unsigned long totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* t = entry.second.texture;
        const unsigned long bytes =
            static_cast<unsigned long>(t->getPixelsWide()) * t->getPixelsHigh() * t->getBitsPerPixelForFormat() / 8;
        totalBytes += bytes;
        info += StringUtils::format("\"%s\" rc=%u id=%u %d x %d @ %u bpp => %lu KB\n", entry.first.c_str(),
                                    t->getReferenceCount(), t->getName(), t->getPixelsWide(), t->getPixelsHigh(),
                                    t->getBitsPerPixelForFormat(), bytes / 1024);
    }
    info += StringUtils::format("TextureCache dumpDebugInfo: %lu textures, for %lu KB (%.2f MB)\n",
                                static_cast<unsigned long>(_textures.size()), totalBytes / 1024,
                                totalBytes / (1024.0 * 1024.0));
    return info;
}

std::unordered_map<std::string, TexInfo*> TextureCache::getCachedTextureMap() {
    std::unordered_map<std::string, TexInfo*> copy;
    copy.reserve(_textures.size());
    // Points into the map's own values; unordered_map keeps element addresses across rehashing, so
    // they last until the entry is erased.
    for (auto& entry : _textures) copy.emplace(entry.first, &entry.second);
    return copy;
}

int64_t TextureCache::getCachedTextureMemory() const {
    int64_t total = 0;
    // The 32-bit figures are summed in 64 bits so many large textures cannot overflow the total.
    for (const auto& entry : _textures) total += entry.second.memory;
    return total;
}

void TextureCache::checkReleaseTex() {
    int64_t total = getCachedTextureMemory();
    // _maxMem starts at the int64 maximum, so nothing is freed here until setMaxMem lowers it.
    if (total <= _maxMem) return;

    struct Candidate {
        uint64_t lastDrawn;
        const std::string* key;
    };
    std::vector<Candidate> candidates;
    for (const auto& entry : _textures)
        if (entry.second.texture->getReferenceCount() == 1)
            candidates.push_back({entry.second.texture->getLastDrawn(), &entry.first});
    // Ties (textures never drawn) go by key, so a run frees the same textures every time.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.lastDrawn != b.lastDrawn ? a.lastDrawn < b.lastDrawn : *a.key < *b.key;
    });

    // Keys are collected first and erased afterwards because each Candidate points at a key inside
    // the map, and erasing during the scan would leave later pointers dangling.
    std::vector<std::string> doomed;
    // E.g. limit 3 MB, total 5 MB, candidates 4 MB (stamp 0), 1 MB (stamp 4), 2 MB (stamp 9):
    // freeing the 4 MB texture leaves 1 MB, so the loop stops.
    for (const Candidate& c : candidates) {
        if (total <= _maxMem) break;
        total -= _textures.find(*c.key)->second.memory;
        doomed.push_back(*c.key);
    }
    for (const std::string& key : doomed) {
        auto found = _textures.find(key);
        found->second.texture->release();
        _textures.erase(found);
    }
}

void TextureCache::initTexFormat() { Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444); }

}  // namespace cocos2d
