// The Director's texture cache: one texture per key (a file's full path, or a caller's key for
// images made in memory). The cache owns what it holds.
#pragma once

#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace cocos2d {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    // The texture of a file, loaded on first use and keyed by its full path; nullptr when the
    // file cannot be found or decoded.
    Texture2D* addImage(const std::string& path);
    // A texture of the image under key (the key as given); an existing one is returned as is.
    Texture2D* addImage(Image* image, const std::string& key);
    // The raw key first, then the key as a file name resolved to its full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The key a texture is stored under ("" when not cached).
    std::string getTextureFilePath(Texture2D* texture) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops textures nobody else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return _textures.size(); }
    // One line per texture and a total, as the stock engine prints it.
    std::string getCachedTextureInfo() const;

private:
    std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace cocos2d
