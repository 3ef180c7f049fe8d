// Conventions shared by the db module's bindings, on top of the binding helper layer: class
// descriptors, self and argument checks that refuse pooled runtime objects, ordered conversions
// with defaults, pushes of interface results, and the owner rules of objects made by "new".
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "LuaBinding.h"
#include "animation/Animation.h"
#include "armature/Armature.h"
#include "core/BaseObject.h"

namespace dbbind {

// A class of the module: its Lua type name and its key in the db table.
struct DbClass {
    const char* luaType;  // "db.Armature"
    const char* key;      // "Armature"
};

// The Lua method name of a binding: its name after "lua_dragonbones_<key>_".
inline const char* methodOf(const DbClass& k, const char* binding) {
    return binding + std::strlen("lua_dragonbones_") + std::strlen(k.key) + 1;
}

// A runtime object that went back to its pool has been cleared and may be handed out again;
// the bindings treat it as dead. Pools never free their objects while the module is loaded
// (register_db_module), so this read is always of live memory.
// An armature that left its last clock is cleared at once without going back to its pool; it is
// as dead to scripts as a pooled one.
template <class T>
bool isPooled(const T* p) {
    if constexpr (std::is_same<dragonBones::Armature, T>::value) {
        return p != nullptr && (p->isInPool() || p->getArmatureData() == nullptr);
    } else if constexpr (std::is_base_of<dragonBones::BaseObject, T>::value) {
        return p != nullptr && p->isInPool();
    } else {
        (void)p;
        return false;
    }
}

// The class registered for a native type, or null; cached by type identity so a push costs no
// string building (registrations only ever add names: a miss is asked again once the type map
// has grown).
const ToluafixClass* classOf(const std::type_info& type);
inline const ToluafixClass* cachedClassOf(const std::type_info& type) {
    struct Entry {
        const std::type_info* type;
        const ToluafixClass* cls;
        std::size_t mapSize;  // the type map's size when a miss was seen
    };
    static Entry cache[64];
    Entry& e = cache[(reinterpret_cast<std::uintptr_t>(&type) >> 4) & 63];
    if (e.type == &type && (e.cls != nullptr || e.mapSize == g_luaType.size())) return e.cls;
    e = Entry{&type, classOf(type), g_luaType.size()};
    return e.cls;
}

// Pushes a runtime or engine object under its most derived registered type (nil when null or
// of no registered type). A runtime object's value is pushed far more often than it is made:
// one that has its value already costs a table read and a class comparison.
template <class T>
void pushObject(lua_State* L, T* p) {
    if constexpr (std::is_base_of<cocos2d::Ref, T>::value || std::is_void<T>::value) {
        luab_push_object(L, p);
    } else {
        if (p == nullptr) {
            lua_pushnil(L);
            return;
        }
        // Its own class, or T's when its dynamic type has none.
        const ToluafixClass* cls = cachedClassOf(typeid(*p));
        const bool exact = cls != nullptr;
        if (cls == nullptr) cls = cachedClassOf(typeid(T));
        if (cls == nullptr) {
            lua_pushnil(L);
            return;
        }
        void* native = const_cast<void*>(static_cast<const void*>(p));
        if (toluafix_push_existing_plain(L, native, cls)) return;
        toluafix_push_plain(L, native, cls->name.c_str(), exact);
    }
}

// An object argument: `type` is the Lua type it must have; `required` refuses nil.
template <class T>
struct Obj {
    T* p;
    const char* type;
    bool required;
};
template <class T>
Obj<T> obj(const char* type, bool required, T* init = nullptr) {
    return Obj<T>{init, type, required};
}

// One member (or static/constructor) call of a db class.
template <class T>
struct DbCall : LuabMember<T> {
    const char* refusal = nullptr;  // a refusal raised by finish() instead of the usual texts

    // Converts slots 2.. into outs, only the first `count` of them (the rest keep their
    // defaults); every one is converted before the outcome is tested.
    template <class... A>
    bool convert(int count, A*... outs) {
        int i = 0;
        ((i < count ? (void)one(2 + i, outs) : (void)0, ++i), ...);
        return !this->bad;
    }
    // Refuses the call with a message of its own (the runtime would act on an unusable object).
    bool refuse(const char* why) {
        refusal = why;
        return false;
    }
    // Raises the refusal, or the invalid-arguments or wrong-count text.
    int finish(int expected) const {
        if (refusal != nullptr) return luab_error(this->L, "%s in function '%s'", refusal, this->binding);
        return this->fail(expected);
    }
    template <class V>
    int ret(const V& v) const {
        if constexpr (std::is_pointer<V>::value) {
            pushObject(this->L, v);
        } else {
            luab_push(this->L, v);
        }
        return 1;
    }
    int retIndex(std::size_t index) const {
        lua_pushnumber(this->L, static_cast<lua_Number>(index));
        return 1;
    }
    using LuabMember<T>::returnSelf;

private:
    template <class V>
    void one(int idx, V* out) {
        this->arg(idx, out);
    }
    template <class O>
    void one(int idx, Obj<O>* out) {
        if (!this->arg(idx, &out->p, out->type)) return;
        if ((out->required && out->p == nullptr) || isPooled(out->p)) this->bad = true;
    }
};

// A member call: self from slot 1 (an object of the class or of a registered subclass, alive).
template <class T>
DbCall<T> member(lua_State* L, const DbClass& k, const char* binding) {
    DbCall<T> c;
    static_cast<LuabMember<T>&>(c) = luab_member<T>(L, k.luaType, methodOf(k, binding), binding);
    if (isPooled(c.self)) luab_invalid_self(L, binding);
    return c;
}

// A static call (no self) with the static wrong-count text, or a constructor with the member text.
template <class T = void>
DbCall<T> statics(lua_State* L, const DbClass& k, const char* binding, bool constructor = false) {
    DbCall<T> c;
    static_cast<LuabCall&>(c) = constructor ? luab_static(L, k.luaType, k.key, binding, LuabCountText::Member)
                                            : luab_static(L, k.luaType, methodOf(k, binding), binding);
    c.self = nullptr;
    return c;
}

// The shared shapes on a db member call (pool check, db pushes).
template <class T, class R>
int getter(lua_State* L, const DbClass& k, const char* binding, R (T::*get)() const) {
    auto c = member<T>(L, k, binding);
    return luab_get(c, get);
}
template <class T, class R>
int action(lua_State* L, const DbClass& k, const char* binding, R (T::*act)()) {
    auto c = member<T>(L, k, binding);
    return luab_act(c, act);
}
template <class T, class A>
int setter(lua_State* L, const DbClass& k, const char* binding, void (T::*set)(A)) {
    auto c = member<T>(L, k, binding);
    return luab_set(c, set);
}
// "getTypeIndex": static, exactly 0 arguments.
template <class T>
int typeIndex(lua_State* L, const DbClass& k, const char* binding) {
    auto c = statics(L, k, binding);
    if (c.argc == 0) return c.retIndex(T::getTypeIndex());
    return c.finish(0);
}
// Bindings whose runtime operation takes a value with no Lua form: at their count they refuse
// with the invalid-arguments text after converting what can be converted, else the count text.
int alwaysInvalid(lua_State* L, const DbClass& k, const char* binding, int expected, bool convertFirstString);
// Results typed by a name that no class registers reach Lua as nil (one result).
int unregisteredResult(lua_State* L, const DbClass& k, const char* binding);

// Pushes an object that "new" made, owned by its Lua value (collected with its class's collector).
template <class T>
int pushOwned(lua_State* L, T* made, const char* luaType) {
    tolua_pushusertype(L, made, luaType);
    // A value still held for an object that was at this address gets the new object's class.
    if (ToluafixBox* box = toluafix_box(L, -1)) box->cls = toluafix_class(luaType);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}
// "new" of a class that is not reference counted, without arguments.
template <class T>
int construct(lua_State* L, const DbClass& k, const char* binding) {
    auto c = statics(L, k, binding, true);
    if (c.argc == 0) return pushOwned(L, new T(), k.luaType);
    return c.finish(0);
}
// The runtime takes over an object that Lua made (added to a factory or armature): its Lua value
// stops owning it, so collecting that value no longer releases it.
void releaseOwnership(lua_State* L, void* native);

// Pushes an interface result as the whole engine object behind it (nil when none or not an
// engine object).
void pushInterface(lua_State* L, const void* iface, cocos2d::Ref* whole);
template <class I>
int retInterface(lua_State* L, I* iface) {
    pushInterface(L, iface, dynamic_cast<cocos2d::Ref*>(iface));
    return 1;
}

// Installs the collector of a class whose "new" objects Lua owns.
void setCollector(lua_State* L, const char* luaType, lua_CFunction collector);
// The collector of pooled objects that a Lua value owns: they go back to their pool, which clears
// what they hold (an object made by "new" joins the pool).
template <class T>
int collectPooled(lua_State* L) {
    if (auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr))) object->returnToPool();
    return 0;
}

}  // namespace dbbind
