// Application: launch order, the frame loop ending with the Director or the window, and the
// platform answers (language, platform, URL).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/GLView.h"

using cocos2d::Application;
using cocos2d::ApplicationProtocol;
using cocos2d::Director;
using cocos2d::GLView;
using cocos2d::Rect;
using cocos2d::WindowEvent;

namespace {

// What the delegate does on a given frame.
enum class Act { Nothing, EndDirector, UserClose };

// Application whose launch builds a headless 64x64 view and schedules one callback that plays
// _script, one entry per tick; calls records the order of the two launch hooks and frames counts
// ticks.
class LoopApp : public Application {
public:
    LoopApp(bool launchOk, std::vector<Act> script) : _launchOk(launchOk), _script(std::move(script)) {}

    void initGLContextAttrs() override { calls.push_back("initGLContextAttrs"); }

    bool applicationDidFinishLaunching() override {
        calls.push_back("applicationDidFinishLaunching");
        // Returning false here, before any view or schedule exists, is what lets the failed-launch
        // test expect zero frames.
        if (!_launchOk) return false;
        // Set before createWithRect so the view is built without a real window, as GLView tests
        // show for the value "1".
        setenv("CLIENT_HEADLESS", "1", 1);
        view = GLView::createWithRect("loop", Rect(0, 0, 64, 64));
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        setAnimationInterval(0.0f);
        // installVetoHandler is read only here, during run(), so it must be set before run(); the
        // handler never calls defaultWindowEvent, so each Close is counted and swallowed instead
        // of closing the view.
        if (installVetoHandler) {
            view->setWindowEventHandler([this](const WindowEvent& e) { vetoed += e.kind == WindowEvent::Kind::Close; });
        }
        director->getScheduler()->schedule(
            [this](float) {
                // Ticks past the end of the script act as Nothing, so an empty script just ticks
                // until something else, or the 1000-frame guard below, ends the loop.
                Act act = frames < _script.size() ? _script[frames] : Act::Nothing;
                ++frames;
                if (act == Act::EndDirector) Director::getInstance()->end();
                // The close goes through dispatchWindowEvent, the path a real close request takes,
                // so without a handler it closes the view and the loop ends.
                if (act == Act::UserClose) view->dispatchWindowEvent({WindowEvent::Kind::Close, false, {}});
                // A loop that never ends is a failure, not a hang.
                if (frames > 1000) Director::getInstance()->end();
            },
            this, 0.0f, false, "frame");
        return true;
    }

    std::vector<std::string> calls;
    size_t frames = 0;
    int vetoed = 0;
    bool installVetoHandler = false;
    GLView* view = nullptr;

private:
    bool _launchOk;
    std::vector<Act> _script;
};

// Constructing the app makes it Application::getInstance(); run() calls initGLContextAttrs then
// applicationDidFinishLaunching and, when that returns false, returns 1 without a single tick.
TEST(ApplicationRun, FailedLaunchReturnsOneWithoutLooping) {
    LoopApp app(false, {});
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"initGLContextAttrs", "applicationDidFinishLaunching"}));
    EXPECT_EQ(app.frames, 0u);
}

// Four scripted ticks, the fourth calling end(): run() returns 0 and the Director singleton is
// gone afterwards.
TEST(ApplicationRun, EndsWhenTheDirectorEnds) {
    LoopApp app(true, {Act::Nothing, Act::Nothing, Act::Nothing, Act::EndDirector});
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames, 4u);  // the frame after end() only purges
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST(ApplicationRun, UserCloseEndsTheDirectorToo) {
    LoopApp app(true, {Act::Nothing, Act::UserClose});
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames, 2u);
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

// The closes on ticks 1 and 3 are swallowed by the handler, so the loop runs on to the EndDirector
// on tick 5: vetoed is 2 and frames is 5.
TEST(ApplicationRun, VetoedCloseKeepsRunning) {
    LoopApp app(true, {Act::UserClose, Act::Nothing, Act::UserClose, Act::Nothing, Act::EndDirector});
    app.installVetoHandler = true;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.vetoed, 2);
    EXPECT_EQ(app.frames, 5u);
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

// Work handed over by another thread while the loop waits for its next frame runs at once, not a
// frame later: with a long frame interval, the function posted after the first frame runs before
// the second.
TEST(ApplicationRun, FunctionsHandedOverBetweenFramesRunBeforeTheNextFrame) {
    // Half-second frames; once frames reaches 1 a second thread posts a function, and ranAtFrame
    // records the frame count when it runs, so 1 means it ran before the second tick.
    struct SlowFrames : LoopApp {
        SlowFrames() : LoopApp(true, {}) {}
        bool applicationDidFinishLaunching() override {
            if (!LoopApp::applicationDidFinishLaunching()) return false;
            setAnimationInterval(0.5f);
            Director::getInstance()->getScheduler()->schedule(
                [this](float) {
                    // poster stays joinable until the test joins it after run(), so this starts
                    // exactly one thread even if the callback fires again while frames is 1.
                    if (frames != 1 || poster.joinable()) return;
                    poster = std::thread([this] {
                        Director::getInstance()->getScheduler()->performFunctionInCocosThread([this] {
                            ranAtFrame = frames;
                            Director::getInstance()->end();
                        });
                    });
                },
                this + 1, 0.0f, false, "post");
            return true;
        }
        std::thread poster;
        size_t ranAtFrame = 0;
    } app;
    EXPECT_EQ(app.run(), 0);
    // Joined after run() returns; a std::thread still joinable when destroyed calls
    // std::terminate.
    app.poster.join();
    EXPECT_EQ(app.ranAtFrame, 1u);
}

// The instance follows the object's lifetime: null before, first while it lives, null again once
// its scope closes; both forms of setAnimationInterval store the value read back.
TEST(ApplicationInstance, NewestApplicationIsTheInstance) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        LoopApp first(true, {});
        EXPECT_EQ(Application::getInstance(), &first);
        first.setAnimationInterval(0.5f);
        EXPECT_FLOAT_EQ(first.getAnimationInterval(), 0.5f);
        first.setAnimationInterval(0.25f, ApplicationProtocol::SetIntervalReason::BY_ENGINE);
        EXPECT_FLOAT_EQ(first.getAnimationInterval(), 0.25f);
        EXPECT_EQ(first.getTargetPlatform(), ApplicationProtocol::Platform::OS_LINUX);
        EXPECT_FALSE(first.openURL("http://127.0.0.1/"));
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST(ApplicationInstance, LanguageFromLang) {
    using L = ApplicationProtocol::LanguageType;
    struct Case {
        const char* lang;
        L type;
        const char* code;
    } cases[] = {
        {"zh_CN.UTF-8", L::CHINESE, "zh"},   {"de_DE", L::GERMAN, "de"},  {"ja_JP.eucJP", L::JAPANESE, "ja"},
        {"nb_NO.UTF-8", L::NORWEGIAN, "nb"}, {"C", L::ENGLISH, "en"},     {"", L::ENGLISH, "en"},
        {nullptr, L::ENGLISH, "en"},         {"xx_YY", L::ENGLISH, "en"}, {"bg", L::BULGARIAN, "bg"},
    };
    LoopApp app(true, {});
    // had tells an unset LANG from an empty one, so the last line restores exactly the state
    // found.
    std::string saved = getenv("LANG") ? getenv("LANG") : "";
    bool had = getenv("LANG") != nullptr;
    for (const auto& c : cases) {
        // A null entry unsets LANG; the part before "_" picks the language, e.g. "zh_CN.UTF-8"
        // gives CHINESE "zh", while unset, empty, "C" and the unknown "xx_YY" all give ENGLISH
        // "en".
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << (c.lang ? c.lang : "unset");
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code);
    }
    had ? setenv("LANG", saved.c_str(), 1) : unsetenv("LANG");
}

}  // namespace
