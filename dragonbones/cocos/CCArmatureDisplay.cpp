// Armature display: node life and armature life are tied here (see dispose and dbClear).
#include "cocos/CCArmatureDisplay.h"

#include "cocos/CCNodeCreate.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"

#include <new>

namespace dragonBones {

CCArmatureDisplay* CCArmatureDisplay::create() { return createNode<CCArmatureDisplay>(); }

CCArmatureDisplay::CCArmatureDisplay() {
    // Each display gets its own dispatcher, so listeners of one armature never hear another's; if
    // allocation fails, the listener methods below do nothing.
    _dispatcher = new (std::nothrow) cocos2d::EventDispatcher();
    if (_dispatcher != nullptr) {
        _dispatcher->setEnabled(true);
        setEventDispatcher(_dispatcher);
    }
}

CCArmatureDisplay::~CCArmatureDisplay() {
    // The armature is let go before the dispatcher is released; dispose returns at once when no
    // armature is held.
    dispose(true);
    dbClear();
}

void CCArmatureDisplay::dbInit(Armature* armature) { _armature = armature; }

void CCArmatureDisplay::dbClear() {
    // The node points back at the director's dispatcher first, so it never refers to the
    // dispatcher released below.
    setEventDispatcher(cocos2d::Director::getInstance()->getEventDispatcher());
    _armature = nullptr;
    if (_dispatcher != nullptr) {
        cocos2d::EventDispatcher* own = _dispatcher;
        _dispatcher = nullptr;  // forgotten first: a second dbClear releases nothing
        own->release();
    }
}

void CCArmatureDisplay::dispose(bool) {
    if (_armature == nullptr) {
        return;
    }
    Armature* armature = _armature;
    // Both calls use the armature before the field is cleared; the null field then makes later
    // dispose calls return at once.
    armature->dispose();
    armature->clearProxy(this);
    _armature = nullptr;
}

bool CCArmatureDisplay::hasDBEventListener(const std::string& type) const {
    return _dispatcher != nullptr && _dispatcher->hasEventListener(type);
}

void CCArmatureDisplay::dispatchDBEvent(const std::string& type, EventObject* value) {
    if (_dispatcher != nullptr) {
        _dispatcher->dispatchCustomEvent(type, value);
    }
}

void CCArmatureDisplay::addDBEventListener(const std::string& type,
                                           const std::function<void(cocos2d::EventCustom*)>& listener) {
    if (_dispatcher != nullptr) {
        _dispatcher->addCustomEventListener(type, listener);
    }
}

void CCArmatureDisplay::removeDBEventListener(const std::string& type) {
    if (_dispatcher != nullptr) {
        _dispatcher->removeCustomEventListeners(type);
    }
}

}  // namespace dragonBones
