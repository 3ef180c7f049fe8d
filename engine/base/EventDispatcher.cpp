// Listener bookkeeping and delivery. Every dispatch walks a copy of the listener lists, so a callback
// may add or remove listeners freely: removals unregister at once (and are released once the
// outermost dispatch ends); additions join when the outermost dispatch ends.
#include "base/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Log.h"

namespace cocos2d {

namespace {

// Maps a built-in listener type to the id its listeners are filed under; ids for touch, keyboard
// and mouse come from those listener classes, the other three are fixed here.
EventListener::ListenerID idForListenerType(EventListener::Type type) {
    switch (type) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            return EventListenerTouchOneByOne::LISTENER_ID;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            return EventListenerTouchAllAtOnce::LISTENER_ID;
        case EventListener::Type::KEYBOARD:
            return EventListenerKeyboard::LISTENER_ID;
        case EventListener::Type::MOUSE:
            return EventListenerMouse::LISTENER_ID;
        case EventListener::Type::ACCELERATION:
            return "__cc_acceleration";
        case EventListener::Type::FOCUS:
            return "__cc_focus_event";
        case EventListener::Type::GAME_CONTROLLER:
            return "__cc_controller";
        case EventListener::Type::CUSTOM:
        case EventListener::Type::UNKNOWN:
            break;
    }
    // Custom and unknown types have no id of their own, since a custom listener is filed under its
    // event name; removeEventListenersForType refuses a type for which this returns an empty id.
    return std::string();
}

// Whether a scene-graph listener's node may hear an event: it is in the running scene and, for
// pointer events (nothing hidden can be hit), neither it nor an ancestor is hidden.
bool nodeCanHear(Node* node, Scene* running, bool pointerEvent) {
    // Walks from the node up its parents, so top ends as the outermost ancestor. For example, with
    // button → layer → scene and the layer hidden, a pointer event fails at the layer, while a
    // keyboard event reaches the top and passes only if that top node is the running scene.
    Node* top = node;
    for (Node* n = node; n; n = n->getParent()) {
        if (pointerEvent && !n->isVisible()) return false;
        top = n;
    }
    return running != nullptr && top == running;
}

// Calls a copy: the callback may replace itself on its listener while it runs.
template <class F, class... Args>
auto callCopy(const F& callback, Args&&... args) {
    // The callback is copied first, so if it assigns a new function to its own listener member,
    // the one now running is not destroyed under it.
    F copy = callback;
    return copy(std::forward<Args>(args)...);
}

// Keeps _inDispatch balanced even if a callback throws.
struct DispatchGuard {
    // Counts nested dispatches: a callback that dispatches again raises the count to 2, and only
    // the outermost dispatchEvent sees it back at 0 and runs updateListeners.
    explicit DispatchGuard(int& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }
    int& _count;
};

}  // namespace

EventDispatcher::EventDispatcher() = default;

// Each container holds one reference per entry, taken by addListener. A listener removed during a
// dispatch has left its list and sits only in _toRemovedListeners, so every retain is matched by
// exactly one release here. The containers are cleared before any release, and each listener is
// also marked unregistered.
EventDispatcher::~EventDispatcher() {
    std::vector<EventListener*> owned;
    for (auto& entry : _listenerMap) {
        owned.insert(owned.end(), entry.second.fixed.begin(), entry.second.fixed.end());
        owned.insert(owned.end(), entry.second.sceneGraph.begin(), entry.second.sceneGraph.end());
    }
    owned.insert(owned.end(), _toAddedListeners.begin(), _toAddedListeners.end());
    owned.insert(owned.end(), _toRemovedListeners.begin(), _toRemovedListeners.end());
    _listenerMap.clear();
    _nodeListenersMap.clear();
    _toAddedListeners.clear();
    _toRemovedListeners.clear();
    for (EventListener* l : owned) {
        l->setRegistered(false);
        l->release();
    }
}

// Maps a non-touch event to the id under which its listeners are filed. A custom event's id is its
// name, so each event name has its own list.
EventListener::ListenerID EventDispatcher::listenerIDForEvent(Event* event) {
    switch (event->getType()) {
        case Event::Type::CUSTOM:
            return static_cast<EventCustom*>(event)->getEventName();
        case Event::Type::TOUCH:
            return EventListenerTouchAllAtOnce::LISTENER_ID;
        case Event::Type::KEYBOARD:
            return idForListenerType(EventListener::Type::KEYBOARD);
        case Event::Type::MOUSE:
            return idForListenerType(EventListener::Type::MOUSE);
        case Event::Type::ACCELERATION:
            return idForListenerType(EventListener::Type::ACCELERATION);
        case Event::Type::FOCUS:
            return idForListenerType(EventListener::Type::FOCUS);
        case Event::Type::GAME_CONTROLLER:
            return idForListenerType(EventListener::Type::GAME_CONTROLLER);
    }
    return std::string();
}

// The registered flag is set at add time, even while the add is still deferred, so a second add of
// the same listener inside a callback is refused as well.
bool EventDispatcher::acceptsListener(EventListener* listener) {
    if (!listener) {
        log("EventDispatcher: invalid listener");
        return false;
    }
    // A listener without a callback is ignored without a word, as the stock engine does.
    if (!listener->checkAvailable()) return false;
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener has been registered, please don't register it again");
        return false;
    }
    return true;
}

// Priority 0 marks the listener as scene-graph ordered. A node that is not yet running leaves its
// listener paused until resumeEventListenersForTarget. The node map entry is made before
// addListener, so target operations and collectNodeOrder see the listener even while its add is
// deferred.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!node) {
        log("EventDispatcher: scene graph listener needs a node");
        return;
    }
    if (!acceptsListener(listener)) return;
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    listener->setPaused(!node->isRunning());
    _nodeListenersMap[node].push_back(listener);
    addListener(listener);
}

// Fixed listeners have no node, so only their priority orders them, and they start unpaused.
void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (fixedPriority == 0) {
        log("EventDispatcher: 0 priority is forbidden for fixed priority since it's used for scene graph "
            "based priority");
        return;
    }
    if (!acceptsListener(listener)) return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addListener(listener);
}

// Priority 1 puts the listener after every negative-priority and scene-graph listener for that
// name. The listener is returned whether or not the add was accepted.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// This retain is the dispatcher's own reference; removeEventListener, updateListeners or the
// destructor give it back. Inside a dispatch the add waits in _toAddedListeners, so the new
// listener does not hear the event being delivered.
void EventDispatcher::addListener(EventListener* listener) {
    listener->retain();
    if (_inDispatch > 0)
        _toAddedListeners.push_back(listener);
    else
        registerListener(listener);
}

// Marks the list dirty so that sortedList re-sorts it before the next dispatch of this id.
void EventDispatcher::registerListener(EventListener* listener) {
    ListenerList& list = _listenerMap[listener->getListenerID()];
    if (listener->getAssociatedNode()) {
        list.sceneGraph.push_back(listener);
        list.sceneGraphDirty = true;
    } else {
        list.fixed.push_back(listener);
        list.fixedDirty = true;
    }
}

void EventDispatcher::removeListenerFromList(std::vector<EventListener*>& list, EventListener* listener) {
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

// A listener still waiting to be added is in no list and in no dispatch's copy, so it is released
// at once even mid-dispatch. Otherwise the associated node decides whether to search the
// scene-graph or the fixed list.
void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;

    bool found = false;
    bool wasPending = false;
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        _toAddedListeners.erase(pending);
        found = wasPending = true;
    } else {
        auto entry = _listenerMap.find(listener->getListenerID());
        if (entry != _listenerMap.end()) {
            auto& vec = listener->getAssociatedNode() ? entry->second.sceneGraph : entry->second.fixed;
            auto it = std::find(vec.begin(), vec.end(), listener);
            if (it != vec.end()) {
                vec.erase(it);
                found = true;
                // An emptied entry is erased only outside a dispatch, because dispatchTouchEvent
                // keeps pointers into _listenerMap across callbacks; updateListeners drops it
                // later.
                if (entry->second.empty() && _inDispatch == 0) _listenerMap.erase(entry);
            }
        }
    }
    // A listener that is not registered, or was already removed, is found nowhere and returns here
    // without a second release.
    if (!found) return;

    // Uses the associated node before it is cleared just below, so the node map entry can still be
    // found and dropped once it is empty.
    if (Node* node = listener->getAssociatedNode()) {
        auto nodeEntry = _nodeListenersMap.find(node);
        if (nodeEntry != _nodeListenersMap.end()) {
            removeListenerFromList(nodeEntry->second, listener);
            if (nodeEntry->second.empty()) _nodeListenersMap.erase(nodeEntry);
        }
    }
    listener->setRegistered(false);
    listener->setAssociatedNode(nullptr);
    // Claims die with the registration: a touch made later at the same address is not this one.
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
        static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches.clear();
    // A listener may be removing itself from inside its own callback: keep it alive until the
    // outermost dispatch is over.
    if (_inDispatch > 0 && !wasPending)
        _toRemovedListeners.push_back(listener);
    else
        listener->release();
}

// The matching listeners are gathered first, because removeEventListener erases from the very
// vectors that would otherwise be iterated.
void EventDispatcher::removeListenersForListenerID(const EventListener::ListenerID& listenerID) {
    std::vector<EventListener*> doomed;
    auto entry = _listenerMap.find(listenerID);
    if (entry != _listenerMap.end()) {
        doomed = entry->second.fixed;
        doomed.insert(doomed.end(), entry->second.sceneGraph.begin(), entry->second.sceneGraph.end());
    }
    for (EventListener* l : _toAddedListeners)
        if (l->getListenerID() == listenerID) doomed.push_back(l);
    for (EventListener* l : doomed) removeEventListener(l);
}

// A custom or unknown type yields an empty id and is refused with a log message.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    EventListener::ListenerID id = idForListenerType(listenerType);
    if (id.empty()) {
        log("EventDispatcher: use removeCustomEventListeners to remove custom listeners");
        return;
    }
    removeListenersForListenerID(id);
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeListenersForListenerID(customEventName);
}

// Internal ids are skipped both in the map and among pending adds. An id found in both places is
// listed twice; the second pass finds nothing left to remove.
void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener::ListenerID> ids;
    for (const auto& entry : _listenerMap)
        if (_internalCustomListenerIDs.count(entry.first) == 0) ids.push_back(entry.first);
    for (EventListener* l : _toAddedListeners)
        if (_internalCustomListenerIDs.count(l->getListenerID()) == 0) ids.push_back(l->getListenerID());
    for (const auto& id : ids) removeListenersForListenerID(id);
}

// Only listeners recorded for the node are touched, fixed listeners never. With recursive set, the
// same is done for the whole subtree, depth first.
void EventDispatcher::forEachTargetListener(Node* target, bool recursive,
                                            const std::function<void(EventListener*)>& fn) {
    if (!target) return;
    auto entry = _nodeListenersMap.find(target);
    if (entry != _nodeListenersMap.end()) {
        std::vector<EventListener*> listeners = entry->second;  // fn may remove them
        for (EventListener* l : listeners) fn(l);
    }
    if (recursive) {
        // Copied: a callback may change the children.
        std::vector<Node*> children = target->getChildren().data();
        for (Node* child : children) forEachTargetListener(child, true, fn);
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    forEachTargetListener(target, recursive, [this](EventListener* l) { removeEventListener(l); });
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    forEachTargetListener(target, recursive, [](EventListener* l) { l->setPaused(true); });
}

// The order of the tree may have changed while the listeners were paused, so every scene-graph
// list is marked for re-sorting.
void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    forEachTargetListener(target, recursive, [](EventListener* l) { l->setPaused(false); });
    setDirtyForNode(target);
}

// Only acts on a registered fixed listener already in its list: a scene-graph listener, a listener
// whose add is still deferred, or priority 0 leaves things unchanged.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener || listener->getAssociatedNode() || fixedPriority == 0) return;
    auto entry = _listenerMap.find(listener->getListenerID());
    if (entry == _listenerMap.end()) return;
    auto& fixed = entry->second.fixed;
    if (std::find(fixed.begin(), fixed.end(), listener) == fixed.end()) return;
    if (listener->getFixedPriority() != fixedPriority) {
        listener->setFixedPriority(fixedPriority);
        entry->second.fixedDirty = true;
    }
}

// The node is not used: any change in the tree can move any listener, so every non-empty
// scene-graph list is marked.
void EventDispatcher::setDirtyForNode(Node* node) {
    (void)node;
    // Scene-graph order depends on the whole tree, so every list re-sorts on its next dispatch.
    for (auto& entry : _listenerMap)
        if (!entry.second.sceneGraph.empty()) entry.second.sceneGraphDirty = true;
}

// Deferred adds count, while paused or disabled listeners are not checked, so true does not mean a
// dispatch would reach anyone.
bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const {
    auto entry = _listenerMap.find(listenerID);
    if (entry != _listenerMap.end() && !entry->second.empty()) return true;
    for (EventListener* l : _toAddedListeners)
        if (l->getListenerID() == listenerID) return true;
    return false;
}

// Children are sorted by local z first. Only nodes that own listeners are recorded, with their
// global z. For example, children at local z -1, 0 and 2 give: the -1 child's subtree, the node,
// then the 0 and 2 subtrees.
void EventDispatcher::collectNodeOrder(Node* node, std::vector<std::pair<Node*, float>>& out) {
    // Same order as Node::visit: negative z children, the node, then the rest.
    node->sortAllChildren();
    const auto& children = node->getChildren().data();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectNodeOrder(children[i], out);
    if (_nodeListenersMap.count(node)) out.emplace_back(node, node->getGlobalZOrder());
    for (; i < children.size(); ++i) collectNodeOrder(children[i], out);
}

// The draw index starts at 1, so 0 means the node is not in the running scene, and no running
// scene leaves every listener at 0. For example, visit order A(global z 0), B(0), C(-1) sorts to
// C, A, B with indices 1, 2, 3, and listeners are then ordered B, A, C.
void EventDispatcher::sortSceneGraphListeners(std::vector<EventListener*>& listeners) {
    Director* director = Director::peekInstance();
    Scene* root = director ? director->getRunningScene() : nullptr;
    std::unordered_map<Node*, size_t> drawIndex;
    if (root) {
        std::vector<std::pair<Node*, float>> order;
        collectNodeOrder(root, order);
        // Global z groups draw in ascending order, each group in visit order.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (size_t i = 0; i < order.size(); ++i) drawIndex[order[i].first] = i + 1;
    }
    // Front-most (drawn last) first; nodes outside the running scene go last.
    std::stable_sort(listeners.begin(), listeners.end(), [&drawIndex](EventListener* a, EventListener* b) {
        auto ia = drawIndex.find(a->getAssociatedNode());
        auto ib = drawIndex.find(b->getAssociatedNode());
        size_t pa = ia == drawIndex.end() ? 0 : ia->second;
        size_t pb = ib == drawIndex.end() ? 0 : ib->second;
        return pa > pb;
    });
}

// Stable sorts keep registration order among listeners with equal priority or on the same node.
void EventDispatcher::sortListeners(ListenerList& list) {
    if (list.fixedDirty) {
        std::stable_sort(list.fixed.begin(), list.fixed.end(), [](EventListener* a, EventListener* b) {
            return a->getFixedPriority() < b->getFixedPriority();
        });
        list.fixedDirty = false;
    }
    if (list.sceneGraphDirty) {
        sortSceneGraphListeners(list.sceneGraph);
        list.sceneGraphDirty = false;
    }
}

// Scans the copied fixed list in two parts around the scene-graph list: index i stops at the first
// priority of 0 or more, and the last loop resumes there. Listeners removed earlier in this same
// dispatch are still in the copies and are skipped by the isRegistered check.
void EventDispatcher::visitListeners(ListenerList& list, bool pointerEvent,
                                     const std::function<bool(EventListener*)>& onEvent) {
    // Copies: the lists may change while callbacks run.
    const std::vector<EventListener*> fixed = list.fixed;
    const std::vector<EventListener*> sceneGraph = list.sceneGraph;
    Director* director = Director::peekInstance();
    Scene* running = director ? director->getRunningScene() : nullptr;

    auto ask = [&](EventListener* l) {
        if (!l->isEnabled() || l->isPaused() || !l->isRegistered()) return false;
        if (Node* node = l->getAssociatedNode())
            if (!nodeCanHear(node, running, pointerEvent)) return false;
        return onEvent(l);
    };

    size_t i = 0;
    for (; i < fixed.size() && fixed[i]->getFixedPriority() < 0; ++i)
        if (ask(fixed[i])) return;
    for (EventListener* l : sceneGraph)
        if (ask(l)) return;
    for (; i < fixed.size(); ++i)
        if (ask(fixed[i])) return;
}

// Sorting is lazy and happens only for the id being dispatched. The pointer returned points into
// _listenerMap and stays valid during a dispatch, because entries are not erased then.
EventDispatcher::ListenerList* EventDispatcher::sortedList(const EventListener::ListenerID& listenerID) {
    auto entry = _listenerMap.find(listenerID);
    if (entry == _listenerMap.end()) return nullptr;
    sortListeners(entry->second);
    return &entry->second;
}

// Every entry in this list is a one-by-one touch listener, since the list is the one filed under
// that id, so the cast holds.
void EventDispatcher::forgetTouch(ListenerList& list, Touch* touch) {
    // Listeners that were paused or stopped short still hold the claim: drop it, since the touch is
    // about to be freed and its address may come back for another.
    for (auto* group : {&list.fixed, &list.sceneGraph}) {
        for (EventListener* base : *group) {
            auto& claims = static_cast<EventListenerTouchOneByOne*>(base)->_claimedTouches;
            claims.erase(std::remove(claims.begin(), claims.end(), touch), claims.end());
        }
    }
}

// Each touch goes through the one-by-one listeners separately, then the touches none of them
// swallowed go together to the all-at-once listeners. For example, with touches T1 and T2 where a
// listener claims and swallows T1 on BEGAN, the all-at-once listeners get only T2, and later
// phases of T1 reach only the listeners holding its claim.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    ListenerList* oneByOne = sortedList(EventListenerTouchOneByOne::LISTENER_ID);
    ListenerList* allAtOnce = sortedList(EventListenerTouchAllAtOnce::LISTENER_ID);
    const EventTouch::EventCode code = event->getEventCode();
    // Copied: a callback may change the event's list.
    const std::vector<Touch*> touches = event->getTouches();
    std::vector<Touch*> unswallowed = touches;

    if (oneByOne) {
        for (Touch* touch : touches) {
            bool swallowed = false;
            // Hidden nodes take no new touches; one they claimed before hiding still reaches its end.
            const bool mustBeVisible = code == EventTouch::EventCode::BEGAN;
            visitListeners(*oneByOne, mustBeVisible, [&](EventListener* base) {
                auto* l = static_cast<EventListenerTouchOneByOne*>(base);
                event->setCurrentTarget(l->getAssociatedNode());
                auto& claims = l->_claimedTouches;
                bool claimed = false;
                if (code == EventTouch::EventCode::BEGAN) {
                    claimed = l->onTouchBegan && callCopy(l->onTouchBegan, touch, event);
                    // A listener that removed itself inside onTouchBegan is no longer registered,
                    // so it gets no claim, since its claims were cleared at removal.
                    if (claimed && l->isRegistered()) claims.push_back(touch);
                } else if (std::find(claims.begin(), claims.end(), touch) != claims.end()) {
                    claimed = true;
                    const bool last = code != EventTouch::EventCode::MOVED;
                    // ENDED and CANCELLED drop the claim before the callback runs, so a callback
                    // that removes or re-adds its listener cannot leave the claim behind.
                    if (last) claims.erase(std::find(claims.begin(), claims.end(), touch));
                    auto& callback = code == EventTouch::EventCode::MOVED   ? l->onTouchMoved
                                     : code == EventTouch::EventCode::ENDED ? l->onTouchEnded
                                                                            : l->onTouchCancelled;
                    if (callback) callCopy(callback, touch, event);
                }
                if (event->isStopped()) return true;
                // Only a listener that holds the touch can swallow it; the rest let the visit go
                // on to the next listener.
                if (claimed && l->isRegistered() && l->isSwallowTouches()) {
                    swallowed = true;
                    return true;
                }
                return false;
            });
            if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED)
                forgetTouch(*oneByOne, touch);
            // A stopped event ends the whole dispatch: touches not yet handled reach no one, and
            // the all-at-once listeners are skipped.
            if (event->isStopped()) return;
            if (swallowed) unswallowed.erase(std::find(unswallowed.begin(), unswallowed.end(), touch));
        }
    }

    if (allAtOnce && !unswallowed.empty()) {
        // Pointer visibility is always checked here, whatever the phase, and the callback gets
        // only the unswallowed touches.
        visitListeners(*allAtOnce, true, [&](EventListener* base) {
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(base);
            event->setCurrentTarget(l->getAssociatedNode());
            auto& callback = code == EventTouch::EventCode::BEGAN   ? l->onTouchesBegan
                             : code == EventTouch::EventCode::MOVED ? l->onTouchesMoved
                             : code == EventTouch::EventCode::ENDED ? l->onTouchesEnded
                                                                    : l->onTouchesCancelled;
            if (callback) callCopy(callback, unswallowed, event);
            return event->isStopped();
        });
    }
}

// A disabled dispatcher or a null event does nothing. The guard's scope closes before the count is
// read, so the outermost call sees 0 and applies the deferred adds and removals; the current
// target is cleared before that.
void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;
    {
        DispatchGuard guard(_inDispatch);
        if (event->getType() == Event::Type::TOUCH) {
            dispatchTouchEvent(static_cast<EventTouch*>(event));
        } else if (ListenerList* list = sortedList(listenerIDForEvent(event))) {
            const bool pointerEvent = event->getType() == Event::Type::MOUSE;
            visitListeners(*list, pointerEvent, [event](EventListener* l) {
                event->setCurrentTarget(l->getAssociatedNode());
                l->invoke(event);
                return event->isStopped();
            });
        }
        event->setCurrentTarget(nullptr);
    }
    if (_inDispatch == 0) updateListeners();
}

// The event lives on this stack frame, so it exists only for the length of this call.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Deferred adds are registered first and keep the retain taken in addListener. Entries left empty
// during the dispatch are erased next, and the deferred removals are released last. Swapping into
// locals first leaves the member queues empty before any of this runs.
void EventDispatcher::updateListeners() {
    std::vector<EventListener*> added;
    added.swap(_toAddedListeners);
    for (EventListener* l : added) registerListener(l);

    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second.empty())
            it = _listenerMap.erase(it);
        else
            ++it;
    }

    std::vector<EventListener*> removed;
    removed.swap(_toRemovedListeners);
    for (EventListener* l : removed) l->release();
}

}  // namespace cocos2d
