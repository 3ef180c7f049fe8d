// Lua bindings of Q61NetDataSend and Q61NetDataReceive. Byte strings cross whole in both
// directions, zero bytes included; only getMsg is cut at its first zero byte (a C string).
#include "mytolua_bindings/lua_Q61NetData.h"

#include "LuaBinding.h"
#include "gamenet/Q61NetDataReceive.h"
#include "gamenet/Q61NetDataSend.h"

namespace {

constexpr const char* kSend = "Q61NetDataSend";
constexpr const char* kReceive = "Q61NetDataReceive";

// Runs the native work of a call and pushes its one result. Allocation failures (a payload
// too large to copy) become a Lua error instead of unwinding through the Lua call.
template <class Work>
int pushResult(LuabCall& c, Work&& work) {
    luab_catch(c.L, [&] { work(); });
    return 1;
}

// A getter of Q61NetDataReceive: no arguments, one result.
template <class V>
int receiveGetter(lua_State* L, const char* method, const char* binding, V (Q61NetDataReceive::*get)() const) {
    auto c = luab_member<Q61NetDataReceive>(L, kReceive, method, binding);
    if (c.argc == 0) return pushResult(c, [&] { c.ret((c.self->*get)()); });
    return c.fail(0);
}

// A constructor taking two converted arguments: the new object goes to the autorelease pool,
// then to Lua under its class name. The arguments live in an inner block, so that nothing with a
// destructor is alive when the error of a failed call is raised.
template <class T, class First, class Second>
int construct(lua_State* L, const char* luaType, const char* binding) {
    auto c = luab_static(L, luaType, luaType, binding, LuabCountText::Member);
    if (c.argc == 2) {
        First first{};
        Second second{};
        if (c.arg(2, &first) && c.arg(3, &second)) {
            return pushResult(c, [&] {
                T* object = new T(std::move(first), std::move(second));
                object->autorelease();
                c.ret(object, luaType);
            });
        }
    }
    return c.fail(2);
}

}  // namespace

int lua_Q61NetData_Q61NetDataSend_constructor(lua_State* L) {
    return construct<Q61NetDataSend, int, std::string>(L, kSend, __func__);
}

int lua_Q61NetData_Q61NetDataSend_convert2chars(lua_State* L) {
    auto c = luab_member<Q61NetDataSend>(L, kSend, "convert2chars", __func__);
    if (c.argc == 0) return pushResult(c, [&] { c.ret(c.self->convert2chars()); });
    return c.fail(0);
}

int lua_Q61NetData_Q61NetDataReceive_constructor(lua_State* L) {
    return construct<Q61NetDataReceive, std::string, int>(L, kReceive, __func__);
}

int lua_Q61NetData_Q61NetDataReceive_getCode(lua_State* L) {
    return receiveGetter(L, "getCode", __func__, &Q61NetDataReceive::getCode);
}

int lua_Q61NetData_Q61NetDataReceive_getIsCompress(lua_State* L) {
    return receiveGetter(L, "getIsCompress", __func__, &Q61NetDataReceive::getIsCompress);
}

int lua_Q61NetData_Q61NetDataReceive_getMsg(lua_State* L) {
    auto c = luab_member<Q61NetDataReceive>(L, kReceive, "getMsg", __func__);
    if (c.argc == 0) return pushResult(c, [&] { c.ret(c.self->getMsg().c_str()); });
    return c.fail(0);
}

int lua_Q61NetData_Q61NetDataReceive_getMsgId(lua_State* L) {
    return receiveGetter(L, "getMsgId", __func__, &Q61NetDataReceive::getMsgId);
}

int lua_Q61NetData_Q61NetDataReceive_getData(lua_State* L) {
    return receiveGetter(L, "getData", __func__, &Q61NetDataReceive::getData);
}

int lua_register_Q61NetDataSend(lua_State* L) {
    luab_register_class<Q61NetDataSend>(L, kSend, "cc.Ref",
                                        {{"new", lua_Q61NetData_Q61NetDataSend_constructor},
                                         {"convert2chars", lua_Q61NetData_Q61NetDataSend_convert2chars}});
    return 1;
}

int lua_register_Q61NetDataReceive(lua_State* L) {
    luab_register_class<Q61NetDataReceive>(L, kReceive, "cc.Ref",
                                           {{"new", lua_Q61NetData_Q61NetDataReceive_constructor},
                                            {"getCode", lua_Q61NetData_Q61NetDataReceive_getCode},
                                            {"getIsCompress", lua_Q61NetData_Q61NetDataReceive_getIsCompress},
                                            {"getMsg", lua_Q61NetData_Q61NetDataReceive_getMsg},
                                            {"getMsgId", lua_Q61NetData_Q61NetDataReceive_getMsgId},
                                            {"getData", lua_Q61NetData_Q61NetDataReceive_getData}});
    return 1;
}

int register_all_Q61NetData(lua_State* L) {
    return luab_register_in_global_module(L, {lua_register_Q61NetDataSend, lua_register_Q61NetDataReceive});
}
