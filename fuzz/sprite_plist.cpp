// Fuzzes the property-list reader and the sprite-sheet and animation readers on top of it: the
// input is taken as a sheet (on a small texture) and as an animation file.
#include <cstdint>
#include <string>

#include "2d/AnimationCache.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "platform/Image.h"
#include "platform/Plist.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Texture2D* texture = [] {
        static const unsigned char pixels[16 * 4] = {};
        auto* image = new Image();
        image->initWithRawData(pixels, sizeof pixels, 4, 4, 8);
        auto* t = new Texture2D();
        t->initWithImage(image);
        image->release();
        return t;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFileContent(text, texture);
    PlistValue tree;
    if (parsePlist(text.data(), text.size(), &tree) && tree.isDict()) {
        AnimationCache::getInstance()->addAnimationsWithDictionary(tree, "/nonexistent/fuzz.plist");
        // Every frame and animation that came out must be usable.
        for (const std::string& name : {std::string("a"), std::string("b")}) {
            if (SpriteFrame* f = frames->getSpriteFrameByName(name)) (void)f->getRect();
            if (Animation* a = AnimationCache::getInstance()->getAnimation(name)) (void)a->getFrameAt(0.5f);
        }
    }
    frames->removeSpriteFramesFromFileContent(text);
    frames->removeAllSpriteFrames();
    AnimationCache::getInstance()->removeAllAnimation();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
