/*
 * Subscribes to one manager's event name, retains that manager for the listener's lifetime, and
 * hands each event it hears to the callback cast to EventAssetsManagerEx.
 */
#include "extensions/EventListenerAssetsManagerEx.h"

#include "extensions/AssetsManagerEx.h"
#include "extensions/EventAssetsManagerEx.h"

namespace cocos2d {
namespace extension {

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(
    AssetsManagerEx* manager, const std::function<void(EventAssetsManagerEx*)>& callback) {
    auto* listener = new EventListenerAssetsManagerEx();
    return autoreleasedIf(listener, listener->init(manager, callback));
}

// Balances the retain taken in init; CC_SAFE_RELEASE skips the null manager left when init was
// refused.
EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() { CC_SAFE_RELEASE(_manager); }

bool EventListenerAssetsManagerEx::init(AssetsManagerEx* manager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback) {
    if (manager == nullptr) return false;
    _manager = manager;
    _manager->retain();
    _onAssetsManagerExEvent = callback;
    // The cast is static, so it relies on only EventAssetsManagerEx objects being dispatched under
    // this name.
    return EventListenerCustom::init(manager->getEventName(), [this](EventCustom* event) {
        if (_onAssetsManagerExEvent) _onAssetsManagerExEvent(static_cast<EventAssetsManagerEx*>(event));
    });
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    return _manager != nullptr && _onAssetsManagerExEvent != nullptr;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    // The copy goes through create, so it takes its own retain of the same manager.
    return create(_manager, _onAssetsManagerExEvent);
}

}  // namespace extension
}  // namespace cocos2d
