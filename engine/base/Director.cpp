// The frame driver. A frame: delta time, window events, scheduler update, visit and render of the
// running scene, the after-draw event, buffer swap; the autorelease pool drains after it.
#include "base/Director.h"

#include <algorithm>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

namespace cocos2d {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";
const char* Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_RESET = "director_reset";
const char* Director::EVENT_BEFORE_DRAW = "director_before_draw";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";

namespace {
Director* s_sharedDirector = nullptr;

// Each event is created with new and held until the destructor releases it. The Director rides
// along as user data so listeners can reach it.
EventCustom* makeDirectorEvent(const char* name, Director* director) {
    auto* event = new EventCustom(name);
    event->setUserData(director);
    return event;
}
}  // namespace

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        s_sharedDirector = new Director();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

Director* Director::peekInstance() { return s_sharedDirector; }

Director::Director() = default;

bool Director::init() {
    // Touching the pool manager first creates the bottom autorelease pool before anything can be
    // autoreleased.
    PoolManager::getInstance();
    _scheduler = new Scheduler();
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
    _eventBeforeUpdate = makeDirectorEvent(EVENT_BEFORE_UPDATE, this);
    _eventAfterUpdate = makeDirectorEvent(EVENT_AFTER_UPDATE, this);
    _eventBeforeDraw = makeDirectorEvent(EVENT_BEFORE_DRAW, this);
    _eventAfterVisit = makeDirectorEvent(EVENT_AFTER_VISIT, this);
    _eventAfterDraw = makeDirectorEvent(EVENT_AFTER_DRAW, this);
    _eventResetDirector = makeDirectorEvent(EVENT_RESET, this);
    _beforeSetNextScene = makeDirectorEvent(EVENT_BEFORE_SET_NEXT_SCENE, this);
    _afterSetNextScene = makeDirectorEvent(EVENT_AFTER_SET_NEXT_SCENE, this);
    _lastUpdate = std::chrono::steady_clock::now();
    return true;
}

Director::~Director() {
    // Clears the shared pointer so peekInstance stops returning this Director and getInstance
    // makes a new one.
    if (s_sharedDirector == this) s_sharedDirector = nullptr;
    CC_SAFE_RELEASE_NULL(_runningScene);
    CC_SAFE_RELEASE_NULL(_notificationNode);
    _scenesStack.clear();
    for (EventCustom** e : {&_eventBeforeUpdate, &_eventAfterUpdate, &_eventBeforeDraw, &_eventAfterVisit,
                            &_eventAfterDraw, &_eventResetDirector, &_beforeSetNextScene, &_afterSetNextScene})
        CC_SAFE_RELEASE_NULL(*e);
    CC_SAFE_RELEASE_NULL(_textureCache);
    // The renderer is owned outright and deleted, unlike the reference-counted members around it.
    delete _renderer;
    _renderer = nullptr;
    CC_SAFE_RELEASE_NULL(_scheduler);
    CC_SAFE_RELEASE_NULL(_eventDispatcher);
    CC_SAFE_RELEASE_NULL(_openGLView);
}

void Director::mainLoop(float dt) {
    // A caller-supplied dt wins over the measured one for this frame only; mainLoop clears the
    // flag at its end.
    _deltaTime = dt;
    _deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();  // deletes this
        // Returns at once because no member may be touched after purgeDirector.
        return;
    }
    if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        // Draining after the frame keeps objects autoreleased during update and visit alive until
        // rendering is done. A stopped Director neither draws nor drains.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    _deltaTimePassedByCaller = false;
}

void Director::calculateDeltaTime() {
    const auto now = std::chrono::steady_clock::now();
    // A pending zero step comes first, then a caller-supplied dt, then the measured time; after
    // resume, a two-second gap still gives a dt of 0. The clamp keeps dt non-negative, and
    // _lastUpdate moves on in every case, so skipped time is not counted later.
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
    } else if (!_deltaTimePassedByCaller) {
        _deltaTime = std::chrono::duration<float>(now - _lastUpdate).count();
    }
    _deltaTime = std::max(0.0f, _deltaTime);
    _lastUpdate = now;
}

void Director::drawScene() {
    calculateDeltaTime();
    if (_openGLView) _openGLView->pollEvents();

    // A paused Director skips the scheduler and its update events but still renders.
    if (!_paused) {
        _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    _renderer->clear();
    _eventDispatcher->dispatchEvent(_eventBeforeDraw);

    // Scene switches requested during update take effect here, after updates and before this
    // frame's visit.
    if (_nextScene) setNextScene();

    if (_runningScene) {
        _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        _renderer->render();
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }
    if (_notificationNode) _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    // A second render flushes the notification node's commands; it runs even without a running
    // scene.
    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    ++_totalFrames;
    if (_openGLView) _openGLView->swapBuffers();
    // A zero step leaves the previous frame rate in place instead of dividing by zero.
    if (_deltaTime > 0.0f) _frameRate = 1.0f / _deltaTime;
}

void Director::setAnimationInterval(double interval) {
    _animationInterval = interval;
    // Restarts timing only while running, so a stopped Director stays stopped and picks up the new
    // interval on its next startAnimation.
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void Director::startAnimation() {
    _lastUpdate = std::chrono::steady_clock::now();
    _invalid = false;
    if (Application* app = Application::getInstance())
        app->setAnimationInterval(static_cast<float>(_animationInterval));
    // The time spent while stopped must not reach the scheduler as one huge step.
    setNextDeltaTimeZero(true);
}

void Director::stopAnimation() { _invalid = true; }

void Director::pause() { _paused = true; }

void Director::resume() {
    // Does nothing unless paused, so repeated calls do not zero a running frame's delta.
    if (!_paused) return;
    _paused = false;
    _deltaTime = 0.0f;
    setNextDeltaTimeZero(true);
}

// Purge and restart are only flagged here and carried out at the start of the next mainLoop,
// outside any frame in progress.
void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::restart() { _restartDirectorInNextLoop = true; }

void Director::reset() {
    if (_runningScene) {
        // The running scene gets onExit and cleanup before its reference is dropped. The pending
        // scene is only forgotten, with no exit or cleanup.
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    // The reset event goes out before all listeners are removed, so they can still hear it.
    _eventDispatcher->dispatchEvent(_eventResetDirector);
    _scheduler->unscheduleAll();
    _eventDispatcher->removeAllEventListeners();

    if (_notificationNode) {
        _notificationNode->onExit();
        _notificationNode->cleanup();
        CC_SAFE_RELEASE_NULL(_notificationNode);
    }
    _scenesStack.clear();
    stopAnimation();
    // Releasing the texture cache makes the next getTextureCache build a new one.
    CC_SAFE_RELEASE_NULL(_textureCache);
    FileUtils::destroyInstance();
}

void Director::purgeDirector() {
    reset();
    if (_openGLView) {
        // GLView::end gives up the reference taken in setOpenGLView.
        GLView* view = _openGLView;
        _openGLView = nullptr;
        view->end();
    }
    release();
}

void Director::restartDirector() {
    reset();
    // Drains what reset let go before animation starts again, then tells any script engine that
    // the game restarted.
    PoolManager::getInstance()->getCurrentPool()->clear();
    startAnimation();
    if (ScriptEngineManager* manager = ScriptEngineManager::peekInstance()) {
        if (ScriptEngineProtocol* engine = manager->getScriptEngine()) {
            ScriptEvent event(kRestartGame, nullptr);
            engine->sendEvent(&event);
        }
    }
}

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: the scene must not be null");
        return;
    }
    if (_runningScene) {
        log("Director::runWithScene: there is already a running scene; use replaceScene");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    // No cleanup for the covered scene: it stays on the stack and keeps its state for when it is
    // popped back.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: the scene must not be null");
        return;
    }
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    // Asking again for the already pending scene changes nothing.
    if (scene == _nextScene) return;
    // A scene still pending is dropped with onExit, if it was entered, and cleanup. With stack A,
    // B and B running, replaceScene(C) gives A, C, and B is cleaned up when C takes over.
    if (_nextScene) {
        if (_nextScene->isRunning()) _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    _scenesStack.replace(_scenesStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (!_runningScene) return;
    _scenesStack.popBack();
    // Popping the last scene ends the Director at the next loop.
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene() {
    long count = _scenesStack.size();
    if (count <= 1) return;
    // The running scene is popped without cleanup here, since setNextScene exits and cleans it.
    // With A, B, C and C running, this pops C, then cleans and pops B, leaving A as next.
    if (_scenesStack.back() == _runningScene) {
        _scenesStack.popBack();
        --count;
    }
    while (count > 1) {
        Scene* current = _scenesStack.back();
        if (current->isRunning()) current->onExit();
        current->cleanup();
        _scenesStack.popBack();
        --count;
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::setNextScene() {
    _eventDispatcher->dispatchEvent(_beforeSetNextScene);
    Scene* previous = _runningScene;
    if (previous) {
        previous->onExitTransitionDidStart();
        previous->onExit();
        if (_sendCleanupToScene) previous->cleanup();
    }
    _runningScene = _nextScene;
    _nextScene = nullptr;
    // The new scene is retained before the old one is released, and the old one exits before the
    // new one enters.
    if (_runningScene) _runningScene->retain();
    CC_SAFE_RELEASE(previous);
    if (_runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
    _eventDispatcher->dispatchEvent(_afterSetNextScene);
}

void Director::setNotificationNode(Node* node) {
    if (_notificationNode == node) return;
    // The outgoing node is exited and cleaned before the new one enters; passing null just removes
    // the current one.
    if (_notificationNode) {
        _notificationNode->onExit();
        _notificationNode->cleanup();
    }
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(_notificationNode);
    _notificationNode = node;
    if (node) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
    }
}

void Director::setScheduler(Scheduler* scheduler) {
    // Null and the current object are ignored; the new one is retained before the old one is
    // released.
    if (_scheduler == scheduler || !scheduler) return;
    scheduler->retain();
    CC_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher == dispatcher || !dispatcher) return;
    dispatcher->retain();
    CC_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Director::setOpenGLView(GLView* openGLView) {
    if (_openGLView == openGLView) return;
    CC_SAFE_RETAIN(openGLView);
    CC_SAFE_RELEASE(_openGLView);
    _openGLView = openGLView;
    // GL drawing is on only with a view that is not headless and has GL ready. Setting a null view
    // does not disable the event dispatcher.
    _renderer->setGLEnabled(openGLView && !openGLView->isHeadless() && openGLView->isOpenGLReady());
    if (openGLView) _eventDispatcher->setEnabled(true);
}

const Size& Director::getWinSize() const {
    if (_openGLView) {
        const Size& design = _openGLView->getDesignResolutionSize();
        // A zero design resolution falls back to the frame size; with no view, the last computed
        // size is returned.
        _winSizeInPoints = design.equals(Size::ZERO) ? _openGLView->getFrameSize() : design;
    }
    return _winSizeInPoints;
}

TextureCache* Director::getTextureCache() const {
    if (_textureCache == nullptr) _textureCache = new TextureCache();
    return _textureCache;
}

Size Director::getWinSizeInPixels() const { return getWinSize() * _contentScaleFactor; }

Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

void Director::setContentScaleFactor(float scaleFactor) {
    // Non-positive factors are ignored.
    if (scaleFactor > 0.0f) _contentScaleFactor = scaleFactor;
}

void Director::setClearColor(const Color4F& clearColor) { _renderer->setClearColor(clearColor); }

}  // namespace cocos2d
