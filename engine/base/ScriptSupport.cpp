// The script engine holder.
#include "base/ScriptSupport.h"

namespace cocos2d {

namespace {
// Created lazily by getInstance; peekInstance and sendNodeEventToLua read it without creating it.
ScriptEngineManager* s_scriptManager = nullptr;
}  // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!s_scriptManager) s_scriptManager = new ScriptEngineManager();
    return s_scriptManager;
}

ScriptEngineManager* ScriptEngineManager::peekInstance() { return s_scriptManager; }

void ScriptEngineManager::destroyInstance() {
    // The destructor deletes the installed engine, so this also removes the engine.
    delete s_scriptManager;
    s_scriptManager = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* scriptEngine) {
    // Installing the same engine again returns early, so the engine being installed is not
    // deleted.
    if (_scriptEngine == scriptEngine) return;
    removeScriptEngine();
    _scriptEngine = scriptEngine;
}

void ScriptEngineManager::removeScriptEngine() {
    // Cleared before deletion so that objects dying inside the engine's destructor find no engine.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

void ScriptEngineManager::sendNodeEventToLua(Node* node, int action) {
    ScriptEngineProtocol* engine = s_scriptManager ? s_scriptManager->_scriptEngine : nullptr;
    if (!engine) return;
    // The payload points to the local copy of action, so it is valid only during this sendEvent
    // call.
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    engine->sendEvent(&event);
}

}  // namespace cocos2d
