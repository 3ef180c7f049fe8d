// A clipped view onto a larger inner container: dragging (with bounce or clamping), the 7/160-inch
// threshold before a child's touch becomes a scroll, inertia from the last moves, eased
// auto-scrolling that brakes outside the bounds, and the stock event numbers. The inertia can be
// tuned: a time factor scales its duration, a velocity factor its distance, and a maximum speed
// caps the release velocity (0: no cap).
#pragma once

#include <deque>
#include <functional>

#include "ui/UILayout.h"

namespace cocos2d {
namespace ui {

class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    // The constants of the stock feel.
    static constexpr float kMoveInch = 7.0f / 160.0f;
    static constexpr float kInertiaMovementFactor = 0.7f;
    static constexpr float kBrakingFactor = 0.05f;
    static constexpr float kBounceBackDuration = 1.0f;
    static constexpr int kVelocitySamples = 5;

    static ScrollView* create();
    bool init() override;

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    Layout* getInnerContainer() const { return _innerContainer; }
    // At least the view's size; the top edge stays at the view's top.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }

    // The inertia's tuning.
    void setAutoScrollTimeFactor(float factor) { _autoScrollTimeFactor = factor; }
    float getAutoScrollTimeFactor() const { return _autoScrollTimeFactor; }
    void setAutoScrollVelocityFactor(float factor) { _autoScrollVelocityFactor = factor; }
    float getAutoScrollVelocityFactor() const { return _autoScrollVelocityFactor; }
    void setMaxSpeed(float speed) { _maxSpeed = speed; }
    float getMaxSpeed() const { return _maxSpeed; }

    // The distance and duration an inertia scroll takes for a release velocity.
    Vec2 inertiaDistance(const Vec2& velocity) const;
    float inertiaDuration(const Vec2& velocity) const;

    void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    // --- scrolling by program (time in seconds)
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);
    // 0 with nothing to scroll along that axis.
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;
    Vec2 getScrolledPercentBothDirection() const;
    void stopAutoScroll() { _autoScrolling = false; }
    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // --- the scroll bar: a thin bar along each scrolling axis, shown while the content moves
    // (and for the auto-hide time after), sized by how much of the content is in view
    void setScrollBarEnabled(bool enabled) { _scrollBarEnabled = enabled; }
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarColor(const Color3B& color) { _scrollBarColor = color; }
    const Color3B& getScrollBarColor() const { return _scrollBarColor; }
    void setScrollBarOpacity(uint8_t opacity) { _scrollBarOpacity = opacity; }
    uint8_t getScrollBarOpacity() const { return _scrollBarOpacity; }
    void setScrollBarWidth(float width) { _scrollBarWidth = width; }
    float getScrollBarWidth() const { return _scrollBarWidth; }
    void setScrollBarAutoHideEnabled(bool enabled) { _scrollBarAutoHide = enabled; }
    bool isScrollBarAutoHideEnabled() const { return _scrollBarAutoHide; }
    void setScrollBarAutoHideTime(float seconds) { _scrollBarAutoHideTime = seconds; }
    float getScrollBarAutoHideTime() const { return _scrollBarAutoHideTime; }
    void setScrollBarPositionFromCorner(const Vec2& position) { _scrollBarPositionFromCorner = position; }
    const Vec2& getScrollBarPositionFromCorner() const { return _scrollBarPositionFromCorner; }

    // --- children go to the inner container
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    long getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void update(float dt) override;
    void onEnter() override;
    void adaptRenderers() override;
    // The bars drawn (null until first needed).
    LayerColor* getVerticalScrollBar() const { return _verticalBar; }
    LayerColor* getHorizontalScrollBar() const { return _horizontalBar; }
    std::string getDescription() const override { return "ScrollView"; }

protected:
    ScrollView() = default;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void onSizeChanged() override;
    void doLayout() override;

    void handlePressLogic(Touch* touch);
    void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    // Records one move and the frame time since the previous one (the last kVelocitySamples kept).
    void gatherTouchMove(const Vec2& delta);
    Vec2 calculateTouchMoveVelocity() const;
    Vec2 flattenVectorByDirection(const Vec2& v) const;
    // How far (container position + addition) is outside the bounds, as the move that puts it back.
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) const;
    bool isOutOfBoundary() const { return !getHowMuchOutOfBoundary().equals(Vec2::ZERO); }
    bool scrollChildren(const Vec2& delta);
    void moveInnerContainer(const Vec2& delta, bool canStartBounceBack);
    bool startBounceBackIfNeeded();
    virtual void startInertiaScroll(const Vec2& velocity);
    void startAutoScroll(const Vec2& delta, float time, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float time, bool attenuated);
    void jumpToDestination(const Vec2& destination);
    bool isNecessaryAutoScrollBrake();
    virtual void processAutoScrolling(float dt);
    void dispatchEvent(EventType type);
    // Called on every container move; list views hang their item bookkeeping here.
    virtual void onInnerContainerMoved() {}
    float pointsToInches(const Vec2& distance) const;

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    bool _bounceEnabled = false;
    bool _inertiaScrollEnabled = true;
    float _touchTotalTimeThreshold = 0.5f;
    float _autoScrollTimeFactor = 1.0f;
    float _autoScrollVelocityFactor = 1.0f;
    float _maxSpeed = 0.0f;

    bool _bePressed = false;
    bool _scrolling = false;
    bool _isInterceptTouch = false;
    double _frameClock = 0;
    double _touchMovePreviousTimestamp = 0;
    std::deque<Vec2> _touchMoveDisplacements;
    std::deque<float> _touchMoveTimeDeltas;

    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0;
    float _autoScrollAccumulatedTime = 0;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;

    ccScrollViewCallback _eventCallback;

    bool _scrollBarEnabled = true;
    Color3B _scrollBarColor{52, 65, 87};
    uint8_t _scrollBarOpacity = 102;
    float _scrollBarWidth = 4;
    bool _scrollBarAutoHide = true;
    float _scrollBarAutoHideTime = 0.2f;
    Vec2 _scrollBarPositionFromCorner{20, 20};
    LayerColor* _verticalBar = nullptr;
    LayerColor* _horizontalBar = nullptr;
    double _lastMoveClock = -1e9;
};

}  // namespace ui
}  // namespace cocos2d
