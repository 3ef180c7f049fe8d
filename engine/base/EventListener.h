// Base of the dispatcher's listeners: a type, an id that selects the events it hears, a callback,
// and the registration state the dispatcher keeps on it.
#pragma once

#include <functional>
#include <string>

#include "base/Ref.h"

namespace cocos2d {

class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type {
        UNKNOWN,
        TOUCH_ONE_BY_ONE,
        TOUCH_ALL_AT_ONCE,
        KEYBOARD,
        MOUSE,
        ACCELERATION,
        FOCUS,
        GAME_CONTROLLER,
        CUSTOM
    };
    using ListenerID = std::string;

    ~EventListener() override = default;

    // False when the listener cannot be registered (no callback).
    virtual bool checkAvailable() { return _onEvent != nullptr; }
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered but hears nothing.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }

    // Delivers an event to the callback (also used by script-side listeners).
    void invoke(Event* event) {
        if (_onEvent) _onEvent(event);
    }

protected:
    friend class EventDispatcher;
    EventListener() = default;
    bool init(Type t, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    void setPaused(bool paused) { _paused = paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    void setAssociatedNode(Node* node) { _node = node; }

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
};

}  // namespace cocos2d
