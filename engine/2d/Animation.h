// A frame animation: sprite frames, each shown for a number of delay units, every unit
// delayPerUnit seconds long. Nothing plays it by itself; scripts step it on the scheduler.
#pragma once

#include <string>
#include <unordered_map>

#include "2d/SpriteFrame.h"
#include "base/Ref.h"
#include "base/Vector.h"

namespace cocos2d {

class AnimationFrame : public Ref {
public:
    using UserInfo = std::unordered_map<std::string, std::string>;

    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const UserInfo& userInfo = UserInfo());
    ~AnimationFrame() override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    // The frame's notification values (format 2 animation files), as text.
    const UserInfo& getUserInfo() const { return _userInfo; }
    void setUserInfo(const UserInfo& userInfo) { _userInfo = userInfo; }
    AnimationFrame* clone() const;

private:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    UserInfo _userInfo;
};

class Animation : public Ref {
public:
    static Animation* create();
    // One unit per frame.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    // Appends a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    // The whole image of filename as a frame; false when it cannot be loaded.
    bool addSpriteFrameWithFile(const std::string& filename);
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    void setFrames(const Vector<AnimationFrame*>& frames);
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    // One loop: total delay units x delay per unit.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    // The frame shown at `elapsed` seconds into one loop (elapsed wraps); null when empty.
    AnimationFrame* getFrameAt(float elapsed) const;
    Animation* clone() const;

private:
    Animation() = default;
    void recount();

    Vector<AnimationFrame*> _frames;
    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    unsigned int _loops = 1;
    bool _restoreOriginalFrame = false;
};

}  // namespace cocos2d
