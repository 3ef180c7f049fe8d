// Synchronous event delivery: listeners by id (a custom event's name), ordered by fixed priority
// or by the draw order of their node, safe against changes made from inside a callback.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/EventListener.h"
#include "base/Ref.h"

namespace cocos2d {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Touch;
class Node;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Delivered in draw order of the node, front-most first; paused while the node isn't running.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Lower priorities hear first; 0 is reserved for scene-graph listeners and refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Creates a custom listener for eventName with fixed priority 1.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the engine's internal custom listeners.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void setPriority(EventListener* listener, int fixedPriority);

    // Dispatching is off until the Director gets its GL view (or this is called).
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    bool hasEventListener(const EventListener::ListenerID& listenerID) const;
    // Scene-graph order must be recomputed (a node's z order changed).
    void setDirtyForNode(Node* node);

    // Listener ids that removeAllEventListeners keeps.
    void addInternalCustomListenerID(const std::string& id) { _internalCustomListenerIDs.insert(id); }

private:
    struct ListenerList {
        std::vector<EventListener*> fixed;       // sorted by priority when clean
        std::vector<EventListener*> sceneGraph;  // sorted front-most first when clean
        bool fixedDirty = false;
        bool sceneGraphDirty = false;
        bool empty() const { return fixed.empty() && sceneGraph.empty(); }
    };

    // Null, callback-less and already registered listeners are refused.
    bool acceptsListener(EventListener* listener);
    void addListener(EventListener* listener);
    void registerListener(EventListener* listener);
    void removeListenerFromList(std::vector<EventListener*>& list, EventListener* listener);
    void removeListenersForListenerID(const EventListener::ListenerID& listenerID);
    void sortListeners(ListenerList& list);
    void sortSceneGraphListeners(std::vector<EventListener*>& listeners);
    void collectNodeOrder(Node* node, std::vector<std::pair<Node*, float>>& out);
    // Asks the listeners in delivery order (negative fixed priorities, scene-graph listeners front-most
    // first, positive fixed priorities) until onEvent returns true. Skipped: disabled, paused and
    // unregistered listeners, scene-graph listeners whose node is not in the running scene, and, for
    // pointer events, those whose node or one of its ancestors is hidden.
    void visitListeners(ListenerList& list, bool pointerEvent, const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    // Drops an ending touch from every one-by-one listener's claims.
    void forgetTouch(ListenerList& list, Touch* touch);
    ListenerList* sortedList(const EventListener::ListenerID& listenerID);
    // Applies the adds and frees the removals deferred during a dispatch.
    void updateListeners();
    static EventListener::ListenerID listenerIDForEvent(Event* event);
    void forEachTargetListener(Node* target, bool recursive, const std::function<void(EventListener*)>& fn);

    std::unordered_map<EventListener::ListenerID, ListenerList> _listenerMap;
    std::unordered_map<Node*, std::vector<EventListener*>> _nodeListenersMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<std::string> _internalCustomListenerIDs;
    int _inDispatch = 0;
    bool _isEnabled = false;
};

}  // namespace cocos2d
