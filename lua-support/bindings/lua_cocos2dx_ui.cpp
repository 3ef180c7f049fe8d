// Lua API of the ui widgets in the stock shapes.
#include "lua_cocos2dx_ui.h"

#include "2d/LayerColor.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "lua_cocos2dx_label.h"
#include "ToluaFix.h"
#include "ui/UIListView.h"
#include "ui/UIRichText.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWidgets.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

const char kConstants[] = R"lua(
ccui = ccui or {}
ccui.TouchEventType = { began = 0, moved = 1, ended = 2, canceled = 3 }
ccui.TextureResType = { localType = 0, plistType = 1 }
ccui.BrightStyle = { none = -1, normal = 0, highlight = 1 }
ccui.LayoutType = { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 }
ccui.LayoutBackGroundColorType = { none = 0, solid = 1, gradient = 2 }
ccui.LayoutParameterType = { none = 0, linear = 1, relative = 2 }
ccui.LinearGravity = { none = 0, left = 1, top = 2, right = 3, bottom = 4, centerVertical = 5, centerHorizontal = 6 }
ccui.SizeType = { absolute = 0, percent = 1 }
ccui.ScrollViewDir = { none = 0, vertical = 1, horizontal = 2, both = 3 }
ccui.ScrollviewEventType = { scrollToTop = 0, scrollToBottom = 1, scrollToLeft = 2, scrollToRight = 3,
  scrolling = 4, bounceTop = 5, bounceBottom = 6, bounceLeft = 7, bounceRight = 8, containerMoved = 9,
  autoscrollEnded = 10 }
ccui.ListViewDirection = { none = 0, vertical = 1, horizontal = 2 }
ccui.ListViewGravity = { left = 0, right = 1, centerHorizontal = 2, top = 3, bottom = 4, centerVertical = 5 }
ccui.ListViewEventType = { ONSELECTEDITEM_START = 0, ONSELECTEDITEM_END = 1 }
ccui.ListViewMagneticType = { NONE = 0, CENTER = 1, BOTH_END = 2, LEFT = 3, RIGHT = 4, TOP = 5, BOTTOM = 6 }
ccui.CheckBoxEventType = { selected = 0, unselected = 1 }
ccui.LoadingBarDirection = { LEFT = 0, RIGHT = 1 }
ccui.TextType = { SYSTEM = 0, TTF = 1 }
ccui.RichElementType = { TEXT = 0, IMAGE = 1, CUSTOM = 2, NEWLINE = 3 }
ccui.WrapMode = { WRAP_PER_WORD = 0, WRAP_PER_CHAR = 1 }
ccui.RichTextHorizontalAlignment = { LEFT = 0, CENTER = 1, RIGHT = 2 }
)lua";

const char kWidget[] = "ccui.Widget";
const char kLayout[] = "ccui.Layout";
const char kScrollView[] = "ccui.ScrollView";
const char kListView[] = "ccui.ListView";

template <class Enum>
bool argEnum(LuabCall& c, int idx, Enum* out) {
    int v = 0;
    if (!c.arg(idx, &v)) return false;
    *out = static_cast<Enum>(v);
    return true;
}

// A handler for slot idx listed under obj, so it leaves the registry with the object.
int listedHandler(lua_State* L, int idx, void* obj) {
    const int handler = toluafix_ref_function(L, idx, 0);
    ScriptHandlerMgr::getInstance()->addCustomHandler(obj, handler);
    return handler;
}

// (handler) -> callback(sender, int): the shape of every ui event listener.
template <class T, class Setter>
int eventListener(lua_State* L, const char* type, const char* method, const char* binding, Setter set) {
    auto c = luab_member<T>(L, type, method, binding);
    if (c.argc != 1) return c.fail(1);
    const int handler = listedHandler(L, 2, c.self);
    set(c.self, handler);
    return c.returnSelf();
}

// (file [, texType]) -> self: the image loaders.
template <class T>
int fileLoader(lua_State* L, const char* type, const char* method, const char* binding,
               void (T::*load)(const std::string&, Widget::TextureResType)) {
    auto c = luab_member<T>(L, type, method, binding);
    std::string file;
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    if (c.argc >= 1 && c.argc <= 2 && c.arg(2, &file) && (c.argc < 2 || argEnum(c, 3, &t))) {
        (c.self->*load)(file, t);
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

void handleUIEvent(int handler, Ref* sender, int eventType) { luab_call_handler(handler, sender, eventType); }

#define UI_GET(Cls, type, m) \
    int lua_cocos2dx_ui_##Cls##_##m(lua_State* L) { return luab_getter(L, type, #m, __func__, &Cls::m); }
#define UI_SET(Cls, type, m) \
    int lua_cocos2dx_ui_##Cls##_##m(lua_State* L) { return luab_setter(L, type, #m, __func__, &Cls::m); }
#define UI_ACT(Cls, type, m) \
    int lua_cocos2dx_ui_##Cls##_##m(lua_State* L) { return luab_action(L, type, #m, __func__, &Cls::m); }
#define UI_ENUM_SET(Cls, type, m, Enum)                                         \
    int lua_cocos2dx_ui_##Cls##_##m(lua_State* L) {                           \
        auto c = luab_member<Cls>(L, type, #m, __func__);                      \
        Enum v{};                                                              \
        if (c.argc == 1 && argEnum(c, 2, &v)) {                                \
            c.self->m(v);                                                      \
            return c.returnSelf();                                             \
        }                                                                      \
        return c.fail(1);                                                      \
    }
#define UI_ENUM_GET(Cls, type, m)                                              \
    int lua_cocos2dx_ui_##Cls##_##m(lua_State* L) {                           \
        auto c = luab_member<Cls>(L, type, #m, __func__);                      \
        if (c.argc == 0) return c.ret(static_cast<int>(c.self->m()));         \
        return c.fail(0);                                                      \
    }
// create() and create(file [, texType]) for the image widgets.
#define UI_CREATE_FILE(Cls, type)                                                              \
    int lua_cocos2dx_ui_##Cls##_create(lua_State* L) {                                         \
        auto c = luab_static(L, type, "create", __func__);                                     \
        std::string file;                                                                      \
        Widget::TextureResType t = Widget::TextureResType::LOCAL;                              \
        if (c.argc == 0) return c.ret(Cls::create(), type);                                    \
        if (c.argc <= 2 && c.arg(2, &file) && (c.argc < 2 || argEnum(c, 3, &t)))               \
            return c.ret(Cls::create(file, t), type);                                          \
        return c.fail(1);                                                                      \
    }

// ---------------------------------------------------------------- Widget

int lua_cocos2dx_ui_Widget_create(lua_State* L) {
    return luab_static_getter(L, kWidget, "create", __func__, &Widget::create);
}
UI_SET(Widget, kWidget, setEnabled)
UI_GET(Widget, kWidget, isEnabled)
UI_SET(Widget, kWidget, setBright)
UI_GET(Widget, kWidget, isBright)
UI_SET(Widget, kWidget, setHighlighted)
UI_GET(Widget, kWidget, isHighlighted)
UI_SET(Widget, kWidget, setTouchEnabled)
UI_GET(Widget, kWidget, isTouchEnabled)
UI_SET(Widget, kWidget, setSwallowTouches)
UI_GET(Widget, kWidget, isSwallowTouches)
UI_SET(Widget, kWidget, setPropagateTouchEvents)
UI_GET(Widget, kWidget, isPropagateTouchEvents)
UI_SET(Widget, kWidget, ignoreContentAdaptWithSize)
UI_GET(Widget, kWidget, isIgnoreContentAdaptWithSize)
UI_SET(Widget, kWidget, setCallbackName)
UI_GET(Widget, kWidget, getCallbackName)
UI_SET(Widget, kWidget, setCallbackType)
UI_GET(Widget, kWidget, getCallbackType)
UI_GET(Widget, kWidget, getTouchBeganPosition)
UI_GET(Widget, kWidget, getTouchMovePosition)
UI_GET(Widget, kWidget, getTouchEndPosition)
UI_GET(Widget, kWidget, getWorldPosition)
UI_GET(Widget, kWidget, getVirtualRendererSize)
UI_GET(Widget, kWidget, getLayoutParameter)

int lua_cocos2dx_ui_Widget_clone(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "clone", __func__);
    if (c.argc == 0) return c.ret(c.self->clone());
    return c.fail(0);
}

int lua_cocos2dx_ui_Widget_setContentSize(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "setContentSize", __func__);
    Size size;
    if (c.argc == 1 && c.arg(2, &size)) {
        c.self->setContentSize(size);
        return c.returnSelf();
    }
    double w = 0, h = 0;
    if (c.argc == 2 && c.arg(2, &w) && c.arg(3, &h)) {
        c.self->setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
        return c.returnSelf();
    }
    return c.fail(1);
}

// Node's lookup, reached through the widget (scroll views answer from their inner container).
int lua_cocos2dx_ui_Widget_getChildByName(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "getChildByName", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getChildByName(name));
    return c.fail(1);
}

int lua_cocos2dx_ui_Widget_hitTest(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "hitTest", __func__);
    Vec2 p;
    if (c.argc >= 1 && c.arg(2, &p)) return c.ret(c.self->hitTest(p));
    return c.fail(1);
}

int lua_cocos2dx_ui_Widget_setLayoutParameter(lua_State* L) {
    return luab_object_setter(L, kWidget, "setLayoutParameter", __func__, "ccui.LayoutParameter",
                              &Widget::setLayoutParameter);
}

int lua_cocos2dx_ui_Widget_addTouchEventListener(lua_State* L) {
    return eventListener<Widget>(L, kWidget, "addTouchEventListener", __func__, [](Widget* w, int handler) {
        w->addTouchEventListener([handler](Ref* sender, Widget::TouchEventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

int lua_cocos2dx_ui_Widget_addClickEventListener(lua_State* L) {
    return eventListener<Widget>(L, kWidget, "addClickEventListener", __func__, [](Widget* w, int handler) {
        w->addClickEventListener([handler](Ref* sender) { luab_call_handler(handler, sender); });
    });
}

// ---------------------------------------------------------------- layout parameters

int lua_cocos2dx_ui_LinearLayoutParameter_create(lua_State* L) {
    return luab_static_getter(L, "ccui.LinearLayoutParameter", "create", __func__, &LinearLayoutParameter::create);
}
UI_ENUM_SET(LinearLayoutParameter, "ccui.LinearLayoutParameter", setGravity, LinearLayoutParameter::LinearGravity)
UI_ENUM_GET(LinearLayoutParameter, "ccui.LinearLayoutParameter", getGravity)

int lua_cocos2dx_ui_LayoutParameter_setMargin(lua_State* L) {
    auto c = luab_member<LayoutParameter>(L, "ccui.LayoutParameter", "setMargin", __func__);
    if (c.argc == 1 && lua_istable(L, 2)) {
        Margin m;
        float* fields[] = {&m.left, &m.top, &m.right, &m.bottom};
        const char* names[] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i) {
            lua_getfield(L, 2, names[i]);
            *fields[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        c.self->setMargin(m);
        return c.returnSelf();
    }
    return luab_invalid_arguments(L, __func__);
}

int lua_cocos2dx_ui_LayoutParameter_getMargin(lua_State* L) {
    auto c = luab_member<LayoutParameter>(L, "ccui.LayoutParameter", "getMargin", __func__);
    if (c.argc != 0) return c.fail(0);
    const Margin& m = c.self->getMargin();
    lua_newtable(L);
    const float values[] = {m.left, m.top, m.right, m.bottom};
    const char* names[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, names[i]);
    }
    return 1;
}

// ---------------------------------------------------------------- Layout

int lua_cocos2dx_ui_Layout_create(lua_State* L) {
    return luab_static_getter(L, kLayout, "create", __func__, &Layout::create);
}
UI_SET(Layout, kLayout, setClippingEnabled)
UI_GET(Layout, kLayout, isClippingEnabled)
UI_ENUM_SET(Layout, kLayout, setClippingType, Layout::ClippingType)
UI_ENUM_SET(Layout, kLayout, setLayoutType, Layout::Type)
UI_ENUM_GET(Layout, kLayout, getLayoutType)
UI_ENUM_SET(Layout, kLayout, setBackGroundColorType, Layout::BackGroundColorType)
UI_SET(Layout, kLayout, setBackGroundColorOpacity)
UI_SET(Layout, kLayout, setBackGroundColorVector)
UI_SET(Layout, kLayout, setBackGroundImageScale9Enabled)
UI_SET(Layout, kLayout, setBackGroundImageCapInsets)
UI_ACT(Layout, kLayout, removeBackGroundImage)
UI_ACT(Layout, kLayout, forceDoLayout)
UI_ACT(Layout, kLayout, requestDoLayout)

int lua_cocos2dx_ui_Layout_setBackGroundColor(lua_State* L) {
    auto c = luab_member<Layout>(L, kLayout, "setBackGroundColor", __func__);
    Color3B a, b;
    if (c.argc == 1 && c.arg(2, &a)) {
        c.self->setBackGroundColor(a);
        return c.returnSelf();
    }
    if (c.argc == 2 && c.arg(2, &a) && c.arg(3, &b)) {
        c.self->setBackGroundColor(a, b);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_ui_Layout_setBackGroundImage(lua_State* L) {
    return fileLoader(L, kLayout, "setBackGroundImage", __func__, &Layout::setBackGroundImage);
}

// ---------------------------------------------------------------- ScrollView

int lua_cocos2dx_ui_ScrollView_create(lua_State* L) {
    return luab_static_getter(L, kScrollView, "create", __func__, &ScrollView::create);
}
UI_ENUM_SET(ScrollView, kScrollView, setDirection, ScrollView::Direction)
UI_ENUM_GET(ScrollView, kScrollView, getDirection)
UI_GET(ScrollView, kScrollView, getInnerContainer)
UI_SET(ScrollView, kScrollView, setInnerContainerSize)
UI_GET(ScrollView, kScrollView, getInnerContainerSize)
UI_SET(ScrollView, kScrollView, setInnerContainerPosition)
UI_GET(ScrollView, kScrollView, getInnerContainerPosition)
UI_SET(ScrollView, kScrollView, setBounceEnabled)
UI_GET(ScrollView, kScrollView, isBounceEnabled)
UI_SET(ScrollView, kScrollView, setInertiaScrollEnabled)
UI_GET(ScrollView, kScrollView, isInertiaScrollEnabled)
UI_SET(ScrollView, kScrollView, setScrollBarEnabled)
UI_SET(ScrollView, kScrollView, setScrollBarColor)
UI_SET(ScrollView, kScrollView, setScrollBarOpacity)
UI_SET(ScrollView, kScrollView, setScrollBarWidth)
UI_SET(ScrollView, kScrollView, setScrollBarAutoHideEnabled)
UI_SET(ScrollView, kScrollView, setScrollBarAutoHideTime)
UI_SET(ScrollView, kScrollView, setScrollBarPositionFromCorner)
UI_GET(ScrollView, kScrollView, getScrolledPercentVertical)
UI_GET(ScrollView, kScrollView, getScrolledPercentHorizontal)
UI_GET(ScrollView, kScrollView, isScrolling)
UI_GET(ScrollView, kScrollView, isAutoScrolling)
UI_ACT(ScrollView, kScrollView, stopAutoScroll)
UI_ACT(ScrollView, kScrollView, jumpToTop)
UI_ACT(ScrollView, kScrollView, jumpToBottom)
UI_ACT(ScrollView, kScrollView, jumpToLeft)
UI_ACT(ScrollView, kScrollView, jumpToRight)
UI_ACT(ScrollView, kScrollView, jumpToTopLeft)
UI_ACT(ScrollView, kScrollView, jumpToTopRight)
UI_ACT(ScrollView, kScrollView, jumpToBottomLeft)
UI_ACT(ScrollView, kScrollView, jumpToBottomRight)
UI_SET(ScrollView, kScrollView, jumpToPercentVertical)
UI_SET(ScrollView, kScrollView, jumpToPercentHorizontal)
UI_SET(ScrollView, kScrollView, jumpToPercentBothDirection)
UI_GET(ScrollView, kScrollView, getAutoScrollTimeFactor)
UI_GET(ScrollView, kScrollView, getAutoScrollVelocityFactor)
UI_SET(ScrollView, kScrollView, setAutoScrollTimeFactor)
UI_SET(ScrollView, kScrollView, setAutoScrollVelocityFactor)
UI_SET(ScrollView, kScrollView, setMaxSpeed)

// scrollTo*(time, attenuated)
#define UI_SCROLL_TO(m)                                                                  \
    int lua_cocos2dx_ui_ScrollView_##m(lua_State* L) {                                   \
        auto c = luab_member<ScrollView>(L, kScrollView, #m, __func__);                  \
        float t = 0;                                                                     \
        bool a = false;                                                                  \
        if (c.argc == 2 && c.arg(2, &t) && c.arg(3, &a)) {                               \
            c.self->m(t, a);                                                             \
            return c.returnSelf();                                                       \
        }                                                                                \
        return c.fail(2);                                                                \
    }
UI_SCROLL_TO(scrollToTop)
UI_SCROLL_TO(scrollToBottom)
UI_SCROLL_TO(scrollToLeft)
UI_SCROLL_TO(scrollToRight)
UI_SCROLL_TO(scrollToTopLeft)
UI_SCROLL_TO(scrollToTopRight)
UI_SCROLL_TO(scrollToBottomLeft)
UI_SCROLL_TO(scrollToBottomRight)

#define UI_SCROLL_TO_PERCENT(m, P)                                                       \
    int lua_cocos2dx_ui_ScrollView_##m(lua_State* L) {                                   \
        auto c = luab_member<ScrollView>(L, kScrollView, #m, __func__);                  \
        P p{};                                                                           \
        float t = 0;                                                                     \
        bool a = false;                                                                  \
        if (c.argc == 3 && c.arg(2, &p) && c.arg(3, &t) && c.arg(4, &a)) {               \
            c.self->m(p, t, a);                                                          \
            return c.returnSelf();                                                       \
        }                                                                                \
        return c.fail(3);                                                                \
    }
UI_SCROLL_TO_PERCENT(scrollToPercentVertical, float)
UI_SCROLL_TO_PERCENT(scrollToPercentHorizontal, float)
UI_SCROLL_TO_PERCENT(scrollToPercentBothDirection, Vec2)

int lua_cocos2dx_ui_ScrollView_addEventListener(lua_State* L) {
    return eventListener<ScrollView>(L, kScrollView, "addEventListener", __func__, [](ScrollView* v, int handler) {
        v->addEventListener([handler](Ref* sender, ScrollView::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

// ---------------------------------------------------------------- ListView (stock part)

int lua_cocos2dx_ui_ListView_create(lua_State* L) {
    return luab_static_getter(L, kListView, "create", __func__, &ListView::create);
}
UI_ENUM_SET(ListView, kListView, setGravity, ListView::Gravity)
UI_SET(ListView, kListView, setItemsMargin)
UI_GET(ListView, kListView, getItemsMargin)
UI_ACT(ListView, kListView, pushBackDefaultItem)
UI_ACT(ListView, kListView, removeLastItem)
UI_ACT(ListView, kListView, removeAllItems)
UI_ACT(ListView, kListView, refreshView)
UI_ACT(ListView, kListView, requestRefreshView)
UI_GET(ListView, kListView, getCurSelectedIndex)
UI_SET(ListView, kListView, setScrollDuration)
UI_ENUM_SET(ListView, kListView, setMagneticType, ListView::MagneticType)
UI_ENUM_GET(ListView, kListView, getMagneticType)
UI_SET(ListView, kListView, setMagneticAllowedOutOfBoundary)
UI_GET(ListView, kListView, getMagneticAllowedOutOfBoundary)
UI_GET(ListView, kListView, getItems)

int lua_cocos2dx_ui_ListView_setItemModel(lua_State* L) {
    return luab_object_setter(L, kListView, "setItemModel", __func__, kWidget, &ListView::setItemModel);
}
int lua_cocos2dx_ui_ListView_pushBackCustomItem(lua_State* L) {
    return luab_object_setter(L, kListView, "pushBackCustomItem", __func__, kWidget, &ListView::pushBackCustomItem);
}
int lua_cocos2dx_ui_ListView_insertCustomItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "insertCustomItem", __func__);
    Widget* item = nullptr;
    int index = 0;
    if (c.argc == 2 && c.argObject(2, &item, kWidget) && c.arg(3, &index)) {
        c.self->insertCustomItem(item, index);
        return c.returnSelf();
    }
    return c.fail(2);
}
int lua_cocos2dx_ui_ListView_removeItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "removeItem", __func__);
    int index = 0;
    if (c.argc == 1 && c.arg(2, &index)) {
        c.self->removeItem(index);
        return c.returnSelf();
    }
    return c.fail(1);
}
int lua_cocos2dx_ui_ListView_getItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "getItem", __func__);
    int index = 0;
    if (c.argc == 1 && c.arg(2, &index)) return c.ret(c.self->getItem(index));
    return c.fail(1);
}
int lua_cocos2dx_ui_ListView_getIndex(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "getIndex", __func__);
    Widget* item = nullptr;
    if (c.argc == 1 && c.arg(2, &item, kWidget)) return c.ret(static_cast<int>(c.self->getIndex(item)));
    return c.fail(1);
}
int lua_cocos2dx_ui_ListView_jumpToItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "jumpToItem", __func__);
    int index = 0;
    Vec2 ratio, anchor;
    if (c.argc == 3 && c.arg(2, &index) && c.arg(3, &ratio) && c.arg(4, &anchor)) {
        c.self->jumpToItem(index, ratio, anchor);
        return c.returnSelf();
    }
    return c.fail(3);
}
int lua_cocos2dx_ui_ListView_scrollToItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "scrollToItem", __func__);
    int index = 0;
    Vec2 ratio, anchor;
    float time = c.self->getScrollDuration();
    if ((c.argc == 3 || c.argc == 4) && c.arg(2, &index) && c.arg(3, &ratio) && c.arg(4, &anchor) &&
        (c.argc < 4 || c.arg(5, &time))) {
        c.self->scrollToItem(index, ratio, anchor, time);
        return c.returnSelf();
    }
    return c.fail(3);
}
int lua_cocos2dx_ui_ListView_addEventListener(lua_State* L) {
    return eventListener<ListView>(L, kListView, "addEventListener", __func__, [](ListView* v, int handler) {
        v->addEventListener([handler](Ref* sender, ListView::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}
int lua_cocos2dx_ui_ListView_addScrollViewEventListener(lua_State* L) {
    return eventListener<ListView>(L, kListView, "addScrollViewEventListener", __func__,
                                   [](ListView* v, int handler) {
                                       v->ScrollView::addEventListener(
                                           [handler](Ref* sender, ScrollView::EventType type) {
                                               handleUIEvent(handler, sender, static_cast<int>(type));
                                           });
                                   });
}

// ---------------------------------------------------------------- ListView: the virtual list

namespace {

ListView::ExItemCallback itemCallback(int handler) {
    return [handler](Ref* object, int value) { handleUIEvent(handler, object, value); };
}

// Raised through tolua_error, as the hand-written bindings do.
int invalidInput(lua_State* L, const char* binding) {
    char message[160];
    std::snprintf(message, sizeof message, "invalid input in function '%s'\n", binding);
    tolua_Error err{};
    tolua_error(L, message, &err);
    return 0;
}

}  // namespace

int lua_cocos2dx_ListView_setExModel(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 3) return luab_wrong_count(L, "ListView", "setExModel", argc, 3, LuabCountText::HandWritten);
    Widget* model = nullptr;
    int type = 0;
    if (!luaval_to_object<Widget>(L, 2, kWidget, &model, __func__) || !luaval_to_int32(L, 3, &type, __func__))
        return invalidInput(L, __func__);
    const int handler = toluafix_ref_function(L, 4, 0);
    self->setExModel(model, type, itemCallback(handler));
    ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler);
    return 0;
}

int lua_cocos2dx_ListView_addExModelInfo(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luab_wrong_count(L, "ListView", "addExModelInfo", argc, 2, LuabCountText::HandWritten);
    Widget* model = nullptr;
    if (!luaval_to_object<Widget>(L, 2, kWidget, &model, __func__)) return invalidInput(L, __func__);
    const int handler = toluafix_ref_function(L, 3, 0);
    const int type = self->addExModelInfo(model, itemCallback(handler));
    ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler);
    lua_pushnumber(L, type);
    return 1;
}

int lua_cocos2dx_ListView_addExModelPreload(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luab_wrong_count(L, "ListView", "addExModelPreload", argc, 2, LuabCountText::HandWritten);
    bool ok = lua_istable(L, 2);
    int type = 0;
    if (ok) {
        // The model list lives in this block only: its references go before any error is raised.
        Vector<Widget*> models;
        const int n = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= n && ok; ++i) {
            lua_pushnumber(L, i);
            lua_gettable(L, 2);
            Widget* model = nullptr;
            // A hole is refused too: no null widget goes into the list.
            // An absolute index: the type check pushes values of its own.
            ok = luaval_to_object<Widget>(L, lua_gettop(L), kWidget, &model, __func__) && model != nullptr;
            lua_pop(L, 1);
            if (ok) models.pushBack(model);
        }
        if (ok) {
            const int handler = toluafix_ref_function(L, 3, 0);
            type = self->addExModelPreload(models, itemCallback(handler));
            ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler);
        }
    }
    if (!ok) return invalidInput(L, __func__);
    lua_pushnumber(L, type);
    return 1;
}

int lua_cocos2dx_ListView_setExModelPosEndFunc(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luab_wrong_count(L, "ListView", "setExModelPosEndFunc", argc, 1, LuabCountText::HandWritten);
    const int handler = toluafix_ref_function(L, 2, 0);
    self->setExModelPosEndFunc([handler] { luab_call_handler(handler); });
    return 0;
}

int lua_cocos2dx_ui_ListView_pushBackExModel(lua_State* L) {
    return luab_setter(L, kListView, "pushBackExModel", __func__, &ListView::pushBackExModel);
}

int lua_cocos2dx_ui_ListView_insertExModel(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "insertExModel", __func__);
    int index = 0, type = 0, count = 1;
    bool keepOffset = false, refresh = true;
    if (c.argc >= 2 && c.argc <= 5 && c.arg(2, &index) && c.arg(3, &type) && (c.argc < 3 || c.arg(4, &count)) &&
        (c.argc < 4 || c.arg(5, &keepOffset)) && (c.argc < 5 || c.arg(6, &refresh))) {
        c.self->insertExModel(index, type, count, keepOffset, refresh);
        return c.returnSelf();
    }
    return c.fail(3);
}

int lua_cocos2dx_ui_ListView_removeExModel(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "removeExModel", __func__);
    int index = 0, count = 1;
    bool refresh = true;
    if (c.argc >= 1 && c.argc <= 3 && c.arg(2, &index) && (c.argc < 2 || c.arg(3, &count)) &&
        (c.argc < 3 || c.arg(4, &refresh))) {
        c.self->removeExModel(index, count, refresh);
        return c.returnSelf();
    }
    return c.fail(2);
}

// These three take whatever is passed.
#define UI_ANY_ARGS(m)                                                         \
    int lua_cocos2dx_ui_ListView_##m(lua_State* L) {                           \
        auto c = luab_member<ListView>(L, kListView, #m, __func__);            \
        c.self->m();                                                           \
        return c.returnSelf();                                                 \
    }
UI_ANY_ARGS(clearExModel)
UI_ANY_ARGS(refreshAllExModelItem)
UI_ANY_ARGS(resetExModelPos)

int lua_cocos2dx_ui_ListView_refreshExModelItem(lua_State* L) {
    return luab_setter(L, kListView, "refreshExModelItem", __func__, &ListView::refreshExModelItem);
}

UI_SET(ListView, kListView, setItemAlignToBottom)

// ---------------------------------------------------------------- leaf widgets

UI_CREATE_FILE(ImageView, "ccui.ImageView")
int lua_cocos2dx_ui_ImageView_loadTexture(lua_State* L) {
    return fileLoader(L, "ccui.ImageView", "loadTexture", __func__, &ImageView::loadTexture);
}
UI_SET(ImageView, "ccui.ImageView", setScale9Enabled)
UI_SET(ImageView, "ccui.ImageView", setCapInsets)

int lua_cocos2dx_ui_Text_create(lua_State* L) {
    auto c = luab_static(L, "ccui.Text", "create", __func__);
    std::string text, font;
    float size = 0;
    if (c.argc == 0) return c.ret(Text::create(), "ccui.Text");
    if (c.argc == 3 && c.arg(2, &text) && c.arg(3, &font) && c.arg(4, &size))
        return c.ret(Text::create(text, font, size), "ccui.Text");
    return c.fail(3);
}
UI_SET(Text, "ccui.Text", setString)
UI_GET(Text, "ccui.Text", getString)
UI_SET(Text, "ccui.Text", setFontSize)
UI_GET(Text, "ccui.Text", getFontSize)
UI_SET(Text, "ccui.Text", setFontName)
UI_GET(Text, "ccui.Text", getFontName)
UI_SET(Text, "ccui.Text", setTextColor)
UI_SET(Text, "ccui.Text", setTextAreaSize)
UI_ENUM_SET(Text, "ccui.Text", setTextHorizontalAlignment, TextHAlignment)
UI_ENUM_SET(Text, "ccui.Text", setTextVerticalAlignment, TextVAlignment)
UI_ACT(Text, "ccui.Text", disableEffect)
int lua_cocos2dx_ui_Text_enableOutline(lua_State* L) {
    return luab_enable_outline<Text>(L, "ccui.Text", __func__, 1);
}
int lua_cocos2dx_ui_Text_enableShadow(lua_State* L) {
    return luab_enable_shadow<Text>(L, "ccui.Text", __func__);
}

int lua_cocos2dx_ui_TextBMFont_create(lua_State* L) {
    auto c = luab_static(L, "ccui.TextBMFont", "create", __func__);
    std::string text, fnt;
    if (c.argc == 0) return c.ret(TextBMFont::create(), "ccui.TextBMFont");
    if (c.argc == 2 && c.arg(2, &text) && c.arg(3, &fnt)) return c.ret(TextBMFont::create(text, fnt), "ccui.TextBMFont");
    return c.fail(2);
}
UI_SET(TextBMFont, "ccui.TextBMFont", setString)
UI_GET(TextBMFont, "ccui.TextBMFont", getString)
UI_SET(TextBMFont, "ccui.TextBMFont", setFntFile)

int lua_cocos2dx_ui_Button_create(lua_State* L) {
    auto c = luab_static(L, "ccui.Button", "create", __func__);
    std::string files[3];
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    if (c.argc == 0) return c.ret(Button::create(), "ccui.Button");
    if (c.argc <= 4 && c.arg(2, &files[0]) && (c.argc < 2 || c.arg(3, &files[1])) &&
        (c.argc < 3 || c.arg(4, &files[2])) && (c.argc < 4 || argEnum(c, 5, &t)))
        return c.ret(Button::create(files[0], files[1], files[2], t), "ccui.Button");
    return c.fail(1);
}
int lua_cocos2dx_ui_Button_loadTextures(lua_State* L) {
    auto c = luab_member<Button>(L, "ccui.Button", "loadTextures", __func__);
    std::string files[3];
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    if (c.argc >= 2 && c.argc <= 4 && c.arg(2, &files[0]) && c.arg(3, &files[1]) &&
        (c.argc < 3 || c.arg(4, &files[2])) && (c.argc < 4 || argEnum(c, 5, &t))) {
        c.self->loadTextures(files[0], files[1], files[2], t);
        return c.returnSelf();
    }
    return c.fail(2);
}
UI_SET(Button, "ccui.Button", setTitleText)
UI_GET(Button, "ccui.Button", getTitleText)
UI_SET(Button, "ccui.Button", setTitleColor)
UI_GET(Button, "ccui.Button", getTitleColor)
UI_SET(Button, "ccui.Button", setTitleFontSize)
UI_GET(Button, "ccui.Button", getTitleFontSize)
UI_SET(Button, "ccui.Button", setTitleFontName)
UI_SET(Button, "ccui.Button", setPressedActionEnabled)
UI_SET(Button, "ccui.Button", setZoomScale)
UI_GET(Button, "ccui.Button", getZoomScale)
UI_SET(Button, "ccui.Button", setScale9Enabled)
UI_SET(Button, "ccui.Button", setCapInsets)
UI_GET(Button, "ccui.Button", getTitleRenderer)

int lua_cocos2dx_ui_CheckBox_create(lua_State* L) {
    auto c = luab_static(L, "ccui.CheckBox", "create", __func__);
    std::string bg, cross;
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    if (c.argc == 0) return c.ret(CheckBox::create(), "ccui.CheckBox");
    if (c.argc >= 2 && c.argc <= 3 && c.arg(2, &bg) && c.arg(3, &cross) && (c.argc < 3 || argEnum(c, 4, &t)))
        return c.ret(CheckBox::create(bg, cross, t), "ccui.CheckBox");
    return c.fail(2);
}
UI_SET(CheckBox, "ccui.CheckBox", setSelected)
UI_GET(CheckBox, "ccui.CheckBox", isSelected)
int lua_cocos2dx_ui_CheckBox_addEventListener(lua_State* L) {
    return eventListener<CheckBox>(L, "ccui.CheckBox", "addEventListener", __func__, [](CheckBox* b, int handler) {
        b->addEventListener([handler](Ref* sender, CheckBox::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

int lua_cocos2dx_ui_LoadingBar_create(lua_State* L) {
    auto c = luab_static(L, "ccui.LoadingBar", "create", __func__);
    std::string file;
    float percent = 0;
    if (c.argc == 0) return c.ret(LoadingBar::create(), "ccui.LoadingBar");
    if (c.argc >= 1 && c.argc <= 2 && c.arg(2, &file) && (c.argc < 2 || c.arg(3, &percent)))
        return c.ret(LoadingBar::create(file, percent), "ccui.LoadingBar");
    return c.fail(1);
}
UI_SET(LoadingBar, "ccui.LoadingBar", setPercent)
UI_GET(LoadingBar, "ccui.LoadingBar", getPercent)
UI_ENUM_SET(LoadingBar, "ccui.LoadingBar", setDirection, LoadingBar::Direction)
UI_SET(LoadingBar, "ccui.LoadingBar", setScale9Enabled)
UI_SET(LoadingBar, "ccui.LoadingBar", setCapInsets)
int lua_cocos2dx_ui_LoadingBar_loadTexture(lua_State* L) {
    return fileLoader(L, "ccui.LoadingBar", "loadTexture", __func__, &LoadingBar::loadTexture);
}

int lua_cocos2dx_ui_Scale9Sprite_create(lua_State* L) {
    auto c = luab_static(L, "ccui.Scale9Sprite", "create", __func__);
    std::string file;
    Rect rect, insets;
    if (c.argc == 0) return c.ret(Scale9Sprite::create(), "ccui.Scale9Sprite");
    if (c.argc >= 1 && c.argc <= 3 && c.arg(2, &file) && (c.argc < 2 || c.arg(3, &rect)) &&
        (c.argc < 3 || c.arg(4, &insets)))
        return c.ret(Scale9Sprite::create(file, rect, insets), "ccui.Scale9Sprite");
    return c.fail(1);
}
UI_SET(Scale9Sprite, "ccui.Scale9Sprite", setCapInsets)
UI_GET(Scale9Sprite, "ccui.Scale9Sprite", getCapInsets)
UI_SET(Scale9Sprite, "ccui.Scale9Sprite", setPreferredSize)
UI_GET(Scale9Sprite, "ccui.Scale9Sprite", getOriginalSize)
UI_SET(Scale9Sprite, "ccui.Scale9Sprite", setScale9Enabled)

int lua_cocos2dx_LayerColor_create(lua_State* L) {
    auto c = luab_static(L, "cc.LayerColor", "create", __func__);
    Color4B color;
    double w = 0, h = 0;
    if (c.argc == 0) return c.ret(LayerColor::create(), "cc.LayerColor");
    if (c.argc == 1 && c.arg(2, &color)) return c.ret(LayerColor::create(color), "cc.LayerColor");
    if (c.argc == 3 && c.arg(2, &color) && c.arg(3, &w) && c.arg(4, &h))
        return c.ret(LayerColor::create(color, static_cast<float>(w), static_cast<float>(h)), "cc.LayerColor");
    return c.fail(3);
}

int lua_cocos2dx_LayerGradient_create(lua_State* L) {
    auto c = luab_static(L, "cc.LayerGradient", "create", __func__);
    Color4B a, b;
    Vec2 v(0, -1);
    if (c.argc == 0) return c.ret(LayerGradient::create(), "cc.LayerGradient");
    if (c.argc >= 2 && c.argc <= 3 && c.arg(2, &a) && c.arg(3, &b) && (c.argc < 3 || c.arg(4, &v)))
        return c.ret(LayerGradient::create(a, b, v), "cc.LayerGradient");
    return c.fail(2);
}

// ---------------------------------------------------------------- RichText

const char kRichText[] = "ccui.RichText";

int lua_cocos2dx_ui_RichText_create(lua_State* L) {
    return luab_static_getter(L, kRichText, "create", __func__, &RichText::create);
}

// (xml [, defaults table [, link handler]]); nil for bad markup (a log line says why).
int lua_cocos2dx_ui_RichText_createWithXML(lua_State* L) {
    auto c = luab_static(L, kRichText, "createWithXML", __func__);
    std::string xml;
    if (c.argc < 1 || c.argc > 3 || !c.arg(2, &xml) || (c.argc >= 2 && !lua_istable(L, 3))) return c.fail(1);
    std::map<std::string, std::string> defaults;
    if (c.argc >= 2) {
        lua_pushnil(L);
        while (lua_next(L, 3) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING && (lua_isstring(L, -1) != 0))
                defaults[lua_tostring(L, -2)] = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // A third argument (the link handler) is accepted; links are not clickable here, so it is not kept.
    return c.ret(RichText::createWithXML(xml, defaults), kRichText);
}

int lua_cocos2dx_ui_RichText_pushBackElement(lua_State* L) {
    return luab_object_setter(L, kRichText, "pushBackElement", __func__, "ccui.RichElement", &RichText::pushBackElement);
}
int lua_cocos2dx_ui_RichText_insertElement(lua_State* L) {
    auto c = luab_member<RichText>(L, kRichText, "insertElement", __func__);
    RichElement* e = nullptr;
    int index = 0;
    if (c.argc == 2 && c.argObject(2, &e, "ccui.RichElement") && c.arg(3, &index)) {
        c.self->insertElement(e, index);
        return c.returnSelf();
    }
    return c.fail(2);
}
int lua_cocos2dx_ui_RichText_removeElement(lua_State* L) {
    auto c = luab_member<RichText>(L, kRichText, "removeElement", __func__);
    int index = 0;
    RichElement* e = nullptr;
    if (c.argc == 1 && lua_isnumber(L, 2) && c.arg(2, &index)) {
        c.self->removeElement(index);
        return c.returnSelf();
    }
    if (c.argc == 1 && c.argObject(2, &e, "ccui.RichElement")) {
        c.self->removeElement(e);
        return c.returnSelf();
    }
    return c.fail(1);
}
UI_ACT(RichText, kRichText, formatText)
UI_SET(RichText, kRichText, setVerticalSpace)
UI_ENUM_SET(RichText, kRichText, setWrapMode, RichText::WrapMode)
UI_ENUM_SET(RichText, kRichText, setHorizontalAlignment, RichText::HorizontalAlignment)

int lua_cocos2dx_ui_RichText_getItemList(lua_State* L) {
    auto c = luab_member<RichText>(L, kRichText, "getItemList", __func__);
    if (c.argc == 0) return c.ret(c.self->getItemList());
    return c.fail(0);
}
UI_GET(RichText, kRichText, getRenderSize)

int lua_cocos2dx_ui_RichElementText_create(lua_State* L) {
    auto c = luab_static(L, "ccui.RichElementText", "create", __func__);
    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    std::string text, font, url;
    float size = 12;
    unsigned int flags = 0;
    if (c.argc >= 6 && c.argc <= 8 && c.arg(2, &tag) && c.arg(3, &color) && c.arg(4, &opacity) && c.arg(5, &text) &&
        c.arg(6, &font) && c.arg(7, &size) && (c.argc < 7 || c.arg(8, &flags)) && (c.argc < 8 || c.arg(9, &url)))
        return c.ret(RichElementText::create(tag, color, opacity, text, font, size, flags, url), "ccui.RichElementText");
    return c.fail(6);
}
int lua_cocos2dx_ui_RichElementImage_create(lua_State* L) {
    auto c = luab_static(L, "ccui.RichElementImage", "create", __func__);
    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    std::string file, url;
    if (c.argc >= 4 && c.argc <= 5 && c.arg(2, &tag) && c.arg(3, &color) && c.arg(4, &opacity) &&
        c.arg(5, &file) && (c.argc < 5 || c.arg(6, &url)))
        return c.ret(RichElementImage::create(tag, color, opacity, file, url), "ccui.RichElementImage");
    return c.fail(4);
}
int lua_cocos2dx_ui_RichElementCustomNode_create(lua_State* L) {
    auto c = luab_static(L, "ccui.RichElementCustomNode", "create", __func__);
    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    Node* node = nullptr;
    if (c.argc == 4 && c.arg(2, &tag) && c.arg(3, &color) && c.arg(4, &opacity) && c.argObject(5, &node, "cc.Node"))
        return c.ret(RichElementCustomNode::create(tag, color, opacity, node), "ccui.RichElementCustomNode");
    return c.fail(4);
}
int lua_cocos2dx_ui_RichElementNewLine_create(lua_State* L) {
    auto c = luab_static(L, "ccui.RichElementNewLine", "create", __func__);
    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    if (c.argc == 3 && c.arg(2, &tag) && c.arg(3, &color) && c.arg(4, &opacity))
        return c.ret(RichElementNewLine::create(tag, color, opacity), "ccui.RichElementNewLine");
    return c.fail(3);
}

// ---------------------------------------------------------------- registration

int register_all_cocos2dx_ui(lua_State* L) {
    luab_register_class<LayerColor>(L, "cc.LayerColor", "cc.Node", {{"create", lua_cocos2dx_LayerColor_create}});
    luab_register_class<LayerGradient>(L, "cc.LayerGradient", "cc.LayerColor",
                                       {{"create", lua_cocos2dx_LayerGradient_create}});
    luab_register_class<LayoutParameter>(L, "ccui.LayoutParameter", "cc.Ref",
                                         {{"setMargin", lua_cocos2dx_ui_LayoutParameter_setMargin},
                                          {"getMargin", lua_cocos2dx_ui_LayoutParameter_getMargin}});
    luab_register_class<LinearLayoutParameter>(
        L, "ccui.LinearLayoutParameter", "ccui.LayoutParameter",
        {{"setGravity", lua_cocos2dx_ui_LinearLayoutParameter_setGravity},
         {"getGravity", lua_cocos2dx_ui_LinearLayoutParameter_getGravity},
         {"create", lua_cocos2dx_ui_LinearLayoutParameter_create}});
    luab_register_class<Scale9Sprite>(L, "ccui.Scale9Sprite", "cc.Node",
                                      {{"setCapInsets", lua_cocos2dx_ui_Scale9Sprite_setCapInsets},
                                       {"getCapInsets", lua_cocos2dx_ui_Scale9Sprite_getCapInsets},
                                       {"setPreferredSize", lua_cocos2dx_ui_Scale9Sprite_setPreferredSize},
                                       {"getOriginalSize", lua_cocos2dx_ui_Scale9Sprite_getOriginalSize},
                                       {"setScale9Enabled", lua_cocos2dx_ui_Scale9Sprite_setScale9Enabled},
                                       {"create", lua_cocos2dx_ui_Scale9Sprite_create}});
#define W(Cls, m) {#m, lua_cocos2dx_ui_##Cls##_##m}
    luab_register_class<Widget>(
        L, kWidget, "cc.Node",
        {W(Widget, setEnabled), W(Widget, isEnabled), W(Widget, setBright), W(Widget, isBright),
         W(Widget, setHighlighted), W(Widget, isHighlighted), W(Widget, setTouchEnabled), W(Widget, isTouchEnabled),
         W(Widget, setSwallowTouches), W(Widget, isSwallowTouches), W(Widget, setPropagateTouchEvents),
         W(Widget, isPropagateTouchEvents), W(Widget, ignoreContentAdaptWithSize),
         W(Widget, isIgnoreContentAdaptWithSize), W(Widget, setCallbackName), W(Widget, getCallbackName),
         W(Widget, setCallbackType), W(Widget, getCallbackType), W(Widget, getTouchBeganPosition),
         W(Widget, getTouchMovePosition), W(Widget, getTouchEndPosition), W(Widget, getWorldPosition),
         W(Widget, getVirtualRendererSize), W(Widget, getLayoutParameter), W(Widget, setLayoutParameter),
         W(Widget, clone), W(Widget, setContentSize), W(Widget, hitTest), W(Widget, getChildByName), W(Widget, addTouchEventListener),
         W(Widget, addClickEventListener), W(Widget, create)});
    luab_register_class<Layout>(
        L, kLayout, kWidget,
        {W(Layout, setClippingEnabled), W(Layout, isClippingEnabled), W(Layout, setClippingType),
         W(Layout, setLayoutType), W(Layout, getLayoutType), W(Layout, setBackGroundColorType),
         W(Layout, setBackGroundColor), W(Layout, setBackGroundColorOpacity), W(Layout, setBackGroundColorVector),
         W(Layout, setBackGroundImage), W(Layout, setBackGroundImageScale9Enabled),
         W(Layout, setBackGroundImageCapInsets), W(Layout, removeBackGroundImage), W(Layout, forceDoLayout),
         W(Layout, requestDoLayout), W(Layout, create)});
    luab_register_class<ScrollView>(
        L, kScrollView, kLayout,
        {W(ScrollView, setDirection), W(ScrollView, getDirection), W(ScrollView, getInnerContainer),
         W(ScrollView, setInnerContainerSize), W(ScrollView, getInnerContainerSize),
         W(ScrollView, setInnerContainerPosition), W(ScrollView, getInnerContainerPosition),
         W(ScrollView, setBounceEnabled), W(ScrollView, isBounceEnabled), W(ScrollView, setInertiaScrollEnabled),
         W(ScrollView, isInertiaScrollEnabled), W(ScrollView, setScrollBarEnabled), W(ScrollView, setScrollBarColor),
         W(ScrollView, setScrollBarOpacity), W(ScrollView, setScrollBarWidth),
         W(ScrollView, setScrollBarAutoHideEnabled), W(ScrollView, setScrollBarAutoHideTime),
         W(ScrollView, setScrollBarPositionFromCorner), W(ScrollView, getScrolledPercentVertical),
         W(ScrollView, getScrolledPercentHorizontal), W(ScrollView, isScrolling), W(ScrollView, isAutoScrolling),
         W(ScrollView, stopAutoScroll), W(ScrollView, jumpToTop), W(ScrollView, jumpToBottom),
         W(ScrollView, jumpToLeft), W(ScrollView, jumpToRight), W(ScrollView, jumpToTopLeft),
         W(ScrollView, jumpToTopRight), W(ScrollView, jumpToBottomLeft), W(ScrollView, jumpToBottomRight),
         W(ScrollView, jumpToPercentVertical), W(ScrollView, jumpToPercentHorizontal),
         W(ScrollView, jumpToPercentBothDirection), W(ScrollView, scrollToTop), W(ScrollView, scrollToBottom),
         W(ScrollView, scrollToLeft), W(ScrollView, scrollToRight), W(ScrollView, scrollToTopLeft),
         W(ScrollView, scrollToTopRight), W(ScrollView, scrollToBottomLeft), W(ScrollView, scrollToBottomRight),
         W(ScrollView, scrollToPercentVertical), W(ScrollView, scrollToPercentHorizontal),
         W(ScrollView, scrollToPercentBothDirection), W(ScrollView, addEventListener),
         W(ScrollView, getAutoScrollTimeFactor), W(ScrollView, getAutoScrollVelocityFactor),
         W(ScrollView, setAutoScrollTimeFactor), W(ScrollView, setAutoScrollVelocityFactor),
         W(ScrollView, setMaxSpeed), W(ScrollView, create)});
    luab_register_class<ListView>(
        L, kListView, kScrollView,
        {W(ListView, setGravity), W(ListView, setItemsMargin), W(ListView, getItemsMargin),
         W(ListView, setItemModel), W(ListView, pushBackDefaultItem), W(ListView, pushBackCustomItem),
         W(ListView, insertCustomItem), W(ListView, removeLastItem), W(ListView, removeItem),
         W(ListView, removeAllItems), W(ListView, getItem), W(ListView, getItems), W(ListView, getIndex),
         W(ListView, refreshView), W(ListView, requestRefreshView), W(ListView, getCurSelectedIndex),
         W(ListView, setScrollDuration), W(ListView, jumpToItem), W(ListView, scrollToItem),
         W(ListView, setMagneticType), W(ListView, getMagneticType), W(ListView, setMagneticAllowedOutOfBoundary),
         W(ListView, getMagneticAllowedOutOfBoundary),
         W(ListView, pushBackExModel), W(ListView, insertExModel), W(ListView, removeExModel),
         W(ListView, clearExModel), W(ListView, refreshExModelItem), W(ListView, refreshAllExModelItem),
         W(ListView, resetExModelPos), W(ListView, setItemAlignToBottom), W(ListView, create)});
    // The manual extension: the stock listeners, then the hand-written virtual list methods.
    luab_add_functions(L, kListView,
                       {W(ListView, addEventListener), W(ListView, addScrollViewEventListener),
                        {"setExModel", lua_cocos2dx_ListView_setExModel},
                        {"addExModelInfo", lua_cocos2dx_ListView_addExModelInfo},
                        {"addExModelPreload", lua_cocos2dx_ListView_addExModelPreload},
                        {"setExModelPosEndFunc", lua_cocos2dx_ListView_setExModelPosEndFunc}});
    luab_register_class<ImageView>(L, "ccui.ImageView", kWidget,
                                   {W(ImageView, loadTexture), W(ImageView, setScale9Enabled),
                                    W(ImageView, setCapInsets), W(ImageView, create)});
    luab_register_class<Text>(
        L, "ccui.Text", kWidget,
        {W(Text, setString), W(Text, getString), W(Text, setFontSize), W(Text, getFontSize), W(Text, setFontName),
         W(Text, getFontName), W(Text, setTextColor), W(Text, setTextAreaSize), W(Text, setTextHorizontalAlignment),
         W(Text, setTextVerticalAlignment), W(Text, enableOutline), W(Text, enableShadow), W(Text, disableEffect),
         W(Text, create)});
    luab_register_class<TextBMFont>(L, "ccui.TextBMFont", kWidget,
                                    {W(TextBMFont, setString), W(TextBMFont, getString), W(TextBMFont, setFntFile),
                                     W(TextBMFont, create)});
    luab_register_class<Button>(
        L, "ccui.Button", kWidget,
        {W(Button, loadTextures), W(Button, setTitleText), W(Button, getTitleText), W(Button, setTitleColor),
         W(Button, getTitleColor), W(Button, setTitleFontSize), W(Button, getTitleFontSize),
         W(Button, setTitleFontName), W(Button, setPressedActionEnabled), W(Button, setZoomScale),
         W(Button, getZoomScale), W(Button, setScale9Enabled), W(Button, setCapInsets), W(Button, getTitleRenderer),
         W(Button, create)});
    luab_register_class<CheckBox>(L, "ccui.CheckBox", kWidget,
                                  {W(CheckBox, setSelected), W(CheckBox, isSelected), W(CheckBox, addEventListener),
                                   W(CheckBox, create)});
    luab_register_class<LoadingBar>(L, "ccui.LoadingBar", kWidget,
                                    {W(LoadingBar, setPercent), W(LoadingBar, getPercent), W(LoadingBar, setDirection),
                                     W(LoadingBar, setScale9Enabled), W(LoadingBar, setCapInsets),
                                     W(LoadingBar, loadTexture), W(LoadingBar, create)});
    luab_register_class<RichElement>(L, "ccui.RichElement", "cc.Ref", {});
    luab_register_class<RichElementText>(L, "ccui.RichElementText", "ccui.RichElement",
                                         {W(RichElementText, create)});
    luab_register_class<RichElementImage>(L, "ccui.RichElementImage", "ccui.RichElement",
                                          {W(RichElementImage, create)});
    luab_register_class<RichElementCustomNode>(L, "ccui.RichElementCustomNode", "ccui.RichElement",
                                               {W(RichElementCustomNode, create)});
    luab_register_class<RichElementNewLine>(L, "ccui.RichElementNewLine", "ccui.RichElement",
                                            {W(RichElementNewLine, create)});
    luab_register_class<RichText>(
        L, kRichText, kWidget,
        {W(RichText, pushBackElement), W(RichText, insertElement), W(RichText, removeElement),
         W(RichText, formatText), W(RichText, setVerticalSpace), W(RichText, setWrapMode),
         W(RichText, setHorizontalAlignment), W(RichText, getItemList), W(RichText, create),
         W(RichText, createWithXML), W(RichText, getRenderSize)});
#undef W
    if (luaL_loadbuffer(L, kConstants, sizeof(kConstants) - 1, "=[ccui constants]") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        lua_pop(L, 1);
    }
    return 1;
}
