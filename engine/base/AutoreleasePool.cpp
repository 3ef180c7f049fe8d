// The pool stack; the bottom pool lives as long as the PoolManager.
#include "base/AutoreleasePool.h"

#include <algorithm>

#include "base/Log.h"
#include "base/Ref.h"

namespace cocos2d {

// Registering in the constructor is what makes a new pool current. Pools must be destroyed in
// reverse order of creation, because the destructor pops whatever pool is on top.
AutoreleasePool::AutoreleasePool() : AutoreleasePool(std::string()) {}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

void AutoreleasePool::clear() {
    // The list is swapped out before releasing. Objects autoreleased by a destructor during this
    // loop then land in the fresh vector and wait for the next clear, instead of changing the
    // vector being walked.
    _isClearing = true;
    std::vector<Ref*> releasings;
    releasings.swap(_managedObjects);
    for (Ref* obj : releasings) obj->release();
    _isClearing = false;
}

bool AutoreleasePool::contains(Ref* object) const {
    // A linear search over one pool; an object added twice still counts once.
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

void AutoreleasePool::dump() {
    log("autorelease pool: %s, number of managed object %d", _name.c_str(), static_cast<int>(_managedObjects.size()));
    for (Ref* obj : _managedObjects) log("%20p%20u", static_cast<void*>(obj), obj->getReferenceCount());
}

namespace {
PoolManager* s_poolManager = nullptr;
}  // namespace

PoolManager* PoolManager::getInstance() {
    if (!s_poolManager) {
        // The manager is stored before the bottom pool is built. The pool's constructor calls
        // getInstance to push itself and would otherwise recurse.
        s_poolManager = new PoolManager();
        // The first pool registers itself through push().
        new AutoreleasePool("cocos2d autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance() {
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::~PoolManager() {
    while (!_releasePoolStack.empty()) {
        // The pool's destructor pops itself.
        delete _releasePoolStack.back();
    }
}

// Relies on a non-empty stack, which getInstance provides by creating the bottom pool.
AutoreleasePool* PoolManager::getCurrentPool() const { return _releasePoolStack.back(); }

bool PoolManager::isObjectInPools(Ref* obj) const {
    for (const AutoreleasePool* pool : _releasePoolStack)
        if (pool->contains(obj)) return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void PoolManager::pop() {
    if (!_releasePoolStack.empty()) _releasePoolStack.pop_back();
}

}  // namespace cocos2d
