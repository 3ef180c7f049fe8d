// The blurred screenshot: a one-shot capture of the next drawn frame, turned upright, reduced by
// an integer factor (nearest pixel, 16.16 fixed-point steps) and blurred with Stack Blur.
#pragma once

#include <functional>
#include <vector>

namespace cocos2d {
class Image;
}

using BlurResultCallback = std::function<void(bool, cocos2d::Image*)>;

// Arms one capture for the next frame's after-draw event. While one is pending a new request is
// dropped (its callback never runs) and false is returned.
bool captureBlurScreen(const BlurResultCallback& callback, int factor);
// The capture work, run by the capture command right after a frame was drawn. Reports (false,
// nullptr) when a capture is already running, when there is no live GL view to read, and for a
// factor below 1 or one that leaves a side of the reduced image empty.
void onCaptureBlurScreen(const BlurResultCallback& callback, int factor);
// True while a capture is armed and waiting for its frame.
bool isBlurCapturePending();

// Blurs RGBA pixels in place; every channel of each pass is the triangle-weighted sum of the
// 2r + 1 neighbours (edges repeated) times the Stack Blur multiplier, shifted right. Radii outside
// 2..254 leave the image as it is. Only one thread is used whatever threads says.
void stackBlur(unsigned char* pixels, unsigned int width, unsigned int height, unsigned int radius,
               unsigned int threads);
// The multiplier and shift of the published Stack Blur tables for a radius (0..254).
unsigned int stackBlurMultiplier(unsigned int radius);
unsigned int stackBlurShift(unsigned int radius);

// Row r of src becomes row height - 1 - r of dst (rows of width RGBA pixels).
void flipRowsUpright(const unsigned char* src, unsigned char* dst, int width, int height);
// Nearest-pixel reduction by factor: output pixel (k, j) is source pixel ((k * stepX) >> 16,
// (j * stepY) >> 16) with step = (size << 16) / reduced + 1. False (out untouched) when factor
// is below 1 or a reduced side would be 0.
bool reduceByFactor(const unsigned char* src, int width, int height, int factor, std::vector<unsigned char>* out,
                    int* reducedWidth, int* reducedHeight);
