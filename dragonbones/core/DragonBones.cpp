// The runtime instance: its clock, the events buffered for the next tick and the objects returned then.
#include "core/DragonBones.h"

#include "armature/Armature.h"
#include "event/EventObject.h"

#include <algorithm>

namespace dragonBones {

const char* const DragonBones::VERSION = "5.6.300";
bool DragonBones::yDown = true;
bool DragonBones::debug = false;

DragonBones::DragonBones(IArmatureProxy* eventManager) : _eventManager(eventManager) {}

DragonBones::~DragonBones() {
    // Armatures still on the clock are cleared now, while the buffer that takes them back exists.
    _clock.clear();
    for (EventObject* event : _events) {
        event->returnToPool();
    }
    for (BaseObject* object : _objects) {
        object->returnToPool();
    }
}

bool DragonBones::advanceTime(float passedTime) {
    bool returned = false;
    if (!_objects.empty()) {
        std::vector<BaseObject*> objects;
        objects.swap(_objects);
        for (BaseObject* object : objects) {
            // A child armature may already have gone back with its parent's slot, or sit here twice.
            if (!object->isInPool()) {
                object->returnToPool();
            }
        }
        returned = true;
    }
    _clock.advanceTime(passedTime);
    if (!_events.empty()) {
        std::vector<EventObject*> events;
        events.swap(_events);
        for (EventObject* event : events) {
            Armature* armature = event->armature;
            if (armature != nullptr && armature->getArmatureData() != nullptr && armature->getProxy() != nullptr) {
                armature->getProxy()->dispatchDBEvent(event->type, event);
                if (event->type == EventObject::SOUND_EVENT && _eventManager != nullptr) {
                    _eventManager->dispatchDBEvent(event->type, event);
                }
            }
            bufferObject(event);
        }
    }
    return returned;
}

void DragonBones::bufferEvent(EventObject* value) { _events.push_back(value); }

void DragonBones::bufferObject(BaseObject* object) {
    if (object != nullptr && std::find(_objects.begin(), _objects.end(), object) == _objects.end()) {
        _objects.push_back(object);
    }
}

}  // namespace dragonBones
