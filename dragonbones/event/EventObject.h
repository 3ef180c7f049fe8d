// Events an armature reports (fades, starts, loops, frame and sound events) and the proxy interface receiving them.
#pragma once

#include "core/BaseObject.h"

#include <string>

namespace dragonBones {

class Armature;
class Bone;
class Slot;
class AnimationState;
class ActionData;
class UserData;

class EventObject final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(EventObject)
public:
    static const char* const START;
    static const char* const LOOP_COMPLETE;
    static const char* const COMPLETE;
    static const char* const FADE_IN;
    static const char* const FADE_IN_COMPLETE;
    static const char* const FADE_OUT;
    static const char* const FADE_OUT_COMPLETE;
    static const char* const FRAME_EVENT;
    static const char* const SOUND_EVENT;

    float time = 0.0f;
    std::string type;
    std::string name;
    Armature* armature = nullptr;
    Bone* bone = nullptr;
    Slot* slot = nullptr;
    AnimationState* animationState = nullptr;
    const ActionData* actionData = nullptr;
    UserData* data = nullptr;

    // Copies what an action names (bone and slot looked up on the armature).
    static void actionDataToInstance(const ActionData* data, EventObject* instance, Armature* armature);

protected:
    void _onClear() override;
};

// What the runtime needs from the object that shows an armature and receives its events.
class IArmatureProxy {
public:
    virtual ~IArmatureProxy() = default;
    virtual void dbInit(Armature* armature) = 0;
    virtual void dbClear() = 0;
    virtual void dbUpdate() = 0;
    virtual void dispose(bool disposeProxy = true) = 0;
    virtual bool hasDBEventListener(const std::string& type) const = 0;
    virtual void dispatchDBEvent(const std::string& type, EventObject* value) = 0;
    virtual Armature* getArmature() const = 0;
};

}  // namespace dragonBones
