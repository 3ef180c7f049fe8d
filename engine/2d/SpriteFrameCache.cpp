// Sprite-sheet reading. The four plist formats differ only in how a frame's geometry is written:
//   0: x, y, width, height, offsetX, offsetY, originalWidth, originalHeight as numbers;
//   1: frame "{{x,y},{w,h}}", offset "{x,y}", sourceSize "{w,h}";
//   2: as 1 plus rotated;
//   3: textureRect (its origin), spriteSize, spriteOffset, spriteSourceSize, textureRotated, aliases.
#include "2d/SpriteFrameCache.h"

#include <cmath>
#include <vector>

#include "base/Director.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/Plist.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

SpriteFrameCache* SpriteFrameCache::s_instance = nullptr;

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_instance == nullptr) s_instance = new SpriteFrameCache();
    return s_instance;
}

// Releases the instance and nulls the pointer, so the next getInstance builds a fresh, empty
// cache.
void SpriteFrameCache::destroyInstance() { CC_SAFE_RELEASE_NULL(s_instance); }

SpriteFrameCache::~SpriteFrameCache() = default;

namespace {

float number(const PlistValue& dict, const char* key) {
    const PlistValue* v = dict.find(key);
    // A missing key reads as 0, so absent fields in a format 0 entry give zero geometry.
    return v ? v->asFloat() : 0.0f;
}

std::string text(const PlistValue& dict, const char* key) {
    const PlistValue* v = dict.find(key);
    return v ? v->asString() : std::string();
}

bool flag(const PlistValue& dict, const char* key) {
    const PlistValue* v = dict.find(key);
    // A missing key reads as false.
    return v && v->asBool();
}

int sheetFormat(const PlistValue& sheet) {
    const PlistValue* meta = sheet.find("metadata");
    // A sheet with no metadata dictionary, or no format key in it, is read as format 0.
    if (meta == nullptr || !meta->isDict()) return 0;
    const PlistValue* format = meta->find("format");
    return format ? format->asInt() : 0;
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so the extension is appended:
    // "dir.v2/sheet" becomes "dir.v2/sheet.png", while "a/b.plist" becomes "a/b.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace

// Reads each entry's geometry by the sheet's format and makes a frame on the given texture, or,
// when it is null, on texturePath loaded later by the frame itself.
void SpriteFrameCache::addFrames(const PlistValue& sheet, Texture2D* texture, const std::string& texturePath,
                                 std::unordered_set<std::string>* added) {
    const PlistValue* frames = sheet.find("frames");
    if (frames == nullptr || !frames->isDict()) {
        log("cocos2d: SpriteFrameCache: the sheet has no frames dictionary");
        return;
    }
    const int format = sheetFormat(sheet);
    // An unknown format adds nothing, not even the frames whose fields would parse.
    if (format < 0 || format > 3) {
        log("cocos2d: SpriteFrameCache: sheet format %d is not supported", format);
        return;
    }
    for (const auto& entry : frames->dict) {
        const std::string& name = entry.first;
        const PlistValue& f = entry.second;
        // A name already cached keeps its old frame and is not put in *added, so this sheet's
        // record does not list it.
        if (!f.isDict() || _spriteFrames.contains(name)) continue;

        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        if (format == 0) {
            rect = Rect(number(f, "x"), number(f, "y"), number(f, "width"), number(f, "height"));
            offset = Vec2(number(f, "offsetX"), number(f, "offsetY"));
            // Format 0 original sizes may be negative; their absolute value is used.
            original = Size(std::fabs(number(f, "originalWidth")), std::fabs(number(f, "originalHeight")));
        } else if (format == 1 || format == 2) {
            rect = plistRect(text(f, "frame"));
            // The rotated key is read only in format 2; in format 1 it is ignored even when
            // present.
            rotated = format == 2 && flag(f, "rotated");
            offset = plistPoint(text(f, "offset"));
            original = plistSize(text(f, "sourceSize"));
        } else {
            const Rect textureRect = plistRect(text(f, "textureRect"));
            const Size spriteSize = plistSize(text(f, "spriteSize"));
            // Format 3 takes only the origin from textureRect; the size comes from spriteSize.
            rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            rotated = flag(f, "textureRotated");
            offset = plistPoint(text(f, "spriteOffset"));
            original = plistSize(text(f, "spriteSourceSize"));
            if (const PlistValue* aliases = f.find("aliases")) {
                for (const PlistValue& alias : aliases->array) {
                    const std::string aliasName = alias.asString();
                    if (_aliases.count(aliasName) != 0)
                        log("cocos2d: SpriteFrameCache: alias '%s' is taken; the new one replaces it",
                            aliasName.c_str());
                    // A taken alias is overwritten, so the frame that comes last in the
                    // dictionary's iteration order keeps it.
                    _aliases[aliasName] = name;
                }
            }
        }
        // A trimmed frame is never larger than its untrimmed size.
        if (original.width <= 0 || original.height <= 0) original = rect.size;

        // With a texture the frame shares it; without one the frame holds only the path and loads
        // it on first getTexture.
        SpriteFrame* frame = texture ? SpriteFrame::createWithTexture(texture, rect, rotated, offset, original)
                                     : SpriteFrame::create(texturePath, rect, rotated, offset, original);
        if (frame == nullptr) continue;
        _spriteFrames.insert(name, frame);
        if (added) added->insert(name);
    }
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* fu = FileUtils::getInstance();
    const std::string fullPath = fu->fullPathForFilename(plist);
    // A name that does not resolve, or a sheet already loaded, is ignored without a log line.
    if (fullPath.empty() || _loadedFiles.count(fullPath) != 0) return;
    PlistValue sheet;
    if (!parsePlistFile(fullPath, &sheet) || !sheet.isDict()) {
        log("cocos2d: SpriteFrameCache: cannot read sprite sheet %s", plist.c_str());
        return;
    }
    std::string texturePath;
    if (const PlistValue* meta = sheet.find("metadata")) texturePath = text(*meta, "textureFileName");
    if (!texturePath.empty()) {
        // The texture name is resolved relative to the plist's directory.
        texturePath = fu->fullPathFromRelativeFile(texturePath, fullPath);
    } else {
        // Example: ".../hero.plist" gives ".../hero.png".
        texturePath = replaceExtension(fullPath, ".png");
        log("cocos2d: SpriteFrameCache: Trying to use file %s as texture", texturePath.c_str());
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    if (texture == nullptr) {
        log("cocos2d: SpriteFrameCache: Couldn't load texture %s", texturePath.c_str());
        return;
    }
    // operator[] creates the record before any frame is added, so the sheet counts as loaded even
    // when it added no frames; a failed texture load returns earlier and leaves no record, so a
    // later call retries.
    addFrames(sheet, texture, texturePath, &_loadedFiles[fullPath]);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFileName);
    if (texture == nullptr) {
        log("cocos2d: SpriteFrameCache: Couldn't load texture %s", textureFileName.c_str());
        return;
    }
    // The texture overload resolves the plist path itself.
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath.empty() || texture == nullptr || _loadedFiles.count(fullPath) != 0) return;
    PlistValue sheet;
    if (!parsePlistFile(fullPath, &sheet) || !sheet.isDict()) {
        log("cocos2d: SpriteFrameCache: cannot read sprite sheet %s", plist.c_str());
        return;
    }
    // The texture is known non-null here, so no path is needed.
    addFrames(sheet, texture, std::string(), &_loadedFiles[fullPath]);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    PlistValue sheet;
    if (texture == nullptr || !parsePlist(plistContent.data(), plistContent.size(), &sheet) || !sheet.isDict()) return;
    // Content sheets get no _loadedFiles record: isSpriteFramesWithFileLoaded never reports them,
    // and a repeated call adds only names still missing.
    addFrames(sheet, texture, std::string(), nullptr);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (frame == nullptr) return;
    // The frame joins no sheet's name set, so removing or reloading a sheet does not account for
    // it.
    _spriteFrames.insert(frameName, frame);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _loadedFiles.count(FileUtils::getInstance()->fullPathForFilename(plist)) != 0;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    // An exact frame name is looked up before aliases, so a frame shadows an alias with the same
    // name.
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame == nullptr) {
        auto alias = _aliases.find(name);
        if (alias != _aliases.end()) frame = _spriteFrames.at(alias->second);
    }
    if (frame == nullptr) log("cocos2d: SpriteFrameCache: Frame '%s' isn't found", name.c_str());
    return frame;
}

// A sheet that lost a frame counts as not loaded, so adding it again brings the frame back.
void SpriteFrameCache::forgetName(const std::string& name) {
    // Erases the record of every sheet that listed the name, and every alias pointing to it.
    for (auto it = _loadedFiles.begin(); it != _loadedFiles.end();) {
        if (it->second.count(name) != 0)
            it = _loadedFiles.erase(it);
        else
            ++it;
    }
    for (auto it = _aliases.begin(); it != _aliases.end();) {
        if (it->second == name)
            it = _aliases.erase(it);
        else
            ++it;
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    std::string key = name;
    auto alias = _aliases.find(name);
    // A real frame name takes precedence; the alias is followed only when no frame has that name.
    if (!_spriteFrames.contains(key) && alias != _aliases.end()) key = alias->second;
    // forgetName runs only when something was erased, so unknown names leave the records
    // untouched.
    if (_spriteFrames.erase(key) != 0) forgetName(key);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    PlistValue sheet;
    // The file is parsed again to learn its frame names; a sheet that cannot be read removes
    // nothing and keeps its record.
    if (fullPath.empty() || !parsePlistFile(fullPath, &sheet)) return;
    const PlistValue* frames = sheet.find("frames");
    if (frames != nullptr)
        for (const auto& entry : frames->dict) removeSpriteFrameByName(entry.first);
    // forgetName has usually erased this record already; the erase covers a sheet whose names were
    // all missing.
    _loadedFiles.erase(fullPath);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    PlistValue sheet;
    if (!parsePlist(plistContent.data(), plistContent.size(), &sheet)) return;
    const PlistValue* frames = sheet.find("frames");
    if (frames != nullptr)
        for (const auto& entry : frames->dict) removeSpriteFrameByName(entry.first);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> names;
    for (const auto& entry : _spriteFrames)
        if (entry.second->getTexture() == texture) names.push_back(entry.first);
    // Names are collected first because removal changes _spriteFrames, which the scan above
    // iterates.
    for (const std::string& name : names) removeSpriteFrameByName(name);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> names;
    for (const auto& entry : _spriteFrames)
        if (entry.second->getReferenceCount() == 1) names.push_back(entry.first);
    for (const std::string& name : names) removeSpriteFrameByName(name);
}

void SpriteFrameCache::removeSpriteFrames() {
    // Clears all three tables together, so no alias or sheet record is left naming a removed
    // frame.
    _spriteFrames.clear();
    _aliases.clear();
    _loadedFiles.clear();
}

}  // namespace cocos2d
