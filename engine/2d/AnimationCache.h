// The shared table of named animations, filled by scripts or from animation plists (format 1:
// frame names and one delay; format 2: frames with delay units and notifications, loops).
#pragma once

#include <string>

#include "2d/Animation.h"
#include "base/Map.h"
#include "base/Ref.h"

namespace cocos2d {

struct PlistValue;

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Null when there is none.
    Animation* getAnimation(const std::string& name) const;
    size_t getAnimationCount() const { return static_cast<size_t>(_animations.size()); }
    // Frames come from the SpriteFrameCache; the file's own spritesheets are loaded into it first.
    // An animation none of whose frames is found is not added.
    void addAnimationsWithFile(const std::string& plist);
    void addAnimationsWithDictionary(const PlistValue& dictionary, const std::string& plist);
    void removeAllAnimation();

private:
    AnimationCache() = default;
    ~AnimationCache() override;
    void parseVersion1(const PlistValue& animations);
    void parseVersion2(const PlistValue& animations);

    Map<std::string, Animation*> _animations;

    static AnimationCache* s_instance;
};

}  // namespace cocos2d
