// Lua API of the ui widgets in the stock shapes.
#include "lua_cocos2dx_ui.h"

#include <tuple>
#include <utility>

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

// Lua source run once at the end of register_all_cocos2dx_ui. It fills the ccui table with enum
// tables as plain numbers, and "ccui = ccui or {}" keeps any ccui table that already exists. Enum
// setters cast these numbers straight to the C++ enum, and enum getters and event listeners hand
// them back as the same kind of integer.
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

// The same string is used for the type check in luab_member and as the parent name in
// luab_register_class, so both uses stay in step. Layout, ScrollView and ListView name their
// parents through these constants.
const char kWidget[] = "ccui.Widget";
const char kLayout[] = "ccui.Layout";
const char kScrollView[] = "ccui.ScrollView";
const char kListView[] = "ccui.ListView";

// Reads the argument as an int and casts it to Enum with no further conversion. For example, a
// script passing 2 gets static_cast<Enum>(2).
template <class Enum>
bool argEnum(LuabCall& c, int idx, Enum* out) {
    // Zero only matters if conversion fails, and in that case it is never written out.
    int v = 0;
    // On failure *out is left untouched, so the caller's default survives and the caller goes on
    // to c.fail.
    if (!c.arg(idx, &v)) return false;
    *out = static_cast<Enum>(v);
    return true;
}

// A handler for slot idx listed under obj, so it leaves the registry with the object.
int listedHandler(lua_State* L, int idx, void* obj) {
    // Referenced first, because addCustomHandler needs the reference number.
    const int handler = toluafix_ref_function(L, idx, 0);
    // Listing under obj ties the reference's lifetime to that object instead of leaving it in the
    // registry forever.
    ScriptHandlerMgr::getInstance()->addCustomHandler(obj, handler);
    return handler;
}

// (handler) -> callback(sender, int): the shape of every ui event listener.
template <class T, class Setter>
int eventListener(lua_State* L, const char* type, const char* method, const char* binding, Setter set) {
    // Every ui listener binding comes through here: self at slot 1, the Lua function at slot 2.
    // set installs a typed C++ lambda that captures only the handler number. For example,
    // w:addTouchEventListener(f) references f as handler h, and each later event calls
    // handleUIEvent(h, sender, type).
    auto c = luab_member<T>(L, type, method, binding);
    // Checked before any reference is made, so a wrong call leaves nothing behind in the registry.
    if (c.argc != 1) return c.fail(1);
    // Slot 2 is the function, because slot 1 is the object the method was called on.
    const int handler = listedHandler(L, 2, c.self);
    set(c.self, handler);
    // Returning self lets scripts chain calls after adding a listener.
    return c.returnSelf();
}

// (file [, texType]) -> self: the image loaders.
template <class T>
int fileLoader(lua_State* L, const char* type, const char* method, const char* binding,
               void (T::*load)(const std::string&, Widget::TextureResType)) {
    // Shared body of the (file [, texType]) loaders. The file must be a string at slot 2. The
    // texture type at slot 3 is read only when two arguments are passed; otherwise it stays LOCAL.
    // For example, img:loadTexture("a.png") calls load("a.png", LOCAL).
    auto c = luab_member<T>(L, type, method, binding);
    std::string file;
    // Default used when the caller passes only the file.
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    // The short-circuit (c.argc < 2 || ...) keeps slot 3 from being read when it was not passed.
    if (c.argc >= 1 && c.argc <= 2 && c.arg(2, &file) && (c.argc < 2 || argEnum(c, 3, &t))) {
        (c.self->*load)(file, t);
        return c.returnSelf();
    }
    // The 1 given to fail is the argument count the error text names.
    return c.fail(1);
}

// The enum forms of the one-line shapes (LUAB_FORWARD): an enum argument taken from its number,
// an enum result given as its number.
template <class T, class E>
int luab_enum_setter(lua_State* L, const char* type, const char* method, const char* binding, void (T::*set)(E)) {
    // Enum setter for LUAB_FORWARD: exactly one argument, which goes through argEnum before the
    // setter is called. For example, layout:setLayoutType(1) calls setLayoutType with
    // static_cast<E>(1).
    auto c = luab_member<T>(L, type, method, binding);
    // Value-initialised so E has a defined value before conversion.
    E value{};
    if (c.argc == 1 && argEnum(c, 2, &value)) {
        (c.self->*set)(value);
        return c.returnSelf();
    }
    return c.fail(1);
}
// Enum getter: no arguments are accepted, and the enum comes back to Lua as its integer.
template <class T, class E>
int luab_enum_getter(lua_State* L, const char* type, const char* method, const char* binding, E (T::*get)() const) {
    auto c = luab_member<T>(L, type, method, binding);
    // The cast to int is needed because the result travels to Lua as a number, not as a C++ enum.
    if (c.argc == 0) return c.ret(static_cast<int>((c.self->*get)()));
    return c.fail(0);
}

// A method of value arguments, all required and converted in order, whose result is dropped:
// returns self. The wrong-count text expects the number of arguments.
template <class C, class Tuple, size_t... I>
bool convertInOrder(C& c, Tuple& args, std::index_sequence<I...>) {
    return (c.arg(static_cast<int>(I) + 2, &std::get<I>(args)) && ...);
}
// The argument count must match the parameter count exactly, so default C++ parameters cannot be
// left out from Lua. For a method taking (float, bool), the call must pass exactly two values,
// read from slots 2 and 3.
template <class T, class R, class... A>
int luab_with_arguments(lua_State* L, const char* type, const char* method, const char* binding, R (T::*m)(A...)) {
    auto c = luab_member<T>(L, type, method, binding);
    // std::decay_t turns reference and const parameters into plain values the tuple can own and
    // c.arg can write into, for example const Vec2& becomes Vec2.
    std::tuple<std::decay_t<A>...> args{};
    if (c.argc == static_cast<int>(sizeof...(A)) && convertInOrder(c, args, std::index_sequence_for<A...>{})) {
        // std::apply unpacks the converted tuple into the member call. Any return value R is
        // discarded.
        std::apply([&](auto&... value) { (c.self->*m)(value...); }, args);
        return c.returnSelf();
    }
    // The expected count in the error text is the method's parameter count.
    return c.fail(static_cast<int>(sizeof...(A)));
}
// A method without arguments that takes whatever is passed and ignores it: returns self.
template <class T, class R>
int luab_action_any_arguments(lua_State* L, const char* type, const char* method, const char* binding, R (T::*act)()) {
    // No argc check is made, so extra arguments are accepted and ignored, and the method's result
    // is dropped.
    auto c = luab_member<T>(L, type, method, binding);
    (c.self->*act)();
    // The object itself comes back, so calls chain.
    return c.returnSelf();
}

}  // namespace

// The common end point of the typed ui listeners. Each one converts its own enum to an int before
// calling this, so Lua always receives (sender, number).
void handleUIEvent(int handler, Ref* sender, int eventType) { luab_call_handler(handler, sender, eventType); }

// create() and create(file [, texType]) for the image widgets.
#define UI_CREATE_FILE(Cls, type)                                                \
    int lua_cocos2dx_ui_##Cls##_create(lua_State* L) {                           \
        auto c = luab_static(L, type, "create", __func__);                       \
        std::string file;                                                        \
        Widget::TextureResType t = Widget::TextureResType::LOCAL;                \
        if (c.argc == 0) return c.ret(Cls::create(), type);                      \
        if (c.argc <= 2 && c.arg(2, &file) && (c.argc < 2 || argEnum(c, 3, &t))) \
            return c.ret(Cls::create(file, t), type);                            \
        return c.fail(1);                                                        \
    }

// ---------------------------------------------------------------- Widget

int lua_cocos2dx_ui_Widget_create(lua_State* L) {
    // Binds the no-argument Widget::create.
    return luab_static_getter(L, kWidget, "create", __func__, &Widget::create);
}

// Takes no arguments and returns the copy from Widget::clone. Any other count goes to fail(0).
int lua_cocos2dx_ui_Widget_clone(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "clone", __func__);
    if (c.argc == 0) return c.ret(c.self->clone());
    return c.fail(0);
}

// Accepts two forms. The single argument is tried first as a Size value, then two numbers are
// tried as width and height. For example, w:setContentSize(100, 50) becomes Size(100.0f, 50.0f).
int lua_cocos2dx_ui_Widget_setContentSize(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "setContentSize", __func__);
    // If the one-argument Size conversion fails, control falls through. The two-number branch then
    // rejects argc == 1, and the call ends in fail(1).
    Size size;
    if (c.argc == 1 && c.arg(2, &size)) {
        c.self->setContentSize(size);
        return c.returnSelf();
    }
    // Read as doubles and narrowed to float only when the Size is built.
    double w = 0, h = 0;
    if (c.argc == 2 && c.arg(2, &w) && c.arg(3, &h)) {
        // The float casts make the narrowing explicit. A double outside float range would not fit.
        c.self->setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
        return c.returnSelf();
    }
    return c.fail(1);
}

// Node's lookup, reached through the widget (scroll views answer from their inner container).
int lua_cocos2dx_ui_Widget_getChildByName(lua_State* L) {
    // Exactly one string argument. The result goes back through c.ret, and a missing child comes
    // back as whatever c.ret gives for null.
    auto c = luab_member<Widget>(L, kWidget, "getChildByName", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getChildByName(name));
    return c.fail(1);
}

// At least one argument is needed, and only the point at slot 2 is read; anything after it is
// ignored.
int lua_cocos2dx_ui_Widget_hitTest(lua_State* L) {
    auto c = luab_member<Widget>(L, kWidget, "hitTest", __func__);
    Vec2 p;
    // The boolean from Widget::hitTest is returned as the Lua result.
    if (c.argc >= 1 && c.arg(2, &p)) return c.ret(c.self->hitTest(p));
    return c.fail(1);
}

// The touch event type reaches Lua as its integer value, the second argument after the sender.
int lua_cocos2dx_ui_Widget_addTouchEventListener(lua_State* L) {
    return eventListener<Widget>(L, kWidget, "addTouchEventListener", __func__, [](Widget* w, int handler) {
        w->addTouchEventListener([handler](Ref* sender, Widget::TouchEventType type) {
            // The cast turns Widget::TouchEventType into the int that handleUIEvent carries.
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

// Click listeners get only the sender; no event number is passed.
int lua_cocos2dx_ui_Widget_addClickEventListener(lua_State* L) {
    return eventListener<Widget>(L, kWidget, "addClickEventListener", __func__, [](Widget* w, int handler) {
        // Calls luab_call_handler directly, because there is no event type to convert.
        w->addClickEventListener([handler](Ref* sender) { luab_call_handler(handler, sender); });
    });
}

// ---------------------------------------------------------------- layout parameters

int lua_cocos2dx_ui_LinearLayoutParameter_create(lua_State* L) {
    // Binds the no-argument LinearLayoutParameter::create.
    return luab_static_getter(L, "ccui.LinearLayoutParameter", "create", __func__, &LinearLayoutParameter::create);
}

// Takes one table with left, top, right and bottom fields. A missing or non-numeric field becomes
// 0 through lua_tonumber. For example, {left = 5} gives a margin of 5, 0, 0, 0.
int lua_cocos2dx_ui_LayoutParameter_setMargin(lua_State* L) {
    auto c = luab_member<LayoutParameter>(L, "ccui.LayoutParameter", "setMargin", __func__);
    // Only a table is accepted. Anything else skips straight to luab_invalid_arguments.
    if (c.argc == 1 && lua_istable(L, 2)) {
        Margin m;
        // The pointer array and the name array pair up by index, so their orders must match.
        float* fields[] = {&m.left, &m.top, &m.right, &m.bottom};
        const char* names[] = {"left", "top", "right", "bottom"};
        for (int i = 0; i < 4; ++i) {
            // Each field is pushed and then popped in the same pass, so the stack goes back to its
            // starting height before setMargin.
            lua_getfield(L, 2, names[i]);
            *fields[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        // All four fields are read before setMargin is called once.
        c.self->setMargin(m);
        return c.returnSelf();
    }
    // This failure path uses luab_invalid_arguments, not c.fail, so its error text differs from
    // the other bindings.
    return luab_invalid_arguments(L, __func__);
}

// Builds the same four-field table that setMargin reads, so getMargin's result can be passed
// straight back to setMargin.
int lua_cocos2dx_ui_LayoutParameter_getMargin(lua_State* L) {
    auto c = luab_member<LayoutParameter>(L, "ccui.LayoutParameter", "getMargin", __func__);
    // Any arguments at all give fail(0).
    if (c.argc != 0) return c.fail(0);
    const Margin& m = c.self->getMargin();
    // The new table sits on top; each number is pushed above it.
    lua_newtable(L);
    const float values[] = {m.left, m.top, m.right, m.bottom};
    const char* names[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, values[i]);
        // Index -2 is the table, because the number on top is at -1. lua_setfield pops that
        // number, leaving the table back on top.
        lua_setfield(L, -2, names[i]);
    }
    // One result: the table built above.
    return 1;
}

// ---------------------------------------------------------------- Layout

int lua_cocos2dx_ui_Layout_create(lua_State* L) {
    // Binds the no-argument Layout::create.
    return luab_static_getter(L, kLayout, "create", __func__, &Layout::create);
}

// One color calls the one-color overload; two colors call the two-color overload. For example,
// layout:setBackGroundColor(a, b) calls setBackGroundColor(a, b).
int lua_cocos2dx_ui_Layout_setBackGroundColor(lua_State* L) {
    auto c = luab_member<Layout>(L, kLayout, "setBackGroundColor", __func__);
    Color3B a, b;
    // If slot 2 is not a color, the call falls through to the two-argument test and then to
    // fail(1).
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

// (file [, texType]) through fileLoader.
int lua_cocos2dx_ui_Layout_setBackGroundImage(lua_State* L) {
    return fileLoader(L, kLayout, "setBackGroundImage", __func__, &Layout::setBackGroundImage);
}

// ---------------------------------------------------------------- ScrollView

int lua_cocos2dx_ui_ScrollView_create(lua_State* L) {
    // Binds the no-argument ScrollView::create.
    return luab_static_getter(L, kScrollView, "create", __func__, &ScrollView::create);
}

// The scroll event type reaches Lua as its integer.
int lua_cocos2dx_ui_ScrollView_addEventListener(lua_State* L) {
    return eventListener<ScrollView>(L, kScrollView, "addEventListener", __func__, [](ScrollView* v, int handler) {
        v->addEventListener([handler](Ref* sender, ScrollView::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

// ---------------------------------------------------------------- ListView (stock part)

int lua_cocos2dx_ui_ListView_create(lua_State* L) {
    // Binds the no-argument ListView::create.
    return luab_static_getter(L, kListView, "create", __func__, &ListView::create);
}

// The item model must pass the ccui.Widget type check before setItemModel is called.
int lua_cocos2dx_ui_ListView_setItemModel(lua_State* L) {
    return luab_object_setter(L, kListView, "setItemModel", __func__, kWidget, &ListView::setItemModel);
}
// The pushed item must be a ccui.Widget object.
int lua_cocos2dx_ui_ListView_pushBackCustomItem(lua_State* L) {
    return luab_object_setter(L, kListView, "pushBackCustomItem", __func__, kWidget, &ListView::pushBackCustomItem);
}
// Exactly two arguments: the item (type-checked as ccui.Widget) and then its index.
int lua_cocos2dx_ui_ListView_insertCustomItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "insertCustomItem", __func__);
    Widget* item = nullptr;
    int index = 0;
    if (c.argc == 2 && c.argObject(2, &item, kWidget) && c.arg(3, &index)) {
        c.self->insertCustomItem(item, index);
        return c.returnSelf();
    }
    // The 2 is the argument count the error text names.
    return c.fail(2);
}
// Exactly one integer, the index to remove.
int lua_cocos2dx_ui_ListView_removeItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "removeItem", __func__);
    int index = 0;
    if (c.argc == 1 && c.arg(2, &index)) {
        c.self->removeItem(index);
        return c.returnSelf();
    }
    return c.fail(1);
}
// Exactly one integer. The item at that index goes back through c.ret.
int lua_cocos2dx_ui_ListView_getItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "getItem", __func__);
    int index = 0;
    if (c.argc == 1 && c.arg(2, &index)) return c.ret(c.self->getItem(index));
    return c.fail(1);
}
// Exactly one ccui.Widget argument. The index is cast to int so it reaches Lua as a number.
int lua_cocos2dx_ui_ListView_getIndex(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "getIndex", __func__);
    Widget* item = nullptr;
    if (c.argc == 1 && c.arg(2, &item, kWidget)) return c.ret(static_cast<int>(c.self->getIndex(item)));
    return c.fail(1);
}
// All three arguments are required: index, a Vec2 ratio and a Vec2 anchor.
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
// The scroll time is optional.
int lua_cocos2dx_ui_ListView_scrollToItem(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "scrollToItem", __func__);
    int index = 0;
    Vec2 ratio, anchor;
    // The default is read from the view before the arguments are parsed. A 3-argument call
    // therefore uses the duration last set with setScrollDuration; after setScrollDuration(0.5),
    // scrollToItem(3, r, a) scrolls over 0.5.
    float time = c.self->getScrollDuration();
    // Slot 5 is read only when four arguments are passed, thanks to the (c.argc < 4 || ...)
    // short-circuit.
    if ((c.argc == 3 || c.argc == 4) && c.arg(2, &index) && c.arg(3, &ratio) && c.arg(4, &anchor) &&
        (c.argc < 4 || c.arg(5, &time))) {
        c.self->scrollToItem(index, ratio, anchor, time);
        return c.returnSelf();
    }
    return c.fail(3);
}
// Delivers ListView::EventType values, as integers, to the handler.
int lua_cocos2dx_ui_ListView_addEventListener(lua_State* L) {
    return eventListener<ListView>(L, kListView, "addEventListener", __func__, [](ListView* v, int handler) {
        v->addEventListener([handler](Ref* sender, ListView::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}
// Gives a ListView a second kind of listener, one for its scroll events.
int lua_cocos2dx_ui_ListView_addScrollViewEventListener(lua_State* L) {
    return eventListener<ListView>(L, kListView, "addScrollViewEventListener", __func__, [](ListView* v, int handler) {
        // The qualified call picks ScrollView's addEventListener, which takes a
        // ScrollView::EventType callback, instead of the ListView overload used just above.
        v->ScrollView::addEventListener([handler](Ref* sender, ScrollView::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

// ---------------------------------------------------------------- ListView: the virtual list

namespace {

// Turns a handler number into the ExItemCallback the virtual-list methods expect. Each call
// forwards the object and the int it is given to handleUIEvent.
ListView::ExItemCallback itemCallback(int handler) {
    return [handler](Ref* object, int value) { handleUIEvent(handler, object, value); };
}

// Raised through tolua_error, as the hand-written bindings do.
int invalidInput(lua_State* L, const char* binding) {
    // snprintf cuts an overlong message to fit the buffer and always ends it with a terminator.
    char message[160];
    std::snprintf(message, sizeof message, "invalid input in function '%s'\n", binding);
    // A zeroed tolua_Error is passed, because no type-check result goes with this message.
    tolua_Error err{};
    // tolua_error raises the Lua error. The return below only satisfies the int signature.
    tolua_error(L, message, &err);
    return 0;
}

}  // namespace

// Hand-written: (model, type, function). Both the model and the type are converted before the
// function is referenced, so a bad argument raises an error with nothing left in the registry.
// Returns no values, unlike the luab_member bindings, which return self.
int lua_cocos2dx_ListView_setExModel(lua_State* L) {
    // Self comes through luab_self, and argc is taken from the stack height minus that self slot.
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    // Exactly three arguments. The count error uses the hand-written text form.
    if (argc != 3) return luab_wrong_count(L, "ListView", "setExModel", argc, 3, LuabCountText::HandWritten);
    Widget* model = nullptr;
    int type = 0;
    // The widget at slot 2 must pass the ccui.Widget check, and slot 3 must convert to an int32.
    if (!luaval_to_object<Widget>(L, 2, kWidget, &model, __func__) || !luaval_to_int32(L, 3, &type, __func__))
        return invalidInput(L, __func__);
    // The function at slot 4 is referenced only after both conversions have succeeded.
    const int handler = toluafix_ref_function(L, 4, 0);
    self->setExModel(model, type, itemCallback(handler));
    // Listed under the ListView itself, so the reference lives as long as that view.
    ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler);
    return 0;
}

// (model, function): registers a model and returns the type number that addExModelInfo assigns.
// Scripts pass that number as the type to insertExModel. For example, t = lv:addExModelInfo(m, f)
// followed by lv:insertExModel(0, t).
int lua_cocos2dx_ListView_addExModelInfo(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luab_wrong_count(L, "ListView", "addExModelInfo", argc, 2, LuabCountText::HandWritten);
    Widget* model = nullptr;
    // The model is checked before the handler is referenced, as in setExModel.
    if (!luaval_to_object<Widget>(L, 2, kWidget, &model, __func__)) return invalidInput(L, __func__);
    const int handler = toluafix_ref_function(L, 3, 0);
    const int type = self->addExModelInfo(model, itemCallback(handler));
    ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler);
    // The type number is the single value returned to Lua.
    lua_pushnumber(L, type);
    return 1;
}

// (table of widgets, function): every element from 1 to the table's length must be a widget. If
// any element fails, nothing is registered and an error is raised. For example, {a, b} gives n =
// 2, and the models go in the order a, b.
int lua_cocos2dx_ListView_addExModelPreload(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luab_wrong_count(L, "ListView", "addExModelPreload", argc, 2, LuabCountText::HandWritten);
    // A non-table second argument sets ok to false and goes straight to the error below. An empty
    // table passes with n = 0.
    bool ok = lua_istable(L, 2);
    int type = 0;
    if (ok) {
        // The model list lives in this block only: its references go before any error is raised.
        Vector<Widget*> models;
        // lua_objlen gives the table's length; elements are read from 1 to n.
        const int n = static_cast<int>(lua_objlen(L, 2));
        // The loop stops at the first element that fails, because ok is part of the loop
        // condition.
        for (int i = 1; i <= n && ok; ++i) {
            // Pushing the key and then calling lua_gettable replaces the key with t[i], leaving
            // one value on top.
            lua_pushnumber(L, i);
            lua_gettable(L, 2);
            Widget* model = nullptr;
            // A hole is refused too: no null widget goes into the list.
            // An absolute index: the type check pushes values of its own.
            ok = luaval_to_object<Widget>(L, lua_gettop(L), kWidget, &model, __func__) && model != nullptr;
            // The element is popped whether or not it converted, so every pass leaves the stack as
            // it found it.
            lua_pop(L, 1);
            // Only widgets that converted go into the list, in table order.
            if (ok) models.pushBack(model);
        }
        // The handler is referenced only once every element has converted, so a failed call leaves
        // no registry entry.
        if (ok) {
            // The function is at slot 3, after self and the table.
            const int handler = toluafix_ref_function(L, 3, 0);
            // Returns the type number assigned to the whole preloaded model list.
            type = self->addExModelPreload(models, itemCallback(handler));
            ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler);
        }
    }
    // Reached after the block has closed and the Vector has been destroyed, so its references are
    // gone before the error is raised.
    if (!ok) return invalidInput(L, __func__);
    // As with addExModelInfo, the type number is the result.
    lua_pushnumber(L, type);
    return 1;
}

// Exactly one function. The stored callback calls it with no arguments, and the binding itself
// returns nothing.
int lua_cocos2dx_ListView_setExModelPosEndFunc(lua_State* L) {
    auto* self = luaval_native_cast<ListView>(luab_self(L, kListView, __func__));
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luab_wrong_count(L, "ListView", "setExModelPosEndFunc", argc, 1, LuabCountText::HandWritten);
    // The function is at slot 2, right after self.
    const int handler = toluafix_ref_function(L, 2, 0);
    self->setExModelPosEndFunc([handler] { luab_call_handler(handler); });
    return 0;
}

// Index and type are required. Count defaults to 1, keepOffset to false and refresh to true. The
// arguments are positional, so passing refresh also means passing count and keepOffset. For
// example, lv:insertExModel(0, t) calls insertExModel(0, t, 1, false, true).
int lua_cocos2dx_ui_ListView_insertExModel(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "insertExModel", __func__);
    // These defaults apply to every argument the caller leaves off the end.
    int index = 0, type = 0, count = 1;
    bool keepOffset = false, refresh = true;
    // Each optional slot is read only when the argument count reaches it.
    if (c.argc >= 2 && c.argc <= 5 && c.arg(2, &index) && c.arg(3, &type) && (c.argc < 3 || c.arg(4, &count)) &&
        (c.argc < 4 || c.arg(5, &keepOffset)) && (c.argc < 5 || c.arg(6, &refresh))) {
        c.self->insertExModel(index, type, count, keepOffset, refresh);
        return c.returnSelf();
    }
    return c.fail(3);
}

// Only the index is required; count defaults to 1 and refresh to true. For example,
// lv:removeExModel(4) calls removeExModel(4, 1, true).
int lua_cocos2dx_ui_ListView_removeExModel(lua_State* L) {
    auto c = luab_member<ListView>(L, kListView, "removeExModel", __func__);
    int index = 0, count = 1;
    bool refresh = true;
    // Slot 3 is read only for two or more arguments, and slot 4 only for three.
    if (c.argc >= 1 && c.argc <= 3 && c.arg(2, &index) && (c.argc < 2 || c.arg(3, &count)) &&
        (c.argc < 3 || c.arg(4, &refresh))) {
        c.self->removeExModel(index, count, refresh);
        return c.returnSelf();
    }
    return c.fail(2);
}

// ---------------------------------------------------------------- leaf widgets

UI_CREATE_FILE(ImageView, "ccui.ImageView")
int lua_cocos2dx_ui_ImageView_loadTexture(lua_State* L) {
    // (file [, texType]) through fileLoader.
    return fileLoader(L, "ccui.ImageView", "loadTexture", __func__, &ImageView::loadTexture);
}

// Accepts either no arguments or exactly three: text, font name and size. For example,
// ccui.Text:create("Hi", "Arial", 24).
int lua_cocos2dx_ui_Text_create(lua_State* L) {
    auto c = luab_static(L, "ccui.Text", "create", __func__);
    std::string text, font;
    float size = 0;
    // The no-argument form returns before any slot is read.
    if (c.argc == 0) return c.ret(Text::create(), "ccui.Text");
    // Any count other than 0 or 3 fails, as does a value that will not convert.
    if (c.argc == 3 && c.arg(2, &text) && c.arg(3, &font) && c.arg(4, &size))
        return c.ret(Text::create(text, font, size), "ccui.Text");
    return c.fail(3);
}
// Outline binding built from the generic luab_enable_outline helper.
int lua_cocos2dx_ui_Text_enableOutline(lua_State* L) { return luab_enable_outline<Text>(L, "ccui.Text", __func__, 1); }
// Shadow binding built from the generic luab_enable_shadow helper.
int lua_cocos2dx_ui_Text_enableShadow(lua_State* L) { return luab_enable_shadow<Text>(L, "ccui.Text", __func__); }

// Accepts no arguments, or exactly two: the text and the font file.
int lua_cocos2dx_ui_TextBMFont_create(lua_State* L) {
    auto c = luab_static(L, "ccui.TextBMFont", "create", __func__);
    std::string text, fnt;
    if (c.argc == 0) return c.ret(TextBMFont::create(), "ccui.TextBMFont");
    if (c.argc == 2 && c.arg(2, &text) && c.arg(3, &fnt))
        return c.ret(TextBMFont::create(text, fnt), "ccui.TextBMFont");
    return c.fail(2);
}

// Takes one to four arguments: the normal, pressed and disabled images, then the texture type.
// Images that are left out are passed as empty strings. For example, ccui.Button:create("n.png")
// calls Button::create("n.png", "", "", LOCAL).
int lua_cocos2dx_ui_Button_create(lua_State* L) {
    auto c = luab_static(L, "ccui.Button", "create", __func__);
    // files[1] and files[2] stay empty unless the caller passes them.
    std::string files[3];
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    if (c.argc == 0) return c.ret(Button::create(), "ccui.Button");
    // The normal image at slot 2 is always read once argc is between 1 and 4. Each later slot is
    // read only when the count reaches it.
    if (c.argc <= 4 && c.arg(2, &files[0]) && (c.argc < 2 || c.arg(3, &files[1])) &&
        (c.argc < 3 || c.arg(4, &files[2])) && (c.argc < 4 || argEnum(c, 5, &t)))
        return c.ret(Button::create(files[0], files[1], files[2], t), "ccui.Button");
    return c.fail(1);
}
// Unlike create, this needs at least two images (normal and pressed). The disabled image and the
// texture type are optional.
int lua_cocos2dx_ui_Button_loadTextures(lua_State* L) {
    auto c = luab_member<Button>(L, "ccui.Button", "loadTextures", __func__);
    std::string files[3];
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    // Slots 2 and 3 are both required. The (c.argc < 3 || ...) guards cover only slots 4 and 5.
    if (c.argc >= 2 && c.argc <= 4 && c.arg(2, &files[0]) && c.arg(3, &files[1]) &&
        (c.argc < 3 || c.arg(4, &files[2])) && (c.argc < 4 || argEnum(c, 5, &t))) {
        c.self->loadTextures(files[0], files[1], files[2], t);
        return c.returnSelf();
    }
    return c.fail(2);
}

// Takes no arguments, or the background and cross images with an optional texture type at slot 4.
int lua_cocos2dx_ui_CheckBox_create(lua_State* L) {
    auto c = luab_static(L, "ccui.CheckBox", "create", __func__);
    std::string bg, cross;
    Widget::TextureResType t = Widget::TextureResType::LOCAL;
    if (c.argc == 0) return c.ret(CheckBox::create(), "ccui.CheckBox");
    // The texture type is read only when there are three arguments; otherwise it stays LOCAL.
    if (c.argc >= 2 && c.argc <= 3 && c.arg(2, &bg) && c.arg(3, &cross) && (c.argc < 3 || argEnum(c, 4, &t)))
        return c.ret(CheckBox::create(bg, cross, t), "ccui.CheckBox");
    return c.fail(2);
}
// Selection changes reach Lua as the integer of CheckBox::EventType.
int lua_cocos2dx_ui_CheckBox_addEventListener(lua_State* L) {
    return eventListener<CheckBox>(L, "ccui.CheckBox", "addEventListener", __func__, [](CheckBox* b, int handler) {
        b->addEventListener([handler](Ref* sender, CheckBox::EventType type) {
            handleUIEvent(handler, sender, static_cast<int>(type));
        });
    });
}

// Takes no arguments, or a file with an optional percent that defaults to 0.
int lua_cocos2dx_ui_LoadingBar_create(lua_State* L) {
    auto c = luab_static(L, "ccui.LoadingBar", "create", __func__);
    std::string file;
    float percent = 0;
    // The zero-argument form skips all conversion.
    if (c.argc == 0) return c.ret(LoadingBar::create(), "ccui.LoadingBar");
    // Slot 3 is read only for a two-argument call.
    if (c.argc >= 1 && c.argc <= 2 && c.arg(2, &file) && (c.argc < 2 || c.arg(3, &percent)))
        return c.ret(LoadingBar::create(file, percent), "ccui.LoadingBar");
    return c.fail(1);
}
int lua_cocos2dx_ui_LoadingBar_loadTexture(lua_State* L) {
    return fileLoader(L, "ccui.LoadingBar", "loadTexture", __func__, &LoadingBar::loadTexture);
}

// Takes no arguments, or a file with optional rect and cap insets. Any rect left out is passed as
// a default-constructed Rect.
int lua_cocos2dx_ui_Scale9Sprite_create(lua_State* L) {
    auto c = luab_static(L, "ccui.Scale9Sprite", "create", __func__);
    std::string file;
    Rect rect, insets;
    if (c.argc == 0) return c.ret(Scale9Sprite::create(), "ccui.Scale9Sprite");
    // Each later slot is read only when the argument count reaches it.
    if (c.argc >= 1 && c.argc <= 3 && c.arg(2, &file) && (c.argc < 2 || c.arg(3, &rect)) &&
        (c.argc < 3 || c.arg(4, &insets)))
        return c.ret(Scale9Sprite::create(file, rect, insets), "ccui.Scale9Sprite");
    return c.fail(1);
}

// Accepts 0, 1 (a color) or 3 (color, width, height) arguments; two arguments fail. For example,
// create(c, 200, 100) gives a 200 by 100 layer.
int lua_cocos2dx_LayerColor_create(lua_State* L) {
    auto c = luab_static(L, "cc.LayerColor", "create", __func__);
    Color4B color;
    double w = 0, h = 0;
    // The zero-argument form returns before any slot is read.
    if (c.argc == 0) return c.ret(LayerColor::create(), "cc.LayerColor");
    // The single-color form makes the layer without any width and height from the caller.
    if (c.argc == 1 && c.arg(2, &color)) return c.ret(LayerColor::create(color), "cc.LayerColor");
    if (c.argc == 3 && c.arg(2, &color) && c.arg(3, &w) && c.arg(4, &h))
        return c.ret(LayerColor::create(color, static_cast<float>(w), static_cast<float>(h)), "cc.LayerColor");
    return c.fail(3);
}

// Takes no arguments, or two colors with an optional direction.
int lua_cocos2dx_LayerGradient_create(lua_State* L) {
    auto c = luab_static(L, "cc.LayerGradient", "create", __func__);
    Color4B a, b;
    // This direction is used when only the two colors are given. For example, create(a, b) calls
    // LayerGradient::create(a, b, Vec2(0, -1)).
    Vec2 v(0, -1);
    if (c.argc == 0) return c.ret(LayerGradient::create(), "cc.LayerGradient");
    // The direction at slot 4 is read only for a three-argument call.
    if (c.argc >= 2 && c.argc <= 3 && c.arg(2, &a) && c.arg(3, &b) && (c.argc < 3 || c.arg(4, &v)))
        return c.ret(LayerGradient::create(a, b, v), "cc.LayerGradient");
    return c.fail(2);
}

// ---------------------------------------------------------------- RichText

const char kRichText[] = "ccui.RichText";

// (xml [, defaults table [, link handler]]); nil for bad markup (a log line says why).
int lua_cocos2dx_ui_RichText_createWithXML(lua_State* L) {
    // A defaults table, when given, must be at slot 3. With three arguments slot 3 must still be a
    // table, and the handler at slot 4 is not read.
    auto c = luab_static(L, kRichText, "createWithXML", __func__);
    std::string xml;
    // One check covers the count, the xml string and the table test before any work is done.
    if (c.argc < 1 || c.argc > 3 || !c.arg(2, &xml) || (c.argc >= 2 && !lua_istable(L, 3))) return c.fail(1);
    // Receives only string-keyed entries of the defaults table.
    std::map<std::string, std::string> defaults;
    if (c.argc >= 2) {
        // A nil key starts the lua_next traversal.
        lua_pushnil(L);
        // lua_next pushes each key and value above the table at slot 3 and returns 0 once the
        // table is exhausted.
        while (lua_next(L, 3) != 0) {
            // The key is checked to be a real string, so lua_tostring never converts a key in
            // place, which would confuse lua_next. Number values pass lua_isstring and are turned
            // into strings. For example, {KEY = "v", [1] = "x"} keeps only KEY.
            if (lua_type(L, -2) == LUA_TSTRING && (lua_isstring(L, -1) != 0))
                defaults[lua_tostring(L, -2)] = lua_tostring(L, -1);
            // Only the value is popped; the key stays for the next lua_next call.
            lua_pop(L, 1);
        }
    }
    // A third argument (the link handler) is accepted; links are not clickable here, so it is not kept.
    return c.ret(RichText::createWithXML(xml, defaults), kRichText);
}

// Takes an element checked as ccui.RichElement, then its index.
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
// The same name covers both removal forms. A number (lua_isnumber also accepts numeric strings)
// removes by index; otherwise the argument must be a ccui.RichElement object.
int lua_cocos2dx_ui_RichText_removeElement(lua_State* L) {
    auto c = luab_member<RichText>(L, kRichText, "removeElement", __func__);
    int index = 0;
    RichElement* e = nullptr;
    // The number test comes first, so an element object is never converted as an index.
    if (c.argc == 1 && lua_isnumber(L, 2) && c.arg(2, &index)) {
        c.self->removeElement(index);
        return c.returnSelf();
    }
    // Reached when the argument is not a number, or when it is a number that did not convert.
    if (c.argc == 1 && c.argObject(2, &e, "ccui.RichElement")) {
        c.self->removeElement(e);
        return c.returnSelf();
    }
    return c.fail(1);
}

// Takes no arguments. The element list goes back through c.ret.
int lua_cocos2dx_ui_RichText_getItemList(lua_State* L) {
    auto c = luab_member<RichText>(L, kRichText, "getItemList", __func__);
    if (c.argc == 0) return c.ret(c.self->getItemList());
    return c.fail(0);
}

// Six arguments are required: tag, color, opacity, text, font and size. Flags default to 0 and the
// url to an empty string. For example, create(1, c, 255, "hi", "Arial", 20) uses flags 0 and url
// "".
int lua_cocos2dx_ui_RichElementText_create(lua_State* L) {
    auto c = luab_static(L, "ccui.RichElementText", "create", __func__);
    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    std::string text, font, url;
    float size = 12;
    unsigned int flags = 0;
    // Slots 8 and 9 are read only when the count reaches seven or eight arguments.
    if (c.argc >= 6 && c.argc <= 8 && c.arg(2, &tag) && c.arg(3, &color) && c.arg(4, &opacity) && c.arg(5, &text) &&
        c.arg(6, &font) && c.arg(7, &size) && (c.argc < 7 || c.arg(8, &flags)) && (c.argc < 8 || c.arg(9, &url)))
        return c.ret(RichElementText::create(tag, color, opacity, text, font, size, flags, url),
                     "ccui.RichElementText");
    // The error text names the six required arguments.
    return c.fail(6);
}
// Four arguments are required: tag, color, opacity and file. The url at slot 6 is optional and
// defaults to empty.
int lua_cocos2dx_ui_RichElementImage_create(lua_State* L) {
    auto c = luab_static(L, "ccui.RichElementImage", "create", __func__);
    int tag = 0;
    Color3B color;
    uint8_t opacity = 255;
    std::string file, url;
    if (c.argc >= 4 && c.argc <= 5 && c.arg(2, &tag) && c.arg(3, &color) && c.arg(4, &opacity) && c.arg(5, &file) &&
        (c.argc < 5 || c.arg(6, &url)))
        return c.ret(RichElementImage::create(tag, color, opacity, file, url), "ccui.RichElementImage");
    return c.fail(4);
}
// Exactly four arguments. The node at slot 5 must pass the cc.Node type check.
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
// Exactly three arguments: tag, color and opacity.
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

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each LuabClass pairs a Lua class name with the prefix of this file's binding names. LUAB_FORWARD
// reads these pairs in the registration below.
const LuabClass<Button> kButtonClass{"ccui.Button", "lua_cocos2dx_ui_Button"};
const LuabClass<CheckBox> kCheckBoxClass{"ccui.CheckBox", "lua_cocos2dx_ui_CheckBox"};
const LuabClass<ImageView> kImageViewClass{"ccui.ImageView", "lua_cocos2dx_ui_ImageView"};
// Built from the shared constants, so registration and type checks use the same name.
const LuabClass<Layout> kLayoutClass{kLayout, "lua_cocos2dx_ui_Layout"};
const LuabClass<LinearLayoutParameter> kLinearLayoutParameterClass{"ccui.LinearLayoutParameter",
                                                                   "lua_cocos2dx_ui_LinearLayoutParameter"};
const LuabClass<ListView> kListViewClass{kListView, "lua_cocos2dx_ui_ListView"};
const LuabClass<LoadingBar> kLoadingBarClass{"ccui.LoadingBar", "lua_cocos2dx_ui_LoadingBar"};
const LuabClass<RichText> kRichTextClass{kRichText, "lua_cocos2dx_ui_RichText"};
const LuabClass<Scale9Sprite> kScale9SpriteClass{"ccui.Scale9Sprite", "lua_cocos2dx_ui_Scale9Sprite"};
const LuabClass<ScrollView> kScrollViewClass{kScrollView, "lua_cocos2dx_ui_ScrollView"};
const LuabClass<Text> kTextClass{"ccui.Text", "lua_cocos2dx_ui_Text"};
const LuabClass<TextBMFont> kTextBMFontClass{"ccui.TextBMFont", "lua_cocos2dx_ui_TextBMFont"};
// Widget's forwarded getters and setters are registered through this entry.
const LuabClass<Widget> kWidgetClass{kWidget, "lua_cocos2dx_ui_Widget"};
}  // namespace

// Registers each parent before the classes that name it as parent: LayerColor before
// LayerGradient, Widget before Layout, ScrollView and ListView in that order, and RichElement
// before its subclasses. Returns 1.
int register_all_cocos2dx_ui(lua_State* L) {
    // cc.LayerColor names cc.Node as its parent.
    luab_register_class<LayerColor>(L, "cc.LayerColor", "cc.Node", {{"create", lua_cocos2dx_LayerColor_create}});
    // Its parent is the cc.LayerColor class registered on the line above.
    luab_register_class<LayerGradient>(L, "cc.LayerGradient", "cc.LayerColor",
                                       {{"create", lua_cocos2dx_LayerGradient_create}});
    // Has only the hand-written margin pair. Its parent is cc.Ref.
    luab_register_class<LayoutParameter>(L, "ccui.LayoutParameter", "cc.Ref",
                                         {{"setMargin", lua_cocos2dx_ui_LayoutParameter_setMargin},
                                          {"getMargin", lua_cocos2dx_ui_LayoutParameter_getMargin}});
    // The gravity pair goes through the enum forms, so Lua passes and receives the gravity as a
    // number.
    luab_register_class<LinearLayoutParameter>(L, "ccui.LinearLayoutParameter", "ccui.LayoutParameter",
                                               {LUAB_FORWARD(kLinearLayoutParameterClass, enum_setter, setGravity),
                                                LUAB_FORWARD(kLinearLayoutParameterClass, enum_getter, getGravity),
                                                {"create", lua_cocos2dx_ui_LinearLayoutParameter_create}});
    // Scale9Sprite's forwarded setters and getters plus the hand-written create.
    luab_register_class<Scale9Sprite>(L, "ccui.Scale9Sprite", "cc.Node",
                                      {LUAB_FORWARD(kScale9SpriteClass, setter, setCapInsets),
                                       LUAB_FORWARD(kScale9SpriteClass, getter, getCapInsets),
                                       LUAB_FORWARD(kScale9SpriteClass, setter, setPreferredSize),
                                       LUAB_FORWARD(kScale9SpriteClass, getter, getOriginalSize),
                                       LUAB_FORWARD(kScale9SpriteClass, setter, setScale9Enabled),
                                       {"create", lua_cocos2dx_ui_Scale9Sprite_create}});
    // The base class for all the ui widgets below. Its listener bindings and its
    // setLayoutParameter (checked as ccui.LayoutParameter) are inherited through the parent chain.
    luab_register_class<Widget>(L, kWidget, "cc.Node",
                                {LUAB_FORWARD(kWidgetClass, setter, setEnabled),
                                 LUAB_FORWARD(kWidgetClass, getter, isEnabled),
                                 LUAB_FORWARD(kWidgetClass, setter, setBright),
                                 LUAB_FORWARD(kWidgetClass, getter, isBright),
                                 LUAB_FORWARD(kWidgetClass, setter, setHighlighted),
                                 LUAB_FORWARD(kWidgetClass, getter, isHighlighted),
                                 LUAB_FORWARD(kWidgetClass, setter, setTouchEnabled),
                                 LUAB_FORWARD(kWidgetClass, getter, isTouchEnabled),
                                 LUAB_FORWARD(kWidgetClass, setter, setSwallowTouches),
                                 LUAB_FORWARD(kWidgetClass, getter, isSwallowTouches),
                                 LUAB_FORWARD(kWidgetClass, setter, setPropagateTouchEvents),
                                 LUAB_FORWARD(kWidgetClass, getter, isPropagateTouchEvents),
                                 LUAB_FORWARD(kWidgetClass, setter, ignoreContentAdaptWithSize),
                                 LUAB_FORWARD(kWidgetClass, getter, isIgnoreContentAdaptWithSize),
                                 LUAB_FORWARD(kWidgetClass, setter, setCallbackName),
                                 LUAB_FORWARD(kWidgetClass, getter, getCallbackName),
                                 LUAB_FORWARD(kWidgetClass, setter, setCallbackType),
                                 LUAB_FORWARD(kWidgetClass, getter, getCallbackType),
                                 LUAB_FORWARD(kWidgetClass, getter, getTouchBeganPosition),
                                 LUAB_FORWARD(kWidgetClass, getter, getTouchMovePosition),
                                 LUAB_FORWARD(kWidgetClass, getter, getTouchEndPosition),
                                 LUAB_FORWARD(kWidgetClass, getter, getWorldPosition),
                                 LUAB_FORWARD(kWidgetClass, getter, getVirtualRendererSize),
                                 LUAB_FORWARD(kWidgetClass, getter, getLayoutParameter),
                                 LUAB_FORWARD_OBJECT(kWidgetClass, setLayoutParameter, "ccui.LayoutParameter"),
                                 {"clone", lua_cocos2dx_ui_Widget_clone},
                                 {"setContentSize", lua_cocos2dx_ui_Widget_setContentSize},
                                 {"hitTest", lua_cocos2dx_ui_Widget_hitTest},
                                 {"getChildByName", lua_cocos2dx_ui_Widget_getChildByName},
                                 {"addTouchEventListener", lua_cocos2dx_ui_Widget_addTouchEventListener},
                                 {"addClickEventListener", lua_cocos2dx_ui_Widget_addClickEventListener},
                                 {"create", lua_cocos2dx_ui_Widget_create}});
    // The parent is ccui.Widget. The enum setters here take ccui.LayoutType and similar numbers.
    luab_register_class<Layout>(L, kLayout, kWidget,
                                {LUAB_FORWARD(kLayoutClass, setter, setClippingEnabled),
                                 LUAB_FORWARD(kLayoutClass, getter, isClippingEnabled),
                                 LUAB_FORWARD(kLayoutClass, enum_setter, setClippingType),
                                 LUAB_FORWARD(kLayoutClass, enum_setter, setLayoutType),
                                 LUAB_FORWARD(kLayoutClass, enum_getter, getLayoutType),
                                 LUAB_FORWARD(kLayoutClass, enum_setter, setBackGroundColorType),
                                 {"setBackGroundColor", lua_cocos2dx_ui_Layout_setBackGroundColor},
                                 LUAB_FORWARD(kLayoutClass, setter, setBackGroundColorOpacity),
                                 LUAB_FORWARD(kLayoutClass, setter, setBackGroundColorVector),
                                 {"setBackGroundImage", lua_cocos2dx_ui_Layout_setBackGroundImage},
                                 LUAB_FORWARD(kLayoutClass, setter, setBackGroundImageScale9Enabled),
                                 LUAB_FORWARD(kLayoutClass, setter, setBackGroundImageCapInsets),
                                 LUAB_FORWARD(kLayoutClass, action, removeBackGroundImage),
                                 LUAB_FORWARD(kLayoutClass, action, forceDoLayout),
                                 LUAB_FORWARD(kLayoutClass, action, requestDoLayout),
                                 {"create", lua_cocos2dx_ui_Layout_create}});
    // The scrollTo methods go through with_arguments, so every parameter they have must be passed
    // from Lua. The jumpTo methods without arguments go through action.
    luab_register_class<ScrollView>(L, kScrollView, kLayout,
                                    {LUAB_FORWARD(kScrollViewClass, enum_setter, setDirection),
                                     LUAB_FORWARD(kScrollViewClass, enum_getter, getDirection),
                                     LUAB_FORWARD(kScrollViewClass, getter, getInnerContainer),
                                     LUAB_FORWARD(kScrollViewClass, setter, setInnerContainerSize),
                                     LUAB_FORWARD(kScrollViewClass, getter, getInnerContainerSize),
                                     LUAB_FORWARD(kScrollViewClass, setter, setInnerContainerPosition),
                                     LUAB_FORWARD(kScrollViewClass, getter, getInnerContainerPosition),
                                     LUAB_FORWARD(kScrollViewClass, setter, setBounceEnabled),
                                     LUAB_FORWARD(kScrollViewClass, getter, isBounceEnabled),
                                     LUAB_FORWARD(kScrollViewClass, setter, setInertiaScrollEnabled),
                                     LUAB_FORWARD(kScrollViewClass, getter, isInertiaScrollEnabled),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarEnabled),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarColor),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarOpacity),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarWidth),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarAutoHideEnabled),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarAutoHideTime),
                                     LUAB_FORWARD(kScrollViewClass, setter, setScrollBarPositionFromCorner),
                                     LUAB_FORWARD(kScrollViewClass, getter, getScrolledPercentVertical),
                                     LUAB_FORWARD(kScrollViewClass, getter, getScrolledPercentHorizontal),
                                     LUAB_FORWARD(kScrollViewClass, getter, isScrolling),
                                     LUAB_FORWARD(kScrollViewClass, getter, isAutoScrolling),
                                     LUAB_FORWARD(kScrollViewClass, action, stopAutoScroll),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToTop),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToBottom),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToLeft),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToRight),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToTopLeft),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToTopRight),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToBottomLeft),
                                     LUAB_FORWARD(kScrollViewClass, action, jumpToBottomRight),
                                     LUAB_FORWARD(kScrollViewClass, setter, jumpToPercentVertical),
                                     LUAB_FORWARD(kScrollViewClass, setter, jumpToPercentHorizontal),
                                     LUAB_FORWARD(kScrollViewClass, setter, jumpToPercentBothDirection),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToTop),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToBottom),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToLeft),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToRight),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToTopLeft),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToTopRight),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToBottomLeft),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToBottomRight),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToPercentVertical),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToPercentHorizontal),
                                     LUAB_FORWARD(kScrollViewClass, with_arguments, scrollToPercentBothDirection),
                                     {"addEventListener", lua_cocos2dx_ui_ScrollView_addEventListener},
                                     LUAB_FORWARD(kScrollViewClass, getter, getAutoScrollTimeFactor),
                                     LUAB_FORWARD(kScrollViewClass, getter, getAutoScrollVelocityFactor),
                                     LUAB_FORWARD(kScrollViewClass, setter, setAutoScrollTimeFactor),
                                     LUAB_FORWARD(kScrollViewClass, setter, setAutoScrollVelocityFactor),
                                     LUAB_FORWARD(kScrollViewClass, setter, setMaxSpeed),
                                     {"create", lua_cocos2dx_ui_ScrollView_create}});
    // The table has no listener entries; both addEventListener forms and the virtual-list methods
    // are added right after by luab_add_functions.
    luab_register_class<ListView>(L, kListView, kScrollView,
                                  {LUAB_FORWARD(kListViewClass, enum_setter, setGravity),
                                   LUAB_FORWARD(kListViewClass, setter, setItemsMargin),
                                   LUAB_FORWARD(kListViewClass, getter, getItemsMargin),
                                   {"setItemModel", lua_cocos2dx_ui_ListView_setItemModel},
                                   LUAB_FORWARD(kListViewClass, action, pushBackDefaultItem),
                                   {"pushBackCustomItem", lua_cocos2dx_ui_ListView_pushBackCustomItem},
                                   {"insertCustomItem", lua_cocos2dx_ui_ListView_insertCustomItem},
                                   LUAB_FORWARD(kListViewClass, action, removeLastItem),
                                   {"removeItem", lua_cocos2dx_ui_ListView_removeItem},
                                   LUAB_FORWARD(kListViewClass, action, removeAllItems),
                                   {"getItem", lua_cocos2dx_ui_ListView_getItem},
                                   LUAB_FORWARD(kListViewClass, getter, getItems),
                                   {"getIndex", lua_cocos2dx_ui_ListView_getIndex},
                                   LUAB_FORWARD(kListViewClass, action, refreshView),
                                   LUAB_FORWARD(kListViewClass, action, requestRefreshView),
                                   LUAB_FORWARD(kListViewClass, getter, getCurSelectedIndex),
                                   LUAB_FORWARD(kListViewClass, setter, setScrollDuration),
                                   {"jumpToItem", lua_cocos2dx_ui_ListView_jumpToItem},
                                   {"scrollToItem", lua_cocos2dx_ui_ListView_scrollToItem},
                                   LUAB_FORWARD(kListViewClass, enum_setter, setMagneticType),
                                   LUAB_FORWARD(kListViewClass, enum_getter, getMagneticType),
                                   LUAB_FORWARD(kListViewClass, setter, setMagneticAllowedOutOfBoundary),
                                   LUAB_FORWARD(kListViewClass, getter, getMagneticAllowedOutOfBoundary),
                                   LUAB_FORWARD(kListViewClass, setter, pushBackExModel),
                                   {"insertExModel", lua_cocos2dx_ui_ListView_insertExModel},
                                   {"removeExModel", lua_cocos2dx_ui_ListView_removeExModel},
                                   LUAB_FORWARD(kListViewClass, action_any_arguments, clearExModel),
                                   LUAB_FORWARD(kListViewClass, setter, refreshExModelItem),
                                   LUAB_FORWARD(kListViewClass, action_any_arguments, refreshAllExModelItem),
                                   LUAB_FORWARD(kListViewClass, action_any_arguments, resetExModelPos),
                                   LUAB_FORWARD(kListViewClass, setter, setItemAlignToBottom),
                                   {"create", lua_cocos2dx_ui_ListView_create}});
    // The manual extension: the stock listeners, then the hand-written virtual list methods.
    luab_add_functions(L, kListView,
                       {{"addEventListener", lua_cocos2dx_ui_ListView_addEventListener},
                        {"addScrollViewEventListener", lua_cocos2dx_ui_ListView_addScrollViewEventListener},
                        {"setExModel", lua_cocos2dx_ListView_setExModel},
                        {"addExModelInfo", lua_cocos2dx_ListView_addExModelInfo},
                        {"addExModelPreload", lua_cocos2dx_ListView_addExModelPreload},
                        {"setExModelPosEndFunc", lua_cocos2dx_ListView_setExModelPosEndFunc}});
    // ImageView uses its own create and loadTexture bindings, with its scale9 settings forwarded.
    luab_register_class<ImageView>(L, "ccui.ImageView", kWidget,
                                   {{"loadTexture", lua_cocos2dx_ui_ImageView_loadTexture},
                                    LUAB_FORWARD(kImageViewClass, setter, setScale9Enabled),
                                    LUAB_FORWARD(kImageViewClass, setter, setCapInsets),
                                    {"create", lua_cocos2dx_ui_ImageView_create}});
    // Text's string, font and color accessors are forwarded; the two effect bindings come from the
    // generic helpers.
    luab_register_class<Text>(L, "ccui.Text", kWidget,
                              {LUAB_FORWARD(kTextClass, setter, setString),
                               LUAB_FORWARD(kTextClass, getter, getString),
                               LUAB_FORWARD(kTextClass, setter, setFontSize),
                               LUAB_FORWARD(kTextClass, getter, getFontSize),
                               LUAB_FORWARD(kTextClass, setter, setFontName),
                               LUAB_FORWARD(kTextClass, getter, getFontName),
                               LUAB_FORWARD(kTextClass, setter, setTextColor),
                               LUAB_FORWARD(kTextClass, setter, setTextAreaSize),
                               LUAB_FORWARD(kTextClass, enum_setter, setTextHorizontalAlignment),
                               LUAB_FORWARD(kTextClass, enum_setter, setTextVerticalAlignment),
                               {"enableOutline", lua_cocos2dx_ui_Text_enableOutline},
                               {"enableShadow", lua_cocos2dx_ui_Text_enableShadow},
                               LUAB_FORWARD(kTextClass, action, disableEffect),
                               {"create", lua_cocos2dx_ui_Text_create}});
    // TextBMFont's forwarded members plus its hand-written create.
    luab_register_class<TextBMFont>(L, "ccui.TextBMFont", kWidget,
                                    {LUAB_FORWARD(kTextBMFontClass, setter, setString),
                                     LUAB_FORWARD(kTextBMFontClass, getter, getString),
                                     LUAB_FORWARD(kTextBMFontClass, setter, setFntFile),
                                     {"create", lua_cocos2dx_ui_TextBMFont_create}});
    // Button gets the hand-written create and loadTextures, with its title and scale9 accessors
    // forwarded.
    luab_register_class<Button>(L, "ccui.Button", kWidget,
                                {{"loadTextures", lua_cocos2dx_ui_Button_loadTextures},
                                 LUAB_FORWARD(kButtonClass, setter, setTitleText),
                                 LUAB_FORWARD(kButtonClass, getter, getTitleText),
                                 LUAB_FORWARD(kButtonClass, setter, setTitleColor),
                                 LUAB_FORWARD(kButtonClass, getter, getTitleColor),
                                 LUAB_FORWARD(kButtonClass, setter, setTitleFontSize),
                                 LUAB_FORWARD(kButtonClass, getter, getTitleFontSize),
                                 LUAB_FORWARD(kButtonClass, setter, setTitleFontName),
                                 LUAB_FORWARD(kButtonClass, setter, setPressedActionEnabled),
                                 LUAB_FORWARD(kButtonClass, setter, setZoomScale),
                                 LUAB_FORWARD(kButtonClass, getter, getZoomScale),
                                 LUAB_FORWARD(kButtonClass, setter, setScale9Enabled),
                                 LUAB_FORWARD(kButtonClass, setter, setCapInsets),
                                 LUAB_FORWARD(kButtonClass, getter, getTitleRenderer),
                                 {"create", lua_cocos2dx_ui_Button_create}});
    // CheckBox gets its selection pair, its event listener and its hand-written create.
    luab_register_class<CheckBox>(L, "ccui.CheckBox", kWidget,
                                  {LUAB_FORWARD(kCheckBoxClass, setter, setSelected),
                                   LUAB_FORWARD(kCheckBoxClass, getter, isSelected),
                                   {"addEventListener", lua_cocos2dx_ui_CheckBox_addEventListener},
                                   {"create", lua_cocos2dx_ui_CheckBox_create}});
    // The direction goes through enum_setter, so it is given as a number.
    luab_register_class<LoadingBar>(L, "ccui.LoadingBar", kWidget,
                                    {LUAB_FORWARD(kLoadingBarClass, setter, setPercent),
                                     LUAB_FORWARD(kLoadingBarClass, getter, getPercent),
                                     LUAB_FORWARD(kLoadingBarClass, enum_setter, setDirection),
                                     LUAB_FORWARD(kLoadingBarClass, setter, setScale9Enabled),
                                     LUAB_FORWARD(kLoadingBarClass, setter, setCapInsets),
                                     {"loadTexture", lua_cocos2dx_ui_LoadingBar_loadTexture},
                                     {"create", lua_cocos2dx_ui_LoadingBar_create}});
    // Registered with no methods, so that the ccui.RichElement type checks and the four element
    // subclasses have a class to refer to.
    luab_register_class<RichElement>(L, "ccui.RichElement", "cc.Ref", {});
    luab_register_class<RichElementText>(L, "ccui.RichElementText", "ccui.RichElement",
                                         {{"create", lua_cocos2dx_ui_RichElementText_create}});
    luab_register_class<RichElementImage>(L, "ccui.RichElementImage", "ccui.RichElement",
                                          {{"create", lua_cocos2dx_ui_RichElementImage_create}});
    luab_register_class<RichElementCustomNode>(L, "ccui.RichElementCustomNode", "ccui.RichElement",
                                               {{"create", lua_cocos2dx_ui_RichElementCustomNode_create}});
    luab_register_class<RichElementNewLine>(L, "ccui.RichElementNewLine", "ccui.RichElement",
                                            {{"create", lua_cocos2dx_ui_RichElementNewLine_create}});
    // pushBackElement checks its argument as ccui.RichElement. create goes through static_getter,
    // while createWithXML is hand-written.
    luab_register_class<RichText>(L, kRichText, kWidget,
                                  {LUAB_FORWARD_OBJECT(kRichTextClass, pushBackElement, "ccui.RichElement"),
                                   {"insertElement", lua_cocos2dx_ui_RichText_insertElement},
                                   {"removeElement", lua_cocos2dx_ui_RichText_removeElement},
                                   LUAB_FORWARD(kRichTextClass, action, formatText),
                                   LUAB_FORWARD(kRichTextClass, setter, setVerticalSpace),
                                   LUAB_FORWARD(kRichTextClass, enum_setter, setWrapMode),
                                   LUAB_FORWARD(kRichTextClass, enum_setter, setHorizontalAlignment),
                                   {"getItemList", lua_cocos2dx_ui_RichText_getItemList},
                                   LUAB_FORWARD(kRichTextClass, static_getter, create),
                                   {"createWithXML", lua_cocos2dx_ui_RichText_createWithXML},
                                   LUAB_FORWARD(kRichTextClass, getter, getRenderSize)});
    // The length passed is sizeof minus 1, which leaves out the array's terminating zero. The
    // leading "=" makes Lua use the rest of the chunk name as it stands in error messages.
    if (luaL_loadbuffer(L, kConstants, sizeof(kConstants) - 1, "=[ccui constants]") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        // On a load or run failure, the error message is the only thing left on the stack. Popping
        // it restores the stack, and registration still returns 1.
        lua_pop(L, 1);
    }
    // 1 is returned whether or not the constants chunk ran.
    return 1;
}
