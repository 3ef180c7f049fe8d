// The blurred screenshot: Stack Blur against the direct weighted sums, the reduction's sample
// positions, the Lua entry (headless), and a real capture of a drawn frame under X.
#include <cstdlib>
#include <random>

#include "GLWindow.h"
#include "GaussianBlur.h"
#include "LuaFixture.h"
#include "RedOverBlueFrame.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "mytolua_bindings/lua_MyLua.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;
using Bytes = std::vector<unsigned char>;

namespace {

// One pass of the blur written as the plain weighted sum, every channel alike.
Bytes directPass(const Bytes& in, int w, int h, bool horizontal, int r) {
    // The output has the input's size, and every byte is written below.
    Bytes out(in.size());
    // n is the image's length along the blurred axis, used to clamp taps at the edge.
    const int n = horizontal ? w : h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // A 64-bit sum leaves room for the weighted taps before the multiply below.
                uint64_t sum = 0;
                const int pos = horizontal ? x : y;
                // Tap i has weight r+1-|i|. For example, r=2 gives weights 1,2,3,2,1, which total
                // (r+1)^2 = 9.
                for (int i = -r; i <= r; ++i) {
                    // Taps past either edge repeat the edge pixel.
                    const int q = std::min(std::max(pos + i, 0), n - 1);
                    const int sx = horizontal ? q : x, sy = horizontal ? y : q;
                    sum += static_cast<uint64_t>(r + 1 - std::abs(i)) * in[(static_cast<size_t>(sy) * w + sx) * 4 + c];
                }
                // Divides by the weight total using stackBlur's own multiplier and shift, so the
                // result must match the blur's rounding bit for bit.
                out[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    static_cast<unsigned char>((sum * stackBlurMultiplier(r)) >> stackBlurShift(r));
            }
    return out;
}

// A fixed seed per case keeps every run identical.
Bytes randomImage(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes px(static_cast<size_t>(w) * h * 4);
    for (auto& b : px) b = static_cast<unsigned char>(rng());
    return px;
}

}  // namespace

// Pins the multiplier and shift for a set of radii, so any change to either table fails here.
TEST(StackBlur, PublishedTables) {
    struct Entry {
        unsigned radius, mul, shift;
    } entries[] = {{0, 512, 9}, {2, 456, 12}, {5, 456, 14}, {10, 271, 15}, {31, 512, 19}, {254, 259, 24}};
    for (const Entry& e : entries) {
        EXPECT_EQ(stackBlurMultiplier(e.radius), e.mul) << e.radius;
        EXPECT_EQ(stackBlurShift(e.radius), e.shift) << e.radius;
    }
}

// The expected image is a horizontal pass followed by a vertical pass, each rounded. stackBlur
// must round at the same steps to match. The cases include 1x1 and sides shorter than the radius,
// where clamped edge taps dominate.
TEST(StackBlur, MatchesTheDirectWeightedSums) {
    struct Case {
        int w, h, radius;
    } cases[] = {{1, 1, 5}, {3, 2, 5}, {11, 11, 5}, {37, 23, 5}, {64, 9, 2}, {20, 30, 17}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        const Bytes original = randomImage(c.w, c.h, seed++);
        const Bytes expected = directPass(directPass(original, c.w, c.h, true, c.radius), c.w, c.h, false, c.radius);
        Bytes blurred = original;
        stackBlur(blurred.data(), c.w, c.h, c.radius, 1);
        EXPECT_EQ(blurred, expected) << c.w << "x" << c.h << " r" << c.radius;
    }
}

// For every byte value, a uniform image must come back unchanged, so the multiply and shift may
// never lose a unit on a flat area.
TEST(StackBlur, UniformStaysUniformAndBadRadiiChangeNothing) {
    for (int v = 0; v < 256; ++v) {
        Bytes px(9 * 7 * 4, static_cast<unsigned char>(v));
        stackBlur(px.data(), 9, 7, 5, 1);
        ASSERT_EQ(px, Bytes(px.size(), static_cast<unsigned char>(v))) << v;
    }
    const Bytes original = randomImage(8, 8, 99);
    // The test expects these radii to leave every pixel exactly as it was.
    for (unsigned radius : {0u, 1u, 255u, 1000u}) {
        Bytes px = original;
        stackBlur(px.data(), 8, 8, radius, 1);
        EXPECT_EQ(px, original) << radius;
    }
}

// Writing each pixel's coordinates into its bytes lets the test read which source pixel every
// output pixel was sampled from.
TEST(BlurReduce, SamplePositions) {
    // Each pixel records its own coordinates: R, G = x; B, A = y.
    auto coordinates = [](int w, int h) {
        Bytes px(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = x & 255;
                p[1] = static_cast<unsigned char>(x >> 8);
                p[2] = y & 255;
                p[3] = static_cast<unsigned char>(y >> 8);
            }
        return px;
    };
    struct Case {
        int w, h, factor, dw, dh;
        uint32_t stepX, stepY;
    } cases[] = {
        {1500, 750, 4, 375, 187, 262145, 262845}, {7, 3, 1, 7, 3, 65537, 65537}, {5, 9, 2, 2, 4, 163841, 147457}};
    for (const Case& c : cases) {
        const Bytes src = coordinates(c.w, c.h);
        Bytes out;
        int dw = 0, dh = 0;
        ASSERT_TRUE(reduceByFactor(src.data(), c.w, c.h, c.factor, &out, &dw, &dh));
        ASSERT_EQ(dw, c.dw);
        ASSERT_EQ(dh, c.dh);
        for (int j = 0; j < dh; ++j) {
            for (int k = 0; k < dw; ++k) {
                const unsigned char* p = &out[(static_cast<size_t>(j) * dw + k) * 4];
                const int x = p[0] | (p[1] << 8), y = p[2] | (p[3] << 8);
                ASSERT_EQ(x, static_cast<int>((k * uint64_t(c.stepX)) >> 16)) << c.w << " k=" << k;
                ASSERT_EQ(y, static_cast<int>((j * uint64_t(c.stepY)) >> 16)) << c.h << " j=" << j;
            }
        }
        // Factor 1 must copy the image exactly.
        if (c.factor == 1) {
            EXPECT_EQ(out, src);
        }
    }
    Bytes out;
    int dw = -1, dh = -1;
    const Bytes src = coordinates(8, 4);
    // Each of these factors must be refused, and dw must be left untouched. With 8x4, factor 5
    // would give a height of 4/5 = 0, and factor 9 gives zero for both sides.
    for (int factor : {0, -3, 5, 9}) {
        EXPECT_FALSE(reduceByFactor(src.data(), 8, 4, factor, &out, &dw, &dh)) << factor;
        EXPECT_EQ(dw, -1);
    }
}

// A one-pixel-wide, three-row image: the first row given must end up last.
TEST(BlurReduce, TurnsRowsUpright) {
    const Bytes bottomFirst = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    Bytes upright(12);
    flipRowsUpright(bottomFirst.data(), upright.data(), 1, 3);
    EXPECT_EQ(upright, (Bytes{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

// Headless there is no frame to read: an armed capture answers false and nil after the frame.
class BlurLuaTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        register_all_MyLua(L);
    }
    // Draws one frame, which is when a pending capture is answered.
    void frame() { Director::getInstance()->drawScene(); }
};

// Only meaningful without GL; with GL the capture would produce real pixels.
TEST_F(BlurLuaTest, HeadlessCaptureIsRefusedAfterTheFrame) {
    if (Texture2D::isGLAvailable()) GTEST_SKIP() << "covers the headless path (ctest sets CLIENT_HEADLESS=1)";
    // Handlers held for Lua callbacks are counted first, so the test can check they are all
    // released.
    const int before = liveHandlers();
    // Two requests before one frame. Only the first request's callback may run, once, with false
    // and nil; the second request is dropped.
    ASSERT_TRUE(run(R"(
        calls = 0
        MyLua:GaussianBlur(function(ok, img) calls = calls + 1; gotOk = ok; gotImg = img end)
        MyLua:GaussianBlur(function() calls = calls + 100 end)
    )"));
    EXPECT_TRUE(isBlurCapturePending());
    EXPECT_EQ(globalNumber("calls"), 0) << "nothing before the frame is drawn";
    frame();
    EXPECT_EQ(globalNumber("calls"), 1) << "two requests in one frame give one callback";
    EXPECT_FALSE(globalBool("gotOk"));
    EXPECT_EQ(globalString("gotImg"), "nil");
    EXPECT_FALSE(isBlurCapturePending());
    EXPECT_EQ(liveHandlers(), before) << "answered and dropped handlers are released";
    // A second frame must not call back again, showing nothing stayed armed.
    frame();
    EXPECT_EQ(globalNumber("calls"), 1);
}

// These are a dot call without self, a non-number factor, a nil factor, a non-function callback
// and no arguments. Each must raise no error, arm nothing and keep no handler.
TEST_F(BlurLuaTest, QuietNoOps) {
    const int before = liveHandlers();
    struct Case {
        const char* code;
    } cases[] = {
        {"MyLua.GaussianBlur(function() calls = calls + 1 end)"},
        {"MyLua:GaussianBlur(function() calls = calls + 1 end, 'x')"},
        {"MyLua:GaussianBlur(function() calls = calls + 1 end, nil)"},
        {"MyLua:GaussianBlur('not a function', 4)"},
        {"MyLua:GaussianBlur()"},
    };
    ASSERT_TRUE(run("calls = 0"));
    for (const Case& c : cases) {
        EXPECT_EQ(runError(c.code), "") << c.code;
        EXPECT_FALSE(isBlurCapturePending()) << c.code;
    }
    frame();
    EXPECT_EQ(globalNumber("calls"), 0);
    EXPECT_EQ(liveHandlers(), before);
}

// The numeric string '3' counts as a factor. Factor 0 still arms, an extra argument is ignored,
// and a table does not arm. Each frame answers the armed request, so calls grows by one per armed
// case.
TEST_F(BlurLuaTest, FactorArguments) {
    struct Case {
        const char* call;
        bool armed;
    } cases[] = {
        {"MyLua:GaussianBlur(F, 2)", true},   {"MyLua:GaussianBlur(F, '3')", true},
        {"MyLua:GaussianBlur(F, 0)", true},   {"MyLua:GaussianBlur(F, 2, 'ignored')", true},
        {"MyLua:GaussianBlur(F, {})", false},
    };
    ASSERT_TRUE(run("calls = 0; F = function(ok) calls = calls + 1 end"));
    int expected = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(run(c.call)) << c.call;
        EXPECT_EQ(isBlurCapturePending(), c.armed) << c.call;
        frame();
        expected += c.armed ? 1 : 0;
        EXPECT_EQ(globalNumber("calls"), expected) << c.call;
    }
}

// The capture work itself, headless and for factors the reduction cannot use.
TEST(BlurCapture, RefusalsReportFalseAndNoImage) {
    if (Texture2D::isGLAvailable()) GTEST_SKIP() << "covers the headless path (ctest sets CLIENT_HEADLESS=1)";
    int calls = 0;
    bool lastOk = true;
    // Starts non-null, so the later nullptr check passes only if the callback wrote null.
    Image* lastImage = reinterpret_cast<Image*>(1);
    const BlurResultCallback record = [&](bool ok, Image* image) {
        ++calls;
        lastOk = ok;
        lastImage = image;
    };
    // Headless, every factor, including the usable 4, gets false and null. The callback runs once
    // per call before onCaptureBlurScreen returns, so four calls give calls == 4.
    for (int factor : {4, 0, -1, 1 << 20}) {
        onCaptureBlurScreen(record, factor);
        EXPECT_FALSE(lastOk) << factor;
        EXPECT_EQ(lastImage, nullptr) << factor;
    }
    EXPECT_EQ(calls, 4);
    onCaptureBlurScreen(nullptr, 4);  // an empty callback is simply not called
}

// A real frame under X: the top half red, the bottom half blue, read back blurred.
using BlurGLTest = RedOverBlueFrame;

TEST_F(BlurGLTest, CapturesTheDrawnFrameUpright) {
    struct Result {
        int calls = 0;
        bool ok = false;
        int w = 0, h = 0;
        Bytes pixels;
    };
    // Copies the image's size and bytes inside the callback, so the test keeps no Image pointer
    // after the callback returns.
    auto recorder = [](Result* r) {
        return [r](bool ok, Image* image) {
            ++r->calls;
            r->ok = ok;
            if (image) {
                r->w = image->getWidth();
                r->h = image->getHeight();
                r->pixels.assign(image->getData(), image->getData() + image->getDataLen());
            }
        };
    };
    Result full, second, quarter;
    ASSERT_TRUE(captureBlurScreen(recorder(&full), 1));
    // A second request in the same frame is refused, and its callback never runs.
    EXPECT_FALSE(captureBlurScreen(recorder(&second), 4)) << "one request per frame";
    Director::getInstance()->drawScene();
    EXPECT_EQ(second.calls, 0);
    ASSERT_EQ(full.calls, 1);
    ASSERT_TRUE(full.ok);
    ASSERT_EQ(full.w, 64);
    ASSERT_EQ(full.h, 48);
    const Bytes redPixel = {255, 0, 0, 255}, bluePixel = {0, 0, 255, 255};
    for (int x = 0; x < 64; x += 9) {
        // The first row must be red and the last blue, which shows the rows were turned upright
        // after the read-back.
        EXPECT_EQ(Bytes(&full.pixels[x * 4], &full.pixels[x * 4 + 4]), redPixel) << "first row is the top, x=" << x;
        const size_t last = (static_cast<size_t>(47) * 64 + x) * 4;
        EXPECT_EQ(Bytes(&full.pixels[last], &full.pixels[last + 4]), bluePixel) << "last row is the bottom, x=" << x;
    }
    // The blur mixes the colours across the middle.
    const size_t mid = (static_cast<size_t>(24) * 64 + 10) * 4;
    EXPECT_GT(full.pixels[mid], 0);
    EXPECT_GT(full.pixels[mid + 2], 0);

    // Factor 4 gives 64/4 = 16 by 48/4 = 12, and the top-left pixel must still be pure red.
    ASSERT_TRUE(captureBlurScreen(recorder(&quarter), 4));
    Director::getInstance()->drawScene();
    ASSERT_EQ(quarter.calls, 1);
    EXPECT_EQ(quarter.w, 16);
    EXPECT_EQ(quarter.h, 12);
    EXPECT_EQ(Bytes(quarter.pixels.begin(), quarter.pixels.begin() + 4), redPixel);
}
