// WorldClock: advances its items in the order they were added; removals during an advance leave holes.
#include "animation/WorldClock.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

WorldClock WorldClock::clock;

WorldClock::~WorldClock() {
    // The list is copied and then cleared, so each setClock(nullptr) that calls back remove finds
    // nothing and returns.
    const std::vector<IAnimatable*> items = _animatebles;
    _animatebles.clear();
    for (IAnimatable* item : items) {
        // Items already moved to another clock are left alone.
        if (item != nullptr && item->getClock() == this) {
            item->setClock(nullptr);
        }
    }
}

void WorldClock::advanceTime(float passedTime) {
    // NaN and negative input become zero; a zero scaled delta returns without touching time or
    // items.
    if (std::isnan(passedTime) || passedTime < 0.0f) {
        passedTime = 0.0f;
    }
    passedTime *= timeScale;
    if (passedTime == 0.0f) {
        return;
    }
    time += passedTime;
    // r counts the holes seen so far; each live item slides down by r, compacting the list in the
    // same pass.
    std::size_t r = 0;
    // count is fixed up front, so items added by an advanceTime call wait for the next advance.
    const std::size_t count = _animatebles.size();
    for (std::size_t i = 0; i < count; ++i) {
        IAnimatable* item = _animatebles[i];
        if (item != nullptr) {
            if (r > 0) {
                _animatebles[i - r] = item;
                _animatebles[i] = nullptr;
            }
            item->advanceTime(passedTime);
        } else {
            ++r;
        }
    }
    if (r > 0) {
        // Items added during the loop sit after count; keep them, dropping only the holes.
        _animatebles.erase(std::remove(_animatebles.begin(), _animatebles.end(), nullptr), _animatebles.end());
    }
}

bool WorldClock::contains(const IAnimatable* value) const {
    // A clock never counts as its own item.
    return value != nullptr && value != this &&
           std::find(_animatebles.begin(), _animatebles.end(), value) != _animatebles.end();
}

void WorldClock::add(IAnimatable* value) {
    if (value == nullptr || value == this || contains(value)) {
        return;
    }
    _animatebles.push_back(value);
    value->setClock(this);
}

void WorldClock::remove(IAnimatable* value) {
    // The entry is only nulled, not erased, so a running advance loop keeps its indices; the hole
    // is compacted on the next advance.
    auto it = std::find(_animatebles.begin(), _animatebles.end(), value);
    if (it == _animatebles.end()) {
        return;
    }
    *it = nullptr;
    value->setClock(nullptr);
}

void WorldClock::clear() {
    // Last to first over the live list: detaching an armature may empty other places (its children).
    for (std::size_t i = _animatebles.size(); i-- > 0;) {
        if (i < _animatebles.size() && _animatebles[i] != nullptr) {
            remove(_animatebles[i]);
        }
    }
}

// A clock nests in another clock like any animatable, using the same two-step move.
void WorldClock::setClock(WorldClock* value) { moveItem(this, _clock, value); }

bool WorldClock::moveItem(IAnimatable* item, WorldClock*& itemClock, WorldClock* value) {
    if (itemClock == value) {
        return false;
    }
    WorldClock* previous = itemClock;
    itemClock = nullptr;
    if (previous != nullptr) {
        previous->remove(item);
    }
    itemClock = value;
    if (value != nullptr) {
        value->add(item);
    }
    return true;
}

}  // namespace dragonBones
