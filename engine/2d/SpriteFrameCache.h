// The shared table of named sprite frames, filled from sprite-sheet plists (formats 0 to 3) or
// one frame at a time. Names may have aliases (format 3).
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "2d/SpriteFrame.h"
#include "base/Map.h"
#include "base/Ref.h"

namespace cocos2d {

struct PlistValue;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // The sheet's frames, on the texture the plist names (metadata textureFileName, relative to
    // the plist) or else the plist's own name with .png. A sheet already loaded is not read again;
    // frames whose names are taken keep the frame that was there.
    void addSpriteFramesWithFile(const std::string& plist);
    // The same on the given texture file or texture.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // The sheet's text itself rather than a file.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // A frame by name or alias; null (and a log line) when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    size_t getSpriteFrameCount() const { return static_cast<size_t>(_spriteFrames.size()); }

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Frames nobody but the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    // Every frame, alias and loaded-sheet record.
    void removeAllSpriteFrames() { removeSpriteFrames(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

    // Adds the frames of a parsed sheet; the names added go to *added when given.
    void addFrames(const PlistValue& sheet, Texture2D* texture, const std::string& texturePath,
                   std::unordered_set<std::string>* added);
    void forgetName(const std::string& name);

    Map<std::string, SpriteFrame*> _spriteFrames;
    std::unordered_map<std::string, std::string> _aliases;  // alias -> frame name
    // Sheets read (by full path) and the frame names each brought.
    std::map<std::string, std::unordered_set<std::string>> _loadedFiles;

    static SpriteFrameCache* s_instance;
};

}  // namespace cocos2d
