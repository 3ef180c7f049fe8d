// "cc.CSLoader": createNode and createNodeWithVisibleSize (with an optional load handler that gets
// each built node and its callback name) and createNodeWithFlatBuffersFile, all with the trailing
// flag false; and "cc.CSPreload", the panel preloader.
#include "lua_cocos2dx_studio.h"

#include "2d/Node.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "studio/CSLoader.h"
#include "studio/CSPreload.h"

using namespace cocos2d;

namespace {

// Names the Lua type for every cc.CSLoader binding here, both in the argument checks and when the
// singleton is pushed.
const char kLoader[] = "cc.CSLoader";

// A load callback calling handler with (object, text); a null object calls nothing.
CSLoader::ccNodeLoadCallback loadCallback(int handler) {
    // The handler id is captured by value, so the callback stays usable after createWith returns
    // and runs once for each node the loader reports; a zero id or a missing engine turns each
    // call into a no-op.
    return [handler](Ref* object, const char* text) {
        if (object == nullptr) return;
        LuaEngine* engine = LuaEngine::peekInstance();
        if (engine == nullptr || handler == 0) return;
        LuaStack* stack = engine->getLuaStack();
        lua_State* L = stack->getLuaState();
        // Pushes the node as "cc.Ref" and then its callback name, so the Lua handler receives
        // (node, name), which matches the argument count of 2 passed below.
        object_to_luaval<Ref>(L, "cc.Ref", object);
        lua_pushstring(L, text);
        stack->executeFunctionByHandler(handler, 2);
        lua_settop(L, 0);
    };
}

using Creator = Node* (*)(const std::string&, const CSLoader::ccNodeLoadCallback&, bool);

// The two static creators: (name) or (name, handler); the handler is listed under the node built
// and leaves with it, or is dropped at once when nothing was built.
int createWith(lua_State* L, const char* method, const char* binding, Creator create) {
    auto c = luab_static(L, kLoader, method, binding, LuabCountText::Plain);
    std::string name;
    // Arguments start at stack index 2, so the name is read from 2 and the optional handler from
    // 3; any count other than 1 or 2, or a name that does not read as text, reports the
    // one-argument form.
    if ((c.argc != 1 && c.argc != 2) || !c.arg(2, &name)) return c.wrongCount(1);
    // With only a name, no handler is read and the empty callback makes the Creator pick the plain
    // overload; e.g. createNode("ui.csb") ends in CSLoader::createNode("ui.csb", false).
    if (c.argc == 1) return c.ret(create(name, nullptr, false), "cc.Node");
    const int handler = c.handler(3);
    // The loader can call the handler during this call, before the handler is tied to the node on
    // the next lines.
    Node* node = create(name, loadCallback(handler), false);
    if (node != nullptr) {
        ScriptHandlerMgr::getInstance()->addCustomHandler(node, handler);
    } else if (handler != 0) {
        // Removing the handler when no node was built keeps it from staying registered with
        // nothing to release it.
        if (LuaEngine* engine = LuaEngine::peekInstance()) engine->removeScriptHandler(handler);
    }
    return c.ret(node, "cc.Node");
}

// An empty std::function tests false, so the nullptr passed for the one-argument form selects the
// overload without a callback; createVisibleOf picks its overload the same way.
Node* createNodeOf(const std::string& name, const CSLoader::ccNodeLoadCallback& callback, bool preload) {
    return callback ? CSLoader::createNode(name, callback, preload) : CSLoader::createNode(name, preload);
}
Node* createVisibleOf(const std::string& name, const CSLoader::ccNodeLoadCallback& callback, bool preload) {
    return callback ? CSLoader::createNodeWithVisibleSize(name, callback, preload)
                    : CSLoader::createNodeWithVisibleSize(name, preload);
}

// Both creators share createWith and differ only in the method name and the Creator they pass.
int lua_cocos2dx_CSLoader_createNode(lua_State* L) { return createWith(L, "createNode", __func__, &createNodeOf); }

int lua_cocos2dx_csloader_CSLoader_createNodeWithVisibleSize(lua_State* L) {
    return createWith(L, "createNodeWithVisibleSize", __func__, &createVisibleOf);
}

int lua_cocos2dx_csloader_CSLoader_createNodeWithFlatBuffersFile(lua_State* L) {
    // Unlike the two creators, this is a member call on a CSLoader instance, such as the one
    // getInstance returns, and it accepts exactly one name.
    auto c = luab_member<CSLoader>(L, kLoader, "createNodeWithFlatBuffersFile", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->createNodeWithFlatBuffersFile(name, false), "cc.Node");
    return c.fail(1);
}

int lua_cocos2dx_csloader_CSLoader_getInstance(lua_State* L) {
    auto c = luab_static(L, kLoader, "getInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    // The singleton is pushed directly as "cc.CSLoader" userdata, giving one result.
    tolua_pushusertype(L, CSLoader::getInstance(), kLoader);
    return 1;
}

// ---- cc.CSPreload

const char kPreload[] = "cc.CSPreload";

// A member call counted with the static wrong-count text, as every preloader method is.
LuabMember<CSPreload> preloadCall(lua_State* L, const char* method, const char* binding) {
    auto c = luab_member<CSPreload>(L, kPreload, method, binding);
    // Setting style on the local copy before it is returned carries the Static text into every
    // preloader binding that starts with preloadCall.
    c.style = LuabCountText::Static;
    return c;
}

// A key: nil reads as the empty text.
bool keyArg(LuabCall& c, int idx, std::string* out) {
    // Only nil is mapped here, and any other value is left to c.arg; e.g. getPanel(nil) looks up
    // the key "".
    if (lua_isnil(c.L, idx)) {
        out->clear();
        return true;
    }
    return c.arg(idx, out);
}

int lua_cocos2dx_csloader_CSPreload_getInstance(lua_State* L) {
    auto c = luab_static(L, kPreload, "getInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    return c.ret(CSPreload::getInstance(), kPreload);
}

int lua_cocos2dx_csloader_CSPreload_destroyInstance(lua_State* L) {
    auto c = luab_static(L, kPreload, "destroyInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    CSPreload::destroyInstance();
    return 1;
}

// A field of the record on top of the stack as text: strings and numbers as Lua shows them,
// anything else empty.
std::string textField(lua_State* L, const char* name) {
    // lua_tolstring converts a number in place, but that only changes the copy that lua_getfield
    // pushed, and the copy is popped before returning; e.g. keyName = 12 gives "12".
    lua_getfield(L, -1, name);
    std::string text;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        text.assign(s, n);
    }
    lua_pop(L, 1);
    return text;
}

// Reads a field of the record on top of the stack as an int. A missing or non-number field reads
// 0, and the stack is left as it was found.
int countField(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    // NaN fails every comparison, so it lands here and, since it is not below zero, becomes 0;
    // values at or below the int minimum become that minimum. Examples: -5e9 gives -2147483648,
    // 3e10 is cut to 2147483647 on the next line, and 2.9 truncates to 2.
    if (!(v > -2147483648.0)) v = v < 0 ? -2147483648.0 : 0.0;  // NaN reads 0
    if (v > 2147483647.0) v = 2147483647.0;
    return static_cast<int>(v);
}

int lua_cocos2dx_csloader_CSPreload_initPreload(lua_State* L) {
    auto c = preloadCall(L, "initPreload", __func__);
    // Accepts one to three arguments: the config list, then optional progress and finish handlers.
    // Wrong counts are reported with the Static text that preloadCall set.
    if (c.argc < 1 || c.argc > 3) return c.wrongCount(1);
    const char* notTable = "input 'initCfg' in function 'lua_cocos2dx_csloader_CSPreload_initPreload' is not a table";
    if (!lua_istable(L, 2)) return luab_error(L, "%s", notTable);
    // The raw list length sizes the record array and bounds the loop; an empty list gives n = 0
    // and no records.
    const int n = static_cast<int>(lua_objlen(L, 2));
    // Elements are read as scripts index them, so a list that serves them through __index works.
    // The records live in this block only: an element that is not a table ends it before the error.
    bool allTables = true;
    {
        std::vector<CSPreload::PreloadCfg> records(static_cast<size_t>(n));
        for (int i = 1; i <= n && allTables; ++i) {
            // Index i is pushed as a number and looked up with lua_gettable, which leaves element
            // i on top for textField and countField to read. lua_pop then drops it whether or not
            // it was a table.
            lua_pushnumber(L, i);
            lua_gettable(L, 2);
            allTables = lua_istable(L, -1);
            if (allTables) {
                CSPreload::PreloadCfg& r = records[static_cast<size_t>(i - 1)];
                r.keyName = textField(L, "keyName");
                r.csbName = textField(L, "csbName");
                r.panelName = textField(L, "panelName");
                r.maxNum = countField(L, "maxNum");
            }
            lua_pop(L, 1);
        }
        if (allTables) {
            // Handlers at stack indexes 3 and 4 are read only when that many arguments were given,
            // so initPreload(cfg) passes empty functions for both.
            const int progress = c.argc >= 2 ? c.handler(3) : 0;
            const int finish = c.argc >= 3 ? c.handler(4) : 0;
            std::function<void(int)> onProgress;
            std::function<void()> onFinish;
            // A zero handler id leaves the std::function empty instead of wrapping a call to it.
            if (progress != 0)
                onProgress = [progress](int built) { luab_call_handler(progress, static_cast<double>(built)); };
            if (finish != 0) onFinish = [finish] { luab_call_handler(finish); };
            // records.data() and n are passed together, so the preloader sees exactly the n
            // records read above.
            c.self->initPreload(records.data(), n, onProgress, onFinish);
        }
    }
    if (!allTables) return luab_error(L, "%s", notTable);
    return 1;
}

// Get is a member pointer fixed at compile time, so getPanel and getCsbPanel share one checked
// body: exactly one key, nil read as "", and the result pushed as "cc.Node".
template <Node* (CSPreload::*Get)(const std::string&)>
int panelOf(lua_State* L, const char* method, const char* binding) {
    auto c = preloadCall(L, method, binding);
    std::string key;
    if (c.argc == 1 && keyArg(c, 2, &key)) return c.ret((c.self->*Get)(key), "cc.Node");
    return c.fail(1);
}

int lua_cocos2dx_csloader_CSPreload_getPanel(lua_State* L) {
    return panelOf<&CSPreload::getPanel>(L, "getPanel", __func__);
}
int lua_cocos2dx_csloader_CSPreload_getCsbPanel(lua_State* L) {
    return panelOf<&CSPreload::getCsbPanel>(L, "getCsbPanel", __func__);
}

int lua_cocos2dx_csloader_CSPreload_getPanelMaxNum(lua_State* L) {
    auto c = preloadCall(L, "getPanelMaxNum", __func__);
    std::string key;
    if (c.argc == 1 && keyArg(c, 2, &key)) return c.ret(c.self->getPanelMaxNum(key));
    return c.fail(1);
}

int lua_cocos2dx_csloader_CSPreload_resetPanelMaxNum(lua_State* L) {
    auto c = preloadCall(L, "resetPanelMaxNum", __func__);
    std::string key;
    int count = 0;
    // As in the getters, the key may be nil, but the count must read as an int; e.g.
    // resetPanelMaxNum(nil, 3) passes "" and 3.
    if (c.argc == 2 && keyArg(c, 2, &key) && c.arg(3, &count)) {
        c.self->resetPanelMaxNum(key, count);
        return 1;
    }
    return c.fail(2);
}

}  // namespace

int lua_register_cocos2dx_csloader_CSPreload(lua_State* L) {
    // Registered with an empty base name and the seven methods listed.
    luab_register_class<CSPreload>(L, kPreload, "",
                                   {{"getInstance", lua_cocos2dx_csloader_CSPreload_getInstance},
                                    {"destroyInstance", lua_cocos2dx_csloader_CSPreload_destroyInstance},
                                    {"initPreload", lua_cocos2dx_csloader_CSPreload_initPreload},
                                    {"getPanel", lua_cocos2dx_csloader_CSPreload_getPanel},
                                    {"getCsbPanel", lua_cocos2dx_csloader_CSPreload_getCsbPanel},
                                    {"resetPanelMaxNum", lua_cocos2dx_csloader_CSPreload_resetPanelMaxNum},
                                    {"getPanelMaxNum", lua_cocos2dx_csloader_CSPreload_getPanelMaxNum}});
    return 1;
}

int lua_register_cocos2dx_csloader_CSLoader(lua_State* L) {
    luab_register_class<CSLoader>(
        L, kLoader, "",
        {{"createNodeWithFlatBuffersFile", lua_cocos2dx_csloader_CSLoader_createNodeWithFlatBuffersFile},
         {"createNodeWithVisibleSize", lua_cocos2dx_csloader_CSLoader_createNodeWithVisibleSize},
         {"getInstance", lua_cocos2dx_csloader_CSLoader_getInstance},
         {"createNode", lua_cocos2dx_CSLoader_createNode}});
    return 1;
}

// The loader is registered first, and the result is that of the preloader registration, which is
// always 1.
int register_all_cocos2dx_csloader(lua_State* L) {
    lua_register_cocos2dx_csloader_CSLoader(L);
    return lua_register_cocos2dx_csloader_CSPreload(L);
}
