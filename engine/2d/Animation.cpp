// Animation frames and the per-unit timing of an animation.
#include "2d/Animation.h"

#include <cmath>

#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

// The new frame is autoreleased, and setSpriteFrame takes its own retain on the sprite frame,
// which the destructor gives back.
AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const UserInfo& userInfo) {
    auto* frame = new AnimationFrame();
    frame->setSpriteFrame(spriteFrame);
    frame->_delayUnits = delayUnits;
    frame->_userInfo = userInfo;
    return static_cast<AnimationFrame*>(frame->autorelease());
}

AnimationFrame::~AnimationFrame() { CC_SAFE_RELEASE_NULL(_spriteFrame); }

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    // Returning on the same frame matters: releasing it first could free a sprite frame held only
    // here before it is retained again.
    if (frame == _spriteFrame) return;
    CC_SAFE_RETAIN(frame);
    CC_SAFE_RELEASE(_spriteFrame);
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    // The sprite frame is cloned too, so the copy never shares it with this frame; a null sprite
    // frame stays null.
    return create(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
}

Animation* Animation::create() { return static_cast<Animation*>((new Animation())->autorelease()); }

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    Animation* animation = create();
    // addSpriteFrame skips nulls and adds one unit per frame, so the total units equal the count
    // of non-null frames.
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->_delayPerUnit = delay;
    animation->_loops = loops;
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    Animation* animation = create();
    animation->setFrames(frames);
    animation->_delayPerUnit = delayPerUnit;
    animation->_loops = loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) return;
    // The running total is kept in step here rather than by recount.
    _frames.pushBack(AnimationFrame::create(frame, 1.0f));
    _totalDelayUnits += 1.0f;
}

bool Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) return false;
    // The rect covers the whole texture in pixels, from the origin.
    addSpriteFrameWithTexture(texture, Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                                            static_cast<float>(texture->getPixelsHigh())));
    return true;
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::setFrames(const Vector<AnimationFrame*>& frames) {
    // Null entries are dropped, and the totals are recomputed from each frame's own units.
    _frames.clear();
    for (AnimationFrame* frame : frames)
        if (frame != nullptr) _frames.pushBack(frame);
    recount();
}

void Animation::recount() {
    _totalDelayUnits = 0.0f;
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
}

AnimationFrame* Animation::getFrameAt(float elapsed) const {
    if (_frames.empty()) return nullptr;
    const float duration = getDuration();
    // A zero, negative or NaN duration, or an infinite or NaN elapsed time, gives the first frame.
    if (!(duration > 0.0f) || !std::isfinite(elapsed)) return _frames.at(0);
    // With units 1, 2, 1 and 0.5 s per unit, the duration is 2: elapsed 2.6 gives t 0.6 and the
    // second frame, and -0.2 becomes 1.8 and the third.
    float t = std::fmod(elapsed, duration);
    if (t < 0) t += duration;
    float start = 0.0f;
    for (AnimationFrame* frame : _frames) {
        start += frame->getDelayUnits() * _delayPerUnit;
        if (t < start) return frame;
    }
    // Reached when float rounding leaves t at or past the summed end.
    return _frames.at(_frames.size() - 1);
}

Animation* Animation::clone() const {
    Animation* copy = create();
    for (AnimationFrame* frame : _frames) copy->_frames.pushBack(frame->clone());
    // The total is copied as it stands instead of being recounted from the cloned frames.
    copy->_totalDelayUnits = _totalDelayUnits;
    copy->_delayPerUnit = _delayPerUnit;
    copy->_loops = _loops;
    copy->_restoreOriginalFrame = _restoreOriginalFrame;
    return copy;
}

}  // namespace cocos2d
