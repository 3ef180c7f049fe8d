// Keeps a node placed and sized relative to its parent: pinned to an edge with a margin, at a
// fraction of the parent's size, or stretched between two margins. refreshLayout applies the rules
// to the owner and then to the owner's children, so one call lays out a whole subtree.
#pragma once

#include "2d/Component.h"
#include "base/Types.h"

namespace cocos2d {
namespace ui {

class LayoutComponent : public Component {
public:
    // Both number the low edge 1, the high edge 2 and Center 3 (the values Lua sees).
    enum class HorizontalEdge { None, Left, Right, Center };
    enum class VerticalEdge { None, Bottom, Top, Center };

    // The name every layout component carries, so a node holds at most one.
    static const char* const NAME;

    static LayoutComponent* create();
    // The node's layout component, made and attached when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    // Both percent sizes at once (the older interface).
    void setUsingPercentContentSize(bool isUsed);
    bool getUsingPercentContentSize() const;
    void setPercentContentSize(const Vec2& percent);
    Vec2 getPercentContentSize() const;

    // The owner's anchor; setting it keeps the owner's box where it is.
    const Vec2& getAnchorPosition() const;
    void setAnchorPosition(const Vec2& point);
    // Moves the owner and recomputes the position percents and all four margins from the parent.
    const Vec2& getPosition() const;
    void setPosition(const Vec2& position);

    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    // Turning it on drops the horizontal edge.
    void setPositionPercentXEnabled(bool isUsed);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }
    void setPositionPercentYEnabled(bool isUsed);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    // Any edge but None turns the x position percent off.
    void setHorizontalEdge(HorizontalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setVerticalEdge(VerticalEdge edge);

    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }

    // Resizes the owner and recomputes the size percents and all four margins from the parent.
    const Size& getSize() const;
    void setSize(const Size& size);

    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    // Turning it on drops width stretching.
    void setPercentWidthEnabled(bool isUsed);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setPercentHeightEnabled(bool isUsed);
    float getSizeHeight() const;
    void setSizeHeight(float height);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);

    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    // Turning it on drops the percent width.
    void setStretchWidthEnabled(bool isUsed);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    void setStretchHeightEnabled(bool isUsed);

    // Only the None-edge percent rules apply; edges and stretching are ignored.
    void setPercentOnlyEnabled(bool enable) { _isPercentOnly = enable; }
    // An inactive component leaves its owner (and the owner's subtree) alone on refresh.
    void setActiveEnabled(bool enable) { _active = enable; }
    bool isActiveEnabled() const { return _active; }

    // Places and sizes the owner from its parent's content size, then lays out its children.
    void refreshLayout();

protected:
    LayoutComponent();

private:
    Node* ownerParent() const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    // One axis of the owner's size: `extent` is &Size::width or &Size::height.
    void setExtent(float Size::*extent, float value);
    void setExtentPercent(float Size::*extent, float percent);

    HorizontalEdge _horizontalEdge = HorizontalEdge::None;
    VerticalEdge _verticalEdge = VerticalEdge::None;
    float _leftMargin = 0;
    float _rightMargin = 0;
    float _bottomMargin = 0;
    float _topMargin = 0;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0;
    bool _usingPercentWidth = false;
    float _percentHeight = 0;
    bool _usingPercentHeight = false;
    bool _active = true;
    bool _isPercentOnly = false;
};

}  // namespace ui
}  // namespace cocos2d
