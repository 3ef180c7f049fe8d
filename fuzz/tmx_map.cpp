// Fuzzes the Tiled map reader and the layers built on it. The first byte picks the mode: the rest
// is either a whole map file, or the text of one layer's <data> in one of Tiled's encodings (so
// inflated sizes that do not match the layer are reached quickly). Each map that loads is drawn
// once headless and its tile API poked. Seeds (whole maps, mode byte '5') in fuzz/corpus/tmx_map
// cover grouped layers, image layers, many layers and tilesets, refused sizes and compressions,
// and tiles too small to see; fuzz/tmx_map.dict holds Tiled's element and attribute words.
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "2d/TMXTiledMap.h"
#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"

using namespace cocos2d;
using cocos2d::experimental::TMXLayer;
using cocos2d::experimental::TMXTiledMap;

namespace {

// A folder holding the 16 x 16 tileset image the maps name, written once.
const std::string& tilesetDir() {
    static const std::string dir = [] {
        setLogToConsole(false);
        std::string d = "/tmp/fuzz_tmx_" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0700);
        static const unsigned char pixels[16 * 16 * 4] = {};
        Image image;
        image.initWithRawData(pixels, sizeof pixels, 16, 16, 8);
        image.saveToFile(d + "t.png", false);
        return d;
    }();
    return dir;
}

const char* const kData[] = {"<data>", "<data encoding=\"csv\">", "<data encoding=\"base64\">",
                             "<data encoding=\"base64\" compression=\"zlib\">",
                             "<data encoding=\"base64\" compression=\"gzip\">"};

void exercise(TMXTiledMap* map) {
    if (map == nullptr) return;
    Renderer renderer;
    map->visit(&renderer, Mat4(), Node::FLAGS_TRANSFORM_DIRTY);
    for (Node* child : map->getChildren()) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer == nullptr) continue;
        layer->getTileGIDAt(Vec2(1, 1));
        layer->getTileAt(Vec2(0, 0));
        layer->setTileGID(3, Vec2(1, 0));
        layer->removeTileAt(Vec2(0, 1));
    }
    map->visit(&renderer, Mat4::translation(-30, -20), Node::FLAGS_TRANSFORM_DIRTY);
    renderer.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned mode = data[0] % 6;
    std::string text;
    if (mode == 5) {
        text = body;
    } else {
        const int w = 1 + (data[0] >> 4) % 5, h = 1 + (data[0] >> 6);
        text = "<map version=\"1.0\" orientation=\"" + std::string((data[0] & 8) ? "isometric" : "orthogonal") +
               "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
               "\" tilewidth=\"4\" tileheight=\"4\"><tileset firstgid=\"1\" tilewidth=\"4\" tileheight=\"4\">"
               "<image source=\"t.png\"/></tileset><layer name=\"l\" width=\"" +
               std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + kData[mode] + body +
               "</data></layer></map>";
    }
    {
        AutoreleasePool pool;
        exercise(TMXTiledMap::createWithXML(text, tilesetDir()));
    }
    return 0;
}
