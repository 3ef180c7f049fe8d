// The per-armature animation controller: plays, fades and stops states and advances them each tick.
#include "animation/Animation.h"

#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "event/EventObject.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

// Animation keeps the armature's playing AnimationState objects in one vector ordered by layer,
// highest first, each borrowed from the object pool. playConfig is the single entry that starts a
// state: it fills in the defaults of an AnimationConfig from the AnimationData, fades out the
// states it matches, inserts the new state by layer and passes the same animation on to inheriting
// child armatures. advanceTime, called each tick, drops states whose fade-out has ended and
// advances the rest. The play, fadeIn and goto wrappers all refill the one shared
// _animationConfig, so init must run before them, and _onClear hands every state and the config
// back to the pool.
void Animation::_onClear() {
    for (AnimationState* state : _animationStates) {
        state->returnToPool();
    }
    if (_animationConfig != nullptr) {
        _animationConfig->returnToPool();
    }
    timeScale = 1.0f;
    _armature = nullptr;
    _animationConfig = nullptr;
    _lastAnimationState = nullptr;
    _animationStates.clear();
    _animationNames.clear();
    _inheritTimeScale = 1.0f;
}

void Animation::init(Armature* armature) {
    // init borrows the shared config that every play, fadeIn and goto call clears and refills;
    // animation names are copied only when the armature has data.
    _armature = armature;
    _animationConfig = BaseObject::borrowObject<AnimationConfig>();
    if (ArmatureData* data = armature->getArmatureData()) {
        _animationNames = data->animationNames;
    }
}

void Animation::advanceTime(float passedTime) {
    // A negative passedTime advances by its magnitude, so time never runs backwards here.
    if (passedTime < 0.0f) {
        passedTime = -passedTime;
    }
    Slot* parentSlot = _armature->getParent();
    // The scale multiplies down the parent chain, using the parent's value from its own last tick:
    // a parent at 0.5 with timeScale 2 gives 1.0, which leaves passedTime as it is.
    if (_armature->inheritAnimation && parentSlot != nullptr) {
        _inheritTimeScale = parentSlot->getArmature()->getAnimation()->_inheritTimeScale * timeScale;
    } else {
        _inheritTimeScale = timeScale;
    }
    if (_inheritTimeScale != 1.0f) {
        passedTime *= _inheritTimeScale;
    }
    DragonBones* instance = _armature->getDragonBones();
    std::size_t r = 0;
    const std::size_t count = _animationStates.size();
    // Compacts in place: a state with both fade states above zero is handed off and each survivor
    // moves r places left. With [A,B,C] and B finished, r becomes 1 at B, C moves to index 1, and
    // the resize keeps [A,C].
    for (std::size_t i = 0; i < count; ++i) {
        AnimationState* state = _animationStates[i];
        if (state->_fadeState > 0 && state->_subFadeState > 0) {
            ++r;
            if (instance != nullptr) {
                instance->bufferObject(state);
            } else {
                state->returnToPool();
            }
            if (_lastAnimationState == state) {
                _lastAnimationState = nullptr;
            }
        } else if (r > 0) {
            _animationStates[i - r] = state;
        }
    }
    if (r > 0) {
        _animationStates.resize(count - r);
        // When the last played state was dropped, the back of the list, the lowest layer, takes
        // its place.
        if (_lastAnimationState == nullptr && !_animationStates.empty()) {
            _lastAnimationState = _animationStates.back();
        }
    }
    // Frames are cached only while a single state plays; that state picks the frame (none while it fades).
    if (_animationStates.size() == 1) {
        AnimationState* state = _animationStates.front();
        // The animation's cache frame rate is passed only when the armature itself caches frames.
        const bool cached = _armature->getCacheFrameRate() > 0;
        state->advanceTime(passedTime, cached ? state->_animationData->cacheFrameRate : 0.0f);
        return;
    }
    for (std::size_t i = 0; i < _animationStates.size(); ++i) {
        _animationStates[i]->advanceTime(passedTime, 0.0f);
    }
    // With none or several states, no cached frame index may be reused.
    _armature->_cacheFrameIndex = -1;
}

// Unlike _onClear, reset keeps the armature and the config object, only emptying the config.
void Animation::reset() {
    for (AnimationState* state : _animationStates) {
        state->returnToPool();
    }
    _animationStates.clear();
    _lastAnimationState = nullptr;
    if (_animationConfig != nullptr) {
        _animationConfig->clear();
    }
}

void Animation::stop(const std::string& animationName) {
    // An empty name stops every state; a name with no state does nothing.
    if (!animationName.empty()) {
        if (AnimationState* state = getState(animationName)) {
            state->stop();
        }
        return;
    }
    for (AnimationState* state : _animationStates) {
        state->stop();
    }
}

// Single and any mode not listed match nothing, so no state fades out for them.
void Animation::fadeOutStates(const AnimationConfig& config) {
    for (AnimationState* state : _animationStates) {
        bool match = false;
        switch (config.fadeOutMode) {
            case AnimationFadeOutMode::SameLayer:
                match = state->layer == config.layer;
                break;
            case AnimationFadeOutMode::SameGroup:
                match = state->group == config.group;
                break;
            case AnimationFadeOutMode::SameLayerAndGroup:
                match = state->layer == config.layer && state->group == config.group;
                break;
            case AnimationFadeOutMode::All:
                match = true;
                break;
            default:
                break;
        }
        if (match) {
            state->fadeOut(config.fadeOutTime, config.pauseFadeOut);
        }
    }
}

AnimationState* Animation::playConfig(AnimationConfig* config) {
    // A missing armature, armature data, config or animation gives nullptr and changes nothing.
    if (_armature == nullptr || _armature->getArmatureData() == nullptr || config == nullptr) {
        return nullptr;
    }
    const std::string animationName = config->animation;
    AnimationData* data = _armature->getArmatureData()->getAnimation(animationName);
    if (data == nullptr) {
        return nullptr;
    }
    // In Single mode a state already playing the same data is returned as it is, and the rest of
    // the config is ignored.
    if (config->fadeOutMode == AnimationFadeOutMode::Single) {
        for (AnimationState* state : _animationStates) {
            if (state->_animationData == data) {
                return state;
            }
        }
    }
    // The first state never fades in; a negative fadeInTime takes the animation's default.
    if (_animationStates.empty()) {
        config->fadeInTime = 0.0f;
    } else if (config->fadeInTime < 0.0f) {
        config->fadeInTime = data->fadeInTime;
    }
    if (config->fadeOutTime < 0.0f) {
        config->fadeOutTime = config->fadeInTime;
    }
    // A timeScale at or below -100 takes the inverse of the data's scale: a scale of 2 gives 0.5.
    if (config->timeScale <= -100.0f) {
        config->timeScale = data->scale != 0.0f ? 1.0f / data->scale : 1.0f;
    }
    if (data->frameCount > 1) {
        if (config->position < 0.0f) {
            config->position = std::fmod(config->position, data->duration);
            config->position = data->duration - config->position;
        } else if (config->position == data->duration) {
            config->position -= 0.000001f;
        } else if (config->position > data->duration) {
            config->position = std::fmod(config->position, data->duration);
        }
        // The play length is cut to what is left after position: position 1.5, length 1 and
        // duration 2 give 0.5.
        if (config->duration > 0.0f && config->position + config->duration > data->duration) {
            config->duration = data->duration - config->position;
        }
        if (config->playTimes < 0) {
            config->playTimes = static_cast<int>(data->playTimes);
        }
    } else {
        // A single-frame animation plays once from zero, and its length is reset below.
        config->playTimes = 1;
        config->position = 0.0f;
        if (config->duration > 0.0f) {
            config->duration = 0.0f;
        }
    }
    // A length of zero becomes -1.
    if (config->duration == 0.0f) {
        config->duration = -1.0f;
    }
    // Fading out comes before the new state exists, so the new state can never match its own
    // fade-out.
    fadeOutStates(*config);
    AnimationState* state = BaseObject::borrowObject<AnimationState>();
    state->init(_armature, data, *config);
    _armature->_cacheFrameIndex = -1;
    bool added = false;
    // Inserts before the first state with a lower layer, so equal layers keep their order of
    // arrival. Layers [2,1,0] with a new 1 give [2,1,1,0].
    for (std::size_t i = 0, l = _animationStates.size(); i < l; ++i) {
        if (state->layer > _animationStates[i]->layer) {
            _animationStates.insert(_animationStates.begin() + static_cast<long>(i), state);
            added = true;
            break;
        }
        if (i != l - 1 && state->layer > _animationStates[i + 1]->layer) {
            _animationStates.insert(_animationStates.begin() + static_cast<long>(i) + 1, state);
            added = true;
            break;
        }
    }
    if (!added) {
        _animationStates.push_back(state);
    }
    // Child armatures that inherit animation and have this name fade it in, unless they already
    // hold a state for it.
    for (Slot* slot : _armature->getSlots()) {
        Armature* child = slot->getChildArmature();
        if (child != nullptr && child->inheritAnimation && child->getAnimation()->hasAnimation(animationName) &&
            child->getAnimation()->getState(animationName) == nullptr) {
            child->getAnimation()->fadeIn(animationName);
        }
    }
    _lastAnimationState = state;
    // Without a fade-in, a zero-length advance applies the new pose at once, unless the armature
    // is mid-update.
    if (!_armature->_lockUpdate && config->fadeInTime <= 0.0f) {
        _armature->advanceTime(0.0f);
    }
    return state;
}

AnimationState* Animation::play(const std::string& animationName, int playTimes) {
    // play resets to the pose and never fades in. The result is _lastAnimationState, so a failed
    // playConfig returns the previous last state.
    _animationConfig->clear();
    _animationConfig->resetToPose = true;
    _animationConfig->playTimes = playTimes;
    _animationConfig->fadeInTime = 0.0f;
    _animationConfig->animation = animationName;
    if (!animationName.empty()) {
        playConfig(_animationConfig);
    } else if (_lastAnimationState == nullptr) {
        if (AnimationData* defaultAnimation = _armature->getArmatureData()->defaultAnimation) {
            _animationConfig->animation = defaultAnimation->name;
            playConfig(_animationConfig);
        }
    } else if (!_lastAnimationState->isPlaying() && !_lastAnimationState->isCompleted()) {
        _lastAnimationState->play();
    } else {
        _animationConfig->animation = _lastAnimationState->name;
        playConfig(_animationConfig);
    }
    return _lastAnimationState;
}

AnimationState* Animation::fadeIn(const std::string& animationName, float fadeInTime, int playTimes, int layer,
                                  const std::string& group, AnimationFadeOutMode fadeOutMode) {
    _animationConfig->clear();
    _animationConfig->fadeOutMode = fadeOutMode;
    _animationConfig->playTimes = playTimes;
    _animationConfig->layer = layer;
    _animationConfig->fadeInTime = fadeInTime;
    _animationConfig->animation = animationName;
    _animationConfig->group = group;
    return playConfig(_animationConfig);
}

AnimationState* Animation::gotoAndPlayByTime(const std::string& animationName, float time, int playTimes) {
    _animationConfig->clear();
    _animationConfig->resetToPose = true;
    _animationConfig->playTimes = playTimes;
    _animationConfig->position = time;
    _animationConfig->fadeInTime = 0.0f;
    _animationConfig->animation = animationName;
    return playConfig(_animationConfig);
}

AnimationState* Animation::gotoAndPlayByFrame(const std::string& animationName, unsigned frame, int playTimes) {
    AnimationData* data = _armature->getArmatureData()->getAnimation(animationName);
    if (data == nullptr) {
        return nullptr;
    }
    // Frame to time: frame 10 of 50 over a duration of 2 gives 0.4.
    const float position =
        data->frameCount > 0 ? data->duration * static_cast<float>(frame) / static_cast<float>(data->frameCount) : 0.0f;
    return gotoAndPlayByTime(animationName, position, playTimes);
}

AnimationState* Animation::gotoAndPlayByProgress(const std::string& animationName, float progress, int playTimes) {
    AnimationData* data = _armature->getArmatureData()->getAnimation(animationName);
    if (data == nullptr) {
        return nullptr;
    }
    // Progress below zero counts as zero; 0.5 of a duration of 2 starts at 1.
    return gotoAndPlayByTime(animationName, data->duration * std::max(progress, 0.0f), playTimes);
}

AnimationState* Animation::gotoAndStopByTime(const std::string& animationName, float time) {
    // Plays once from the given time and stops there, so the pose stays at that position.
    AnimationState* state = gotoAndPlayByTime(animationName, time, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::gotoAndStopByFrame(const std::string& animationName, unsigned frame) {
    AnimationState* state = gotoAndPlayByFrame(animationName, frame, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::gotoAndStopByProgress(const std::string& animationName, float progress) {
    AnimationState* state = gotoAndPlayByProgress(animationName, progress, 1);
    if (state != nullptr) {
        state->stop();
    }
    return state;
}

AnimationState* Animation::getState(const std::string& animationName) const {
    // Searching from the back returns, among states with the same name, the one nearest the lowest
    // layer.
    for (auto it = _animationStates.rbegin(); it != _animationStates.rend(); ++it) {
        if ((*it)->name == animationName) {
            return *it;
        }
    }
    return nullptr;
}

bool Animation::hasAnimation(const std::string& animationName) const {
    return _armature->getArmatureData() != nullptr &&
           _armature->getArmatureData()->getAnimation(animationName) != nullptr;
}

bool Animation::isPlaying() const {
    for (AnimationState* state : _animationStates) {
        if (state->isPlaying()) {
            return true;
        }
    }
    return false;
}

bool Animation::isCompleted() const {
    for (AnimationState* state : _animationStates) {
        if (!state->isCompleted()) {
            return false;
        }
    }
    // An empty list does not count as completed.
    return !_animationStates.empty();
}

const std::string& Animation::getLastAnimationName() const {
    // The static empty string keeps the returned reference valid when no state was played.
    static const std::string empty;
    return _lastAnimationState != nullptr ? _lastAnimationState->name : empty;
}

AnimationConfig* Animation::getAnimationConfig() {
    // The caller fills the cleared shared config and passes it to playConfig; the next play,
    // fadeIn or goto call clears it again.
    _animationConfig->clear();
    return _animationConfig;
}

}  // namespace dragonBones
