// The engine's only view of a scripting language: an abstract engine the script side installs,
// and the manager that holds it. The engine never includes anything of Lua.
#pragma once

namespace cocos2d {

class Ref;
class Node;

enum ccScriptType { kScriptTypeNone = 0, kScriptTypeLua, kScriptTypeJavascript };

enum { kNodeOnEnter, kNodeOnExit, kNodeOnEnterTransitionDidFinish, kNodeOnExitTransitionDidStart, kNodeOnCleanup };

enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent,
    kCallFuncEvent,
    kScheduleEvent,
    kTouchEvent,
    kTouchesEvent,
    kKeypadEvent,
    kAccelerometerEvent,
    kControlEvent,
    kCommonEvent,
    kComponentEvent,
    kRestartGame,
    kScriptActionEvent
};

struct BasicScriptData {
    void* nativeObject;  // the object the event concerns
    void* value;         // event-specific payload
    BasicScriptData(void* object, void* data = nullptr) : nativeObject(object), value(data) {}
};

struct ScriptEvent {
    ScriptEventType type;
    void* data;
    ScriptEvent(ScriptEventType t, void* d) : type(t), data(d) {}
};

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    // Called from Ref's destructor for objects that have a script handle.
    virtual void removeScriptObjectByObject(Ref* obj) = 0;
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int reallocateScriptHandler(int handler) {
        (void)handler;
        return 0;
    }
    // Frees a script function kept as an integer handler.
    virtual void removeScriptHandler(int handler) { (void)handler; }
    // Node events (data: BasicScriptData{node, &action}) and engine notices such as kRestartGame.
    virtual int sendEvent(ScriptEvent* evt) {
        (void)evt;
        return 0;
    }
    virtual bool handleAssert(const char* msg) {
        (void)msg;
        return false;
    }
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    // The manager if it exists, without creating it (for destructors running at exit).
    static ScriptEngineManager* peekInstance();
    static void destroyInstance();

    ~ScriptEngineManager();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Takes ownership; a previously installed engine is deleted first.
    void setScriptEngine(ScriptEngineProtocol* scriptEngine);
    // Deletes the installed engine.
    void removeScriptEngine();

    // Tells the script engine about a node's enter/exit/cleanup; no-op without an engine.
    static void sendNodeEventToLua(Node* node, int action);

private:
    ScriptEngineManager() = default;
    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace cocos2d
