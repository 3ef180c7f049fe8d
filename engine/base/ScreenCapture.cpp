// Screen capture to a PNG file: the frame is read once the Director has drawn it (its after-draw
// event), before the buffers swap, so what is saved is exactly what the frame shows.
#include <algorithm>
#include <vector>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"

namespace cocos2d {
namespace utils {

namespace {

struct CaptureRequest {
    std::function<void(bool, const std::string&)> afterCaptured;
    std::string file;
};

std::vector<CaptureRequest> s_pending;
EventListenerCustom* s_listener = nullptr;

// The drawn frame as an upright RGBA image, or null (no view, no GL, nothing to read).
Image* readFrame() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (view == nullptr) return nullptr;
    const Size frame = view->getFrameSize();
    const float scale = view->getFrameZoomFactor() * static_cast<float>(view->getRetinaFactor());
    const int width = static_cast<int>(frame.width * scale);
    const int height = static_cast<int>(frame.height * scale);
    if (width <= 0 || height <= 0) return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
    if (!director->getRenderer()->readPixels(0, 0, width, height, pixels.data())) return nullptr;
    // GL rows run bottom-up; image rows top-down.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
    }
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, false)) {
        image->release();
        return nullptr;
    }
    return image;
}

void onFrameDrawn() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeEventListener(s_listener);
    s_listener->release();
    s_listener = nullptr;
    // A callback may ask for the next frame: it starts a new list.
    std::vector<CaptureRequest> requests;
    requests.swap(s_pending);
    Image* image = readFrame();
    for (const CaptureRequest& r : requests) {
        const bool saved = image != nullptr && image->saveToFile(r.file);
        if (r.afterCaptured) r.afterCaptured(saved, r.file);
    }
    if (image != nullptr) image->release();
}

}  // namespace

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    s_pending.push_back(
        {afterCaptured, files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename});
    if (s_listener != nullptr && s_listener->isRegistered()) return;
    if (s_listener != nullptr) {
        // The Director was reset and took the listener away: arm a new one for what is waiting.
        s_listener->release();
        s_listener = nullptr;
    }
    s_listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [](EventCustom*) { onFrameDrawn(); });
    s_listener->retain();
}

}  // namespace utils
}  // namespace cocos2d
