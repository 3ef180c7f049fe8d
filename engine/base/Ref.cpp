// Reference counting and the script engine's notice of destruction.
#include "base/Ref.h"

#include <cassert>

#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"

namespace cocos2d {

namespace {
unsigned int s_nextObjectID = 0;
}  // namespace

// The count starts at 1, so the creator holds the first reference and must either release it or
// autorelease it.
Ref::Ref() : _referenceCount(1), _ID(++s_nextObjectID), _luaID(0), _scriptObject(nullptr), _rooted(false) {}

Ref::Ref(const Ref&) : Ref() {}

Ref::~Ref() {
    // Objects with a script handle must not leave it pointing at freed memory.
    if (_luaID != 0) {
        // peekInstance is used rather than getInstance, so a Ref destroyed before any manager
        // exists, or after it is destroyed, does not create one.
        ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
        ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
        if (engine) engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    assert(_referenceCount > 0 && "reference count should be greater than 0");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "reference count should be greater than 0");
    --_referenceCount;
    if (_referenceCount == 0) {
#ifndef NDEBUG
        PoolManager* pools = PoolManager::getInstance();
        assert((pools->getCurrentPool()->isClearing() || !pools->isObjectInPools(this)) &&
               "The reference shouldn't be 0 because it is still in autorelease pool.");
#endif
        // The destructor is virtual, so this runs the destructor of the most-derived class.
        delete this;
    }
}

Ref* Ref::autorelease() {
    // The count is not raised here; the pool takes over a reference that the caller already holds.
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace cocos2d
