// Listener for EventCustom by event name.
#pragma once

#include <functional>
#include <string>

#include "base/EventListener.h"

namespace cocos2d {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    // Autoreleased. An empty callback makes a listener the dispatcher refuses to register.
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    // Replaces the callback (script-side listeners set theirs after creation).
    void setCallback(const std::function<void(EventCustom*)>& callback);

protected:
    EventListenerCustom() = default;
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

    std::function<void(EventCustom*)> _onCustomEvent;
};

}  // namespace cocos2d
