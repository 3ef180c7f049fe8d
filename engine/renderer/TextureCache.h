// The Director's texture cache: one texture per key (a file's full path, or a caller's key for
// images made in memory). The cache owns what it holds.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace cocos2d {

class Image;
class Texture2D;

// What the cache keeps beside each texture. Scripts read `memory` (the fourth 32-bit field) as the
// bytes the texture holds.
struct TexInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t memory = 0;
    Texture2D* texture = nullptr;
};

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

    // A copy of the cache's key -> TexInfo map; the pointers stay valid until the texture leaves
    // the cache.
    std::unordered_map<std::string, TexInfo*> getCachedTextureMap();
    // The sum of the memory figures of every cached texture.
    int64_t getCachedTextureMemory() const;
    // The memory limit in bytes that checkReleaseTex keeps the cache under (no limit until set;
    // zero or less lets it free every texture that only the cache holds).
    void setMaxMem(int64_t bytes) { _maxMem = bytes; }
    int64_t getMaxMem() const { return _maxMem; }
    // While the cached textures hold more than the limit, frees textures that nothing but the
    // cache holds, least recently drawn first. A texture in use (a sprite or frame holds it) stays.
    void checkReleaseTex();
    // Textures made afterwards default to 16-bit RGBA4444 (alpha kept, half the memory of
    // RGBA8888); compressed images keep their own format.
    void initTexFormat();

    // The suffix that names the alpha file beside an ETC1 texture ("@alpha" by default). Kept for
    // scripts that set it: ETC1 files are not decoded here.
    static void setETC1AlphaFileSuffix(const std::string& suffix) { s_etc1AlphaFileSuffix = suffix; }
    static std::string getETC1AlphaFileSuffix() { return s_etc1AlphaFileSuffix; }

private:
    // Records a texture under key, with its memory figure.
    void insert(const std::string& key, Texture2D* texture);

    std::unordered_map<std::string, TexInfo> _textures;
    int64_t _maxMem = std::numeric_limits<int64_t>::max();
    static std::string s_etc1AlphaFileSuffix;
};

}  // namespace cocos2d
