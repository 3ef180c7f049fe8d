// Animation files: format 1 lists frame names with one delay per animation; format 2 lists frames
// with their delay units and notifications, plus loops and restoreOriginalFrame.
#include "2d/AnimationCache.h"

#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/Plist.h"

namespace cocos2d {

// The one shared cache, built on demand by getInstance and cleared by destroyInstance.
AnimationCache* AnimationCache::s_instance = nullptr;

// Creates the cache on the first call; later calls return that same object until destroyInstance
// resets the pointer.
AnimationCache* AnimationCache::getInstance() {
    if (s_instance == nullptr) s_instance = new AnimationCache();
    return s_instance;
}

// Releases the cache and nulls the pointer, so a later getInstance builds a fresh, empty cache.
void AnimationCache::destroyInstance() { CC_SAFE_RELEASE_NULL(s_instance); }

AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    // An empty name returns without touching the map.
    if (!name.empty()) _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const { return _animations.at(name); }

void AnimationCache::removeAllAnimation() { _animations.clear(); }

namespace {

// A frame by name or alias from the shared frame cache.
SpriteFrame* findFrame(const std::string& name) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    return frames->getSpriteFrameByName(name);
}

}  // namespace

// Each key of the animations dictionary names one animation. Every frame it finds gets one delay
// unit, and the animation takes "delay" as its per-unit delay (0 when absent) with one loop.
// Example: frames [a, b, c] with b missing and delay 0.1 give a and c, each shown for 0.1 seconds.
void AnimationCache::parseVersion1(const PlistValue& animations) {
    for (const auto& entry : animations.dict) {
        const PlistValue& anim = entry.second;
        const PlistValue* names = anim.find("frames");
        // A missing or non-array "frames" value skips only this animation; the loop goes on with
        // the rest of the file.
        if (names == nullptr || !names->isArray()) {
            log("cocos2d: AnimationCache: animation '%s' has no frames; it is not added", entry.first.c_str());
            continue;
        }
        const PlistValue* delay = anim.find("delay");
        Vector<AnimationFrame*> frames;
        for (const PlistValue& name : names->array) {
            SpriteFrame* frame = findFrame(name.asString());
            // Missing names are dropped one at a time, so the frames that remain keep their order
            // from the file.
            if (frame == nullptr) {
                log("cocos2d: AnimationCache: animation '%s' names frame '%s', which is not in the SpriteFrameCache; "
                    "it is left out",
                    entry.first.c_str(), name.asString().c_str());
                continue;
            }
            frames.pushBack(AnimationFrame::create(frame, 1.0f));
        }
        if (frames.empty()) {
            log("cocos2d: AnimationCache: none of the frames of animation '%s' was found; it is not added",
                entry.first.c_str());
            continue;
        }
        addAnimation(Animation::create(frames, delay ? delay->asFloat() : 0.0f, 1), entry.first);
    }
}

// Each frame entry is a dictionary with a "spriteframe" name, optional "delayUnits" (default 1)
// and an optional "notification" dictionary that becomes the frame's user info. The
// animation-level keys are "delayPerUnit" (default 0), "loops" (default 1) and
// "restoreOriginalFrame" (default false).
void AnimationCache::parseVersion2(const PlistValue& animations) {
    for (const auto& entry : animations.dict) {
        const PlistValue& anim = entry.second;
        const PlistValue* list = anim.find("frames");
        if (list == nullptr || !list->isArray()) {
            log("cocos2d: AnimationCache: animation '%s' has no frames; it is not added", entry.first.c_str());
            continue;
        }
        Vector<AnimationFrame*> frames;
        for (const PlistValue& f : list->array) {
            const PlistValue* nameValue = f.find("spriteframe");
            const std::string name = nameValue ? nameValue->asString() : std::string();
            // An entry with no spriteframe name becomes an empty name, which is logged as missing
            // without asking the frame cache.
            SpriteFrame* frame = name.empty() ? nullptr : findFrame(name);
            if (frame == nullptr) {
                log("cocos2d: AnimationCache: animation '%s' names frame '%s', which is not in the SpriteFrameCache; "
                    "it is left out",
                    entry.first.c_str(), name.c_str());
                continue;
            }
            const PlistValue* units = f.find("delayUnits");
            AnimationFrame::UserInfo info;
            // Notification keys are kept and every value is converted with asString, so numbers
            // and booleans arrive as text.
            if (const PlistValue* note = f.find("notification"))
                for (const auto& kv : note->dict) info[kv.first] = kv.second.asString();
            frames.pushBack(AnimationFrame::create(frame, units ? units->asFloat() : 1.0f, info));
        }
        if (frames.empty()) {
            log("cocos2d: AnimationCache: none of the frames of animation '%s' was found; it is not added",
                entry.first.c_str());
            continue;
        }
        const PlistValue* loops = anim.find("loops");
        const PlistValue* perUnit = anim.find("delayPerUnit");
        // Loop counts of zero or below become 1 before the cast to unsigned, so a negative value
        // never wraps into a huge count. Example: loops -1 or 0 give one loop, and loops 3 gives
        // three.
        const int loopCount = loops ? loops->asInt() : 1;
        Animation* animation = Animation::create(frames, perUnit ? perUnit->asFloat() : 0.0f,
                                                 loopCount > 0 ? static_cast<unsigned>(loopCount) : 1u);
        const PlistValue* restore = anim.find("restoreOriginalFrame");
        animation->setRestoreOriginalFrame(restore != nullptr && restore->asBool());
        addAnimation(animation, entry.first);
    }
}

// The spritesheets listed under "properties" are loaded into the SpriteFrameCache before either
// parser runs, so findFrame can see their frames. Each sheet path is resolved relative to the
// plist path given here.
void AnimationCache::addAnimationsWithDictionary(const PlistValue& dictionary, const std::string& plist) {
    const PlistValue* animations = dictionary.find("animations");
    if (animations == nullptr || !animations->isDict()) {
        log("cocos2d: AnimationCache: No animations were found in provided dictionary.");
        return;
    }
    int version = 1;
    if (const PlistValue* properties = dictionary.find("properties")) {
        if (const PlistValue* sheets = properties->find("spritesheets")) {
            FileUtils* fu = FileUtils::getInstance();
            for (const PlistValue& sheet : sheets->array) {
                const std::string path = fu->fullPathFromRelativeFile(sheet.asString(), plist);
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
            }
        }
        // With no properties or no format key, the version stays 1.
        if (const PlistValue* format = properties->find("format")) version = format->asInt();
    }
    // An unsupported version adds no animations, but any spritesheets listed in properties have
    // already been loaded by this point.
    if (version == 1)
        parseVersion1(*animations);
    else if (version == 2)
        parseVersion2(*animations);
    else
        log("cocos2d: AnimationCache: animation file format %d is not supported", version);
}

// An empty name returns without a log line. The resolved full path, not the name passed in, goes
// on to addAnimationsWithDictionary so that sheet paths are resolved against the real file
// location.
void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    if (plist.empty()) return;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    PlistValue dictionary;
    if (fullPath.empty() || !parsePlistFile(fullPath, &dictionary) || !dictionary.isDict()) {
        log("cocos2d: AnimationCache: cannot read animation file %s", plist.c_str());
        return;
    }
    addAnimationsWithDictionary(dictionary, fullPath);
}

}  // namespace cocos2d
