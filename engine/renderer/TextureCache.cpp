// Texture cache: loading through Image, lookup by raw key then full path, and purges.
#include "renderer/TextureCache.h"

#include "base/Log.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cocos2d {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() { removeAllTextures(); }

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    auto found = _textures.find(fullPath);
    if (found != _textures.end()) return found->second;

    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        texture = new Texture2D();
        if (texture->initWithImage(image)) {
            texture->setPath(fullPath);
            _textures.emplace(fullPath, texture);
        } else {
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
    if (found != _textures.end()) return found->second;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return found == _textures.end() ? nullptr : found->second;
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures)
        if (entry.second == texture) return entry.first;
    return std::string();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second == texture) {
            it->second->release();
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
    found->second->release();
    _textures.erase(found);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    unsigned long totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* t = entry.second;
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

}  // namespace cocos2d
