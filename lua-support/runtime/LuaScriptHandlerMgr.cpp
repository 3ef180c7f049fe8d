// Handlers attached to native objects, and the global ScriptHandlerMgr table scripts use.
#include "LuaScriptHandlerMgr.h"

#include "LuaBinding.h"
#include "LuaEngine.h"
#include "base/Ref.h"

namespace {
// Created lazily by getInstance. LuaEngine's destructor destroys it while the state closes, and a
// later getInstance starts from an empty map.
ScriptHandlerMgr* s_handlerMgr = nullptr;
}

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (s_handlerMgr == nullptr) s_handlerMgr = new ScriptHandlerMgr();
    return s_handlerMgr;
}

void ScriptHandlerMgr::destroyInstance() {
    // The map is dropped without releasing any handler, because the lua_State those ids refer to
    // is being closed.
    delete s_handlerMgr;
    s_handlerMgr = nullptr;
}

void ScriptHandlerMgr::releaseHandler(int handler) {
    // With no engine there is no state to free the reference from, so the handler id is simply
    // forgotten.
    if (LuaEngine* engine = LuaEngine::peekInstance()) engine->removeScriptHandler(handler);
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type) {
    if (object == nullptr) return;
    // Removes and releases any pair of the same type before appending the new one. Handlers added
    // this way therefore keep at most one pair per type on an object.
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type) {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return;
    auto& pairs = it->second;
    // Stops at the first pair of that type.
    for (auto p = pairs.begin(); p != pairs.end(); ++p) {
        if (p->first == type) {
            const int handler = p->second;
            // The pair is erased before the release, so the map no longer holds the freed id while
            // removeScriptHandler runs.
            pairs.erase(p);
            releaseHandler(handler);
            break;
        }
    }
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return 0;
    // A linear scan of the object's pairs. A result of 0 means no handler of that type, which
    // sendEvent treats as nothing to call.
    for (const HandlerPair& p : it->second) {
        if (p.first == type) return p.second;
    }
    return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return;
    // The pairs are moved out and the entry erased before any release, so the map is already
    // consistent while the handlers are freed.
    const VecHandlerPairs pairs = std::move(it->second);
    _mapObjectHandlers.erase(it);
    for (const HandlerPair& p : pairs) releaseHandler(p.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    auto& pairs = _mapObjectHandlers[object];
    // The new type is one more than the type of the last pair appended, whatever that type is.
    // Example: an object with no pairs gets 10000, and one whose last pair is 10003 gets 10004.
    const HandlerType type = pairs.empty() ? HandlerType::EVENT_CUSTOM_BEGAN
                                           : static_cast<HandlerType>(static_cast<int>(pairs.back().first) + 1);
    pairs.emplace_back(type, handler);
    return type;
}

// ---- Lua API ----------------------------------------------------------------------------------

namespace {

const char kMgrType[] = "ScriptHandlerMgr";

int lua_ScriptHandlerMgr_getInstance(lua_State* L) {
    auto c = luab_static(L, kMgrType, "getInstance", __func__);
    if (c.argc == 0) return c.ret(ScriptHandlerMgr::getInstance(), kMgrType);
    return c.fail(0);
}

int lua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    auto c = luab_member<ScriptHandlerMgr>(L, kMgrType, "registerScriptHandler", __func__);
    cocos2d::Ref* object = nullptr;
    int type = 0;
    // Lua argument 1 is the manager itself, so argc counts from index 2: the object is at 2, the
    // function at 3 (turned into a handler id by c.handler) and the numeric type at 4.
    if (c.argc == 3 && c.argObject(2, &object, "cc.Ref") && c.arg(4, &type)) {
        c.self->addObjectHandler(object, c.handler(3), static_cast<ScriptHandlerMgr::HandlerType>(type));
        return c.none();
    }
    // Each binding passes its expected argument count to fail, here 3.
    return c.fail(3);
}

int lua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    auto c = luab_member<ScriptHandlerMgr>(L, kMgrType, "unregisterScriptHandler", __func__);
    cocos2d::Ref* object = nullptr;
    int type = 0;
    // Same layout as registerScriptHandler without the function: the object is at 2 and the type
    // at 3.
    if (c.argc == 2 && c.argObject(2, &object, "cc.Ref") && c.arg(3, &type)) {
        c.self->removeObjectHandler(object, static_cast<ScriptHandlerMgr::HandlerType>(type));
        return c.none();
    }
    return c.fail(2);
}

int lua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    auto c = luab_member<ScriptHandlerMgr>(L, kMgrType, "removeObjectAllHandlers", __func__);
    cocos2d::Ref* object = nullptr;
    if (c.argc == 1 && c.argObject(2, &object, "cc.Ref")) {
        c.self->removeObjectAllHandlers(object);
        return c.none();
    }
    return c.fail(1);
}

}  // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    // Registers the class under kMgrType with no base and these four methods. kMgrType is also the
    // type name c.ret uses to push the instance.
    luab_register_class<ScriptHandlerMgr>(L, kMgrType, nullptr,
                                          {{"getInstance", lua_ScriptHandlerMgr_getInstance},
                                           {"registerScriptHandler", lua_ScriptHandlerMgr_registerScriptHandler},
                                           {"unregisterScriptHandler", lua_ScriptHandlerMgr_unregisterScriptHandler},
                                           {"removeObjectAllHandlers", lua_ScriptHandlerMgr_removeObjectAllHandlers}});
    return 0;
}
