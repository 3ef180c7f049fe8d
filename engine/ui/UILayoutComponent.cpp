// Both axes follow the same rules with the edges named differently (left/bottom is the low edge,
// right/top the high one), so the rules are written once per axis.
#include "ui/UILayoutComponent.h"

#include <algorithm>

#include "2d/Node.h"
#include "ui/UIHelper.h"

namespace cocos2d {
namespace ui {

namespace {

// The axis-neutral edge: Low stands for Left or Bottom, High for Right or Top.
enum class Edge { None, Low, High, Center };

// None, and any value not listed, maps to Edge::None.
Edge edgeOf(LayoutComponent::HorizontalEdge e) {
    switch (e) {
        case LayoutComponent::HorizontalEdge::Left:
            return Edge::Low;
        case LayoutComponent::HorizontalEdge::Right:
            return Edge::High;
        case LayoutComponent::HorizontalEdge::Center:
            return Edge::Center;
        default:
            return Edge::None;
    }
}

Edge edgeOf(LayoutComponent::VerticalEdge e) {
    switch (e) {
        case LayoutComponent::VerticalEdge::Bottom:
            return Edge::Low;
        case LayoutComponent::VerticalEdge::Top:
            return Edge::High;
        case LayoutComponent::VerticalEdge::Center:
            return Edge::Center;
        default:
            return Edge::None;
    }
}

// One axis of the rules.
struct Axis {
    // refreshLayout fills one of these per axis from that axis's fields; the edge picks which rule
    // in place applies.
    Edge edge;
    bool stretch, usePercentSize, usePercentPosition, percentOnly;
    float percentSize, percentPosition, lowMargin, highMargin;

    // The owner's extent along the axis from the parent's, the anchor fraction and the current
    // extent and position.
    void place(float parent, float anchor, float& size, float& position) const {
        // Examples with a parent 200 wide, anchor 0.5 and width 40. Low with margin 10 puts the
        // position at 10 + 20 = 30. High with margin 10 puts it at 200 - (10 + 20) = 170. Center
        // with stretch and margins 10 and 30 gives width 160 at 10 + 80 = 90.
        switch (edge) {
            case Edge::None:
                // Stretching without an edge keeps the percent size, measured from the low margin.
                if (stretch && !percentOnly) {
                    size = parent * percentSize;
                    position = lowMargin + anchor * size;
                } else {
                    if (usePercentPosition) position = parent * percentPosition;
                    if (usePercentSize) size = parent * percentSize;
                }
                break;
            case Edge::Low:
            case Edge::High:
                // Percent-only leaves a pinned axis untouched, both size and position.
                if (percentOnly) break;
                // On a pinned edge, stretching keeps the percent size, as the edgeless case does;
                // the margin on the pinned side then fixes the position.
                if (usePercentSize || stretch) size = parent * percentSize;
                position = edge == Edge::Low ? lowMargin + anchor * size : parent - (highMargin + (1 - anchor) * size);
                break;
            case Edge::Center:
                if (percentOnly) break;
                if (stretch) {
                    // Stretching between both margins never goes below zero, however small the
                    // parent.
                    size = std::max(0.0f, parent - lowMargin - highMargin);
                    position = lowMargin + anchor * size;
                } else {
                    if (usePercentSize) size = parent * percentSize;
                    // A centred axis without stretching is placed by the position percent; for
                    // example, 0.5 of 200 is 100.
                    position = parent * percentPosition;
                }
                break;
        }
    }
};

// The gaps between the owner's box and the parent's two edges along one axis.
void marginsOf(float parent, float anchor, float size, float position, float& low, float& high) {
    // Example: parent 200, anchor 0.5, size 40 at position 100 gives both margins 80.
    low = position - anchor * size;
    high = parent - (position + (1 - anchor) * size);
}

// A fraction of the parent's extent; a parent of no extent gives 0, and a value it governs becomes 0.
float fractionOf(float value, float parent, bool governed, float& out) {
    // Example: 50 in a parent of 200 stores 0.25 and returns 50 unchanged. In a parent of zero
    // extent it stores 0, and returns 0 when the percent governs that value, otherwise 50.
    if (parent != 0) {
        out = value / parent;
        return value;
    }
    out = 0;
    return governed ? 0.0f : value;
}

}  // namespace

// Every component carries this name, so getComponent(NAME) finds a node's one layout component.
const char* const LayoutComponent::NAME = "__ui_layout";

LayoutComponent::LayoutComponent() { _name = NAME; }

LayoutComponent* LayoutComponent::create() {
    auto* component = new LayoutComponent();
    return autoreleasedIf(component, component->init());
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (node == nullptr) return nullptr;
    // An existing component is returned as it is, so binding twice does not add a second.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(NAME))) return existing;
    LayoutComponent* component = create();
    // Returns nullptr when the node does not take the component.
    return node->addComponent(component) ? component : nullptr;
}

Node* LayoutComponent::ownerParent() const { return _owner != nullptr ? _owner->getParent() : nullptr; }

void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = ownerParent();
    // Margins need a parent; without one they keep their old values.
    if (parent == nullptr) return;
    marginsOf(parent->getContentSize().width, _owner->getAnchorPoint().x, _owner->getContentSize().width,
              _owner->getPosition().x, _leftMargin, _rightMargin);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    marginsOf(parent->getContentSize().height, _owner->getAnchorPoint().y, _owner->getContentSize().height,
              _owner->getPosition().y, _bottomMargin, _topMargin);
}

// Sets both axis flags; the getter reports true only when both are on.
void LayoutComponent::setUsingPercentContentSize(bool isUsed) { _usingPercentWidth = _usingPercentHeight = isUsed; }

bool LayoutComponent::getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

Vec2 LayoutComponent::getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }

const Vec2& LayoutComponent::getAnchorPosition() const {
    return _owner != nullptr ? _owner->getAnchorPoint() : Vec2::ZERO;
}

void LayoutComponent::setAnchorPosition(const Vec2& point) {
    if (_owner == nullptr) return;
    // Comparing the bounding-box origins before and after the anchor change gives the shift that
    // keeps the box in place. Example: width 100, anchor x from 0 to 1; the origin moves 100 left,
    // so position x grows by 100. Going through setPosition also refreshes the percents and
    // margins.
    const Rect before = _owner->getBoundingBox();
    _owner->setAnchorPoint(point);
    const Rect after = _owner->getBoundingBox();
    const Vec2& p = _owner->getPosition();
    setPosition(Vec2(p.x + before.origin.x - after.origin.x, p.y + before.origin.y - after.origin.y));
}

const Vec2& LayoutComponent::getPosition() const { return _owner != nullptr ? _owner->getPosition() : Vec2::ZERO; }

void LayoutComponent::setPosition(const Vec2& position) {
    if (_owner == nullptr) return;
    Node* parent = ownerParent();
    // Without a parent the position is set as given, and the percents and margins stay as they
    // were.
    if (parent == nullptr) {
        _owner->setPosition(position);
        return;
    }
    const Size& parentSize = parent->getContentSize();
    // The x percent governs when it is in use or the edge is Center, since place positions a
    // centred axis by the percent.
    const float x = fractionOf(position.x, parentSize.width,
                               _usingPositionPercentX || _horizontalEdge == HorizontalEdge::Center, _positionPercentX);
    const float y = fractionOf(position.y, parentSize.height,
                               _usingPositionPercentY || _verticalEdge == VerticalEdge::Center, _positionPercentY);
    _owner->setPosition(Vec2(x, y));
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setPositionPercentXEnabled(bool isUsed) {
    _usingPositionPercentX = isUsed;
    // Percent positioning and a horizontal edge exclude each other.
    if (isUsed) _horizontalEdge = HorizontalEdge::None;
}

void LayoutComponent::setPositionPercentX(float percent) {
    _positionPercentX = percent;
    // The percent is always stored, but it moves the owner only when it governs x and there is a
    // parent.
    if (!_usingPositionPercentX && _horizontalEdge != HorizontalEdge::Center) return;
    if (Node* parent = ownerParent()) {
        _owner->setPositionX(parent->getContentSize().width * percent);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPositionPercentYEnabled(bool isUsed) {
    _usingPositionPercentY = isUsed;
    if (isUsed) _verticalEdge = VerticalEdge::None;
}

void LayoutComponent::setPositionPercentY(float percent) {
    _positionPercentY = percent;
    if (!_usingPositionPercentY && _verticalEdge != VerticalEdge::Center) return;
    if (Node* parent = ownerParent()) {
        _owner->setPositionY(parent->getContentSize().height * percent);
        refreshVerticalMargin();
    }
}

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
    _horizontalEdge = edge;
    // Center also turns the percent flag off, yet place still reads the stored percent for a
    // Center edge.
    if (edge != HorizontalEdge::None) _usingPositionPercentX = false;
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
    _verticalEdge = edge;
    if (edge != VerticalEdge::None) _usingPositionPercentY = false;
}

const Size& LayoutComponent::getSize() const { return _owner != nullptr ? _owner->getContentSize() : Size::ZERO; }

void LayoutComponent::setSize(const Size& size) {
    if (_owner == nullptr) return;
    Node* parent = ownerParent();
    if (parent == nullptr) {
        _owner->setContentSize(size);
        return;
    }
    const Size& parentSize = parent->getContentSize();
    // The width percent governs when percent width is on, or when stretching is on without a
    // Center edge, where place sizes the axis from the percent.
    const float w = fractionOf(size.width, parentSize.width,
                               _usingPercentWidth || (_horizontalEdge != HorizontalEdge::Center && _usingStretchWidth),
                               _percentWidth);
    const float h = fractionOf(size.height, parentSize.height,
                               _usingPercentHeight || (_verticalEdge != VerticalEdge::Center && _usingStretchHeight),
                               _percentHeight);
    _owner->setContentSize(Size(w, h));
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

float LayoutComponent::getSizeWidth() const { return getSize().width; }
float LayoutComponent::getSizeHeight() const { return getSize().height; }
void LayoutComponent::setSizeWidth(float width) { setExtent(&Size::width, width); }
void LayoutComponent::setSizeHeight(float height) { setExtent(&Size::height, height); }
void LayoutComponent::setPercentWidth(float percent) { setExtentPercent(&Size::width, percent); }
void LayoutComponent::setPercentHeight(float percent) { setExtentPercent(&Size::height, percent); }

void LayoutComponent::setExtent(float Size::*extent, float value) {
    if (_owner == nullptr) return;
    const bool horizontal = extent == &Size::width;
    Size size = _owner->getContentSize();
    Node* parent = ownerParent();
    if (parent == nullptr) {
        size.*extent = value;
        _owner->setContentSize(size);
        return;
    }
    // Unlike setSize, only the percent flag counts as governing here.
    size.*extent =
        fractionOf(value, parent->getContentSize().*extent, horizontal ? _usingPercentWidth : _usingPercentHeight,
                   horizontal ? _percentWidth : _percentHeight);
    _owner->setContentSize(size);
    horizontal ? refreshHorizontalMargin() : refreshVerticalMargin();
}

void LayoutComponent::setExtentPercent(float Size::*extent, float percent) {
    const bool horizontal = extent == &Size::width;
    (horizontal ? _percentWidth : _percentHeight) = percent;
    Node* parent = ownerParent();
    // With no owner, ownerParent gives null, so only the stored percent changes.
    if (!(horizontal ? _usingPercentWidth : _usingPercentHeight) || parent == nullptr) return;
    Size size = _owner->getContentSize();
    size.*extent = parent->getContentSize().*extent * percent;
    _owner->setContentSize(size);
    horizontal ? refreshHorizontalMargin() : refreshVerticalMargin();
}

void LayoutComponent::setPercentWidthEnabled(bool isUsed) {
    _usingPercentWidth = isUsed;
    // Percent size and stretching exclude each other on each axis.
    if (isUsed) _usingStretchWidth = false;
}

void LayoutComponent::setPercentHeightEnabled(bool isUsed) {
    _usingPercentHeight = isUsed;
    if (isUsed) _usingStretchHeight = false;
}

void LayoutComponent::setStretchWidthEnabled(bool isUsed) {
    _usingStretchWidth = isUsed;
    if (isUsed) _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool isUsed) {
    _usingStretchHeight = isUsed;
    if (isUsed) _usingPercentHeight = false;
}

void LayoutComponent::refreshLayout() {
    // An inactive component or an owner with no parent changes nothing, and its subtree is not
    // walked either.
    if (!_active) return;
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    const Size& parentSize = parent->getContentSize();
    const Vec2& anchor = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();
    // The margins fed in are the stored ones; refreshLayout never recomputes them, so they act as
    // the rules the owner keeps.
    const Axis horizontal{edgeOf(_horizontalEdge), _usingStretchWidth, _usingPercentWidth,
                          _usingPositionPercentX,  _isPercentOnly,     _percentWidth,
                          _positionPercentX,       _leftMargin,        _rightMargin};
    const Axis vertical{edgeOf(_verticalEdge),  _usingStretchHeight, _usingPercentHeight,
                        _usingPositionPercentY, _isPercentOnly,      _percentHeight,
                        _positionPercentY,      _bottomMargin,       _topMargin};
    horizontal.place(parentSize.width, anchor.x, size.width, position.x);
    vertical.place(parentSize.height, anchor.y, size.height, position.y);
    _owner->setPosition(position);
    _owner->setContentSize(size);
    // Then each child's own component refreshes against this owner's new size, unless the layout
    // system is switched off.
    Helper::doLayout(_owner);
}

}  // namespace ui
}  // namespace cocos2d
