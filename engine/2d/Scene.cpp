// Scene: a node sized to the window, centred on its own anchor.
#include "2d/Scene.h"

#include "base/Director.h"
#include "base/StringUtils.h"

namespace cocos2d {

Scene::Scene() {
    // Set directly, so the position is used as given while the anchor still sits at the centre.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene* Scene::create() {
    auto* scene = new Scene();
    return autoreleasedIf(scene, scene->init());
}

Scene* Scene::createWithSize(const Size& size) {
    auto* scene = new Scene();
    return autoreleasedIf(scene, scene->initWithSize(size));
}

// The size comes from the Director's window size when `init` runs; `createWithSize` skips the
// Director entirely.
bool Scene::init() { return initWithSize(Director::getInstance()->getWinSize()); }

bool Scene::initWithSize(const Size& size) {
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const { return StringUtils::format("<Scene | tag = %d>", _tag); }

}  // namespace cocos2d
