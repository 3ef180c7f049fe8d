// The blurred screenshot. The capture runs inside a render call that the after-draw listener
// makes, so it reads the frame just drawn, before the buffers swap. Stack Blur keeps a ring of the
// 2r + 1 pixels in its window and updates the weighted sums as one pixel enters and one leaves,
// which gives exactly the integers of the direct sums.
#include "GaussianBlur.h"

#include <array>
#include <cstdint>
#include <limits>
#include <new>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

// Capture state, main thread only.
EventListenerCustom* s_blurCaptureListener = nullptr;  // retained while a request is pending
CustomCommand s_blurCaptureCommand;
bool s_blurCaptureBusy = false;

const unsigned int kBlurRadius = 5;

// The published tables: for a window of weight sum d = (r + 1)^2, the shift s is the smallest
// with 2^s > 256 d and the multiplier is 2^s / d rounded up, so (sum * mul) >> shg divides by d.
struct StackBlurTables {
    uint16_t mul[255];
    uint8_t shg[255];
};

constexpr StackBlurTables makeStackBlurTables() {
    StackBlurTables t{};
    for (uint32_t r = 0; r < 255; ++r) {
        const uint32_t d = (r + 1) * (r + 1);
        uint32_t s = 0;
        while ((1u << s) <= 256u * d) ++s;
        t.mul[r] = static_cast<uint16_t>(((1u << s) + d - 1) / d);
        t.shg[r] = static_cast<uint8_t>(s);
    }
    return t;
}

constexpr StackBlurTables kStackBlur = makeStackBlurTables();
static_assert(kStackBlur.mul[5] == 456 && kStackBlur.shg[5] == 14, "radius 5 of the published tables");
static_assert(kStackBlur.mul[254] == 259 && kStackBlur.shg[254] == 24, "radius 254 of the published tables");

// Blurs n pixels spaced `step` bytes apart, in place. ring holds 2r + 1 pixels.
using RingPixel = std::array<unsigned char, 4>;

void blurLine(unsigned char* p, unsigned int n, size_t step, unsigned int r, RingPixel* ring) {
    const unsigned int div = 2 * r + 1;
    const uint64_t mul = kStackBlur.mul[r];
    const unsigned int shg = kStackBlur.shg[r];
    uint32_t sum[4] = {0, 0, 0, 0}, sumIn[4] = {0, 0, 0, 0}, sumOut[4] = {0, 0, 0, 0};
    auto pixel = [&](unsigned int i) { return p + static_cast<size_t>(i < n ? i : n - 1) * step; };

    // The window around pixel 0: r + 1 copies of the edge (weights 1..r+1) and pixels 1..r.
    for (unsigned int i = 0; i <= r; ++i) {
        const unsigned char* src = pixel(0);
        for (int c = 0; c < 4; ++c) {
            ring[i][c] = src[c];
            sum[c] += src[c] * (i + 1);
            sumOut[c] += src[c];
        }
    }
    for (unsigned int i = 1; i <= r; ++i) {
        const unsigned char* src = pixel(i);
        for (int c = 0; c < 4; ++c) {
            ring[i + r][c] = src[c];
            sum[c] += src[c] * (r + 1 - i);
            sumIn[c] += src[c];
        }
    }

    unsigned int sp = r;  // the ring slot of the centre pixel
    for (unsigned int x = 0; x < n; ++x) {
        unsigned char* dst = p + static_cast<size_t>(x) * step;
        for (int c = 0; c < 4; ++c) dst[c] = static_cast<unsigned char>((sum[c] * mul) >> shg);

        // Slide: the oldest pixel (x - r) leaves, pixel x + r + 1 enters in its slot. A pixel
        // already written above is read only at the last step, whose sums are never used.
        unsigned int oldest = sp + r + 1;
        if (oldest >= div) oldest -= div;
        const unsigned char* in = pixel(x + r + 1);
        for (int c = 0; c < 4; ++c) {
            sum[c] -= sumOut[c];
            sumOut[c] -= ring[oldest][c];
            ring[oldest][c] = in[c];
            sumIn[c] += in[c];
            sum[c] += sumIn[c];
        }
        if (++sp >= div) sp = 0;
        for (int c = 0; c < 4; ++c) {
            sumOut[c] += ring[sp][c];
            sumIn[c] -= ring[sp][c];
        }
    }
}

void reportFailure(const BlurResultCallback& callback) {
    if (callback) callback(false, nullptr);
}

}  // namespace

unsigned int stackBlurMultiplier(unsigned int radius) { return radius < 255 ? kStackBlur.mul[radius] : 0; }

unsigned int stackBlurShift(unsigned int radius) { return radius < 255 ? kStackBlur.shg[radius] : 0; }

void stackBlur(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int radius,
               unsigned int threads) {
    (void)threads;
    if (pixels == nullptr || radius < 2 || radius > 254 || width == 0 || height == 0) return;
    std::vector<RingPixel> ring(2 * radius + 1);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (unsigned int y = 0; y < height; ++y) blurLine(pixels + y * rowBytes, width, 4, radius, ring.data());
    for (unsigned int x = 0; x < width; ++x)
        blurLine(pixels + static_cast<size_t>(x) * 4, height, rowBytes, radius, ring.data());
}

void flipRowsUpright(const unsigned char* src, unsigned char* dst, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r)
        std::copy(src + r * rowBytes, src + (r + 1) * rowBytes, dst + (height - 1 - r) * rowBytes);
}

bool reduceByFactor(const unsigned char* src, int width, int height, int factor, std::vector<unsigned char>* out,
                    int* reducedWidth, int* reducedHeight) {
    if (factor < 1 || width < 1 || height < 1) return false;
    const int dw = width / factor;
    const int dh = height / factor;
    if (dw == 0 || dh == 0) return false;
    const uint32_t stepX = (static_cast<uint32_t>(width) * 65536u) / static_cast<uint32_t>(dw) + 1;
    const uint32_t stepY = (static_cast<uint32_t>(height) * 65536u) / static_cast<uint32_t>(dh) + 1;
    out->resize(static_cast<size_t>(dw) * dh * 4);
    unsigned char* dst = out->data();
    uint32_t accY = 0;
    for (int j = 0; j < dh; ++j, accY += stepY) {
        const unsigned char* row = src + static_cast<size_t>(accY >> 16) * width * 4;
        uint32_t accX = 0;
        for (int k = 0; k < dw; ++k, accX += stepX, dst += 4) {
            const unsigned char* s = row + static_cast<size_t>(accX >> 16) * 4;
            dst[0] = s[0];
            dst[1] = s[1];
            dst[2] = s[2];
            dst[3] = s[3];
        }
    }
    *reducedWidth = dw;
    *reducedHeight = dh;
    return true;
}

bool isBlurCapturePending() { return s_blurCaptureListener != nullptr && s_blurCaptureListener->isRegistered(); }

bool captureBlurScreen(const BlurResultCallback& callback, int factor) {
    if (s_blurCaptureListener != nullptr) {
        if (s_blurCaptureListener->isRegistered()) return false;
        // The Director reset and took the listener away: that request will never run.
        s_blurCaptureListener->release();
        s_blurCaptureListener = nullptr;
    }
    s_blurCaptureCommand.init(std::numeric_limits<float>::max());
    s_blurCaptureCommand.func = [callback, factor]() {
        // The callback may arm the next capture, which replaces this function while it runs:
        // work on copies.
        const BlurResultCallback cb = callback;
        const int f = factor;
        onCaptureBlurScreen(cb, f);
    };
    Director* director = Director::getInstance();
    s_blurCaptureListener =
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            Director* d = Director::getInstance();
            EventListenerCustom* listener = s_blurCaptureListener;
            s_blurCaptureListener = nullptr;
            d->getEventDispatcher()->removeEventListener(listener);
            listener->release();
            d->getRenderer()->addCommand(&s_blurCaptureCommand);
            d->getRenderer()->render();
        });
    s_blurCaptureListener->retain();
    return true;
}

void onCaptureBlurScreen(const BlurResultCallback& callback, int factor) {
    if (s_blurCaptureBusy) {
        reportFailure(callback);
        return;
    }
    s_blurCaptureBusy = true;

    int width = 0;
    int height = 0;
    Director* director = Director::getInstance();
    if (GLView* view = director->getOpenGLView()) {
        const Size frame = view->getFrameSize();
        const float scale = view->getFrameZoomFactor() * static_cast<float>(view->getRetinaFactor());
        width = static_cast<int>(frame.width * scale);
        height = static_cast<int>(frame.height * scale);
    }

    Image* image = nullptr;
    {
        std::vector<unsigned char> reduced;
        int dw = 0;
        int dh = 0;
        // Headless there is no frame to read; a bad factor has no reduced image.
        if (Texture2D::isGLAvailable() && factor >= 1 && width > 0 && height > 0 && width / factor > 0 &&
            height / factor > 0) {
            const size_t frameBytes = static_cast<size_t>(width) * height * 4;
            std::vector<unsigned char> frame(frameBytes);
            std::vector<unsigned char> upright(frameBytes);
            const bool read = director->getRenderer()->readPixels(0, 0, width, height, frame.data());
            if (read) flipRowsUpright(frame.data(), upright.data(), width, height);
            if (read && reduceByFactor(upright.data(), width, height, factor, &reduced, &dw, &dh)) {
                stackBlur(reduced.data(), static_cast<unsigned int>(dw), static_cast<unsigned int>(dh), kBlurRadius, 1);
                image = new (std::nothrow) Image();
                if (image != nullptr) {
                    image->initWithRawData(reduced.data(), static_cast<ssize_t>(reduced.size()), dw, dh, 8, false);
                    image->autorelease();
                }
            }
        }
    }
    if (image != nullptr) {
        if (callback) callback(true, image);
    } else {
        reportFailure(callback);
    }
    s_blurCaptureBusy = false;
}
