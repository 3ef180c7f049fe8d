/*
 * Lays out a scrollable line of widgets in one of two modes, chosen by whether any virtual-list
 * model type has been registered. In stock mode the widgets live in _items; doLayout gives each
 * one a linear layout parameter and sizes the inner container, but only after a setter has marked
 * _refreshViewDirty. In virtual mode, _rows holds one type per row and _offsets holds each row's
 * start, so only the rows near the view get an item, which is taken from its type's pool or
 * cloned. exLayout rebuilds the virtual view from _pendingOffset whenever _exDirty is set, and
 * every container move afterwards runs updateExItems. Magnetic snapping and selection tracking
 * serve both modes through magneticItemCount and itemAxisPoint.
 */
#include "ui/UIListView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Log.h"

namespace cocos2d {
namespace ui {

// Standard two-step creation: a failed init deletes the object at once, and a successful one hands
// it to the autorelease pool.
ListView* ListView::create() {
    auto* view = new ListView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// Drops the reference held for the stock model, the one each row holds for its current item, and
// the pool's reference to each hidden spare item.
ListView::~ListView() {
    CC_SAFE_RELEASE(_model);
    for (ExRow& row : _rows) CC_SAFE_RELEASE(row.item);
    for (auto& entry : _exModels) {
        CC_SAFE_RELEASE(entry.second.model);
        for (Widget* w : entry.second.pool) w->release();
    }
}

bool ListView::init() {
    ScrollView::init();
    setDirection(Direction::VERTICAL);
    // Starts with one entry, the leading padding, so exContentLength and exRowLead can read
    // _offsets before any row exists.
    _offsets.assign(1, 0.0);
    return true;
}

// Both dirty flags are set because either mode may be active when the direction changes.
void ListView::setDirection(Direction direction) {
    ScrollView::setDirection(direction);
    if (direction == Direction::VERTICAL) _innerContainer->setLayoutType(Layout::Type::VERTICAL);
    if (direction == Direction::HORIZONTAL) _innerContainer->setLayoutType(Layout::Type::HORIZONTAL);
    _refreshViewDirty = true;
    _exDirty = true;
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    _refreshViewDirty = true;
    _exDirty = true;
}

// ---------------------------------------------------------------- stock items

void ListView::setItemModel(Widget* model) {
    // A null model leaves the current one in place.
    if (model == nullptr) {
        log("ListView: setItemModel needs a widget");
        return;
    }
    model->retain();
    CC_SAFE_RELEASE(_model);
    _model = model;
}

// Does nothing until setItemModel has given a model; each call adds a fresh clone.
void ListView::pushBackDefaultItem() {
    if (_model) pushBackCustomItem(_model->clone());
}

void ListView::insertDefaultItem(long index) {
    if (_model) insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, _items.size()); }

void ListView::insertCustomItem(Widget* item, long index) {
    // A widget that already has a parent is refused, so the same item cannot be added twice.
    if (item == nullptr || item->getParent() != nullptr) return;
    // The index is clamped to [0, size]: with 3 items, 10 becomes 3 (append) and -5 becomes 0.
    index = std::max(0L, std::min(index, _items.size()));
    _items.insert(index, item);
    _innerContainer->addChild(item);
    _refreshViewDirty = true;
}

void ListView::removeLastItem() { removeItem(_items.size() - 1); }

void ListView::removeItem(long index) {
    Widget* item = getItem(index);
    if (item == nullptr) return;
    RefPtrGuard guard(item);
    _items.erase(index);
    _innerContainer->removeChild(item, true);
    // Pulls the selection back onto the new last item, so removing from a 3-item list with index 2
    // selected leaves 1, and emptying the list leaves -1.
    if (_curSelectedIndex >= _items.size()) _curSelectedIndex = _items.size() - 1;
    _refreshViewDirty = true;
}

void ListView::removeAllItems() {
    for (Widget* item : _items) _innerContainer->removeChild(item, true);
    _items.clear();
    _curSelectedIndex = -1;
    _refreshViewDirty = true;
}

Widget* ListView::getItem(long index) const { return _items.at(index); }

long ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

void ListView::setGravity(Gravity gravity) {
    _gravity = gravity;
    _refreshViewDirty = _exDirty = true;
}

void ListView::setItemsMargin(float margin) {
    _itemsMargin = margin;
    _refreshViewDirty = _exDirty = true;
    // Offsets include the margin after each row, so they must all be rebuilt; rebuildOffsets(0)
    // also re-reads every row length.
    rebuildOffsets(0);
}

void ListView::setPadding(float left, float top, float right, float bottom) {
    _leftPadding = left;
    _topPadding = top;
    _rightPadding = right;
    _bottomPadding = bottom;
    _refreshViewDirty = _exDirty = true;
    rebuildOffsets(0);
}
void ListView::setLeftPadding(float v) { setPadding(v, _topPadding, _rightPadding, _bottomPadding); }
void ListView::setTopPadding(float v) { setPadding(_leftPadding, v, _rightPadding, _bottomPadding); }
void ListView::setRightPadding(float v) { setPadding(_leftPadding, _topPadding, v, _bottomPadding); }
void ListView::setBottomPadding(float v) { setPadding(_leftPadding, _topPadding, _rightPadding, v); }

// Places the stock item through a linear layout parameter. The first item gets the leading
// padding, every later item gets _itemsMargin before it, and in a vertical list the last item also
// gets the bottom padding.
void ListView::remedyLayoutParameter(Widget* item, long index) {
    auto* param = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    if (param == nullptr) {
        param = LinearLayoutParameter::create();
        item->setLayoutParameter(param);
    }
    using G = LinearLayoutParameter::LinearGravity;
    // Indexed by Gravity's value, so this table must stay in the same order as the enum.
    static const G kGravity[] = {G::LEFT, G::RIGHT, G::CENTER_HORIZONTAL, G::TOP, G::BOTTOM, G::CENTER_VERTICAL};
    param->setGravity(kGravity[static_cast<int>(_gravity)]);
    const bool first = index == 0, last = index == _items.size() - 1;
    Margin m;
    if (_direction == Direction::HORIZONTAL) {
        m.top = _topPadding;
        m.bottom = _bottomPadding;
        m.left = first ? _leftPadding : _itemsMargin;
        // The stock list never gives the last item of a horizontal list its right padding.
    } else {
        m.left = _leftPadding;
        m.right = _rightPadding;
        m.top = first ? _topPadding : _itemsMargin;
        if (last) m.bottom = _bottomPadding;
    }
    param->setMargin(m);
}

void ListView::updateInnerContainerSize() {
    const long n = _items.size();
    if (_direction == Direction::HORIZONTAL) {
        // Example, vertical: three items 50 high with padding 10 and 10 and margin 5 give
        // 10+10+2*5+150 = 180.
        float total = _leftPadding + _rightPadding + std::max(0L, n - 1) * _itemsMargin;
        for (Widget* item : _items) total += item->getContentSize().width;
        setInnerContainerSize(Size(total, _contentSize.height));
    } else {
        float total = _topPadding + _bottomPadding + std::max(0L, n - 1) * _itemsMargin;
        for (Widget* item : _items) total += item->getContentSize().height;
        setInnerContainerSize(Size(_contentSize.width, total));
    }
}

void ListView::refreshView() {
    _refreshViewDirty = true;
    _exDirty = true;
    doLayout();
}

void ListView::doLayout() {
    // Virtual mode ignores the stock flag and items entirely; its layout runs only while _exDirty
    // is set.
    if (exMode()) {
        if (_exDirty) exLayout();
        return;
    }
    if (!_refreshViewDirty) return;
    // Z order follows list order, so later items draw over earlier ones.
    for (long i = 0; i < _items.size(); ++i) {
        _items.at(i)->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(_items.at(i), i);
    }
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
    _refreshViewDirty = false;
}

// Returns the inner container position that puts the item's anchor point on the given fraction of
// the view. Example: view 400x400, item at left 0 and bottom 600, size 100x100, anchor and ratio
// both (0.5, 0.5): item point (50, 650) minus view point (200, 200) gives (150, -450).
Vec2 ListView::itemDestination(long index, const Vec2& ratio, const Vec2& anchor) {
    Widget* item = getItem(index);
    if (item == nullptr) return getInnerContainerPosition();
    const Size s = item->getContentSize();
    const Vec2 itemPoint(item->getLeftBoundary() + anchor.x * s.width, item->getBottomBoundary() + anchor.y * s.height);
    const Vec2 viewPoint(ratio.x * _contentSize.width, ratio.y * _contentSize.height);
    return viewPoint - itemPoint;
}

// Layout runs first so the item boundaries used for the destination are current.
void ListView::jumpToItem(long index, const Vec2& ratio, const Vec2& anchor) {
    doLayout();
    _innerContainer->forceDoLayout();
    jumpToDestination(itemDestination(index, ratio, anchor));
}

void ListView::scrollToItem(long index, const Vec2& ratio, const Vec2& anchor) {
    scrollToItem(index, ratio, anchor, _scrollTime);
}

void ListView::scrollToItem(long index, const Vec2& ratio, const Vec2& anchor, float time) {
    doLayout();
    _innerContainer->forceDoLayout();
    Vec2 dest = itemDestination(index, ratio, anchor);
    const Size inner = getInnerContainerSize();
    // Keeps the animated target within the container's travel: x in [view width - inner width, 0],
    // and likewise for y.
    dest.x = std::min(0.0f, std::max(dest.x, _contentSize.width - inner.width));
    dest.y = std::min(0.0f, std::max(dest.y, _contentSize.height - inner.height));
    startAutoScrollToDestination(dest, time, true);
}

// ---------------------------------------------------------------- magnetic snap

float ListView::magneticRatio(MagneticType type) const {
    // The anchor as a fraction of the view along the scroll axis, with y running upward. Vertical
    // TOP is 1.0, and LEFT and RIGHT fall back to the middle; BOTH_END is the leading edge (left
    // or top); CENTER, and any other value, gives 0.5.
    const bool horizontal = _direction == Direction::HORIZONTAL;
    switch (type) {
        case MagneticType::BOTH_END:
            return horizontal ? 0.0f : 1.0f;
        case MagneticType::LEFT:
            return horizontal ? 0.0f : 0.5f;
        case MagneticType::RIGHT:
            return horizontal ? 1.0f : 0.5f;
        case MagneticType::TOP:
            return horizontal ? 0.5f : 1.0f;
        case MagneticType::BOTTOM:
            return horizontal ? 0.5f : 0.0f;
        default:
            return 0.5f;
    }
}

float ListView::itemAxisPoint(long index, float ratio) const {
    const bool horizontal = _direction == Direction::HORIZONTAL;
    float low = 0, length = 0;
    if (exMode()) {
        const size_t i = static_cast<size_t>(index);
        length = _rows[i].length;
        const float start = static_cast<float>(exRowLead(i));
        // Virtual rows are measured from the container's leading edge, so a vertical row is turned
        // into a y-up low edge. Example: inner height 1000, start 100, length 50 gives low 850, so
        // ratio 1 gives 900, the row's top.
        low = horizontal ? start : getInnerContainerSize().height - start - length;
    } else {
        const Widget* item = _items.at(index);
        low = horizontal ? item->getLeftBoundary() : item->getBottomBoundary();
        length = (horizontal ? item->getRightBoundary() : item->getTopBoundary()) - low;
    }
    return low + ratio * length;
}

// Returns how far to move the container along the axis so that the item nearest the anchor, after
// travel, lands on it. Example, horizontal: pos.x -100, width 400, ratio 0.5 gives magnet 300;
// items 120 wide at 0, 120, 240 and 360 have points 60, 180, 300 and 420. With travel -150 the
// target is 450, 420 is nearest, and the result is -120.
float ListView::magneticSnapDelta(float ratio, float travel) {
    const bool horizontal = _direction == Direction::HORIZONTAL;
    const Vec2& pos = getInnerContainerPosition();
    const float magnet = (horizontal ? -pos.x + _contentSize.width * ratio : -pos.y + _contentSize.height * ratio);
    // Moving the content by travel shifts the inner point under the magnet by -travel.
    const float target = magnet - travel;
    float best = 0, bestDistance = std::numeric_limits<float>::max();
    for (long i = 0, n = magneticItemCount(); i < n; ++i) {
        const float point = itemAxisPoint(i, ratio);
        const float distance = std::fabs(point - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = point;
        }
    }
    // When no item is tested, best stays 0 and the move brings inner coordinate 0 onto the magnet;
    // the callers check the item count first.
    return magnet - best;
}

void ListView::startMagneticScroll() {
    if (_magneticType == MagneticType::NONE) return;
    doLayout();
    if (magneticItemCount() == 0) return;
    const float along = magneticSnapDelta(magneticRatio(_magneticType), 0);
    Vec2 delta = _direction == Direction::HORIZONTAL ? Vec2(along, 0) : Vec2(0, along);
    // Otherwise the delta is corrected by what getHowMuchOutOfBoundary reports for it, so an edge
    // item may stop short of a middle anchor.
    if (!_magneticAllowedOutOfBoundary) delta += getHowMuchOutOfBoundary(delta);
    // Snaps of less than 1e-4 start no animation.
    if (delta.equals(Vec2::ZERO, 1e-4f)) return;
    startAutoScroll(delta, _scrollTime, true);
}

void ListView::handleReleaseLogic(Touch* touch) {
    RefPtrGuard guard(this);
    ScrollView::handleReleaseLogic(touch);
    // If the base release began an auto scroll, such as inertia, that scroll already ends on a
    // snapped item.
    if (!_autoScrolling) startMagneticScroll();
}

void ListView::startInertiaScroll(const Vec2& velocity) {
    Vec2 delta = flattenVectorByDirection(inertiaDistance(velocity));
    // Layout first so the item positions used for snapping are current.
    if (_magneticType != MagneticType::NONE) doLayout();
    // A target past the bounds is left to the bounce-back.
    if (_magneticType != MagneticType::NONE && magneticItemCount() > 0 &&
        getHowMuchOutOfBoundary(delta).equals(Vec2::ZERO, 0.0f)) {
        const bool horizontal = _direction == Direction::HORIZONTAL;
        const float travel = horizontal ? delta.x : delta.y;
        MagneticType type = _magneticType;
        // BOTH_END snaps on the edge the content moves away from.
        if (type == MagneticType::BOTH_END) {
            if (horizontal)
                type = travel > 0 ? MagneticType::LEFT : MagneticType::RIGHT;
            else
                type = travel > 0 ? MagneticType::BOTTOM : MagneticType::TOP;
        }
        const float along = magneticSnapDelta(magneticRatio(type), travel);
        delta = horizontal ? Vec2(along, 0) : Vec2(0, along);
    }
    startAutoScroll(delta, inertiaDuration(velocity), true);
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtrGuard guard(this);
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (!_touchEnabled || event == TouchEventType::MOVED) return;
    // The item is the sender's ancestor that sits in the inner container.
    for (Widget* w = sender; w != nullptr; w = dynamic_cast<Widget*>(w->getParent())) {
        if (w->getParent() == _innerContainer) {
            // In virtual mode the item is found by searching the rows; stock mode falls through to
            // the same search when the widget is not in _items.
            const long index = exMode() ? -1 : getIndex(w);
            if (index >= 0) {
                _curSelectedIndex = index;
            } else {
                for (size_t i = 0; i < _rows.size(); ++i)
                    if (_rows[i].item == w) _curSelectedIndex = static_cast<long>(i);
            }
            break;
        }
    }
    // BEGAN reports ON_SELECTED_ITEM_START, and any other non-MOVED event reports
    // ON_SELECTED_ITEM_END; the callback is copied so it can replace the listener while it runs.
    if (sender->isHighlighted() && _listViewEventCallback) {
        ccListViewCallback callback = _listViewEventCallback;
        callback(this,
                 event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END);
    }
}

// The clone shares the source's event callback object and gets its own reference to the same item
// model, not a copy of it.
void ListView::copySpecialProperties(Widget* model) {
    ScrollView::copySpecialProperties(model);
    if (auto* m = dynamic_cast<ListView*>(model)) {
        setItemModel(m->_model);
        setPadding(m->_leftPadding, m->_topPadding, m->_rightPadding, m->_bottomPadding);
        setGravity(m->_gravity);
        setItemsMargin(m->_itemsMargin);
        setScrollDuration(m->_scrollTime);
        _magneticType = m->_magneticType;
        _magneticAllowedOutOfBoundary = m->_magneticAllowedOutOfBoundary;
        _listViewEventCallback = m->_listViewEventCallback;
    }
}

// ---------------------------------------------------------------- virtual list: models

void ListView::setExModel(Widget* model, int type, const ExItemCallback& fill) {
    if (model == nullptr) {
        log("ListView: setExModel has no model widget for type %d", type);
        return;
    }
    // operator[] creates the entry the first time a type is given.
    ExModelInfo& info = _exModels[type];
    model->retain();
    CC_SAFE_RELEASE(info.model);
    info.model = model;
    info.fill = fill;
    // Items cloned from an older model of this type go.
    releaseAllItems();
    for (Widget* w : info.pool) {
        _innerContainer->removeChild(w, true);
        w->release();
    }
    info.pool.clear();
    // Absolute layout stops the container's own layout from moving the items that placeItem
    // positions.
    _innerContainer->setLayoutType(Layout::Type::ABSOLUTE);
    // Lengths of this type may have changed with the model, so all offsets are recomputed.
    rebuildOffsets(0);
    _exDirty = true;
}

int ListView::addExModelInfo(Widget* model, const ExItemCallback& fill) {
    if (model == nullptr) {
        log("ListView: addExModelInfo has no model widget");
        return -1;
    }
    // Keys are kept sorted in the map, so the new type is one past the largest: with types 0 and 4
    // present, the result is 5.
    const int type = _exModels.empty() ? 0 : _exModels.rbegin()->first + 1;
    setExModel(model, type, fill);
    return type;
}

int ListView::addExModelPreload(const Vector<Widget*>& models, const ExItemCallback& fill) {
    // Returns the type given to the first model. Null entries are skipped without using up a type
    // number.
    const int first = _exModels.empty() ? 0 : _exModels.rbegin()->first + 1;
    int type = first;
    for (Widget* model : models) {
        if (model == nullptr) continue;
        setExModel(model, type, fill);
        // Enough clones to fill the view once, and the margin rows: the first scroll builds nothing.
        const float length = std::max(1.0f, rowLength(type));
        // Example: view 400, rows 120 long: ceil(3.33) = 4, plus 2 gives 6 clones.
        const int count = static_cast<int>(std::ceil(viewLength() / length)) + 2;
        ExModelInfo& info = _exModels[type];
        for (int i = 0; i < count; ++i) {
            Widget* item = model->clone();
            if (item == nullptr) break;
            item->retain();
            item->setVisible(false);
            _innerContainer->addChild(item);
            info.pool.push_back(item);
        }
        ++type;
    }
    return first;
}

// A row's length is the model's size along the axis times its scale there; an unknown type counts
// as 0.
float ListView::rowLength(int type) const {
    auto it = _exModels.find(type);
    if (it == _exModels.end() || it->second.model == nullptr) return 0.0f;
    const Size s = it->second.model->getContentSize();
    return _direction == Direction::HORIZONTAL ? s.width * it->second.model->getScaleX()
                                               : s.height * it->second.model->getScaleY();
}

// ---------------------------------------------------------------- virtual list: rows

int ListView::getExRowType(int index) const {
    return index >= 0 && index < getExRowCount() ? _rows[static_cast<size_t>(index)].type : -1;
}

Widget* ListView::getExRowItem(int index) const {
    return index >= 0 && index < getExRowCount() ? _rows[static_cast<size_t>(index)].item : nullptr;
}

size_t ListView::getExPoolSize(int type) const {
    auto it = _exModels.find(type);
    return it == _exModels.end() ? 0 : it->second.pool.size();
}

// Recomputes row lengths and starts from row from onward; entries before from are kept. Example:
// lead 10, lengths 50 and 60, margin 5 give offsets 10, 65, 130.
void ListView::rebuildOffsets(size_t from) {
    const float lead = _direction == Direction::HORIZONTAL ? _leftPadding : _topPadding;
    _offsets.resize(_rows.size() + 1);
    // Only a full rebuild resets the leading padding; a partial rebuild keeps entry from as it
    // was.
    if (from == 0) _offsets[0] = lead;
    for (size_t i = from; i < _rows.size(); ++i) {
        _rows[i].length = rowLength(_rows[i].type);
        _offsets[i + 1] = _offsets[i] + _rows[i].length + _itemsMargin;
    }
}

double ListView::exContentLength() const {
    const float trail = _direction == Direction::HORIZONTAL ? _rightPadding : _bottomPadding;
    if (_rows.empty()) return _offsets[0] + trail;
    // The last entry includes one trailing margin, which is removed: with the offsets above and
    // trailing padding 10 the content is 130 - 5 + 10 = 135.
    return _offsets[_rows.size()] - _itemsMargin + trail;
}

double ListView::exRowLead(size_t index) const {
    // With bottom alignment and content shorter than the view, every row shifts down by the
    // difference: view 400, content 135 gives 265.
    const double lead = _itemAlignToBottom ? std::max(0.0, viewLength() - exContentLength()) : 0.0;
    return lead + _offsets[index];
}

double ListView::viewLength() const {
    return _direction == Direction::HORIZONTAL ? _contentSize.width : _contentSize.height;
}

double ListView::scrollOffset() const {
    const Vec2& pos = getInnerContainerPosition();
    const Size& inner = getInnerContainerSize();
    // Vertical: with inner height 1000 and view 400, pos.y -600 (top edges aligned) gives offset
    // 0, and pos.y 0 gives 600.
    return _direction == Direction::HORIZONTAL ? -pos.x : pos.y + inner.height - _contentSize.height;
}

void ListView::setScrollOffset(double offset) {
    const Size& inner = getInnerContainerSize();
    const double innerLength = _direction == Direction::HORIZONTAL ? inner.width : inner.height;
    // Clamps to [0, inner - view]; when the inner container is shorter than the view, the upper
    // bound is negative and the result is 0.
    offset = std::max(0.0, std::min(offset, innerLength - viewLength()));
    Vec2 pos = getInnerContainerPosition();
    if (_direction == Direction::HORIZONTAL) {
        pos.x = static_cast<float>(-offset);
    } else {
        pos.y = static_cast<float>(offset - inner.height + _contentSize.height);
    }
    // Clearing the flag makes the direct placement take over from any running auto scroll.
    _autoScrolling = false;
    setInnerContainerPosition(pos);
}

void ListView::pushBackExModel(int type) { insertExModel(getExRowCount(), type, 1, false, false); }

// Inserts count rows of one type before index (clamped to [0, row count]) and works out the offset
// the next layout should restore. refresh=false leaves the layout to a later exLayout,
// updateExItems or visit.
void ListView::insertExModel(int index, int type, int count, bool keepOffset, bool refresh) {
    if (_exModels.find(type) == _exModels.end()) {
        log("ListView: no model of type %d", type);
        return;
    }
    if (count <= 0) return;
    index = std::max(0, std::min(index, getExRowCount()));
    // While a layout is pending, the stored offset is the current one; the container position may
    // still be stale.
    const double before = _exDirty ? _pendingOffset : scrollOffset();
    const double oldContent = exContentLength();
    // The half-pixel slack counts a view that reached the end within rounding.
    const bool showedEnd = before + viewLength() >= oldContent - 0.5;
    // Row indexes after index shift, so every live item goes back to its pool before the rows
    // change.
    releaseAllItems();
    ExRow row;
    row.type = type;
    _rows.insert(_rows.begin() + index, static_cast<size_t>(count), row);
    rebuildOffsets(static_cast<size_t>(index));
    // Example: two rows 50 long with margin 5 add 110. If they start at offset 100 with before =
    // 200, keepOffset gives 310, so the same rows stay in view.
    const double added = exContentLength() - oldContent;
    double next = before;
    // Rows inserted above the view move what it shows unless the offset follows them.
    if (keepOffset && _offsets[static_cast<size_t>(index)] <= before + 0.5) next += added;
    // A bottom-aligned list that showed its end keeps showing it when rows are appended;
    // setScrollOffset clamps this value to the real end.
    if (_itemAlignToBottom && showedEnd && index + count == getExRowCount()) next = std::numeric_limits<double>::max();
    _pendingOffset = next;
    _exDirty = true;
    // The generation change lets a running fill loop see that the rows changed under it.
    ++_exGeneration;
    if (refresh) exLayout();
}

void ListView::removeExModel(int index, int count, bool refresh) {
    if (index < 0 || index >= getExRowCount() || count <= 0) return;
    // Clamps count to the rows that exist: index 8 and count 5 with 10 rows remove 2.
    count = std::min(count, getExRowCount() - index);
    // The old offset is kept; exLayout's clamp pulls it back if the content became shorter.
    const double before = _exDirty ? _pendingOffset : scrollOffset();
    releaseAllItems();
    _rows.erase(_rows.begin() + index, _rows.begin() + index + count);
    rebuildOffsets(static_cast<size_t>(index));
    _pendingOffset = before;
    _exDirty = true;
    ++_exGeneration;
    // Leaves the selection on the new last row, or -1 when no rows remain.
    if (_curSelectedIndex >= getExRowCount()) _curSelectedIndex = getExRowCount() - 1;
    if (refresh) exLayout();
}

void ListView::clearExModel() {
    releaseAllItems();
    _rows.clear();
    rebuildOffsets(0);
    _pendingOffset = 0;
    // Cleared so the end callback can fire again once new rows reach the end.
    _exAtEnd = false;
    _exDirty = true;
    ++_exGeneration;
    exLayout();
}

void ListView::refreshExModelItem(int index) {
    if (Widget* item = getExRowItem(index)) fillItem(item, index);
}

// Refills only rows that currently have items, and stops once a fill changes the rows.
void ListView::refreshAllExModelItem() {
    const unsigned generation = _exGeneration;
    for (int i = _itemFirst; i <= _itemLast && i < getExRowCount(); ++i) {
        if (Widget* item = getExRowItem(i)) {
            if (!fillItem(item, i) || generation != _exGeneration) return;
        }
    }
}

// Lays out first if needed so the offset is applied to the current content.
void ListView::resetExModelPos() {
    if (_exDirty) exLayout();
    setScrollOffset(0);
    updateExItems();
}

// ---------------------------------------------------------------- virtual list: items

void ListView::releaseItem(ExRow& row) {
    // A row with no item is left alone; on return the row never has an item.
    if (row.item == nullptr) return;
    row.item->setVisible(false);
    auto it = _exModels.find(row.type);
    if (it != _exModels.end()) {
        it->second.pool.push_back(row.item);  // the row's reference passes to the pool
    } else {
        _innerContainer->removeChild(row.item, true);
        row.item->release();
    }
    row.item = nullptr;
}

// Range [_itemFirst, _itemLast] goes back to pools and becomes empty (0, -1).
void ListView::releaseAllItems() {
    for (int i = std::max(0, _itemFirst); i <= _itemLast && i < getExRowCount(); ++i)
        releaseItem(_rows[static_cast<size_t>(i)]);
    _itemFirst = 0;
    _itemLast = -1;
}

// Returns an item for the type, or null for a type with no model or a failed clone.
Widget* ListView::takeItem(int type) {
    auto it = _exModels.find(type);
    if (it == _exModels.end() || it->second.model == nullptr) return nullptr;
    ExModelInfo& info = it->second;
    // Pooled items are already children of the inner container and only need showing.
    if (!info.pool.empty()) {
        Widget* item = info.pool.back();
        info.pool.pop_back();
        item->setVisible(true);
        return item;
    }
    // A new clone gets one reference for its row plus its place as a child.
    Widget* item = info.model->clone();
    if (item == nullptr) return nullptr;
    item->retain();
    _innerContainer->addChild(item);
    return item;
}

void ListView::placeItem(const ExRow& row, size_t index) {
    Widget* item = row.item;
    const Size inner = getInnerContainerSize();
    // The item's box as drawn (its anchor, scale and turn applied), relative to its position.
    const Rect box = item->getBoundingBox();
    // Offsets from the item's position to the low and high corners of its drawn box, so any
    // anchor, scale or rotation lines up the same way.
    const Vec2 low(box.getMinX() - item->getPositionX(), box.getMinY() - item->getPositionY());
    const Vec2 high(box.getMaxX() - item->getPositionX(), box.getMaxY() - item->getPositionY());
    const double start = exRowLead(index);
    if (_direction == Direction::HORIZONTAL) {
        // Horizontal rows put the box's left edge at the row start; gravity picks the cross-axis
        // edge, with TOP and every gravity other than BOTTOM and CENTER_VERTICAL aligning to the
        // top padding.
        const float x = static_cast<float>(start) - low.x;
        float y = inner.height - _topPadding - high.y;
        if (_gravity == Gravity::BOTTOM) y = _bottomPadding - low.y;
        if (_gravity == Gravity::CENTER_VERTICAL) y = inner.height / 2 - (low.y + high.y) / 2;
        item->setPosition(x, y);
    } else {
        // Puts the box's bottom at inner height - start - length, with y running upward while
        // starts run down from the top. Example: inner 1000, start 100, length 50 gives a bottom
        // at 850.
        const float y = inner.height - static_cast<float>(start) - row.length - low.y;
        float x = _leftPadding - low.x;
        if (_gravity == Gravity::RIGHT) x = inner.width - _rightPadding - high.x;
        if (_gravity == Gravity::CENTER_HORIZONTAL) x = inner.width / 2 - (low.x + high.x) / 2;
        item->setPosition(x, y);
    }
}

// Runs the row type's fill callback, if any, for the item and row index; the result is always
// true.
bool ListView::fillItem(Widget* item, int index) {
    auto it = _exModels.find(getExRowType(index));
    if (it == _exModels.end() || !it->second.fill) return true;
    ExItemCallback fill = it->second.fill;  // the callback may replace the model
    RefPtrGuard keepItem(item);
    fill(item, index);
    return true;
}

void ListView::exLayout() {
    // Not entered while updateExItems is running; _exDirty stays set, so the layout is retried on
    // the next call.
    if (_exUpdating) return;
    RefPtrGuard guard(this);
    _exDirty = false;
    const double offset = _pendingOffset;
    const double content = exContentLength();
    // The container is never shorter than the view, so short content scrolls nowhere.
    const float innerLength = static_cast<float>(std::max(content, viewLength()));
    _innerContainer->setContentSize(_direction == Direction::HORIZONTAL ? Size(innerLength, _contentSize.height)
                                                                        : Size(_contentSize.width, innerLength));
    releaseAllItems();
    // The flag stops onInnerContainerMoved from updating items against a half-built layout.
    _exSettingOffset = true;
    setScrollOffset(offset);
    _exSettingOffset = false;
    // Reads the clamped offset back so later inserts start from where the view really is.
    _pendingOffset = scrollOffset();
    updateExItems();
}

void ListView::onInnerContainerMoved() {
    // A pending layout will place the items itself.
    if (!exMode() || _exSettingOffset || _exDirty) return;
    _pendingOffset = scrollOffset();
    updateExItems();
}

void ListView::updateExItems() {
    if (_exUpdating || !exMode()) return;
    if (_exDirty) {
        exLayout();
        return;
    }
    RefPtrGuard guard(this);
    _exUpdating = true;
    const unsigned generation = _exGeneration;
    const int n = getExRowCount();
    // Turns the scroll offset into the range [a, b] of unshifted row offsets that the view covers.
    const double lead = _itemAlignToBottom ? std::max(0.0, viewLength() - exContentLength()) : 0.0;
    const double a = scrollOffset() - lead, b = a + viewLength();
    int first = 0, last = -1;
    if (n > 0) {
        // First row whose end is past a; last row whose start is before b.
        first = static_cast<int>(std::upper_bound(_offsets.begin() + 1, _offsets.begin() + n + 1, a + _itemsMargin) -
                                 (_offsets.begin() + 1));
        // Example: offsets 10, 65, 130, margin 5, a=70, b=170: first=1 (130 > 75) and last=1 (both
        // starts below 170).
        last = static_cast<int>(std::lower_bound(_offsets.begin(), _offsets.begin() + n, b) - _offsets.begin()) - 1;
        // Only a change from not-in-view to in-view arms the end callback, so it fires once per
        // arrival.
        const bool endInView = last >= n - 1 && first <= n - 1;
        if (endInView && !_exAtEnd) _exAtEndPending = true;
        _exAtEnd = endInView;
        // One extra row on each side is kept live so short moves need no new items.
        first = std::max(0, first - 1);
        last = std::min(n - 1, last + 1);
    }
    // Rows leaving the range give their items back first, so the new ones can reuse them.
    for (int i = std::max(0, _itemFirst); i <= _itemLast && i < n; ++i)
        if (i < first || i > last) releaseItem(_rows[static_cast<size_t>(i)]);
    // The new range is stored before filling, so a fill that reads getExItemRange sees it.
    _itemFirst = first;
    _itemLast = last;
    for (int i = first; i <= last; ++i) {
        ExRow& row = _rows[static_cast<size_t>(i)];
        if (row.item != nullptr) continue;
        row.item = takeItem(row.type);
        if (row.item == nullptr) continue;
        placeItem(row, static_cast<size_t>(i));
        fillItem(row.item, i);
        // A fill that changed the rows leaves the rest to the next layout.
        if (generation != _exGeneration) break;
    }
    _exUpdating = false;
    // If the fill changed the rows, the callback stays pending until an update completes without
    // such a change; the callback is copied so it may replace itself.
    if (_exAtEndPending && generation == _exGeneration) {
        _exAtEndPending = false;
        if (_exEndCallback) {
            ExEndCallback callback = _exEndCallback;
            callback();
        }
    }
}

}  // namespace ui
}  // namespace cocos2d
