// Listener set-up shared by every listener kind, and the custom listener.
#include "base/EventListener.h"

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"

namespace cocos2d {

bool EventListener::init(Type t, const ListenerID& listenerID, const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = t;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new EventListenerCustom();
    return autoreleasedIf(listener, listener->init(eventName, callback));
}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    // The wrapper looks the callback up at call time so that setCallback takes effect at once.
    return EventListener::init(Type::CUSTOM, listenerId, [this](Event* event) {
        if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
    });
}

void EventListenerCustom::setCallback(const std::function<void(EventCustom*)>& callback) { _onCustomEvent = callback; }

bool EventListenerCustom::checkAvailable() { return EventListener::checkAvailable() && _onCustomEvent != nullptr; }

EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, _onCustomEvent); }

}  // namespace cocos2d
