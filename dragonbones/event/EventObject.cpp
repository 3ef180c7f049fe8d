// Event names and the pooled event object.
#include "event/EventObject.h"

#include "armature/Armature.h"

namespace dragonBones {

const char* const EventObject::START = "start";
const char* const EventObject::LOOP_COMPLETE = "loopComplete";
const char* const EventObject::COMPLETE = "complete";
const char* const EventObject::FADE_IN = "fadeIn";
const char* const EventObject::FADE_IN_COMPLETE = "fadeInComplete";
const char* const EventObject::FADE_OUT = "fadeOut";
const char* const EventObject::FADE_OUT_COMPLETE = "fadeOutComplete";
const char* const EventObject::FRAME_EVENT = "frameEvent";
const char* const EventObject::SOUND_EVENT = "soundEvent";

// The bone and slot are looked up by name on the given armature rather than taken from the data,
// so the event refers to that armature's runtime objects. armature must be non-null whenever the
// action names a bone or slot.
void EventObject::actionDataToInstance(const ActionData* data, EventObject* instance, Armature* armature) {
    instance->actionData = data;
    instance->name = data->name;
    instance->data = data->data;
    instance->bone = data->bone != nullptr ? armature->getBone(data->bone->name) : nullptr;
    instance->slot = data->slot != nullptr ? armature->getSlot(data->slot->name) : nullptr;
}

// A borrowed event must carry nothing from its previous dispatch; the cleared type also keeps a
// stale sound event from reaching the event manager.
void EventObject::_onClear() {
    time = 0.0f;
    type.clear();
    name.clear();
    armature = nullptr;
    bone = nullptr;
    slot = nullptr;
    animationState = nullptr;
    actionData = nullptr;
    data = nullptr;
}

}  // namespace dragonBones
