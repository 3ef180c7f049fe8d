// A scroll view of widget items in a vertical or horizontal line (stock items, gravity, margins,
// padding, jump/scroll to an item, selection events), and a virtual list: rows of integer types
// whose items are clones of the type's model widget, made only for the rows in view (plus one row
// either side), taken from and returned to a pool per type, and filled by the type's callback with
// (item, row index) whenever a row gets an item.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "ui/UIScrollView.h"

namespace cocos2d {
namespace ui {

class ListView : public ScrollView {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    enum class MagneticType { NONE, CENTER, BOTH_END, LEFT, RIGHT, TOP, BOTTOM };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;
    // Fills an item for a row: (item, row index).
    using ExItemCallback = std::function<void(Ref*, int)>;
    using ExEndCallback = std::function<void()>;

    static ListView* create();
    ~ListView() override;
    bool init() override;

    // --- stock items
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(long index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, long index);
    void removeLastItem();
    void removeItem(long index);
    void removeAllItems();
    Widget* getItem(long index) const;
    Vector<Widget*>& getItems() { return _items; }
    long getIndex(Widget* item) const;
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setPadding(float left, float top, float right, float bottom);
    void setLeftPadding(float v);
    void setTopPadding(float v);
    void setRightPadding(float v);
    void setBottomPadding(float v);
    float getLeftPadding() const { return _leftPadding; }
    float getTopPadding() const { return _topPadding; }
    float getRightPadding() const { return _rightPadding; }
    float getBottomPadding() const { return _bottomPadding; }
    void setScrollDuration(float time) { _scrollTime = time; }
    float getScrollDuration() const { return _scrollTime; }
    void setDirection(Direction direction) override;
    void requestRefreshView() { _refreshViewDirty = true; }
    void refreshView();
    void doLayout() override;
    // Brings item index to ratioInView of the view (0..1 each way), aligning the item's anchor.
    void jumpToItem(long index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(long index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(long index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint, float time);
    long getCurSelectedIndex() const { return _curSelectedIndex; }
    void setCurSelectedIndex(int index) { _curSelectedIndex = index; }
    void addEventListener(const ccListViewCallback& callback) { _listViewEventCallback = callback; }
    using ScrollView::addEventListener;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    // After a release the item nearest the anchor (the middle, or the middle of an edge) is scrolled
    // onto it, and an inertia scroll ends with an item on it. BOTH_END snaps to the leading edge
    // (left or top) after a release, and to the edge the inertia moves away from.
    void setMagneticType(MagneticType type) { _magneticType = type; }
    MagneticType getMagneticType() const { return _magneticType; }
    // Whether a snap may carry the container past its bounds (an edge item onto a middle anchor).
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }

    // --- virtual list
    void setExModel(Widget* model, int type, const ExItemCallback& fill);
    int addExModelInfo(Widget* model, const ExItemCallback& fill);
    int addExModelPreload(const Vector<Widget*>& models, const ExItemCallback& fill);
    void setExModelPosEndFunc(const ExEndCallback& callback) { _exEndCallback = callback; }
    void pushBackExModel(int type);
    void insertExModel(int index, int type, int count = 1, bool keepOffset = false, bool refresh = true);
    void removeExModel(int index, int count = 1, bool refresh = true);
    void clearExModel();
    void refreshExModelItem(int index);
    void refreshAllExModelItem();
    void resetExModelPos();
    void setItemAlignToBottom(bool alignToBottom) {
        _itemAlignToBottom = alignToBottom;
        _exDirty = true;
    }
    bool isItemAlignToBottom() const { return _itemAlignToBottom; }

    // What the virtual list holds: rows, their types, the item a row has (or null), and pools.
    int getExRowCount() const { return static_cast<int>(_rows.size()); }
    int getExRowType(int index) const;
    Widget* getExRowItem(int index) const;
    // Rows [first, last] that have items; last < first when none.
    void getExItemRange(int* first, int* last) const {
        *first = _itemFirst;
        *last = _itemLast;
    }
    size_t getExPoolSize(int type) const;
    // Brings the items up to date now (the next visit does it otherwise).
    void updateExItems();

    std::string getDescription() const override { return "ListView"; }

protected:
    ListView() = default;
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    void onInnerContainerMoved() override;
    void onSizeChanged() override;
    void remedyLayoutParameter(Widget* item, long index);
    void updateInnerContainerSize();
    Vec2 itemDestination(long index, const Vec2& ratio, const Vec2& anchor);
    void handleReleaseLogic(Touch* touch) override;
    void startInertiaScroll(const Vec2& velocity) override;
    // Magnetic snapping works along the scroll axis only, for stock items and virtual rows alike.
    // The anchor of a type as a fraction of the view along the axis.
    float magneticRatio(MagneticType type) const;
    long magneticItemCount() const { return exMode() ? static_cast<long>(_rows.size()) : _items.size(); }
    // The point at ratio along item index, in inner-container coordinates on the axis.
    float itemAxisPoint(long index, float ratio) const;
    // The move along the axis that puts the item nearest (magnet point - travel) onto the magnet.
    float magneticSnapDelta(float ratio, float travel);
    void startMagneticScroll();

    struct ExModelInfo {
        Widget* model = nullptr;
        ExItemCallback fill;
        std::vector<Widget*> pool;  // retained, hidden children of the inner container
    };
    struct ExRow {
        int type = 0;
        float length = 0;
        Widget* item = nullptr;
    };
    bool exMode() const { return !_exModels.empty(); }
    float rowLength(int type) const;
    // Offsets (from the inner container's leading edge) of every row start, and the total.
    void rebuildOffsets(size_t from);
    double rowStart(size_t i) const { return _offsets[i]; }
    double exContentLength() const;
    // Where row index starts, from the inner container's leading edge, after any bottom alignment.
    double exRowLead(size_t index) const;
    double viewLength() const;
    // How far the view's leading edge is past the inner container's.
    double scrollOffset() const;
    void setScrollOffset(double offset);
    void releaseItem(ExRow& row);
    void releaseAllItems();
    Widget* takeItem(int type);
    void placeItem(const ExRow& row, size_t index);
    void exLayout();
    bool fillItem(Widget* item, int index);

    Vector<Widget*> _items;
    Widget* _model = nullptr;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0;
    float _leftPadding = 0, _topPadding = 0, _rightPadding = 0, _bottomPadding = 0;
    float _scrollTime = 1.0f;
    long _curSelectedIndex = -1;
    bool _refreshViewDirty = true;
    ccListViewCallback _listViewEventCallback;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;

    std::map<int, ExModelInfo> _exModels;
    std::vector<ExRow> _rows;
    std::vector<double> _offsets;  // _rows.size() + 1 entries
    int _itemFirst = 0, _itemLast = -1;
    bool _exDirty = false;
    bool _exUpdating = false;
    unsigned _exGeneration = 0;
    bool _itemAlignToBottom = false;
    bool _exAtEnd = false;
    bool _exAtEndPending = false;
    bool _exSettingOffset = false;
    double _pendingOffset = 0;
    ExEndCallback _exEndCallback;
};

}  // namespace ui
}  // namespace cocos2d
