// Director: the order of a frame, scene changes, animation stop/start, pause, end and restart.
#include <cstdlib>

#include "EngineTestKit.h"

namespace enginetest {
namespace {

using DirectorTest = EngineTest;

TEST_F(DirectorTest, FrameRunsUpdateVisitRenderAndEventsInOrder) {
    std::vector<std::string> log;
    Scene* scene = runScene();
    scene->addChild(RecordingNode::create("draw", nullptr, &log));
    // Targets this fixture with priority 0, not paused.
    scheduler->schedulePerFrame([&log](float) { log.push_back("update"); }, this, 0, false);
    for (const char* name : {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE, Director::EVENT_BEFORE_DRAW,
                             Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        dispatcher->addCustomEventListener(name, [&log](EventCustom* e) {
            log.push_back(e->getEventName());
            // Every Director event must carry the Director as its user data.
            EXPECT_EQ(e->getUserData(), Director::getInstance());
        });
    }
    // One frame runs: before-update, the scheduler's update, after-update, before-draw, the
    // scene's visit, after-visit, then after-draw.
    director->mainLoop(0.0f);
    EXPECT_EQ(
        log, (std::vector<std::string>{"director_before_update", "update", "director_after_update",
                                       "director_before_draw", "draw", "director_after_visit", "director_after_draw"}));
}

TEST_F(DirectorTest, DeltaTimeFromTheCallerReachesTheScheduler) {
    std::vector<float> dts;
    scheduler->schedulePerFrame([&dts](float dt) { dts.push_back(dt); }, this, 0, false);
    const unsigned int frames = director->getTotalFrames();
    director->mainLoop(0.25f);
    director->mainLoop(0.5f);
    director->mainLoop(-1.0f);  // clamped
    // The caller's delta reaches the scheduler unchanged, and -1 becomes 0. Every call still
    // counts as a frame, three in all.
    EXPECT_EQ(dts, (std::vector<float>{0.25f, 0.5f, 0.0f}));
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(director->getTotalFrames(), frames + 3);
}

TEST_F(DirectorTest, RunningSceneChangesOnTheNextFrame) {
    Scene* first = Scene::create();
    director->runWithScene(first);
    // runWithScene only queues the scene. It becomes the running scene when the next frame runs.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    director->mainLoop(0.0f);
    ASSERT_EQ(director->getRunningScene(), first);
    EXPECT_TRUE(first->isRunning());

    bool firstCleaned = false;
    first->schedule([](float) {}, "tick");
    first->setOnExitCallback([&] { firstCleaned = true; });
    // Retained so first can still be inspected after replacement. A count of 1 afterwards shows
    // the Director no longer holds it.
    first->retain();
    Scene* second = Scene::create();
    director->replaceScene(second);
    director->runWithScene(Scene::create());  // refused: a scene already runs
    director->mainLoop(0.0f);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(firstCleaned);
    EXPECT_FALSE(first->isScheduled("tick"));  // replaced scenes are cleaned up
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
}

TEST_F(DirectorTest, PushAndPopScenes) {
    Scene* base = runScene();
    Scene* top = Scene::create();
    director->pushScene(top);
    // Pushing stops base from running without discarding it, and popping brings it back on the
    // next frame.
    director->mainLoop(0.0f);
    EXPECT_EQ(director->getRunningScene(), top);
    EXPECT_FALSE(base->isRunning());
    director->popScene();
    director->mainLoop(0.0f);
    EXPECT_EQ(director->getRunningScene(), base);
    EXPECT_TRUE(base->isRunning());
    director->popScene();  // the last scene: the Director ends
    EXPECT_TRUE(director->isPurgePending());
}

TEST_F(DirectorTest, StoppedAnimationDrawsNothingUntilStarted) {
    const unsigned int frames = director->getTotalFrames();
    // While animation is stopped, mainLoop does not count a frame.
    director->stopAnimation();
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getTotalFrames(), frames);
    director->startAnimation();
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
}

class IdleApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
};

TEST_F(DirectorTest, FrameIntervalReachesTheApplicationWhileAnimating) {
    // The test reads the interval back from this Application.
    IdleApp app;
    director->setAnimationInterval(1.0 / 30.0);
    EXPECT_FLOAT_EQ(app.getAnimationInterval(), 1.0f / 30.0f);
    director->stopAnimation();
    director->setAnimationInterval(1.0 / 10.0);  // stored; applied when animation starts again
    EXPECT_FLOAT_EQ(app.getAnimationInterval(), 1.0f / 30.0f);
    director->startAnimation();
    // Starting again applies the stored 1/10 s.
    EXPECT_FLOAT_EQ(app.getAnimationInterval(), 1.0f / 10.0f);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 10.0);
}

TEST_F(DirectorTest, PausedDirectorDrawsButDoesNotUpdate) {
    int updates = 0;
    scheduler->schedulePerFrame([&updates](float) { ++updates; }, this, 0, false);
    director->pause();
    // A paused Director skips the scheduler's update.
    director->mainLoop(0.1f);
    EXPECT_EQ(updates, 0);
    director->resume();
    director->mainLoop(0.1f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);  // the first frame after resuming has no time
}

TEST_F(DirectorTest, EndPurgesOnTheNextLoopAndLeavesTheSceneCleanly) {
    Scene* scene = runScene();
    scene->retain();
    bool exited = false;
    scene->setOnExitCallback([&] { exited = true; });
    scene->schedule([](float) {}, "tick");
    bool resetSeen = false;
    dispatcher->addCustomEventListener(Director::EVENT_RESET, [&](EventCustom*) { resetSeen = true; });
    // The scene and the dispatcher are retained so they can still be checked after the purge drops
    // the Director's references.
    dispatcher->retain();

    director->end();
    EXPECT_EQ(Director::peekInstance(), director);  // only a flag until the next loop
    // The purge runs in this loop. The instance goes away, the scene exits and is unscheduled, and
    // the reset event is seen before its listeners are removed.
    director->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_TRUE(exited);
    EXPECT_TRUE(resetSeen);
    EXPECT_FALSE(scene->isRunning());
    EXPECT_FALSE(scene->isScheduled("tick"));
    EXPECT_FALSE(dispatcher->hasEventListener(Director::EVENT_RESET));
    scene->release();
    dispatcher->release();

    // The new Director starts with no running scene and with its event dispatcher disabled.
    Director* fresh = Director::getInstance();  // a new one on demand
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_FALSE(fresh->getEventDispatcher()->isEnabled());
    // Later uses of the fixture's director member then refer to the live instance.
    director = fresh;
}

TEST_F(DirectorTest, HeadlessViewEnablesEventsAndIsEndedByThePurge) {
    Director* d = director;
    // With CLIENT_HEADLESS set to 1, GLView::create gives a headless view, as the assertion below
    // checks.
    setenv("CLIENT_HEADLESS", "1", 1);
    GLView* view = GLView::create("test");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isHeadless());
    // Disabled first, so the next check shows setOpenGLView itself turning events on.
    d->getEventDispatcher()->setEnabled(false);
    view->retain();
    d->setOpenGLView(view);
    EXPECT_TRUE(d->getEventDispatcher()->isEnabled());
    // A headless view leaves the renderer without GL.
    EXPECT_FALSE(d->getRenderer()->isGLEnabled());
    // The win size is the design resolution, or the frame size when no design resolution is set.
    EXPECT_EQ(d->getWinSize(), view->getDesignResolutionSize().equals(Size::ZERO) ? view->getFrameSize()
                                                                                  : view->getDesignResolutionSize());
    d->mainLoop(0.0f);
    EXPECT_FALSE(view->windowShouldClose());
    d->end();
    d->mainLoop();
    // The purge asks the view to close and gives up the Director's reference. The test's own
    // retain keeps the view alive until the release below.
    EXPECT_TRUE(view->windowShouldClose());
    EXPECT_EQ(view->getReferenceCount(), 1u);  // the purge gave up the Director's reference
    view->release();
}

TEST_F(DirectorTest, RestartResetsAndTellsTheScripts) {
    // The recording engine collects script events for the check at the end.
    RecordingScriptEngine* engine = installRecordingEngine();
    Scene* scene = runScene();
    scene->retain();
    scheduler->schedule([](float) {}, this, 0.0f, false, "k");
    director->restart();
    // Unlike end, restart keeps the same Director instance after the next loop. It still drops the
    // running scene and the scheduled callbacks, and sends kRestartGame to the scripts exactly
    // once.
    director->mainLoop(0.0f);
    EXPECT_EQ(Director::peekInstance(), director);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_FALSE(scene->isRunning());
    EXPECT_FALSE(scheduler->isScheduled("k", this));
    EXPECT_EQ(engine->otherEvents, std::vector<ScriptEventType>{kRestartGame});
    scene->release();
}

}  // namespace
}  // namespace enginetest
