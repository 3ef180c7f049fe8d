// Lua API of input: touches, mouse and keyboard events and their listeners. A script listener's
// functions are handlers attached to the listener by kind (cc.Handler.EVENT_TOUCH_BEGAN ...), looked
// up when the event comes, so registering a kind again replaces its function; they are released
// when the listener dies.
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "lua_cocos2dx_input.h"

using namespace cocos2d;

namespace {

using Kind = ScriptHandlerMgr::HandlerType;

// ---- calling the scripts ----

int handlerOf(void* listener, Kind kind) { return ScriptHandlerMgr::getInstance()->getObjectHandler(listener, kind); }

// Touches reach scripts as an array of cc.Touch.
void pushTouches(lua_State* L, const std::vector<Touch*>& touches) {
    // Builds a new table on top of the stack holding each touch at a 1-based index in vector
    // order; an empty vector gives an empty table. Exactly one value is left pushed.
    lua_newtable(L);
    int index = 1;
    for (Touch* touch : touches) {
        luab_push_object(L, touch, "cc.Touch");
        // The touch was just pushed above the table, so the table sits at -2; lua_rawseti pops the
        // touch and stores it without invoking metamethods.
        lua_rawseti(L, -2, index++);
    }
}

// Pushes the touch array and then the event, and calls the handler with those 2 arguments,
// returning whatever executeFunctionByHandler returns. A handler id of 0 means no function is
// registered for that kind.
int callWithTouches(int handler, const std::vector<Touch*>& touches, Event* event) {
    LuaEngine* engine = LuaEngine::peekInstance();
    // Checked before anything is pushed, so an early return of 0 leaves the Lua stack untouched.
    if (engine == nullptr || handler == 0) return 0;
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    pushTouches(L, touches);
    luab_push_object(L, event, "cc.Event");
    return stack->executeFunctionByHandler(handler, 2);
}

// Which callback of a listener a handler kind sets, and how.
template <class L>
struct KindSlot {
    // The handler kind this slot answers to, compared by its integer value against what the script
    // passes.
    Kind kind;
    // Sets the matching callback member on the listener; it does not store the Lua function
    // itself.
    void (*install)(L* listener, Kind kind);
};

// Each returned lambda captures only the listener pointer and the kind, and looks the handler up
// on every call. Registering the same kind again therefore takes effect at the next event. The
// lambda is stored in the listener itself, so it never outlives the pointer it captures.
std::function<void(Touch*, Event*)> touchCallback(EventListenerTouchOneByOne* l, Kind kind) {
    return [l, kind](Touch* touch, Event* event) { luab_call_handler(handlerOf(l, kind), touch, event); };
}

// Same pattern for the all-at-once listener, but the touches go to Lua as one array through
// callWithTouches rather than one touch per call.
std::function<void(const std::vector<Touch*>&, Event*)> touchesCallback(EventListenerTouchAllAtOnce* l, Kind kind) {
    return [l, kind](const std::vector<Touch*>& touches, Event* event) {
        callWithTouches(handlerOf(l, kind), touches, event);
    };
}

// Mouse callbacks pass only the event, since EventMouse carries its own button, cursor and scroll
// data.
std::function<void(EventMouse*)> mouseCallback(EventListenerMouse* l, Kind kind) {
    return [l, kind](EventMouse* event) { luab_call_handler(handlerOf(l, kind), event); };
}

// The key code reaches the script as a plain integer, followed by the event.
std::function<void(EventKeyboard::KeyCode, Event*)> keyCallback(EventListenerKeyboard* l, Kind kind) {
    return [l, kind](EventKeyboard::KeyCode code, Event* event) {
        luab_call_handler(handlerOf(l, kind), static_cast<int>(code), event);
    };
}

// onTouchBegan is the one callback that returns a value, so it gets its own lambda instead of
// touchCallback.
const KindSlot<EventListenerTouchOneByOne> kOneByOneKinds[] = {
    {Kind::EVENT_TOUCH_BEGAN,
     [](EventListenerTouchOneByOne* l, Kind k) {
         // The touch is claimed when the function returns true.
         l->onTouchBegan = [l, k](Touch* touch, Event* event) {
             // A nonzero result from luab_call_handler becomes true, which tells the dispatcher
             // this listener takes the touch.
             return luab_call_handler(handlerOf(l, k), touch, event) != 0;
         };
     }},
    {Kind::EVENT_TOUCH_MOVED, [](EventListenerTouchOneByOne* l, Kind k) { l->onTouchMoved = touchCallback(l, k); }},
    {Kind::EVENT_TOUCH_ENDED, [](EventListenerTouchOneByOne* l, Kind k) { l->onTouchEnded = touchCallback(l, k); }},
    {Kind::EVENT_TOUCH_CANCELLED,
     [](EventListenerTouchOneByOne* l, Kind k) { l->onTouchCancelled = touchCallback(l, k); }},
};

// The four multi-touch kinds, each filled by touchesCallback.
const KindSlot<EventListenerTouchAllAtOnce> kAllAtOnceKinds[] = {
    {Kind::EVENT_TOUCHES_BEGAN,
     [](EventListenerTouchAllAtOnce* l, Kind k) { l->onTouchesBegan = touchesCallback(l, k); }},
    {Kind::EVENT_TOUCHES_MOVED,
     [](EventListenerTouchAllAtOnce* l, Kind k) { l->onTouchesMoved = touchesCallback(l, k); }},
    {Kind::EVENT_TOUCHES_ENDED,
     [](EventListenerTouchAllAtOnce* l, Kind k) { l->onTouchesEnded = touchesCallback(l, k); }},
    {Kind::EVENT_TOUCHES_CANCELLED,
     [](EventListenerTouchAllAtOnce* l, Kind k) { l->onTouchesCancelled = touchesCallback(l, k); }},
};

// The four mouse kinds, each filled by mouseCallback.
const KindSlot<EventListenerMouse> kMouseKinds[] = {
    {Kind::EVENT_MOUSE_DOWN, [](EventListenerMouse* l, Kind k) { l->onMouseDown = mouseCallback(l, k); }},
    {Kind::EVENT_MOUSE_UP, [](EventListenerMouse* l, Kind k) { l->onMouseUp = mouseCallback(l, k); }},
    {Kind::EVENT_MOUSE_MOVE, [](EventListenerMouse* l, Kind k) { l->onMouseMove = mouseCallback(l, k); }},
    {Kind::EVENT_MOUSE_SCROLL, [](EventListenerMouse* l, Kind k) { l->onMouseScroll = mouseCallback(l, k); }},
};

// The two keyboard kinds, each filled by keyCallback.
const KindSlot<EventListenerKeyboard> kKeyboardKinds[] = {
    {Kind::EVENT_KEYBOARD_PRESSED, [](EventListenerKeyboard* l, Kind k) { l->onKeyPressed = keyCallback(l, k); }},
    {Kind::EVENT_KEYBOARD_RELEASED, [](EventListenerKeyboard* l, Kind k) { l->onKeyReleased = keyCallback(l, k); }},
};

// listener:registerScriptHandler(fn, kind). A kind the listener does not have is ignored (and its
// function not kept).
template <class L, size_t N>
int registerScriptHandler(lua_State* Ls, const char* luaType, const char* binding, const KindSlot<L> (&kinds)[N]) {
    // c.self is the listener at stack index 1; the function is expected at 2 and the integer kind
    // at 3.
    auto c = luab_member<L>(Ls, luaType, "registerScriptHandler", binding);
    int kind = 0;
    // The kind is read before the function is checked. A call with two arguments whose kind is not
    // an integer falls through to c.fail(2).
    if (c.argc == 2 && c.arg(3, &kind)) {
        // With the right count and an integer kind, a non-function second argument is reported as
        // invalid arguments rather than as a count error.
        if (!lua_isfunction(Ls, 2)) return luab_invalid_arguments(Ls, binding);
        for (const KindSlot<L>& slot : kinds) {
            if (static_cast<int>(slot.kind) != kind) continue;
            // The function is stored under the listener and kind before the callback is installed.
            // The installed lambda only looks the handler up when an event arrives, so both must
            // be in place before the listener fires.
            ScriptHandlerMgr::getInstance()->addObjectHandler(c.self, c.handler(2), slot.kind);
            slot.install(c.self, slot.kind);
        }
        return c.none();
    }
    return c.fail(2);
}

// ---- cc.Touch ----

int lua_cocos2dx_Touch_constructor(lua_State* L) {
    // autorelease hands the creation reference to the autorelease pool, so the new Touch lasts
    // past the current frame only if something retains it.
    auto c = luab_static(L, "cc.Touch", "Touch", __func__, LuabCountText::Member);
    if (c.argc == 0) {
        auto* touch = new Touch();
        touch->autorelease();
        return c.ret(touch, "cc.Touch");
    }
    return c.fail(0);
}

// The arguments are id, x and y at stack indices 2 to 4. The binding returns self so calls can be
// chained.
int lua_cocos2dx_Touch_setTouchInfo(lua_State* L) {
    auto c = luab_member<Touch>(L, "cc.Touch", "setTouchInfo", __func__);
    int id = 0;
    float x = 0;
    float y = 0;
    if (c.argc == 3 && c.arg(2, &id) && c.arg(3, &x) && c.arg(4, &y)) {
        c.self->setTouchInfo(id, x, y);
        return c.returnSelf();
    }
    return c.fail(3);
}

// Each expansion defines lua_cocos2dx_Touch_<name>, which forwards to Touch::<name> and uses the
// stringized name as the Lua method name.
#define TOUCH_GETTER(name) \
    int lua_cocos2dx_Touch_##name(lua_State* L) { return luab_getter(L, "cc.Touch", #name, __func__, &Touch::name); }
TOUCH_GETTER(getLocation)
TOUCH_GETTER(getPreviousLocation)
TOUCH_GETTER(getStartLocation)
TOUCH_GETTER(getDelta)
TOUCH_GETTER(getLocationInView)
TOUCH_GETTER(getPreviousLocationInView)
TOUCH_GETTER(getStartLocationInView)
TOUCH_GETTER(getId)
#undef TOUCH_GETTER

// ---- cc.EventTouch ----

int lua_cocos2dx_EventTouch_constructor(lua_State* L) {
    auto c = luab_static(L, "cc.EventTouch", "EventTouch", __func__, LuabCountText::Member);
    if (c.argc == 0) {
        auto* event = new EventTouch();
        event->autorelease();
        return c.ret(event, "cc.EventTouch");
    }
    return c.fail(0);
}

int lua_cocos2dx_EventTouch_getEventCode(lua_State* L) {
    auto c = luab_member<EventTouch>(L, "cc.EventTouch", "getEventCode", __func__);
    // The event code enum is returned as its integer value.
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getEventCode()));
    return c.fail(0);
}

int lua_cocos2dx_EventTouch_setEventCode(lua_State* L) {
    auto c = luab_member<EventTouch>(L, "cc.EventTouch", "setEventCode", __func__);
    int code = 0;
    // Only integers from 0 up to the value of EventCode::CANCELLED are accepted; a negative value
    // or one above CANCELLED is refused before the cast.
    if (c.argc == 1 && c.arg(2, &code) && code >= 0 && code <= static_cast<int>(EventTouch::EventCode::CANCELLED)) {
        c.self->setEventCode(static_cast<EventTouch::EventCode>(code));
        return c.returnSelf();
    }
    // With one argument that is not an integer or is out of range, the result is invalid
    // arguments; any other argument count goes to c.fail(1).
    return c.argc == 1 ? luab_invalid_arguments(L, __func__) : c.fail(1);
}

int lua_cocos2dx_EventTouch_getTouches(lua_State* L) {
    auto c = luab_member<EventTouch>(L, "cc.EventTouch", "getTouches", __func__);
    if (c.argc != 0) return c.fail(0);
    // Scripts get the same kind of array that touch handlers receive, and the binding returns 1
    // for that single table.
    pushTouches(L, c.self->getTouches());
    return 1;
}

// ---- cc.EventMouse ----

int lua_cocos2dx_EventMouse_constructor(lua_State* L) {
    auto c = luab_static(L, "cc.EventMouse", "EventMouse", __func__, LuabCountText::Member);
    int type = 0;
    // The type is range-checked only after it has read as an integer. Values from 0 to
    // MOUSE_SCROLL's value are accepted, anything else gives invalid arguments.
    if (c.argc == 1 && c.arg(2, &type)) {
        if (type < 0 || type > static_cast<int>(EventMouse::MouseEventType::MOUSE_SCROLL))
            return luab_invalid_arguments(L, __func__);
        auto* event = new EventMouse(static_cast<EventMouse::MouseEventType>(type));
        event->autorelease();
        return c.ret(event, "cc.EventMouse");
    }
    return c.fail(1);
}

int lua_cocos2dx_EventMouse_getMouseButton(lua_State* L) {
    auto c = luab_member<EventMouse>(L, "cc.EventMouse", "getMouseButton", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getMouseButton()));
    return c.fail(0);
}

int lua_cocos2dx_EventMouse_setMouseButton(lua_State* L) {
    auto c = luab_member<EventMouse>(L, "cc.EventMouse", "setMouseButton", __func__);
    int button = 0;
    if (c.argc == 1 && c.arg(2, &button)) {
        c.self->setMouseButton(static_cast<EventMouse::MouseButton>(button));
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_EventMouse_getMouseEventType(lua_State* L) {
    auto c = luab_member<EventMouse>(L, "cc.EventMouse", "getMouseEventType", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getMouseEventType()));
    return c.fail(0);
}

// Setters of two numbers: setCursorPosition(x, y), setScrollData(x, y).
int mouseSetPair(lua_State* L, const char* method, const char* binding, void (EventMouse::*set)(float, float)) {
    auto c = luab_member<EventMouse>(L, "cc.EventMouse", method, binding);
    float x = 0;
    float y = 0;
    if (c.argc == 2 && c.arg(2, &x) && c.arg(3, &y)) {
        (c.self->*set)(x, y);
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_EventMouse_setCursorPosition(lua_State* L) {
    return mouseSetPair(L, "setCursorPosition", __func__, &EventMouse::setCursorPosition);
}

int lua_cocos2dx_EventMouse_setScrollData(lua_State* L) {
    return mouseSetPair(L, "setScrollData", __func__, &EventMouse::setScrollData);
}

// Same macro pattern as the Touch getters, bound to EventMouse members.
#define MOUSE_GETTER(name)                                                          \
    int lua_cocos2dx_EventMouse_##name(lua_State* L) {                              \
        return luab_getter(L, "cc.EventMouse", #name, __func__, &EventMouse::name); \
    }
MOUSE_GETTER(getCursorX)
MOUSE_GETTER(getCursorY)
MOUSE_GETTER(getScrollX)
MOUSE_GETTER(getScrollY)
MOUSE_GETTER(getLocation)
MOUSE_GETTER(getPreviousLocation)
MOUSE_GETTER(getStartLocation)
MOUSE_GETTER(getDelta)
MOUSE_GETTER(getLocationInView)
MOUSE_GETTER(getPreviousLocationInView)
MOUSE_GETTER(getStartLocationInView)
#undef MOUSE_GETTER

// ---- cc.EventKeyboard ----

int lua_cocos2dx_EventKeyboard_constructor(lua_State* L) {
    auto c = luab_static(L, "cc.EventKeyboard", "EventKeyboard", __func__, LuabCountText::Member);
    int code = 0;
    bool pressed = false;
    // The key code integer sits at 2 and the pressed flag at 3; the code is cast to KeyCode as
    // given.
    if (c.argc == 2 && c.arg(2, &code) && c.arg(3, &pressed)) {
        auto* event = new EventKeyboard(static_cast<EventKeyboard::KeyCode>(code), pressed);
        event->autorelease();
        return c.ret(event, "cc.EventKeyboard");
    }
    return c.fail(2);
}

// ---- the listeners ----

int lua_cocos2dx_EventListenerTouchOneByOne_create(lua_State* L) {
    // Forwards to the engine's static create through the static-getter helper, which handles
    // pushing the result.
    return luab_static_getter(L, "cc.EventListenerTouchOneByOne", "create", __func__,
                              &EventListenerTouchOneByOne::create);
}

// Each listener type passes its own kind table, so it accepts only the kinds listed there.
int lua_cocos2dx_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L) {
    return registerScriptHandler(L, "cc.EventListenerTouchOneByOne", __func__, kOneByOneKinds);
}

int lua_cocos2dx_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L) {
    return registerScriptHandler(L, "cc.EventListenerTouchAllAtOnce", __func__, kAllAtOnceKinds);
}

int lua_cocos2dx_EventListenerMouse_registerScriptHandler(lua_State* L) {
    return registerScriptHandler(L, "cc.EventListenerMouse", __func__, kMouseKinds);
}

int lua_cocos2dx_EventListenerKeyboard_registerScriptHandler(lua_State* L) {
    return registerScriptHandler(L, "cc.EventListenerKeyboard", __func__, kKeyboardKinds);
}

// The handler kinds scripts pass to registerScriptHandler, under cc.Handler (kept if already there).
const struct {
    const char* name;
    Kind kind;
} kHandlerNames[] = {
    {"EVENT_KEYBOARD_PRESSED", Kind::EVENT_KEYBOARD_PRESSED},
    {"EVENT_KEYBOARD_RELEASED", Kind::EVENT_KEYBOARD_RELEASED},
    {"EVENT_TOUCH_BEGAN", Kind::EVENT_TOUCH_BEGAN},
    {"EVENT_TOUCH_MOVED", Kind::EVENT_TOUCH_MOVED},
    {"EVENT_TOUCH_ENDED", Kind::EVENT_TOUCH_ENDED},
    {"EVENT_TOUCH_CANCELLED", Kind::EVENT_TOUCH_CANCELLED},
    {"EVENT_TOUCHES_BEGAN", Kind::EVENT_TOUCHES_BEGAN},
    {"EVENT_TOUCHES_MOVED", Kind::EVENT_TOUCHES_MOVED},
    {"EVENT_TOUCHES_ENDED", Kind::EVENT_TOUCHES_ENDED},
    {"EVENT_TOUCHES_CANCELLED", Kind::EVENT_TOUCHES_CANCELLED},
    {"EVENT_MOUSE_DOWN", Kind::EVENT_MOUSE_DOWN},
    {"EVENT_MOUSE_UP", Kind::EVENT_MOUSE_UP},
    {"EVENT_MOUSE_MOVE", Kind::EVENT_MOUSE_MOVE},
    {"EVENT_MOUSE_SCROLL", Kind::EVENT_MOUSE_SCROLL},
};

// Does nothing unless the global cc is a table. Otherwise it makes sure cc.Handler is a table and
// writes every name into it, overwriting entries with the same names and keeping any others.
void registerHandlerNames(lua_State* L) {
    lua_getglobal(L, "cc");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // Stack from here on: cc at -2 and its Handler field at -1.
    lua_getfield(L, -1, "Handler");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        // The non-table value has been popped. The new table is duplicated, so one copy is stored
        // into cc (now at -3) and the other stays at -1 to be filled.
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "Handler");
    }
    for (const auto& entry : kHandlerNames) {
        lua_pushinteger(L, static_cast<int>(entry.kind));
        // After pushing the integer, the Handler table is at -2; lua_setfield pops the integer.
        lua_setfield(L, -2, entry.name);
    }
    // Pops Handler and cc, leaving the stack as it was on entry.
    lua_pop(L, 2);
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each LuabClass pairs a Lua type name with the binding-name prefix used by the LUAB_FORWARD
// entries below.
const LuabClass<EventListenerTouchOneByOne> kEventListenerTouchOneByOneClass{"cc.EventListenerTouchOneByOne",
                                                                             "lua_cocos2dx_EventListenerTouchOneByOne"};
const LuabClass<EventListenerTouchAllAtOnce> kEventListenerTouchAllAtOnceClass{
    "cc.EventListenerTouchAllAtOnce", "lua_cocos2dx_EventListenerTouchAllAtOnce"};
const LuabClass<EventListenerMouse> kEventListenerMouseClass{"cc.EventListenerMouse",
                                                             "lua_cocos2dx_EventListenerMouse"};
const LuabClass<EventListenerKeyboard> kEventListenerKeyboardClass{"cc.EventListenerKeyboard",
                                                                   "lua_cocos2dx_EventListenerKeyboard"};
}  // namespace

int register_all_cocos2dx_input(lua_State* L) {
    // Each class is registered under a parent named by its Lua type: cc.Ref for touches, cc.Event
    // for events, cc.EventListener for listeners.
    luab_register_class<Touch>(L, "cc.Touch", "cc.Ref",
                               {{"new", lua_cocos2dx_Touch_constructor},
                                {"setTouchInfo", lua_cocos2dx_Touch_setTouchInfo},
                                {"getLocation", lua_cocos2dx_Touch_getLocation},
                                {"getPreviousLocation", lua_cocos2dx_Touch_getPreviousLocation},
                                {"getStartLocation", lua_cocos2dx_Touch_getStartLocation},
                                {"getDelta", lua_cocos2dx_Touch_getDelta},
                                {"getLocationInView", lua_cocos2dx_Touch_getLocationInView},
                                {"getPreviousLocationInView", lua_cocos2dx_Touch_getPreviousLocationInView},
                                {"getStartLocationInView", lua_cocos2dx_Touch_getStartLocationInView},
                                {"getId", lua_cocos2dx_Touch_getId}});
    luab_register_class<EventTouch>(L, "cc.EventTouch", "cc.Event",
                                    {{"new", lua_cocos2dx_EventTouch_constructor},
                                     {"getEventCode", lua_cocos2dx_EventTouch_getEventCode},
                                     {"setEventCode", lua_cocos2dx_EventTouch_setEventCode},
                                     {"getTouches", lua_cocos2dx_EventTouch_getTouches}});
    luab_register_class<EventMouse>(L, "cc.EventMouse", "cc.Event",
                                    {{"new", lua_cocos2dx_EventMouse_constructor},
                                     {"getMouseEventType", lua_cocos2dx_EventMouse_getMouseEventType},
                                     {"getMouseButton", lua_cocos2dx_EventMouse_getMouseButton},
                                     {"setMouseButton", lua_cocos2dx_EventMouse_setMouseButton},
                                     {"setCursorPosition", lua_cocos2dx_EventMouse_setCursorPosition},
                                     {"setScrollData", lua_cocos2dx_EventMouse_setScrollData},
                                     {"getCursorX", lua_cocos2dx_EventMouse_getCursorX},
                                     {"getCursorY", lua_cocos2dx_EventMouse_getCursorY},
                                     {"getScrollX", lua_cocos2dx_EventMouse_getScrollX},
                                     {"getScrollY", lua_cocos2dx_EventMouse_getScrollY},
                                     {"getLocation", lua_cocos2dx_EventMouse_getLocation},
                                     {"getPreviousLocation", lua_cocos2dx_EventMouse_getPreviousLocation},
                                     {"getStartLocation", lua_cocos2dx_EventMouse_getStartLocation},
                                     {"getDelta", lua_cocos2dx_EventMouse_getDelta},
                                     {"getLocationInView", lua_cocos2dx_EventMouse_getLocationInView},
                                     {"getPreviousLocationInView", lua_cocos2dx_EventMouse_getPreviousLocationInView},
                                     {"getStartLocationInView", lua_cocos2dx_EventMouse_getStartLocationInView}});
    // EventKeyboard gets only a constructor; its key data reaches scripts through the keyboard
    // handlers.
    luab_register_class<EventKeyboard>(L, "cc.EventKeyboard", "cc.Event",
                                       {{"new", lua_cocos2dx_EventKeyboard_constructor}});
    // This is the only listener type with its own create binding; it also forwards the
    // swallow-touches setter and getter.
    luab_register_class<EventListenerTouchOneByOne>(
        L, "cc.EventListenerTouchOneByOne", "cc.EventListener",
        {{"create", lua_cocos2dx_EventListenerTouchOneByOne_create},
         LUAB_FORWARD(kEventListenerTouchOneByOneClass, setter, setSwallowTouches),
         LUAB_FORWARD(kEventListenerTouchOneByOneClass, getter, isSwallowTouches),
         {"registerScriptHandler", lua_cocos2dx_EventListenerTouchOneByOne_registerScriptHandler}});
    luab_register_class<EventListenerTouchAllAtOnce>(
        L, "cc.EventListenerTouchAllAtOnce", "cc.EventListener",
        {LUAB_FORWARD(kEventListenerTouchAllAtOnceClass, static_getter, create),
         {"registerScriptHandler", lua_cocos2dx_EventListenerTouchAllAtOnce_registerScriptHandler}});
    luab_register_class<EventListenerMouse>(
        L, "cc.EventListenerMouse", "cc.EventListener",
        {LUAB_FORWARD(kEventListenerMouseClass, static_getter, create),
         {"registerScriptHandler", lua_cocos2dx_EventListenerMouse_registerScriptHandler}});
    luab_register_class<EventListenerKeyboard>(
        L, "cc.EventListenerKeyboard", "cc.EventListener",
        {LUAB_FORWARD(kEventListenerKeyboardClass, static_getter, create),
         {"registerScriptHandler", lua_cocos2dx_EventListenerKeyboard_registerScriptHandler}});
    // Runs after every class is registered; it writes the names only if the global cc is a table
    // at this point.
    registerHandlerNames(L);
    return 1;
}
