// Fuzzes bitmap-font labels from a .fnt the input supplies: the reader, the atlas built from what
// it accepts (against a real 64 x 64 page image), and layout, letters and a headless draw of a
// wrapped, clipped text in that font. Every quad must sample inside its page.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontFNT.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"

using namespace cocos2d;

namespace {

std::string folder() {
    static const std::string dir = [] {
        setenv("CLIENT_HEADLESS", "1", 1);
        setLogToConsole(false);
        char name[] = "/tmp/fuzz_label_fnt_XXXXXX";
        const std::string d = mkdtemp(name) ? name : "/tmp";
        std::vector<unsigned char> white(64 * 64 * 4, 255);
        Image page;
        page.initWithRawData(white.data(), static_cast<ssize_t>(white.size()), 64, 64, 8);
        page.saveToFile(d + "/p.png", false);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = folder();
    const std::string text(reinterpret_cast<const char*>(data), size);

    BMFontConfig config;
    if (parseBMFont(text.data(), text.size(), config)) {
        for (const auto& g : config.glyphs) {
            if (static_cast<size_t>(g.second.page) >= config.pages.size() || config.pages[g.second.page].empty())
                __builtin_trap();
        }
    }

    // The same text as a font file whose page 0 is always the real image.
    {
        std::ofstream fnt(dir + "/f.fnt", std::ios::binary);
        fnt << text << "\npage id=0 file=\"p.png\"\n";
    }
    if (Label* label = Label::createWithBMFont(
            dir + "/f.fnt", "Hello, w\xC3\xB6rld!\n\xE2\x82\xAC 0123 \xF0\x9F\x98\x80 wrap me please")) {
        label->setDimensions(90, 40);
        const FontAtlas* atlas = label->getFontAtlas();
        for (const auto& info : label->getLetterInfos()) {
            if (info.quad < 0) continue;
            const float w = atlas->getPageWidth(static_cast<size_t>(info.page));
            const float h = atlas->getPageHeight(static_cast<size_t>(info.page));
            if (info.textureRect.getMinX() < 0 || info.textureRect.getMinY() < 0 || info.textureRect.getMaxX() > w ||
                info.textureRect.getMaxY() > h)
                __builtin_trap();
        }
        for (int i = 0; i < label->getStringLength(); ++i) {
            if (Sprite* letter = label->getLetter(i)) letter->setVisible(i % 2 == 0);
        }
        Renderer renderer;
        label->draw(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
        label->setString("short");
        label->draw(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    FontAtlasCache::purgeCachedData();
    return 0;
}
