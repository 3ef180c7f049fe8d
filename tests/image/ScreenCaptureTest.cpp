// cc.utils:captureScreen and the engine's captureScreen: the drawn frame saved as a PNG file, the
// callback told of the file, headless requests refused once the frame is drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LuaFixture.h"
#include "TempFolder.h"
#include "RedOverBlueFrame.h"
#include "base/Director.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

// Adds nothing to LuaFixture; run, runError, the global readers and liveHandlers used below all
// come from it.
class CaptureLuaTest : public LuaFixture {};

TEST_F(CaptureLuaTest, HeadlessCaptureAnswersFalseWithTheFileAfterTheFrame) {
    // Only the headless path is tested here; with GL available the capture would really be drawn
    // and the answers would differ.
    if (Texture2D::isGLAvailable()) GTEST_SKIP() << "covers the headless path (ctest sets CLIENT_HEADLESS=1)";
    // The handler count before the scripts run, so the checks below can show that answered and
    // refused requests leave nothing behind.
    const int before = liveHandlers();
    ASSERT_TRUE(run(R"(
        calls = 0
        cc.utils:captureScreen(function(ok, file) calls = calls + 1; gotOk = ok; gotFile = file end, 'shot.png')
        cc.utils:captureScreen(function(ok, file) calls = calls + 10; absFile = file end, '/tmp/abs_shot.png')
    )"));
    EXPECT_EQ(globalNumber("calls"), 0) << "nothing before the frame is drawn";
    Director::getInstance()->drawScene();
    // Each callback adds a different amount, so 11 means each ran exactly once; a repeat of either
    // would give 2 or 20 in the sum.
    EXPECT_EQ(globalNumber("calls"), 11) << "every request of the frame is answered once";
    EXPECT_FALSE(globalBool("gotOk"));
    // A relative name is joined to the writable path, while an absolute one is handed back
    // unchanged.
    EXPECT_EQ(globalString("gotFile"), FileUtils::getInstance()->getWritablePath() + "shot.png");
    EXPECT_EQ(globalString("absFile"), "/tmp/abs_shot.png");
    EXPECT_EQ(liveHandlers(), before) << "answered handlers are released";
    // A second frame must not answer the same requests again, so the sum stays at 11.
    Director::getInstance()->drawScene();
    EXPECT_EQ(globalNumber("calls"), 11);

    // Each case pairs a bad Lua call with the exact message runError must return.
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"cc.utils.captureScreen(function() end, 'a.png')",
         "error in function 'tolua_cocos2d_utils_captureScreen'.\n     argument #1 is 'function'; 'table' expected.\n"},
        {"cc.utils:captureScreen('f', 'a.png')",
         "error in function 'tolua_cocos2d_utils_captureScreen'.\n     argument #2 is 'string'; 'LUA_FUNCTION' "
         "expected.\n"},
        {"cc.utils:captureScreen(function() end)",
         "error in function 'tolua_cocos2d_utils_captureScreen'.\n     argument #3 is '[no object]'; 'string' "
         "expected.\n"},
    };
    // The dot form passes no self, so the function lands in argument 1; the other two pass a
    // string for the callback or leave out the file name.
    for (const Case& c : cases) EXPECT_EQ(runError(c.code), c.message) << c.code;
    EXPECT_EQ(liveHandlers(), before) << "a refused call keeps no handler";
}

// A real frame under X: the top half red over a blue clear colour, saved and read back.
class CaptureGLTest : public RedOverBlueFrame {
protected:
    // Declared before _file because members are built in declaration order, and _file is built
    // from this folder.
    testkit::TempFolder folder{"capture_"};
    const std::string _file = folder.file("frame.png");
};

TEST_F(CaptureGLTest, SavesTheDrawnFrameUpright) {
    // An empty path means the folder could not be made, so the capture would have nowhere to
    // write.
    ASSERT_FALSE(folder.path().empty());
    int calls = 0;
    bool saved = false;
    std::string told;
    utils::captureScreen(
        [&](bool ok, const std::string& file) {
            ++calls;
            saved = ok;
            told = file;
        },
        _file);
    Director::getInstance()->drawScene();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(saved);
    EXPECT_EQ(told, _file);
    // Premultiplied alpha is a global Image setting; it is turned off so the read pixels equal the
    // stored ones, and restored before the ASSERT so a failed load cannot leave it changed.
    const bool premultiply = Image::isPNGPremultipliedAlphaEnabled();
    Image::setPNGPremultipliedAlphaEnabled(false);
    auto* image = new Image();
    const bool loaded = image->initWithImageFile(_file);
    Image::setPNGPremultipliedAlphaEnabled(premultiply);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(image->getWidth(), 64);
    EXPECT_EQ(image->getHeight(), 48);
    // Row 2 lies in the red rows 0-23 and row 45 in the blue part, so red at the top shows the
    // file was written with its first row at the top.
    const Color4B top = image->getPixelColor(10, 2);
    const Color4B bottom = image->getPixelColor(10, 45);
    image->release();
    EXPECT_EQ(top.r, 255) << "the first row is the top of the frame";
    EXPECT_EQ(top.b, 0);
    EXPECT_EQ(bottom.r, 0);
    EXPECT_EQ(bottom.b, 255);
}

}  // namespace
