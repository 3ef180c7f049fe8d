// The application singleton and its frame loop: one thread, the Director's main loop, window
// events, then a sleep to the frame interval.
#include "platform/Application.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/Director.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/GLView.h"

namespace cocos2d {

Application* Application::s_sharedApplication = nullptr;

namespace {

struct LanguageCode {
    const char* code;
    ApplicationProtocol::LanguageType type;
};

using Lang = ApplicationProtocol::LanguageType;
const LanguageCode kLanguages[] = {
    {"en", Lang::ENGLISH},   {"zh", Lang::CHINESE},   {"fr", Lang::FRENCH},    {"it", Lang::ITALIAN},
    {"de", Lang::GERMAN},    {"es", Lang::SPANISH},   {"nl", Lang::DUTCH},     {"ru", Lang::RUSSIAN},
    {"ko", Lang::KOREAN},    {"ja", Lang::JAPANESE},  {"hu", Lang::HUNGARIAN}, {"pt", Lang::PORTUGUESE},
    {"ar", Lang::ARABIC},    {"nb", Lang::NORWEGIAN}, {"pl", Lang::POLISH},    {"tr", Lang::TURKISH},
    {"uk", Lang::UKRAINIAN}, {"ro", Lang::ROMANIAN},  {"bg", Lang::BULGARIAN},
};

// The language part of $LANG ("zh_CN.UTF-8" -> "zh"), "en" when unset or unknown.
const LanguageCode& currentLanguage() {
    const char* lang = getenv("LANG");
    if (lang && strlen(lang) >= 2) {
        for (const auto& entry : kLanguages) {
            if (strncmp(lang, entry.code, 2) == 0) {
                return entry;
            }
        }
    }
    return kLanguages[0];
}

}  // namespace

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
}

Application* Application::getInstance() { return s_sharedApplication; }

void Application::setAnimationInterval(float interval, SetIntervalReason /*reason*/) { setAnimationInterval(interval); }

void Application::setAnimationInterval(float interval) {
    if (interval >= 0) {
        _animationInterval = interval;
    }
}

ApplicationProtocol::LanguageType Application::getCurrentLanguage() { return currentLanguage().type; }

const char* Application::getCurrentLanguageCode() { return currentLanguage().code; }

ApplicationProtocol::Platform Application::getTargetPlatform() { return Platform::OS_LINUX; }

std::string Application::getVersion() { return std::string(); }

bool Application::openURL(const std::string& /*url*/) { return false; }

int Application::run() {
    initGLContextAttrs();
    if (!applicationDidFinishLaunching()) {
        return 1;
    }
    GLView* glview = Director::getInstance()->getOpenGLView();
    if (!glview) {
        log("Application: applicationDidFinishLaunching set no GL view (Director::setOpenGLView)");
        return 1;
    }
    // The Director's purge ends the view, which gives up the Director's reference; ours keeps the
    // view alive until the loop has seen it close.
    glview->retain();

    using Clock = std::chrono::steady_clock;
    // Director::end purges the Director on its next frame and ends the view with it.
    while (Director::peekInstance() && !glview->windowShouldClose()) {
        Clock::time_point frameStart = Clock::now();
        Director::getInstance()->mainLoop();
        glview->pollEvents();
        auto interval = std::chrono::duration<double>(_animationInterval);
        const Clock::time_point nextFrame = frameStart + std::chrono::duration_cast<Clock::duration>(interval);
        // Results that worker threads hand over while the loop waits (a finished download, an
        // unpacked archive) are taken at once rather than a frame later.
        while (Director* director = Director::peekInstance()) {
            if (Clock::now() >= nextFrame) break;
            Scheduler* scheduler = director->getScheduler();
            if (!scheduler || !scheduler->waitForFunctionsToPerform(nextFrame)) break;
            scheduler->runFunctionsToPerform();
        }
        std::this_thread::sleep_until(nextFrame);
    }
    // Closed by the user rather than by Director::end: finish the Director the same way.
    if (Director* director = Director::peekInstance(); director && !glview->isEnded()) {
        director->end();
        director->mainLoop();
    }
    glview->release();
    return 0;
}

}  // namespace cocos2d
