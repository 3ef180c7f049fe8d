// The shared runtime instance: the clock, the events waiting for dispatch and the objects waiting for their pools.
#pragma once

#include "animation/WorldClock.h"

#include <vector>

namespace dragonBones {

class BaseObject;
class EventObject;
class IArmatureProxy;

class DragonBones {
public:
    static const char* const VERSION;
    static bool yDown;
    static bool debug;

    explicit DragonBones(IArmatureProxy* eventManager = nullptr);
    ~DragonBones();
    DragonBones(const DragonBones&) = delete;
    DragonBones& operator=(const DragonBones&) = delete;

    // Returns the buffered objects to their pools, advances the clock and dispatches the queued events.
    // Answers true when objects went back to their pools in this step.
    bool advanceTime(float passedTime);
    void bufferEvent(EventObject* value);
    void bufferObject(BaseObject* object);
    WorldClock* getClock() { return &_clock; }
    IArmatureProxy* getEventManager() const { return _eventManager; }

private:
    std::vector<EventObject*> _events;
    std::vector<BaseObject*> _objects;
    WorldClock _clock;  // after the buffers: destroyed first
    IArmatureProxy* _eventManager = nullptr;
};

}  // namespace dragonBones
