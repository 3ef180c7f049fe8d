// Node tree, transforms and life cycle. Child lists are walked through copies or indices wherever a
// callback (script onEnter/onExit, draw) might change them.
#include "2d/Node.h"

#include <algorithm>

#include "2d/Component.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"

namespace cocos2d {

// Raised in onEnter only when the node was not running and lowered in onExit only when it was, so
// repeated calls do not count twice.
int Node::s_attachedNodeCount = 0;
// Each updateOrderOfArrival takes the next value, so children with equal local z order sort by
// when they were added or last reordered.
unsigned int Node::s_globalOrderOfArrival = 0;

namespace {
// Runs fn on a retained copy of the list, so fn may add or remove entries safely.
template <class T, class Fn>
void forEachCopy(const Vector<T*>& list, Fn fn) {
    if (list.empty()) return;
    // The loop walks the copy, so fn may erase from or insert into the original list without
    // breaking the iteration; items added meanwhile are not visited.
    const Vector<T*> copy(list);
    for (T* item : copy) fn(item);
}
template <class Fn>
void forEachChildCopy(const Vector<Node*>& children, Fn fn) {
    forEachCopy(children, fn);
}
}  // namespace

Node* Node::create() {
    auto* node = new Node();
    return autoreleasedIf(node, node->init());
}

int Node::getAttachedNodeCount() { return s_attachedNodeCount; }

// The director's scheduler and event dispatcher are taken and retained at construction and
// released in the destructor. With no script engine the type stays kScriptTypeNone and no Lua node
// events are sent.
Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _scheduler->retain();
    _eventDispatcher = director->getEventDispatcher();
    _eventDispatcher->retain();
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    // Children may outlive this node, so their parent pointer is cleared rather than left
    // dangling.
    for (Node* child : _children) child->_parent = nullptr;
    removeAllComponents();
    CC_SAFE_RELEASE_NULL(_userObject);
    // Callbacks and listeners for this node are removed before the scheduler and dispatcher
    // references are dropped.
    _scheduler->unscheduleAllForTarget(this);
    _eventDispatcher->removeEventListenersForTarget(this);
    CC_SAFE_RELEASE_NULL(_scheduler);
    CC_SAFE_RELEASE_NULL(_eventDispatcher);
}

std::string Node::getDescription() const { return StringUtils::format("<Node | Tag = %d", _tag); }

// ---------------------------------------------------------------- z order

void Node::updateOrderOfArrival() { _orderOfArrival = ++s_globalOrderOfArrival; }

// Equal values return early. A parent records the new order through reorderChild, which also gives
// the child a fresh arrival number.
void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    _eventDispatcher->setDirtyForNode(this);
}

void Node::reorderChild(Node* child, int localZOrder) {
    // Nodes that are not children of this one are ignored.
    if (!child || child->_parent != this) return;
    _reorderChildDirty = true;
    // A moved child goes after the others of its new z order.
    child->updateOrderOfArrival();
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // Stable sort by local z order, then order of arrival. Example: A (z 0, arrival 5), B (z -1,
    // arrival 7), C (z 0, arrival 3) sort to B, C, A.
    std::stable_sort(_children.data().begin(), _children.data().end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
    _eventDispatcher->setDirtyForNode(this);
}

// ---------------------------------------------------------------- geometry

void Node::markTransformDirty() { _transformUpdated = _transformDirty = _inverseDirty = true; }

void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

void Node::setPosition(float x, float y) {
    // An unchanged value still goes through while a normalized position is in use, so setting an
    // absolute position always turns normalized mode off.
    if (_position.x == x && _position.y == y && !_usingNormalizedPosition) return;
    _position.set(x, y);
    _usingNormalizedPosition = false;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setPositionZ(float z) {
    if (_positionZ == z) return;
    _positionZ = z;
    markTransformDirty();
}

// Only stored here; processParentFlags turns it into points against the parent's content size on
// the next visit.
void Node::setNormalizedPosition(const Vec2& position) {
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setScale(float scale) { setScale(scale, scale); }

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) { setScale(scaleX, _scaleY); }
void Node::setScaleY(float scaleY) { setScale(_scaleX, scaleY); }

void Node::setRotation(float rotation) {
    if (_rotation == rotation) return;
    _rotation = rotation;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint == _anchorPoint) return;
    _anchorPoint = anchorPoint;
    // The anchor in points follows the content size: content 40 x 20 with anchor (0.5, 0.5) gives
    // (20, 10).
    _anchorPointInPoints.set(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize == _contentSize) return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    markTransformDirty();
    // Also raises the content-size flag on the next visit, which lets children with a normalized
    // position recompute it.
    _contentSizeDirty = true;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

Rect Node::getBoundingBox() const {
    // The content rectangle mapped through the node-to-parent transform, so the result is in the
    // parent's space.
    return RectApplyTransform(Rect(0, 0, _contentSize.width, _contentSize.height), getNodeToParentTransform());
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    // Becoming visible marks the transform dirty, so the next visit recomputes the model-view
    // matrix skipped while hidden.
    if (_visible) markTransformDirty();
}

// ---------------------------------------------------------------- colour and opacity

namespace {

// A node's own value as shown under its parent's.
uint8_t cascaded(uint8_t own, uint8_t parent) { return static_cast<uint8_t>(own * parent / 255); }

// Each channel is multiplied by the parent's in integer arithmetic: own 200 under parent 128 gives
// 25600 / 255 = 100.
Color3B cascaded(const Color3B& own, const Color3B& parent) {
    return Color3B(cascaded(own.r, parent.r), cascaded(own.g, parent.g), cascaded(own.b, parent.b));
}

}  // namespace

void Node::setOpacity(uint8_t opacity) {
    // The displayed value is recomputed right away from the parent, and from there down through
    // cascading children.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = cascaded(_realOpacity, parentOpacity);
    // Children inherit this node's displayed opacity only while cascading is on.
    if (_cascadeOpacityEnabled)
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    // A parent that does not cascade contributes full opacity, 255.
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        // Turning cascading off shows the node's own value again and refreshes the children as if
        // under full opacity.
        _displayedOpacity = _realOpacity;
        for (Node* child : _children) child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor = cascaded(_realColor, parentColor);
    if (_cascadeColorEnabled)
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        _displayedColor = _realColor;
        for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    }
}

// ---------------------------------------------------------------- children

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder) {
    // Keeps the child's existing name.
    addChildHelper(child, localZOrder, INVALID_TAG, child ? child->_name : std::string(), false);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!child) {
        log("Node::addChild: argument must be non-nil");
        return;
    }
    if (child->_parent) {
        log("Node::addChild: child already added. It can't be added again");
        return;
    }
    // Walks up from this node: finding the child among its own ancestors would make a loop in the
    // tree.
    for (Node* ancestor = this; ancestor; ancestor = ancestor->_parent) {
        if (ancestor == child) {
            log("Node::addChild: a node can't be added below itself");
            return;
        }
    }
    // Children are appended unsorted; sortAllChildren orders them on the next visit.
    insertChild(child, localZOrder);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->setParent(this);
    // A fresh arrival number puts the child after existing siblings of the same z order.
    child->updateOrderOfArrival();
    // Only a running parent enters the child, and transition-finished is passed on only once this
    // node has had its own.
    if (_running) {
        child->onEnter();
        // The child may have been removed again by its own onEnter.
        if (_isTransitionFinished && child->_parent == this) child->onEnterTransitionDidFinish();
    }
    // Runs last, after any onEnter callbacks may have changed the tree.
    cascadeIntoNewChild(child);
}

// The siblings already show this node's colour and opacity: only the new child needs them, so
// building a node with n children costs n visits, not n squared. Should this node's own values
// be stale (it was moved from under another parent), everything below it is refreshed as before.
void Node::cascadeIntoNewChild(Node* child) {
    // The cached displayed colour is checked against what the parent would give now. Equal means
    // the subtree is current and only the new child needs it; otherwise this whole subtree is
    // recomputed.
    if (_cascadeColorEnabled) {
        const Color3B parentColor =
            _parent && _parent->isCascadeColorEnabled() ? _parent->getDisplayedColor() : Color3B::WHITE;
        if (cascaded(_realColor, parentColor) == _displayedColor) {
            child->updateDisplayedColor(_displayedColor);
        } else {
            updateDisplayedColor(parentColor);
        }
    }
    if (_cascadeOpacityEnabled) {
        const uint8_t parentOpacity =
            _parent && _parent->isCascadeOpacityEnabled() ? _parent->getDisplayedOpacity() : 255;
        if (cascaded(_realOpacity, parentOpacity) == _displayedOpacity) {
            child->updateDisplayedOpacity(_displayedOpacity);
        } else {
            updateDisplayedOpacity(parentOpacity);
        }
    }
}

void Node::insertChild(Node* child, int z) {
    // Makes the next visit rebuild model-view matrices and sort the children.
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = z;
}

Node* Node::getChildByTag(int tag) const {
    // Linear search; the first child with the tag wins.
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // An empty name never matches, so unnamed children cannot be found by name.
    if (name.empty()) return nullptr;
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

void Node::setParent(Node* parent) {
    _parent = parent;
    // A new parent changes the node-to-world chain.
    markTransformDirty();
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->_parent) root = root->_parent;
    // The root has no parent, so unless its class overrides getScene the call on it returns
    // nullptr; a node with no parent also gets nullptr.
    return root == this ? nullptr : root->getScene();
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || _children.empty()) return;
    long index = _children.getIndex(child);
    // A node that is not a child is ignored without a log line.
    if (index != CC_INVALID_INDEX) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
    else
        log("cocos2d: removeChildByTag(tag = %d): child not found!", tag);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
    else
        log("cocos2d: removeChildByName(name = %s): child not found!", name.c_str());
}

void Node::detachChild(Node* child, long index, bool doCleanup) {
    // Kept alive through the exit callbacks, which may drop other references to it.
    child->retain();
    // Exit callbacks run only when the parent is running.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    // The callbacks may have moved the child: look it up again.
    if (child->_parent == this) {
        // The index is looked up again, since the callbacks may have reordered or removed
        // children.
        index = _children.getIndex(child);
        child->setParent(nullptr);
        if (index != CC_INVALID_INDEX) _children.erase(index);
    }
    child->release();
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    forEachChildCopy(_children, [this, cleanup](Node* child) {
        // A child detached or moved by an earlier detach's callbacks is skipped.
        if (child->_parent == this) detachChild(child, _children.getIndex(child), cleanup);
    });
}

void Node::setUserObject(Ref* userObject) {
    // The new object is retained before the old one is released, so setting the same object again
    // keeps it alive.
    CC_SAFE_RETAIN(userObject);
    CC_SAFE_RELEASE(_userObject);
    _userObject = userObject;
}

// ---------------------------------------------------------------- life cycle

void Node::onEnter() {
    // Order matters: the callback and components go first, then children, then this node resumes
    // and becomes running.
    if (!_running) ++s_attachedNodeCount;
    if (_onEnterCallback) _onEnterCallback();
    forEachCopy(_components, [](Component* c) { c->onEnter(); });
    // Cleared here and set again by onEnterTransitionDidFinish.
    _isTransitionFinished = false;
    forEachChildCopy(_children, [](Node* child) { child->onEnter(); });
    resume();
    _running = true;
    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    // Set before the children run, so a child added during their callbacks gets the finished
    // callback from addChild.
    _isTransitionFinished = true;
    forEachChildCopy(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    forEachChildCopy(_children, [](Node* child) { child->onExitTransitionDidStart(); });
    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    if (_running) --s_attachedNodeCount;
    if (_onExitCallback) _onExitCallback();
    forEachCopy(_components, [](Component* c) { c->onExit(); });
    // This node is paused and stops running before its children exit.
    pause();
    _running = false;
    forEachChildCopy(_children, [](Node* child) { child->onExit(); });
    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExit);
}

void Node::cleanup() {
    // The Lua event goes out before anything is unscheduled; children clean up after this node.
    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnCleanup);
    unscheduleAllCallbacks();
    forEachChildCopy(_children, [](Node* child) { child->cleanup(); });
}

// ---------------------------------------------------------------- components

bool Node::addComponent(Component* component) {
    // A component that is null or already owned is refused, and so is a name this node already
    // has.
    if (component == nullptr) return false;
    if (component->getOwner() != nullptr) {
        log("Node::addComponent: component '%s' already belongs to a node", component->getName().c_str());
        return false;
    }
    if (getComponent(component->getName()) != nullptr) {
        log("Node::addComponent: this node already has a component named '%s'", component->getName().c_str());
        return false;
    }
    _components.pushBack(component);
    component->setOwner(this);
    component->onAdd();
    return true;
}

Component* Node::getComponent(const std::string& name) const {
    for (Component* c : _components)
        if (c->getName() == name) return c;
    return nullptr;
}

bool Node::removeComponent(const std::string& name) { return removeComponent(getComponent(name)); }

// Fails for null or for a component this node does not hold.
bool Node::removeComponent(Component* component) {
    if (component == nullptr) return false;
    const long index = _components.getIndex(component);
    if (index == CC_INVALID_INDEX) return false;
    // Out of the list before the hook runs, so the hook may add or remove components freely.
    component->retain();
    _components.erase(index);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

void Node::removeAllComponents() {
    if (_components.empty()) return;
    Vector<Component*> removed;
    // Swapping empties the list first, so onRemove hooks see no components left on this node.
    std::swap(removed, _components);
    for (Component* c : removed) {
        c->onRemove();
        c->setOwner(nullptr);
    }
}

// ---------------------------------------------------------------- drawing

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // A normalized position is turned into points when set or when the parent's content size
    // changed: (0.5, 0.5) under a 200 x 100 parent gives (100, 50).
    if (_usingNormalizedPosition && _parent && (_normalizedPositionDirty || (parentFlags & FLAGS_CONTENT_SIZE_DIRTY))) {
        const Size& s = _parent->getContentSize();
        _position.set(_normalizedPosition.x * s.width, _normalizedPosition.y * s.height);
        _normalizedPositionDirty = false;
        markTransformDirty();
    }
    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // The model-view matrix is rebuilt only if this node or an ancestor is dirty; otherwise the
    // cached one is reused.
    if (flags & FLAGS_DIRTY_MASK) _modelViewTransform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node skips its whole subtree.
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (_children.empty()) {
        draw(renderer, _modelViewTransform, flags);
        return;
    }
    // Children are sorted only when the order was marked dirty.
    sortAllChildren();
    // Indices, re-checked each step: a draw may change the children.
    auto visitChild = [&](Node* child) {
        child->retain();
        child->visit(renderer, _modelViewTransform, flags);
        child->release();
    };
    long i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        // The list is sorted, so the first child with z 0 or more ends the part drawn behind this
        // node.
        if (child->_localZOrder >= 0) break;
        visitChild(child);
    }
    draw(renderer, _modelViewTransform, flags);
    // Children with z 0 or more draw over this node.
    for (; i < _children.size(); ++i) visitChild(_children.at(i));
}

void Node::visit() {
    Director* director = Director::getInstance();
    const Mat4 parentTransform = _parent ? _parent->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Starts from the parent's world transform, with the transform forced dirty, for a visit
    // outside the scene walk.
    visit(director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

// ---------------------------------------------------------------- transforms

const Mat4& Node::getNodeToParentTransform() const {
    // Builds translate, rotate, scale, skew, then minus the anchor. Position (100, 50), anchor in
    // points (20, 10): the origin lands at (80, 40); with the anchor ignored, x and y grow to
    // (120, 60) and the origin lands at (100, 50).
    if (_transformDirty) {
        float x = _position.x, y = _position.y;
        if (_ignoreAnchorPointForPosition) {
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }
        // Rotation is clockwise in degrees, hence the negated angle.
        Mat4 t = Mat4::translation(x, y, _positionZ);
        if (_rotation != 0.0f) t.rotateZ(-degreesToRadians(_rotation));
        if (_scaleX != 1.0f || _scaleY != 1.0f) t.scale(_scaleX, _scaleY, 1.0f);
        if (_skewX != 0.0f || _skewY != 0.0f) {
            t.multiply(Mat4(1.0f, std::tan(degreesToRadians(_skewX)), 0.0f, 0.0f, std::tan(degreesToRadians(_skewY)),
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
        }
        if (!_anchorPointInPoints.isZero()) t.translate(-_anchorPointInPoints.x, -_anchorPointInPoints.y, 0.0f);
        // The additional transform applies last, in the node's local space.
        if (_hasAdditionalTransform) t.multiply(_additionalTransform);
        _transform = t;
        _transformDirty = false;
    }
    return _transform;
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    // A null pointer removes the additional transform.
    _hasAdditionalTransform = additionalTransform != nullptr;
    _additionalTransform = _hasAdditionalTransform ? *additionalTransform : Mat4();
    markTransformDirty();
}

Mat4 Node::getParentToNodeTransform() const { return getNodeToParentTransform().getInversed(); }

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Ancestors multiply on the left, from the parent up to the root.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The AR forms measure node-space points from the anchor instead of the lower left corner.
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::transformPoint(Vec2 point) const { return getNodeToParentTransform().transformPoint(point); }

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

// ---------------------------------------------------------------- events and scheduling

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (!dispatcher) {
        log("Node::setEventDispatcher: the dispatcher must not be null");
        return;
    }
    if (dispatcher == _eventDispatcher) return;
    // This node's listeners are removed from the old dispatcher, not moved over.
    _eventDispatcher->removeEventListenersForTarget(this);
    dispatcher->retain();
    _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (!scheduler) {
        log("Node::setScheduler: the scheduler must not be null");
        return;
    }
    if (scheduler == _scheduler) return;
    // Everything scheduled on the old scheduler is dropped, not carried over.
    unscheduleAllCallbacks();
    scheduler->retain();
    _scheduler->release();
    _scheduler = scheduler;
}

bool Node::isScheduled(const std::string& key) const { return _scheduler->isScheduled(key, this); }

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

// The paused flag is !_running, so an update scheduled before the node enters waits for the resume
// in onEnter.
void Node::scheduleUpdateWithPriority(int priority) { _scheduler->scheduleUpdate(this, priority, !_running); }

void Node::unscheduleUpdate() { _scheduler->unscheduleUpdate(this); }

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0.0f, CC_REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, CC_REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat, float delay,
                    const std::string& key) {
    _scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    // Interval 0 with repeat 0 fires the callback once after the delay.
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { _scheduler->unschedule(key, this); }

void Node::unscheduleAllCallbacks() { _scheduler->unscheduleAllForTarget(this); }

void Node::resume() {
    // Scheduler and event listeners are resumed together, as pause stops them together.
    _scheduler->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause() {
    _scheduler->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

}  // namespace cocos2d
