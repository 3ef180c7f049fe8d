// Shared helpers of the engine tests: a fixture that gives each test a fresh Director with event
// dispatching on, a node that records its draws, and a script engine that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cocos2d.h"

namespace enginetest {

using namespace cocos2d;

// Purges the Director the way the game does (end + one more frame), so the next test starts clean.
inline void purgeDirector() {
    if (Director* director = Director::peekInstance()) {
        director->end();
        director->mainLoop();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        purgeDirector();
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        scheduler = director->getScheduler();
    }
    void TearDown() override {
        purgeDirector();
        ScriptEngineManager::destroyInstance();
    }

    // Runs a scene and one frame, so that the scene and its nodes are running.
    Scene* runScene() {
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop(0.0f);
        return scene;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scheduler* scheduler = nullptr;
};

// Node whose draw appends its name to a shared log and queues a command at its global z.
class RecordingNode : public Node {
public:
    static RecordingNode* create(const std::string& name, std::vector<std::string>* drawLog,
                                 std::vector<std::string>* renderLog = nullptr) {
        auto* node = new RecordingNode();
        node->setName(name);
        node->_drawLog = drawLog;
        node->_renderLog = renderLog;
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        (void)flags;
        lastTransform = transform;
        if (_drawLog) _drawLog->push_back(getName());
        if (_renderLog) {
            _command.init(getGlobalZOrder(), transform, flags);
            _command.func = [this] { _renderLog->push_back(getName()); };
            renderer->addCommand(&_command);
        }
    }
    Mat4 lastTransform;

private:
    std::vector<std::string>* _drawLog = nullptr;
    std::vector<std::string>* _renderLog = nullptr;
    CustomCommand _command;
};

// Ref whose destruction is observable.
class Tracked : public Ref {
public:
    explicit Tracked(bool* destroyed = nullptr, std::function<void()> onDestroy = nullptr)
        : _destroyed(destroyed), _onDestroy(std::move(onDestroy)) {}
    ~Tracked() override {
        if (_destroyed) *_destroyed = true;
        if (_onDestroy) _onDestroy();
    }

private:
    bool* _destroyed;
    std::function<void()> _onDestroy;
};

// Script engine double: records object removals, freed handlers and events.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    ccScriptType getScriptType() override { return scriptType; }
    void removeScriptObjectByObject(Ref* obj) override { removedObjects.push_back(obj); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptData*>(evt->data);
            nodeEvents.push_back(*static_cast<int*>(data->value));
        } else {
            otherEvents.push_back(evt->type);
        }
        return 0;
    }

    ccScriptType scriptType = kScriptTypeNone;
    std::vector<Ref*> removedObjects;
    std::vector<int> removedHandlers;
    std::vector<int> nodeEvents;
    std::vector<ScriptEventType> otherEvents;
};

// Installs a RecordingScriptEngine (owned by the manager) and returns it.
inline RecordingScriptEngine* installRecordingEngine() {
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    return engine;
}

}  // namespace enginetest
