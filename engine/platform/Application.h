// The application: the delegate a game subclasses and the frame loop that drives the Director.
#pragma once

#include <string>

namespace cocos2d {

class ApplicationProtocol {
public:
    enum class Platform {
        OS_WINDOWS,
        OS_LINUX,
        OS_MAC,
        OS_ANDROID,
        OS_IPHONE,
        OS_IPAD,
        OS_BLACKBERRY,
        OS_NACL,
        OS_EMSCRIPTEN,
        OS_TIZEN,
        OS_WINRT,
        OS_WP8,
    };

    enum class LanguageType {
        ENGLISH = 0,
        CHINESE,
        FRENCH,
        ITALIAN,
        GERMAN,
        SPANISH,
        DUTCH,
        RUSSIAN,
        KOREAN,
        JAPANESE,
        HUNGARIAN,
        PORTUGUESE,
        ARABIC,
        NORWEGIAN,
        POLISH,
        TURKISH,
        UKRAINIAN,
        ROMANIAN,
        BULGARIAN,
    };

    // Why the frame interval changes; kept for callers written against the stock engine.
    enum class SetIntervalReason : char { BY_GAME = 0, BY_ENGINE, BY_SYSTEM, BY_SCENE_CHANGE, BY_DIRECTOR_PAUSE };

    virtual ~ApplicationProtocol() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float interval, SetIntervalReason reason) = 0;
    virtual void setAnimationInterval(float interval) = 0;
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

class Application : public ApplicationProtocol {
public:
    // The newest constructed application becomes the instance; its destructor clears it.
    Application();
    ~Application() override;

    // nullptr when no application exists.
    static Application* getInstance();

    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(float interval, SetIntervalReason reason) override;
    void setAnimationInterval(float interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    std::string getVersion() override;
    // Never starts a program on behalf of the scripts: always false.
    bool openURL(const std::string& url) override;

    float getAnimationInterval() const { return _animationInterval; }

    // Launches the delegate and runs frames until the Director ends or the window closes.
    // 0 after a normal end; 1 when applicationDidFinishLaunching fails.
    int run();

private:
    float _animationInterval = 1.0f / 60.0f;
    std::string _languageCode;

    static Application* s_sharedApplication;
};

}  // namespace cocos2d
