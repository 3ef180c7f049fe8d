// Fuzzes the rich text markup path: the input is the XML given to createWithXML (after a byte that
// picks the width, wrap mode and alignment), then the markup that parses is laid out and visited
// headless. Malformed or deep markup must be refused, never crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Log.h"
#include "renderer/Renderer.h"
#include "ui/UIRichText.h"

using namespace cocos2d;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("CLIENT_HEADLESS", "1", 1);
        setLogToConsole(false);
        Director::getInstance();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 4096) return 0;
    const uint8_t knobs = data[0];
    const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
    ui::RichText* r = ui::RichText::createWithXML(
        xml, {{"KEY_FONT_FACE", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}, {"KEY_FONT_SIZE", "14"}});
    if (r != nullptr) {
        if (knobs & 1) {
            r->ignoreContentAdaptWithSize(false);
            r->setContentSize(Size(static_cast<float>(knobs >> 2) * 4.0f, 0));
        }
        r->setWrapMode((knobs & 2) ? ui::RichText::WrapMode::WRAP_PER_CHAR : ui::RichText::WrapMode::WRAP_PER_WORD);
        r->setHorizontalAlignment(static_cast<ui::RichText::HorizontalAlignment>((knobs >> 6) % 3));
        r->formatText();
        Renderer renderer;
        r->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.clean();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
