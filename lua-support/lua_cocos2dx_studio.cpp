// "cc.CSLoader": createNode and createNodeWithVisibleSize (with an optional load handler that gets
// each built node and its callback name) and createNodeWithFlatBuffersFile, all with the trailing
// flag false.
#include "lua_cocos2dx_studio.h"

#include "2d/Node.h"
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "studio/CSLoader.h"

using namespace cocos2d;

namespace {

// The Lua class name used to register the class, to check self and static calls, and to push the
// singleton.
const char kLoader[] = "cc.CSLoader";

// A load callback calling handler with (object, text); a null object calls nothing.
CSLoader::ccNodeLoadCallback loadCallback(int handler) {
    // The lambda keeps only the handler's id, so every copy the loader makes of it refers to the
    // same function; each call looks the engine up again.
    return [handler](Ref* object, const char* text) {
        if (object == nullptr) return;
        LuaEngine* engine = LuaEngine::peekInstance();
        // A handler id of 0 stands for no function, the same test createWith makes before it
        // releases one.
        if (engine == nullptr || handler == 0) return;
        LuaStack* stack = engine->getLuaStack();
        lua_State* L = stack->getLuaState();
        // The handler gets two arguments: the object under the base type cc.Ref, then the callback
        // text.
        object_to_luaval<Ref>(L, "cc.Ref", object);
        lua_pushstring(L, text);
        stack->executeFunctionByHandler(handler, 2);
        // Leaves the state's stack empty after every call, whatever the handler returned.
        lua_settop(L, 0);
    };
}

using Creator = Node* (*)(const std::string&, const CSLoader::ccNodeLoadCallback&, bool);

// The two static creators: (name) or (name, handler); the handler is listed under the node built
// and leaves with it, or is dropped at once when nothing was built.
int createWith(lua_State* L, const char* method, const char* binding, Creator create) {
    // Argument 1 is the class table, so the file name is read from stack index 2 and the handler
    // from index 3.
    auto c = luab_static(L, kLoader, method, binding, LuabCountText::Plain);
    std::string name;
    if ((c.argc != 1 && c.argc != 2) || !c.arg(2, &name)) return c.wrongCount(1);
    // A null callback reaches the creator as an empty function, which createNodeOf and
    // createVisibleOf route to the loader overloads that take no callback.
    if (c.argc == 1) return c.ret(create(name, nullptr, false), "cc.Node");
    const int handler = c.handler(3);
    Node* node = create(name, loadCallback(handler), false);
    if (node != nullptr) {
        ScriptHandlerMgr::getInstance()->addCustomHandler(node, handler);
    } else if (handler != 0) {
        if (LuaEngine* engine = LuaEngine::peekInstance()) engine->removeScriptHandler(handler);
    }
    return c.ret(node, "cc.Node");
}

// An empty std::function converts to false, so the overload without a callback is picked instead
// of handing the loader an empty one.
Node* createNodeOf(const std::string& name, const CSLoader::ccNodeLoadCallback& callback, bool preload) {
    return callback ? CSLoader::createNode(name, callback, preload) : CSLoader::createNode(name, preload);
}
Node* createVisibleOf(const std::string& name, const CSLoader::ccNodeLoadCallback& callback, bool preload) {
    return callback ? CSLoader::createNodeWithVisibleSize(name, callback, preload)
                    : CSLoader::createNodeWithVisibleSize(name, preload);
}

int lua_cocos2dx_CSLoader_createNode(lua_State* L) { return createWith(L, "createNode", __func__, &createNodeOf); }

int lua_cocos2dx_csloader_CSLoader_createNodeWithVisibleSize(lua_State* L) {
    return createWith(L, "createNodeWithVisibleSize", __func__, &createVisibleOf);
}

int lua_cocos2dx_csloader_CSLoader_createNodeWithFlatBuffersFile(lua_State* L) {
    // Unlike the two creators, this is an instance method called on the object getInstance pushes,
    // and it takes exactly one file name; any other call goes to c.fail(1).
    auto c = luab_member<CSLoader>(L, kLoader, "createNodeWithFlatBuffersFile", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->createNodeWithFlatBuffersFile(name, false), "cc.Node");
    return c.fail(1);
}

int lua_cocos2dx_csloader_CSLoader_getInstance(lua_State* L) {
    auto c = luab_static(L, kLoader, "getInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    // The singleton is pushed directly under kLoader, the type the instance methods check.
    tolua_pushusertype(L, CSLoader::getInstance(), kLoader);
    return 1;
}

}  // namespace

int lua_register_cocos2dx_csloader_CSLoader(lua_State* L) {
    luab_register_class<CSLoader>(
        L, kLoader, "",
        {{"createNodeWithFlatBuffersFile", lua_cocos2dx_csloader_CSLoader_createNodeWithFlatBuffersFile},
         {"createNodeWithVisibleSize", lua_cocos2dx_csloader_CSLoader_createNodeWithVisibleSize},
         {"getInstance", lua_cocos2dx_csloader_CSLoader_getInstance},
         {"createNode", lua_cocos2dx_CSLoader_createNode}});
    return 1;
}

int register_all_cocos2dx_csloader(lua_State* L) { return lua_register_cocos2dx_csloader_CSLoader(L); }
