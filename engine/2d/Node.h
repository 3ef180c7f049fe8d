// The scene-graph node: a transform relative to its parent, children drawn in local z order,
// running state that pauses its schedules and listeners, and name/tag lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Ref.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cocos2d {

class Component;
class EventDispatcher;
class Renderer;
class Scene;

class Node : public Ref {
public:
    // The value `_tag` starts with, so a node whose tag was never set reports -1 from `getTag`.
    static const int INVALID_TAG = -1;

    // Bits for the `uint32_t` flags that `visit` and `draw` receive. `FLAGS_DIRTY_MASK` is 1 | 2 =
    // 3, so it covers the transform and content-size bits but not `FLAGS_RENDER_AS_3D`, which is
    // 8.
    enum {
        FLAGS_TRANSFORM_DIRTY = (1 << 0),
        FLAGS_CONTENT_SIZE_DIRTY = (1 << 1),
        FLAGS_RENDER_AS_3D = (1 << 3),
        FLAGS_DIRTY_MASK = (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY),
    };

    // The constructor is protected, so code outside the class and its subclasses gets nodes
    // through this factory rather than through new.
    static Node* create();
    // How many nodes are between onEnter and onExit.
    static int getAttachedNodeCount();

    ~Node() override;
    // Always succeeds at this level; `Sprite::initWithTexture` calls `Node::init` first and stops
    // when it returns false, so a subclass override that can fail makes sprite set-up fail too.
    virtual bool init() { return true; }
    virtual std::string getDescription() const;

    // --- z order
    virtual void setLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const { return _localZOrder; }
    // Forwards to the virtual `setLocalZOrder`, so a subclass override of that setter also sees z
    // changes made through this name.
    void setZOrder(int z) { setLocalZOrder(z); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    // Compared after local z order when children are sorted, as the tie-breaker between equal z
    // values; `s_globalOrderOfArrival` is a single static counter shared by every node.
    unsigned int getOrderOfArrival() const { return _orderOfArrival; }
    void updateOrderOfArrival();

    // --- geometry
    virtual void setPosition(const Vec2& position);
    // `setPositionX` and `setPositionY` both call this two-float overload with the other
    // coordinate unchanged, so an override here also catches those two setters.
    virtual void setPosition(float x, float y);
    virtual const Vec2& getPosition() const { return _position; }
    // Writes the two coordinates through the out-pointers instead of returning a reference.
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, _position.y); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(_position.x, y); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setPositionZ(float z);
    virtual float getPositionZ() const { return _positionZ; }
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }

    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    // Returns only `_scaleX`: after `setScale(2, 3)` this gives 2, so code using different X and Y
    // scales must read `getScaleX` and `getScaleY` instead.
    virtual float getScale() const { return _scaleX; }
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    // Degrees, clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotation; }
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    // Returns the stored `_anchorPointInPoints` field rather than computing anchor point times
    // content size on each call.
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    // Scene sets the underlying `_ignoreAnchorPointForPosition` field to true directly in its
    // constructor instead of calling this virtual setter.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    virtual Rect getBoundingBox() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // --- colour and opacity (passed down to children when cascading is on)
    virtual void setOpacity(uint8_t opacity);
    // The opacity set on this node itself, as opposed to `_displayedOpacity`, which
    // `updateDisplayedOpacity` takes a parent opacity for; both start at 255, and Sprite draws
    // with the displayed value.
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setColor(const Color3B& color);
    // The colour set on this node itself; `getDisplayedColor` returns the separate
    // `_displayedColor`, which Sprite uses when drawing. Both start as white {255, 255, 255}.
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void setCascadeColorEnabled(bool enabled);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }

    // --- children
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // `static_cast` does no runtime check, so T must be a pointer to the type the found child
    // really is; whatever the non-template lookup returns, a miss included, is simply cast to T.
    template <typename T>
    T getChildByName(const std::string& name) const {
        return static_cast<T>(getChildByName(name));
    }
    // Hands out the live container by reference, not a copy; inserting or erasing through it
    // bypasses `addChild`, `removeChild` and the parent link they manage.
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    // The container's size converted to long.
    virtual long getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Stable by local z order, then order of arrival.
    virtual void sortAllChildren();
    // The Scene this node belongs to, or nullptr.
    virtual Scene* getScene() const;

    // --- identity and user data
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name) { _name = name; }
    // `setUserData` only stores the raw pointer; unlike the user object it is not retained, so the
    // caller keeps ownership and must keep it alive.
    virtual void* getUserData() { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    // Retained.
    virtual void setUserObject(Ref* userObject);

    // --- life cycle
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops this node's schedules, recursively.
    virtual void cleanup();
    // The callback is copied into `_onEnterCallback`; passing an empty `std::function` clears any
    // earlier one, and likewise for the exit callback.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }

    // --- components (named; the node holds a reference to each and releases them when it dies)
    // Refused (false, one log line) for null, a component that already has an owner, or a name
    // this node already holds.
    virtual bool addComponent(Component* component);
    // Non-virtual, so subclasses cannot change how a component is found by name.
    Component* getComponent(const std::string& name) const;
    virtual bool removeComponent(const std::string& name);
    // Only this very component: another one of the same name stays.
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // --- drawing
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void visit();

    // --- transforms
    virtual const Mat4& getNodeToParentTransform() const;
    // A transform applied after the node's own position, rotation, scale and skew (nullptr: none).
    void setAdditionalTransform(const Mat4* additionalTransform);
    virtual Mat4 getParentToNodeTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // A point of the node's space in its parent's space (the node's own position, rotation, scale,
    // skew and additional transform applied).
    Vec2 transformPoint(Vec2 point) const;

    // --- events
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // --- scheduling (through this node's scheduler; paused while the node isn't running)
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() const { return _scheduler; }
    bool isScheduled(const std::string& key) const;
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Every callback variant is identified by its string key, which `isScheduled` and `unschedule`
    // take to find it again.
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    virtual void resume();
    virtual void pause();
    // Empty by default; the void cast only keeps the unused parameter from drawing a compiler
    // warning.
    virtual void update(float delta) { (void)delta; }

protected:
    // Protected, so instances come from `create` or a subclass factory such as `Scene::create` or
    // `Sprite::create`, which calls an init method before handing the object out.
    Node();

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, long index, bool doCleanup);
    void insertChild(Node* child, int z);
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    void markTransformDirty();
    void updateCascadeOpacity();
    void updateCascadeColor();
    void cascadeIntoNewChild(Node* child);

    // Transform inputs; the defaults (no rotation, unit scale, no skew) leave the node's own
    // rotation, scale and skew at identity.
    float _rotation = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    // In points; Scene sets it to the window size, and Sprite to the untrimmed frame size given to
    // `setTextureRect`.
    Size _contentSize;
    bool _contentSizeDirty = true;
    bool _ignoreAnchorPointForPosition = false;

    Mat4 _modelViewTransform;
    // `mutable` so that const getters such as `getNodeToParentTransform` can refresh this cached
    // matrix.
    mutable Mat4 _transform;
    Mat4 _additionalTransform;
    bool _hasAdditionalTransform = false;
    // Both mutable flags start true, so the cached matrices count as stale until first computed.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _transformUpdated = true;

    int _localZOrder = 0;
    unsigned int _orderOfArrival = 0;
    float _globalZOrder = 0.0f;

    Vector<Node*> _children;
    // A plain, non-owning pointer returned by `getParent`; it starts as nullptr until the node is
    // given a parent.
    Node* _parent = nullptr;
    int _tag = INVALID_TAG;
    std::string _name;
    void* _userData = nullptr;
    // `setUserObject` retains what it stores here, so this pointer carries a reference the node
    // holds.
    Ref* _userObject = nullptr;

    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    bool _running = false;
    bool _visible = true;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;

    // The displayed values start equal to the real ones: fully opaque and white.
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor{255, 255, 255};
    Color3B _realColor{255, 255, 255};
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    ccScriptType _scriptType = kScriptTypeNone;
    Vector<Component*> _components;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;

    // A static counter behind `getAttachedNodeCount`, shared by every node rather than kept per
    // instance.
    static int s_attachedNodeCount;
    // A single static counter for all nodes, separate from each node's own `_orderOfArrival`
    // field.
    static unsigned int s_globalOrderOfArrival;
};

}  // namespace cocos2d
