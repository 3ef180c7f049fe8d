// The Lua script engine singleton: owns the stack, answers the engine's script calls and runs
// scheduler script entries.
#include "LuaEngine.h"

#include "LuaScriptHandlerMgr.h"
#include "base/Scheduler.h"

namespace {
// The single engine instance. The scheduler callback reads it on every call, so a callback that
// fires after the destructor has reset it finds null and does nothing.
LuaEngine* s_engine = nullptr;
}

// Creates the engine lazily and runs init, which builds the stack and installs the scheduler
// callback, so later calls on the same instance find both in place.
LuaEngine* LuaEngine::getInstance() {
    if (s_engine == nullptr) {
        s_engine = new LuaEngine();
        s_engine->init();
    }
    return s_engine;
}

LuaEngine* LuaEngine::peekInstance() { return s_engine; }

// When the ScriptEngineManager holds this engine, removing it there deletes it. Deleting it here
// as well would run the destructor twice. Both paths end in the destructor, which resets s_engine.
void LuaEngine::destroyInstance() {
    if (s_engine == nullptr) return;
    auto* manager = cocos2d::ScriptEngineManager::peekInstance();
    if (manager != nullptr && manager->getScriptEngine() == s_engine) {
        manager->removeScriptEngine();
    } else {
        delete s_engine;
    }
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    // The scheduler passes a handler id and the frame delta. dt becomes the handler's one
    // argument, and executeFunctionByHandler restores the stack height afterwards, so a scheduled
    // call leaves any values below it in place.
    cocos2d::Scheduler::setScriptCallback([](int handler, float dt) {
        if (s_engine == nullptr) return;
        LuaStack* stack = s_engine->getLuaStack();
        stack->pushFloat(dt);
        stack->executeFunctionByHandler(handler, 1);
    });
    return _stack != nullptr;
}

LuaEngine::~LuaEngine() {
    // Detaches the scheduler callback first, so no scheduled entry reaches this engine while its
    // stack is torn down.
    cocos2d::Scheduler::setScriptCallback(nullptr);
    // Handlers belong to the state that is closing; forget them without touching it.
    ScriptHandlerMgr::destroyInstance();
    // Clears the global only when it points at this engine, so peekInstance returns null for the
    // rest of teardown.
    if (s_engine == this) s_engine = nullptr;
    // The stack owns the lua_State and closes it in its own destructor.
    delete _stack;
    _stack = nullptr;
}

void LuaEngine::removeScriptObjectByObject(cocos2d::Ref* object) { _stack->removeScriptObjectByObject(object); }
void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }
int LuaEngine::reallocateScriptHandler(int handler) { return _stack->reallocateScriptHandler(handler); }

int LuaEngine::executeString(const char* codes) {
    // Each execute* call empties the Lua stack afterwards, dropping any result the script left
    // there; only the int result comes back.
    const int ret = _stack->executeString(codes);
    _stack->clean();
    return ret;
}

int LuaEngine::executeScriptFile(const char* filename) {
    const int ret = _stack->executeScriptFile(filename);
    _stack->clean();
    return ret;
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
    const int ret = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return ret;
}

int LuaEngine::sendEvent(cocos2d::ScriptEvent* evt) {
    // Only node events that carry data are handled. Every other event type gives 0 before any
    // handler lookup.
    if (evt == nullptr || evt->type != cocos2d::kNodeEvent || evt->data == nullptr) return 0;
    auto* data = static_cast<cocos2d::BasicScriptData*>(evt->data);
    const int handler =
        ScriptHandlerMgr::getInstance()->getObjectHandler(data->nativeObject, ScriptHandlerMgr::HandlerType::NODE);
    // data->value points at an int that names the node action. An object with no NODE handler
    // returns 0 before that int is read.
    if (handler == 0 || data->value == nullptr) return 0;
    const char* name = nullptr;
    switch (*static_cast<int*>(data->value)) {
        case cocos2d::kNodeOnEnter:
            name = "enter";
            break;
        case cocos2d::kNodeOnExit:
            name = "exit";
            break;
        case cocos2d::kNodeOnEnterTransitionDidFinish:
            name = "enterTransitionFinish";
            break;
        case cocos2d::kNodeOnExitTransitionDidStart:
            name = "exitTransitionStart";
            break;
        case cocos2d::kNodeOnCleanup:
            name = "cleanup";
            break;
        default:
            return 0;
    }
    // No clean() afterwards: a node event often fires inside a binding (addChild from Lua)
    // whose own stack must survive.
    _stack->pushString(name);
    // The handler gets the action name as its one argument; for example, kNodeOnExit calls
    // handler("exit"). The int result follows executeFunction's rules.
    return _stack->executeFunctionByHandler(handler, 1);
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }
void LuaEngine::addLuaLoader(lua_CFunction func) { _stack->addLuaLoader(func); }
