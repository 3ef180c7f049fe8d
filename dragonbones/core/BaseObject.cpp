// Object pools keyed by class type index; see BaseObject.h.
#include "core/BaseObject.h"

#include <algorithm>

namespace dragonBones {

// Each constructor takes the next value, so hash codes follow construction order and only wrap
// after the unsigned range is used up.
unsigned BaseObject::_hashCode = 0;
// Cap for any class without its own entry in maxCounts(): that class's pool keeps at most this
// many idle objects.
unsigned BaseObject::_defaultMaxCount = 3000;

std::map<std::size_t, unsigned>& BaseObject::maxCounts() {
    // Never destroyed: armatures cleared by static clocks at exit still return their parts here.
    static auto* counts = new std::map<std::size_t, unsigned>();
    return *counts;
}

std::map<std::size_t, std::vector<BaseObject*>>& BaseObject::pools() {
    static auto* all = new std::map<std::size_t, std::vector<BaseObject*>>();
    return *all;
}

BaseObject::BaseObject() : hashCode(_hashCode++) {}

// Pops the most recently returned object, so pooling is last-in first-out. It yields nullptr when
// the class has no pool yet or the pool is empty, and borrowObject then allocates. A pooled object
// was cleared when it came back, so it leaves the pool already reset.
BaseObject* BaseObject::takeFromPool(std::size_t classTypeIndex) {
    auto it = pools().find(classTypeIndex);
    if (it == pools().end() || it->second.empty()) {
        return nullptr;
    }
    BaseObject* object = it->second.back();
    it->second.pop_back();
    object->_inPool = false;
    return object;
}

void BaseObject::returnToPool() {
    if (_inPool) {
        return;
    }
    // Clearing runs whether the object is then pooled or deleted, so its owned objects go back to
    // their own pools in both cases.
    _onClear();
    const std::size_t type = getClassTypeIndex();
    auto found = maxCounts().find(type);
    const unsigned maxCount = found != maxCounts().end() ? found->second : _defaultMaxCount;
    auto& pool = pools()[type];
    // With the default cap of 3000, a pool holding 2999 objects accepts one more. When it already
    // holds 3000, the object is deleted instead, so the caller must not touch it after this call
    // either way.
    if (pool.size() < maxCount) {
        _inPool = true;
        pool.push_back(this);
    } else {
        delete this;
    }
}

void BaseObject::clearPool(std::size_t classTypeIndex) {
    for (auto& entry : pools()) {
        if (classTypeIndex != 0 && entry.first != classTypeIndex) {
            continue;
        }
        for (BaseObject* object : entry.second) {
            delete object;
        }
        // Only idle pooled objects are deleted; borrowed ones are untouched and can still return
        // later.
        entry.second.clear();
    }
}

void BaseObject::setMaxCount(std::size_t classTypeIndex, unsigned maxCount) {
    if (classTypeIndex != 0) {
        maxCounts()[classTypeIndex] = maxCount;
        auto& pool = pools()[classTypeIndex];
        // A lower cap takes effect at once: surplus idle objects are deleted from the back.
        while (pool.size() > maxCount) {
            delete pool.back();
            pool.pop_back();
        }
        return;
    }
    // This also overwrites every per-class cap. For example, setMaxCount(0, 10) after
    // setMaxCount(t, 50) leaves class t capped at 10.
    _defaultMaxCount = maxCount;
    for (auto& entry : maxCounts()) {
        entry.second = maxCount;
    }
    for (auto& entry : pools()) {
        while (entry.second.size() > maxCount) {
            delete entry.second.back();
            entry.second.pop_back();
        }
    }
}

// Counts idle objects only, and gives 0 for a class that has never been pooled.
std::size_t BaseObject::pooledCount(std::size_t classTypeIndex) {
    auto it = pools().find(classTypeIndex);
    return it == pools().end() ? 0 : it->second.size();
}

}  // namespace dragonBones
