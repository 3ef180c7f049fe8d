// The binding helper layer: every convention the Lua bindings share lives here (argument counts,
// the wrong-count and invalid-arguments texts, self extraction, conversions with an ok flag,
// pushes under the most derived type, handler calls, class registration). A binding reads:
//
//   int lua_cocos2dx_Node_setLocalZOrder(lua_State* L) {
//       auto c = luab_member<cocos2d::Node>(L, "cc.Node", "setLocalZOrder", __func__);
//       int z;
//       if (c.argc == 1 && c.arg(2, &z)) { c.self->setLocalZOrder(z); return c.returnSelf(); }
//       return c.fail(1);
//   }
//
// Errors are raised with luaL_error after the binding's C++ objects are gone; keep bindings to
// trivially destructible locals before a raise, or catch with luab_catch.
#pragma once

#include <cstdio>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "LuaStack.h"
#include "base/Vector.h"

// Which wrong-count text a binding raises.
enum class LuabCountText {
    Member,  // "%s has wrong number of arguments: %d, was expecting %d \n"
    Static,  // "%s has wrong number of arguments: %d, was expecting %d\n " (statics, Tarvelon, HandlerPlatform)
    Plain,   // "%s has wrong number of arguments: %d, was expecting %d" (overloaded static creators)
    // "'%s' function of %s has wrong number of arguments: %d, was expecting %d\n" (hand-written
    // engine methods; the type is the short class name, "Node", and comes after the method)
    HandWritten,
};

// One entry of a registration table: the Lua name and its C function.
struct LuabReg {
    const char* name;
    lua_CFunction func;
};

// Raises the wrong-count error for "luaType:method" (luaType alone when method is null) in the
// given style; never returns.
int luab_wrong_count(lua_State* L, const char* luaType, const char* method, int argc, int expected,
                     LuabCountText style = LuabCountText::Member);
// Raises "invalid arguments in function '<binding>'"; never returns.
int luab_invalid_arguments(lua_State* L, const char* binding);
// Raises "invalid 'cobj' in function '<binding>'" (self has died or cannot be used); never returns.
int luab_invalid_self(lua_State* L, const char* binding);
// Raises a printf-formatted Lua error; never returns.
int luab_error(lua_State* L, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The native pointer of slot 1 for a member call. Raises "#ferror in function '<binding>'." for
// a value that is not a luaType (or subtype) and "invalid 'cobj' in function '<binding>'" for an
// object that has died.
void* luab_check_self(lua_State* L, const char* luaType, const char* binding);

// luab_check_self with the commonest cases inline: self is a box (every object the bindings
// push) that is alive and whose class is the binding's own (upvalue 2 of every registered
// function) or derives from it. Every other case -- a tolua userdata, a wrong type, a dead
// object -- goes through luab_check_self, which raises the same texts.
inline void* luab_self(lua_State* L, const char* luaType, const char* binding) {
    if (const ToluafixBox* box = toluafix_box(L, 1); box != nullptr && box->ptr != nullptr) {
        const void* own = lua_touserdata(L, lua_upvalueindex(2));
        for (const ToluafixClass* c = box->cls; c != nullptr; c = c->base) {
            if (c == own) return box->ptr;
        }
    }
    return luab_check_self(L, luaType, binding);
}

// The Lua type name registered for T's static type, or null.
const char* luab_static_type_name(const std::type_info& type);

// The Lua type name registered for T itself (cached once found; registrations never rename).
template <class T>
const char* luab_registered_name() {
    static std::string cached;
    if (cached.empty()) {
        if (const char* name = luab_static_type_name(typeid(T))) cached = name;
    }
    return cached.empty() ? nullptr : cached.c_str();
}

// Pushes an engine or tolua object under its most derived registered type, falling back to
// `type` (or T's registered name when type is null); nil for null or an unregistered type.
template <class T>
void luab_push_object(lua_State* L, T* obj, const char* type = nullptr) {
    if (obj != nullptr && type == nullptr) type = luab_registered_name<T>();
    if (obj != nullptr && type == nullptr) type = getLuaTypeName(obj, type);
    if (obj == nullptr || type == nullptr) {
        lua_pushnil(L);
        return;
    }
    object_to_luaval<T>(L, type, obj);
}

// Pushes one value: numbers, booleans, strings (length-aware), engine value tables, string
// arrays, engine objects and object vectors.
inline void luab_push(lua_State* L, int v) { lua_pushinteger(L, v); }
inline void luab_push(lua_State* L, unsigned int v) { lua_pushnumber(L, v); }
inline void luab_push(lua_State* L, long v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
inline void luab_push(lua_State* L, long long v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
inline void luab_push(lua_State* L, float v) { lua_pushnumber(L, v); }
inline void luab_push(lua_State* L, double v) { lua_pushnumber(L, v); }
inline void luab_push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
inline void luab_push(lua_State* L, const char* v) { lua_pushstring(L, v); }
inline void luab_push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
inline void luab_push(lua_State* L, const cocos2d::Vec2& v) { vec2_to_luaval(L, v); }
inline void luab_push(lua_State* L, const cocos2d::Size& v) { size_to_luaval(L, v); }
inline void luab_push(lua_State* L, const cocos2d::Rect& v) { rect_to_luaval(L, v); }
inline void luab_push(lua_State* L, const cocos2d::Color4B& v) { color4b_to_luaval(L, v); }
inline void luab_push(lua_State* L, const cocos2d::Color3B& v) { color3b_to_luaval(L, v); }
inline void luab_push(lua_State* L, const std::vector<std::string>& v) { ccvector_std_string_to_luaval(L, v); }
template <class T>
void luab_push(lua_State* L, T* obj) {
    luab_push_object(L, obj);
}
template <class T>
void luab_push(lua_State* L, const cocos2d::Vector<T>& v) {
    ccvector_to_luaval(L, v);
}

// Runs f and answers what it returns; a C++ exception becomes a Lua error raised once the
// exception is gone (its what(), or `text` when given), never unwinding into Lua. Only
// std::exception is caught: Lua's own errors travel as foreign exceptions and must go on.
template <class F>
auto luab_catch(lua_State* L, F&& f, const char* text = nullptr) -> decltype(f()) {
    using R = decltype(f());
    if constexpr (std::is_void<R>::value) {
        luab_catch(
            L,
            [&] {
                f();
                return true;
            },
            text);
    } else {
        char message[512];
        bool failed = false;
        R result{};
        try {
            result = f();
        } catch (const std::exception& e) {
            std::snprintf(message, sizeof message, "%s", text != nullptr ? text : e.what());
            failed = true;
        }
        if (failed) luaL_error(L, "%s", message);
        return result;
    }
}

// The state of one binding call: argument count, names for the error texts, the ok flag.
struct LuabCall {
    lua_State* L;
    int argc;             // stack top minus one (self or the class table sits in slot 1)
    const char* luaType;  // "cc.Node"
    const char* method;   // "setLocalZOrder"
    const char* binding;  // "lua_cocos2dx_Node_setLocalZOrder"
    LuabCountText style;
    bool bad;  // a conversion failed

    // Conversions of stack slot idx; a failure sets `bad` and returns false.
    bool arg(int idx, int* out) { return check(luaval_to_int32(L, idx, out, binding)); }
    bool arg(int idx, unsigned int* out) { return check(luaval_to_uint32(L, idx, out, binding)); }
    bool arg(int idx, double* out) { return check(luaval_to_number(L, idx, out, binding)); }
    bool arg(int idx, float* out) {
        double d = 0;
        const bool ok = luaval_to_number(L, idx, &d, binding);
        *out = static_cast<float>(d);
        return check(ok);
    }
    bool arg(int idx, bool* out) { return check(luaval_to_boolean(L, idx, out, binding)); }
    bool arg(int idx, std::string* out) { return check(luaval_to_std_string(L, idx, out, binding)); }
    bool arg(int idx, cocos2d::Vec2* out) { return check(luaval_to_vec2(L, idx, out, binding)); }
    bool arg(int idx, cocos2d::Size* out) { return check(luaval_to_size(L, idx, out, binding)); }
    bool arg(int idx, cocos2d::Rect* out) { return check(luaval_to_rect(L, idx, out, binding)); }
    bool arg(int idx, cocos2d::Color4B* out) { return check(luaval_to_color4b(L, idx, out, binding)); }
    bool arg(int idx, cocos2d::Color3B* out) { return check(luaval_to_color3b(L, idx, out, binding)); }
    // A byte (opacity): numbers wrap modulo 256, as the stock 16-bit conversion then the cast did.
    bool arg(int idx, uint8_t* out) {
        unsigned int wide = 0;
        const bool ok = luaval_to_uint32(L, idx, &wide, binding);
        *out = static_cast<uint8_t>(wide);
        return check(ok);
    }
    bool arg(int idx, std::vector<int>* out) { return check(luaval_to_std_vector_int(L, idx, out, binding)); }
    // nil gives null (as the stock conversion does); a wrong type fails.
    template <class T>
    bool arg(int idx, T** out, const char* type) {
        return check(luaval_to_object<T>(L, idx, type, out, binding));
    }
    // Like arg, but nil and dead objects fail too.
    template <class T>
    bool argObject(int idx, T** out, const char* type) {
        return check(luaval_to_object<T>(L, idx, type, out, binding) && *out != nullptr);
    }
    // A handler for the function in slot idx (0 for a non-function). Take it after the other
    // arguments have converted, so a failing call keeps no reference.
    int handler(int idx) const { return toluafix_ref_function(L, idx, 0); }

    // Results: self for methods without one, one pushed value, or nothing.
    int returnSelf() const {
        lua_settop(L, 1);
        return 1;
    }
    template <class V>
    int ret(const V& v) const {
        luab_push(L, v);
        return 1;
    }
    template <class T>
    int ret(T* obj, const char* type) const {
        luab_push_object(L, obj, type);
        return 1;
    }
    int none() const { return 0; }

    // Raises the invalid-arguments text when a conversion failed, else the wrong-count text.
    int fail(int expected) const {
        if (bad) return luab_invalid_arguments(L, binding);
        return luab_wrong_count(L, luaType, method, argc, expected, style);
    }
    // Raises the wrong-count text whatever happened (overloaded bindings).
    int wrongCount(int expected) const { return luab_wrong_count(L, luaType, method, argc, expected, style); }

private:
    bool check(bool ok) {
        if (!ok) bad = true;
        return ok;
    }
};

// A member call: self converted from slot 1 (raising for a wrong type or a dead object).
template <class T>
struct LuabMember : LuabCall {
    T* self;
};

template <class T>
inline LuabMember<T> luab_member(lua_State* L, const char* luaType, const char* method, const char* binding) {
    LuabMember<T> c;
    c.L = L;
    c.argc = lua_gettop(L) - 1;
    c.luaType = luaType;
    c.method = method;
    c.binding = binding;
    c.style = LuabCountText::Member;
    c.bad = false;
    c.self = luaval_native_cast<T>(luab_self(L, luaType, binding));
    return c;
}

// A static call (class table in slot 1, as colon calls pass it).
inline LuabCall luab_static(lua_State* L, const char* luaType, const char* method, const char* binding,
                            LuabCountText style = LuabCountText::Static) {
    return LuabCall{L, lua_gettop(L) - 1, luaType, method, binding, style, false};
}

// The commonest shapes over a prepared call `c` (a LuabMember, or a module's own call type with
// its extra self checks and pushes: its ret and fail are the ones used).
// A getter without arguments: pushes its result.
template <class C, class Get>
int luab_get(C& c, Get get) {
    if (c.argc == 0) return c.ret((c.self->*get)());
    return c.fail(0);
}
// A method without arguments whose result (if any) is dropped: returns self.
template <class C, class Act>
int luab_act(C& c, Act act) {
    if (c.argc == 0) {
        (c.self->*act)();
        return c.returnSelf();
    }
    return c.fail(0);
}
// A setter of one value argument (number, boolean, string, value table): returns self.
template <class C, class T, class Arg>
int luab_set(C& c, void (T::*set)(Arg)) {
    std::decay_t<Arg> value{};
    if (c.argc == 1 && c.arg(2, &value)) {
        (c.self->*set)(value);
        return c.returnSelf();
    }
    return c.fail(1);
}

// One-line bindings for the commonest shapes. Each checks self and the count like a written-out
// binding and raises the same texts:
//   int lua_cocos2dx_Node_getName(lua_State* L) {
//       return luab_getter(L, "cc.Node", "getName", __func__, &cocos2d::Node::getName);
//   }
// A getter without arguments: pushes its result (objects under their most derived type).
template <class T, class R>
int luab_getter(lua_State* L, const char* luaType, const char* method, const char* binding, R (T::*getter)() const) {
    auto c = luab_member<T>(L, luaType, method, binding);
    return luab_get(c, getter);
}
template <class T, class R>
int luab_getter(lua_State* L, const char* luaType, const char* method, const char* binding, R (T::*getter)()) {
    auto c = luab_member<T>(L, luaType, method, binding);
    return luab_get(c, getter);
}
// A method without arguments or result: returns self.
template <class T, class R>
int luab_action(lua_State* L, const char* luaType, const char* method, const char* binding, R (T::*action)()) {
    auto c = luab_member<T>(L, luaType, method, binding);
    return luab_act(c, action);
}
// A setter of one value argument: returns self.
template <class T, class Arg>
int luab_setter(lua_State* L, const char* luaType, const char* method, const char* binding, void (T::*setter)(Arg)) {
    auto c = luab_member<T>(L, luaType, method, binding);
    return luab_set(c, setter);
}
// A setter of one live object of Lua type argType: returns self.
template <class T, class A>
int luab_object_setter(lua_State* L, const char* luaType, const char* method, const char* binding, const char* argType,
                       void (T::*setter)(A*)) {
    auto c = luab_member<T>(L, luaType, method, binding);
    A* object = nullptr;
    if (c.argc == 1 && c.argObject(2, &object, argType)) {
        (c.self->*setter)(object);
        return c.returnSelf();
    }
    return c.fail(1);
}

// A bound class as its bindings name it: its Lua type, and the name its binding functions start
// with (the binding of setEnabled in "lua_cocos2dx_ui_Widget" is lua_cocos2dx_ui_Widget_setEnabled,
// the name its error texts give).
template <class T>
struct LuabClass {
    using Native = T;
    const char* luaType;  // "ccui.Widget"
    const char* prefix;   // "lua_cocos2dx_ui_Widget"
};

// The registration entry of a binding that only forwards to a member of K's class, in one line:
//   LUAB_FORWARD(kWidget, setter, setEnabled)
// gives {"setEnabled", f} where f is luab_setter over &Widget::setEnabled, checking self and the
// count and raising the texts of a written-out binding named lua_cocos2dx_ui_Widget_setEnabled.
// The shape is one of the one-line forms above or below: getter, setter, action, static_getter,
// static_action, static_setter.
#define LUAB_FORWARD(K, shape, m)                                                                 \
    LuabReg {                                                                                     \
#m, [](lua_State* state) {                                                                      \
            static const std::string binding = std::string((K).prefix) + "_" #m;                      \
            return luab_##shape(state, (K).luaType, #m, binding.c_str(),                                  \
                                &std::decay_t<decltype(K)>::Native::m);                               \
        } \
    }
// The same for a setter of one live object of Lua type argType.
#define LUAB_FORWARD_OBJECT(K, m, argType)                                                        \
    LuabReg {                                                                                     \
#m, [](lua_State* state) {                                                                      \
            static const std::string binding = std::string((K).prefix) + "_" #m;                      \
            return luab_object_setter(state, (K).luaType, #m, binding.c_str(), argType,                   \
                                      &std::decay_t<decltype(K)>::Native::m);                         \
        } \
    }

// A text result pushed as a C string is: cut at its first zero byte.
struct LuabCText {
    std::string text;
};
inline void luab_push(lua_State* L, const LuabCText& v) { lua_pushstring(L, v.text.c_str()); }

// Static functions (class table in slot 1, never examined), in the static wrong-count text unless
// told otherwise. A getter or creator without arguments: pushes what it returns, converted to As
// first when given (LuabCText).
template <class As = void, class R>
int luab_static_getter(lua_State* L, const char* luaType, const char* method, const char* binding, R (*get)(),
                       LuabCountText style = LuabCountText::Static) {
    auto c = luab_static(L, luaType, method, binding, style);
    if (c.argc != 0) return c.fail(0);
    if constexpr (std::is_void<As>::value) {
        return c.ret(get());
    } else {
        return c.ret(As{get()});
    }
}
// A function without arguments whose result is dropped: returns the class table.
template <class R>
int luab_static_action(lua_State* L, const char* luaType, const char* method, const char* binding, R (*act)(),
                       LuabCountText style = LuabCountText::Static) {
    auto c = luab_static(L, luaType, method, binding, style);
    if (c.argc != 0) return c.fail(0);
    act();
    return c.returnSelf();
}
// A function of one value argument: returns the class table. A C++ exception it throws becomes a
// Lua error (luab_catch).
template <class Arg>
int luab_static_setter(lua_State* L, const char* luaType, const char* method, const char* binding, void (*set)(Arg),
                       LuabCountText style = LuabCountText::Static) {
    auto c = luab_static(L, luaType, method, binding, style);
    if (c.argc == 1) {
        bool converted = false;
        {
            // Gone before any error is raised.
            std::decay_t<Arg> value{};
            converted = c.arg(2, &value);
            if (converted) luab_catch(L, [&] { set(std::move(value)); });
        }
        if (converted) return c.returnSelf();
    }
    return c.fail(1);
}

// Calls a handler with the arguments pushed in order; result rules of LuaStack::executeFunction.
// 0 without an engine or for handler 0. The stack is left as found.
template <class... Args>
int luab_call_handler(int handler, const Args&... args) {
    LuaEngine* engine = LuaEngine::peekInstance();
    if (engine == nullptr || handler == 0) return 0;
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    (void)L;  // unused when there are no arguments
    (luab_push(L, args), ...);
    return stack->executeFunctionByHandler(handler, static_cast<int>(sizeof...(Args)));
}

// luab_call_handler for a handler meant for exactly one callback: released after the call.
template <class... Args>
int luab_call_handler_once(int handler, const Args&... args) {
    const int result = luab_call_handler(handler, args...);
    if (LuaEngine* engine = LuaEngine::peekInstance()) engine->removeScriptHandler(handler);
    return result;
}

// Registers class luaType ("cc.Node", or "BorderImage" in the global module) deriving from
// baseType (null or "" for none), with its functions in the given order. Register bases first.
void luab_register_class_raw(lua_State* L, const char* luaType, const char* baseType,
                             std::initializer_list<LuabReg> funcs);
// Records both type-name maps: typeid name -> luaType and short class name -> luaType.
void luab_register_type_names(const char* typeidName, const char* luaType);
// luab_register_class_raw plus the type-name maps for T.
template <class T>
void luab_register_class(lua_State* L, const char* luaType, const char* baseType,
                         std::initializer_list<LuabReg> funcs) {
    luab_register_class_raw(L, luaType, baseType, funcs);
    luab_register_type_names(typeid(T).name(), luaType);
}
// Appends functions to a registered class (methods added to engine classes).
void luab_add_functions(lua_State* L, const char* luaType, std::initializer_list<LuabReg> funcs);
// Sets plain functions into a module table ("MyLua", "cc.utils"), creating the table if needed.
void luab_register_module(lua_State* L, const char* moduleName, std::initializer_list<LuabReg> funcs);
// Opens the binding system and the global module, runs each class registration in it, in order, and
// closes it; returns 1 (the shape of a register_all_* entry).
int luab_register_in_global_module(lua_State* L, std::initializer_list<int (*)(lua_State*)> registrations);

// Debug check that a native call into Lua leaves the stack as it found it.
class LuabStackCheck {
public:
    explicit LuabStackCheck(lua_State* L) : _L(L), _top(lua_gettop(L)) {}
    ~LuabStackCheck();
    LuabStackCheck(const LuabStackCheck&) = delete;
    LuabStackCheck& operator=(const LuabStackCheck&) = delete;

private:
    lua_State* _L;
    int _top;
};
