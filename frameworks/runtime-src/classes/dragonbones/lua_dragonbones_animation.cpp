// Lua bindings of the animation side of the db module: "db.AnimationState" and "db.Animation".
#include <unordered_map>

#include "animation/Animation.h"
#include "dragonbones/lua_dragonbones_animation.h"
#include "dragonbones/lua_dragonbones_support.h"

using namespace dragonBones;
using namespace dbbind;

namespace {

// Each DbClass pairs the Lua type name, used through luaType by registration and the collector,
// with the plain class name; every binding of the class passes it to member or construct.
const DbClass kState{"db.AnimationState", "AnimationState"};
const DbClass kAnimation{"db.Animation", "Animation"};
// The messages handed to refuse when a call is turned down for a missing or cleared armature, or
// for a state with no timelines.
constexpr const char* kNoArmature = "the animation has no usable armature";
constexpr const char* kNoAnimation = "the animation state has no animation";

// Controllers made by "new", with the armature "init" bound them to (null until then). The
// runtime reads a controller's armature without a check, so a call that would reach it is
// refused when that armature is missing or was cleared.
std::unordered_map<const Animation*, Armature*>& madeControllers() {
    // A function-local static, built on first use and kept for the life of the process; every
    // binding in this file shares it.
    static std::unordered_map<const Animation*, Armature*> made;
    return made;
}

// Templated on the call's object type, though every caller here passes a call on an Animation.
template <class T>
bool armatureUsable(DbCall<T>& c) {
    auto it = madeControllers().find(c.self);
    if (it == madeControllers().end()) return true;  // an armature's own controller
    Armature* armature = it->second;
    // A made controller passes only when init has bound it and that armature is neither back in
    // its pool nor without armature data; one bound and then returned to its pool, for example,
    // fails on isInPool.
    if (armature != nullptr && !armature->isInPool() && armature->getArmatureData() != nullptr) return true;
    return c.refuse(kNoArmature);
}

// A state made by "new" has no timelines until "init" fills it, and its readers need them.
bool stateUsable(DbCall<AnimationState>& c) { return c.self->_actionTimeline != nullptr || c.refuse(kNoAnimation); }

// Plays by name: (name, position, play times) with the defaults of the shorter calls.
template <class Position>
int gotoAndPlay(lua_State* L, const char* binding,
                AnimationState* (Animation::*op)(const std::string&, Position, int)) {
    // convert gets the argument count, so a call with only a name plays from position 0 (the
    // value-initialised Position) with play times -1.
    auto c = member<Animation>(L, kAnimation, binding);
    if (c.argc >= 1 && c.argc <= 3) {
        std::string name;
        Position position{};
        int playTimes = -1;
        // The armature check runs after conversion, so a call with bad arguments goes to finish
        // even when the armature is also missing.
        if (c.convert(c.argc, &name, &position, &playTimes) && armatureUsable(c))
            return c.ret((c.self->*op)(name, position, playTimes));
    }
    // The number given to finish is the fewest arguments this binding accepts; every other binding
    // in this file does the same.
    return c.finish(1);
}
template <class Position>
int gotoAndStop(lua_State* L, const char* binding, AnimationState* (Animation::*op)(const std::string&, Position)) {
    auto c = member<Animation>(L, kAnimation, binding);
    // Position follows op's second parameter, so this one template serves the by-time, by-progress
    // and by-frame stop variants.
    if (c.argc >= 1 && c.argc <= 2) {
        std::string name;
        Position position{};
        if (c.convert(c.argc, &name, &position) && armatureUsable(c)) return c.ret((c.self->*op)(name, position));
    }
    return c.finish(1);
}
// Adds or removes a bone mask: (name, recursive = true).
int boneMask(lua_State* L, const char* binding, void (AnimationState::*op)(const std::string&, bool)) {
    auto c = member<AnimationState>(L, kState, binding);
    if (c.argc >= 1 && c.argc <= 2) {
        std::string name;
        // The default when only a name is given; both add and remove pass the timeline check
        // before op runs.
        bool recursive = true;
        if (c.convert(c.argc, &name, &recursive) && stateUsable(c)) {
            (c.self->*op)(name, recursive);
            return c.returnSelf();
        }
    }
    return c.finish(1);
}
// A state reader that needs the state's timelines.
template <class R>
int stateReader(lua_State* L, const char* binding, R (AnimationState::*get)() const) {
    auto c = member<AnimationState>(L, kState, binding);
    // Only a call with no arguments on a state with timelines reaches get; anything else goes to
    // finish.
    if (c.argc == 0 && stateUsable(c)) return c.ret((c.self->*get)());
    return c.finish(0);
}

// Objects made by "new" go back through the pool (which clears what they hold); pools keep their
// memory while the module is loaded, so nothing that still points at one reads freed memory. A
// controller is also forgotten as one that Lua made.
int collectController(lua_State* L) {
    // The map entry is dropped before the object goes back to the pool, so an object the pool
    // later hands out at this address is not taken for one Lua made; erase does nothing for a
    // controller that is not in the map.
    madeControllers().erase(static_cast<Animation*>(tolua_tousertype(L, 1, nullptr)));
    return collectPooled<Animation>(L);
}

}  // namespace

// ---- db.AnimationState ----

int lua_dragonbones_AnimationState_constructor(lua_State* L) { return construct<AnimationState>(L, kState, __func__); }
// These readers go through stateReader and its timeline check, unlike getName, getTotalTime and
// the fade readers, which use the plain getter.
int lua_dragonbones_AnimationState_isCompleted(lua_State* L) {
    return stateReader(L, __func__, &AnimationState::isCompleted);
}
// play and stop go through action with no timeline check.
int lua_dragonbones_AnimationState_play(lua_State* L) { return action(L, kState, __func__, &AnimationState::play); }
int lua_dragonbones_AnimationState_fadeOut(lua_State* L) {
    auto c = member<AnimationState>(L, kState, __func__);
    // Defaults for a call with the time only: fadeOut(0.5) runs as fadeOut(0.5, true).
    float time = 0;
    bool pause = true;
    if (c.argc >= 1 && c.argc <= 2 && c.convert(c.argc, &time, &pause) && stateUsable(c)) {
        c.self->fadeOut(time, pause);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_AnimationState_getName(lua_State* L) {
    return getter(L, kState, __func__, &AnimationState::getName);
}
int lua_dragonbones_AnimationState_stop(lua_State* L) { return action(L, kState, __func__, &AnimationState::stop); }
int lua_dragonbones_AnimationState_setCurrentTime(lua_State* L) {
    auto c = member<AnimationState>(L, kState, __func__);
    float time = 0;
    // Exactly one number is taken; the timeline check follows conversion, as in the other state
    // setters.
    if (c.argc == 1 && c.convert(1, &time) && stateUsable(c)) {
        c.self->setCurrentTime(time);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_AnimationState_getCurrentTime(lua_State* L) {
    return stateReader(L, __func__, &AnimationState::getCurrentTime);
}
int lua_dragonbones_AnimationState_getTotalTime(lua_State* L) {
    return getter(L, kState, __func__, &AnimationState::getTotalTime);
}
// Animation data and configurations have no Lua form, so no call from Lua can fill a state.
int lua_dragonbones_AnimationState_init(lua_State* L) {
    auto c = member<AnimationState>(L, kState, __func__);
    // One wrapper per argument, each read as the named Lua type; all three must convert or the
    // call goes to finish.
    auto armature = obj<Armature>("db.Armature", true);
    auto data = obj<AnimationData>("db.AnimationData", true);
    auto config = obj<AnimationConfig>("db.AnimationConfig", true);
    if (c.argc == 3 && c.convert(3, &armature, &data, &config)) {
        // No timeline check here, since init is what gives a state made by new its timelines.
        c.self->init(armature.p, data.p, *config.p);
        return c.returnSelf();
    }
    return c.finish(3);
}
int lua_dragonbones_AnimationState_isFadeIn(lua_State* L) {
    return getter(L, kState, __func__, &AnimationState::isFadeIn);
}
int lua_dragonbones_AnimationState_addBoneMask(lua_State* L) {
    return boneMask(L, __func__, &AnimationState::addBoneMask);
}
int lua_dragonbones_AnimationState_containsBoneMask(lua_State* L) {
    // containsBoneMask skips the timeline check that add and remove apply.
    auto c = member<AnimationState>(L, kState, __func__);
    if (c.argc == 1) {
        std::string name;
        if (c.convert(1, &name)) return c.ret(c.self->containsBoneMask(name));
    }
    return c.finish(1);
}
int lua_dragonbones_AnimationState_removeAllBoneMask(lua_State* L) {
    return action(L, kState, __func__, &AnimationState::removeAllBoneMask);
}
// Answered through unregisteredResult, as getAnimationConfig is, since animation data has no Lua
// form to be pushed as.
int lua_dragonbones_AnimationState_getAnimationData(lua_State* L) { return unregisteredResult(L, kState, __func__); }
int lua_dragonbones_AnimationState_isFadeComplete(lua_State* L) {
    return getter(L, kState, __func__, &AnimationState::isFadeComplete);
}
int lua_dragonbones_AnimationState_advanceTime(lua_State* L) {
    auto c = member<AnimationState>(L, kState, __func__);
    // Both numbers are required: a call with only one goes to finish rather than taking a default
    // cache frame rate.
    float passed = 0, cacheFrameRate = 0;
    if (c.argc == 2 && c.convert(2, &passed, &cacheFrameRate) && stateUsable(c)) {
        c.self->advanceTime(passed, cacheFrameRate);
        return c.returnSelf();
    }
    return c.finish(2);
}
int lua_dragonbones_AnimationState_isPlaying(lua_State* L) {
    return stateReader(L, __func__, &AnimationState::isPlaying);
}
int lua_dragonbones_AnimationState_removeBoneMask(lua_State* L) {
    return boneMask(L, __func__, &AnimationState::removeBoneMask);
}
int lua_dragonbones_AnimationState_getCurrentPlayTimes(lua_State* L) {
    return stateReader(L, __func__, &AnimationState::getCurrentPlayTimes);
}
int lua_dragonbones_AnimationState_isFadeOut(lua_State* L) {
    return getter(L, kState, __func__, &AnimationState::isFadeOut);
}
int lua_dragonbones_AnimationState_getTypeIndex(lua_State* L) { return typeIndex<AnimationState>(L, kState, __func__); }

int lua_register_dragonbones_AnimationState(lua_State* L) {
    luab_register_class<AnimationState>(L, kState.luaType, "db.BaseObject",
                                        {{"new", lua_dragonbones_AnimationState_constructor},
                                         {"isCompleted", lua_dragonbones_AnimationState_isCompleted},
                                         {"play", lua_dragonbones_AnimationState_play},
                                         {"fadeOut", lua_dragonbones_AnimationState_fadeOut},
                                         {"getName", lua_dragonbones_AnimationState_getName},
                                         {"stop", lua_dragonbones_AnimationState_stop},
                                         {"setCurrentTime", lua_dragonbones_AnimationState_setCurrentTime},
                                         {"getCurrentTime", lua_dragonbones_AnimationState_getCurrentTime},
                                         {"getTotalTime", lua_dragonbones_AnimationState_getTotalTime},
                                         {"init", lua_dragonbones_AnimationState_init},
                                         {"isFadeIn", lua_dragonbones_AnimationState_isFadeIn},
                                         {"addBoneMask", lua_dragonbones_AnimationState_addBoneMask},
                                         {"containsBoneMask", lua_dragonbones_AnimationState_containsBoneMask},
                                         {"removeAllBoneMask", lua_dragonbones_AnimationState_removeAllBoneMask},
                                         {"getAnimationData", lua_dragonbones_AnimationState_getAnimationData},
                                         {"isFadeComplete", lua_dragonbones_AnimationState_isFadeComplete},
                                         {"advanceTime", lua_dragonbones_AnimationState_advanceTime},
                                         {"isPlaying", lua_dragonbones_AnimationState_isPlaying},
                                         {"removeBoneMask", lua_dragonbones_AnimationState_removeBoneMask},
                                         {"getCurrentPlayTimes", lua_dragonbones_AnimationState_getCurrentPlayTimes},
                                         {"isFadeOut", lua_dragonbones_AnimationState_isFadeOut},
                                         {"getTypeIndex", lua_dragonbones_AnimationState_getTypeIndex}});
    // The collector is set after the class is registered, on the same Lua type; a state goes back
    // to its pool with no bookkeeping, because no map tracks states.
    setCollector(L, kState.luaType, collectPooled<AnimationState>);
    return 1;
}

// ---- db.Animation ----

int lua_dragonbones_Animation_constructor(lua_State* L) {
    // The new object is read back from the top of the stack after construct and entered with no
    // armature, so every armature check refuses it until init binds one.
    const int results = construct<Animation>(L, kAnimation, __func__);
    madeControllers()[static_cast<Animation*>(tolua_tousertype(L, -1, nullptr))] = nullptr;
    return results;
}
// A controller binds once; the runtime's controllers already have their armature.
int lua_dragonbones_Animation_init(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    auto armature = obj<Armature>("db.Armature", true);
    if (c.argc == 1 && c.convert(1, &armature)) {
        auto it = madeControllers().find(c.self);
        // Binding happens only for a controller Lua made that is not yet bound; a second init, or
        // init on an armature's own controller, changes nothing and still returns self.
        if (it != madeControllers().end() && it->second == nullptr) {
            c.self->init(armature.p);
            // Recording the armature is what lets armatureUsable pass this controller from now on.
            it->second = armature.p;
        }
        return c.returnSelf();
    }
    return c.finish(1);
}
// The by-time, by-progress and by-frame play variants share one template and differ only in op.
int lua_dragonbones_Animation_gotoAndPlayByTime(lua_State* L) {
    return gotoAndPlay(L, __func__, &Animation::gotoAndPlayByTime);
}
int lua_dragonbones_Animation_fadeIn(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    // Arguments come as (name, time, playTimes, layer, group, fadeOutMode), group after layer; a
    // call with only a name uses time -1, play times -1, layer 0, an empty group and mode 3.
    if (c.argc >= 1 && c.argc <= 6) {
        std::string name, group;
        float time = -1.0f;
        int playTimes = -1, layer = 0, fadeOutMode = 3;
        if (c.convert(c.argc, &name, &time, &playTimes, &layer, &group, &fadeOutMode) && armatureUsable(c))
            return c.ret(
                c.self->fadeIn(name, time, playTimes, layer, group, static_cast<AnimationFadeOutMode>(fadeOutMode)));
    }
    return c.finish(1);
}
int lua_dragonbones_Animation_playConfig(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    auto config = obj<AnimationConfig>("db.AnimationConfig", true);
    if (c.argc == 1 && c.convert(1, &config) && armatureUsable(c)) return c.ret(c.self->playConfig(config.p));
    return c.finish(1);
}
int lua_dragonbones_Animation_isCompleted(lua_State* L) {
    return getter(L, kAnimation, __func__, &Animation::isCompleted);
}
int lua_dragonbones_Animation_play(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    // Zero arguments are allowed: name stays empty, which skips the lookup below and goes straight
    // to the runtime's play.
    if (c.argc >= 0 && c.argc <= 2) {
        std::string name;
        int playTimes = -1;
        // The runtime answers its last state for a name it lacks; scripts get nil and nothing starts.
        if (c.convert(c.argc, &name, &playTimes) && armatureUsable(c)) {
            // play("jump") on a controller without "jump" returns nil here, while play() with no
            // name still reaches the runtime.
            if (!name.empty() && !c.self->hasAnimation(name)) return c.ret(static_cast<AnimationState*>(nullptr));
            return c.ret(c.self->play(name, playTimes));
        }
    }
    return c.finish(0);
}
int lua_dragonbones_Animation_getState(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    // getState and stop below run without the armature check, unlike play and the goto variants.
    if (c.argc == 1) {
        std::string name;
        if (c.convert(1, &name)) return c.ret(c.self->getState(name));
    }
    return c.finish(1);
}
int lua_dragonbones_Animation_stop(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    if (c.argc == 1) {
        std::string name;
        if (c.convert(1, &name)) {
            c.self->stop(name);
            return c.returnSelf();
        }
    }
    return c.finish(1);
}
int lua_dragonbones_Animation_getLastAnimationName(lua_State* L) {
    return getter(L, kAnimation, __func__, &Animation::getLastAnimationName);
}
int lua_dragonbones_Animation_getLastAnimationState(lua_State* L) {
    return getter(L, kAnimation, __func__, &Animation::getLastAnimationState);
}
int lua_dragonbones_Animation_getAnimationNames(lua_State* L) {
    return getter(L, kAnimation, __func__, &Animation::getAnimationNames);
}
int lua_dragonbones_Animation_advanceTime(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    float passed = 0;
    if (c.argc == 1 && c.convert(1, &passed) && armatureUsable(c)) {
        c.self->advanceTime(passed);
        return c.returnSelf();
    }
    return c.finish(1);
}
// isPlaying, like the other plain getters on the controller, runs without the armature check.
int lua_dragonbones_Animation_isPlaying(lua_State* L) { return getter(L, kAnimation, __func__, &Animation::isPlaying); }
int lua_dragonbones_Animation_gotoAndPlayByProgress(lua_State* L) {
    return gotoAndPlay(L, __func__, &Animation::gotoAndPlayByProgress);
}
int lua_dragonbones_Animation_getAnimationConfig(lua_State* L) { return unregisteredResult(L, kAnimation, __func__); }
// reset goes through action with no armature check.
int lua_dragonbones_Animation_reset(lua_State* L) { return action(L, kAnimation, __func__, &Animation::reset); }
int lua_dragonbones_Animation_hasAnimation(lua_State* L) {
    auto c = member<Animation>(L, kAnimation, __func__);
    if (c.argc == 1) {
        std::string name;
        // hasAnimation here passes the same armature check that play applies before its own
        // hasAnimation call.
        if (c.convert(1, &name) && armatureUsable(c)) return c.ret(c.self->hasAnimation(name));
    }
    return c.finish(1);
}
int lua_dragonbones_Animation_gotoAndStopByTime(lua_State* L) {
    return gotoAndStop(L, __func__, &Animation::gotoAndStopByTime);
}
int lua_dragonbones_Animation_gotoAndStopByProgress(lua_State* L) {
    return gotoAndStop(L, __func__, &Animation::gotoAndStopByProgress);
}
int lua_dragonbones_Animation_gotoAndPlayByFrame(lua_State* L) {
    return gotoAndPlay(L, __func__, &Animation::gotoAndPlayByFrame);
}
int lua_dragonbones_Animation_gotoAndStopByFrame(lua_State* L) {
    return gotoAndStop(L, __func__, &Animation::gotoAndStopByFrame);
}
int lua_dragonbones_Animation_getTypeIndex(lua_State* L) { return typeIndex<Animation>(L, kAnimation, __func__); }

int lua_register_dragonbones_Animation(lua_State* L) {
    luab_register_class<Animation>(L, kAnimation.luaType, "db.BaseObject",
                                   {{"new", lua_dragonbones_Animation_constructor},
                                    {"init", lua_dragonbones_Animation_init},
                                    {"gotoAndPlayByTime", lua_dragonbones_Animation_gotoAndPlayByTime},
                                    {"fadeIn", lua_dragonbones_Animation_fadeIn},
                                    {"playConfig", lua_dragonbones_Animation_playConfig},
                                    {"isCompleted", lua_dragonbones_Animation_isCompleted},
                                    {"play", lua_dragonbones_Animation_play},
                                    {"getState", lua_dragonbones_Animation_getState},
                                    {"stop", lua_dragonbones_Animation_stop},
                                    {"getLastAnimationName", lua_dragonbones_Animation_getLastAnimationName},
                                    {"getLastAnimationState", lua_dragonbones_Animation_getLastAnimationState},
                                    {"getAnimationNames", lua_dragonbones_Animation_getAnimationNames},
                                    {"advanceTime", lua_dragonbones_Animation_advanceTime},
                                    {"isPlaying", lua_dragonbones_Animation_isPlaying},
                                    {"gotoAndPlayByProgress", lua_dragonbones_Animation_gotoAndPlayByProgress},
                                    {"getAnimationConfig", lua_dragonbones_Animation_getAnimationConfig},
                                    {"reset", lua_dragonbones_Animation_reset},
                                    {"hasAnimation", lua_dragonbones_Animation_hasAnimation},
                                    {"gotoAndStopByTime", lua_dragonbones_Animation_gotoAndStopByTime},
                                    {"gotoAndStopByProgress", lua_dragonbones_Animation_gotoAndStopByProgress},
                                    {"gotoAndPlayByFrame", lua_dragonbones_Animation_gotoAndPlayByFrame},
                                    {"gotoAndStopByFrame", lua_dragonbones_Animation_gotoAndStopByFrame},
                                    {"getTypeIndex", lua_dragonbones_Animation_getTypeIndex}});
    // collectController rather than plain collectPooled, so madeControllers loses the entry before
    // the pool takes the controller back.
    setCollector(L, kAnimation.luaType, collectController);
    return 1;
}
