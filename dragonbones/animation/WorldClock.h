// Clocks that advance animatable objects (armatures, nested clocks) by passed time.
#pragma once

#include <vector>

namespace dragonBones {

class WorldClock;

class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    virtual void advanceTime(float passedTime) = 0;
    virtual void setClock(WorldClock* value) = 0;
    virtual WorldClock* getClock() const = 0;
};

class WorldClock : public IAnimatable {
public:
    static WorldClock clock;

    float time = 0.0f;
    float timeScale = 1.0f;

    explicit WorldClock(float startTime = 0.0f) : time(startTime) {}
    ~WorldClock() override;

    void advanceTime(float passedTime) override;
    bool contains(const IAnimatable* value) const;
    void add(IAnimatable* value);
    void remove(IAnimatable* value);
    // Removes every item; places emptied during an advance are skipped.
    void clear();
    void setClock(WorldClock* value) override;
    WorldClock* getClock() const override { return _clock; }

    // The move of an item between clocks, for setClock implementations: item's own clock member is emptied
    // before the old clock's remove calls back setClock(nullptr), which then finds nothing to do, and is set
    // before the new clock's add calls back with the same clock. False when item already has value.
    static bool moveItem(IAnimatable* item, WorldClock*& itemClock, WorldClock* value);

private:
    std::vector<IAnimatable*> _animatebles;
    WorldClock* _clock = nullptr;
};

}  // namespace dragonBones
