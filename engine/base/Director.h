// The one Director: owns the scheduler, event dispatcher and renderer, holds the GL view and the
// running scene, and runs a frame per mainLoop (update, visit, render, events, swap).
#pragma once

#include <chrono>
#include <string>

#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cocos2d {

class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director : public Ref {
public:
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* EVENT_AFTER_SET_NEXT_SCENE;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_RESET;
    static const char* EVENT_BEFORE_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;

    // Created on first use; again after a purge.
    static Director* getInstance();
    // The Director if one exists, without creating it.
    static Director* peekInstance();

    ~Director() override;

    // One frame unless ended (then the Director purges itself) or stopped.
    void mainLoop();
    // The same with a caller-given delta time.
    void mainLoop(float dt);
    void drawScene();

    double getAnimationInterval() const { return _animationInterval; }
    void setAnimationInterval(double interval);
    void startAnimation();
    void stopAnimation();
    // True while frames are not drawn (stopAnimation).
    bool isInvalid() const { return _invalid; }

    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // Ends the game: the next mainLoop resets everything, ends the GL view and deletes the Director.
    void end();
    bool isPurgePending() const { return _purgeDirectorInNextLoop; }
    // The next mainLoop resets everything and starts again (scripts hear kRestartGame).
    void restart();

    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode; }

    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    Renderer* getRenderer() const { return _renderer; }
    // Made on first use; emptied when the Director resets, while the GL context still lives.
    TextureCache* getTextureCache() const;

    GLView* getOpenGLView() const { return _openGLView; }
    // Retains the view and enables event dispatching.
    void setOpenGLView(GLView* openGLView);

    // The view's design resolution (its frame size when none is set).
    const Size& getWinSize() const;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    void setClearColor(const Color4F& clearColor);

    unsigned int getTotalFrames() const { return _totalFrames; }
    float getDeltaTime() const { return _deltaTime; }
    float getFrameRate() const { return _frameRate; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }

protected:
    Director();
    bool init();
    void calculateDeltaTime();
    void setNextScene();
    // Leaves the running scene, clears schedules, listeners and the scene stack.
    void reset();
    void purgeDirector();
    void restartDirector();

    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;
    mutable TextureCache* _textureCache = nullptr;
    GLView* _openGLView = nullptr;

    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventResetDirector = nullptr;
    EventCustom* _beforeSetNextScene = nullptr;
    EventCustom* _afterSetNextScene = nullptr;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    Vector<Scene*> _scenesStack;
    Node* _notificationNode = nullptr;
    bool _sendCleanupToScene = false;

    double _animationInterval = 1.0 / 60.0;
    bool _invalid = false;
    bool _paused = false;
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    bool _nextDeltaTimeZero = false;
    bool _deltaTimePassedByCaller = false;
    float _deltaTime = 0.0f;
    float _frameRate = 0.0f;
    unsigned int _totalFrames = 0;
    float _contentScaleFactor = 1.0f;
    mutable Size _winSizeInPoints;
    std::chrono::steady_clock::time_point _lastUpdate;
};

}  // namespace cocos2d
