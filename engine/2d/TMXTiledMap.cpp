// Building a map node from its parsed file: which layers become nodes and with which tileset.
#include "2d/TMXTiledMap.h"

#include <algorithm>

#include "base/Log.h"
#include "base/StringUtils.h"

namespace cocos2d {
namespace experimental {

namespace {

// The layer draws from the last tileset whose firstGid some tile of the layer reaches; null
// when every tile is empty (or below every tileset).
TMXTilesetInfo* tilesetForLayer(TMXMapInfo* info, TMXLayerInfo* layer) {
    auto& sets = info->getTilesets();
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
        for (uint32_t gid : layer->_tiles) {
            const uint32_t id = gid & kTMXFlippedMask;
            if (id != 0 && id >= (*it)->_firstGid) return *it;
        }
    }
    return nullptr;
}

}  // namespace

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    TMXMapInfo* info = TMXMapInfo::create(tmxFile);
    if (info == nullptr) return nullptr;
    auto* map = new TMXTiledMap();
    map->_tmxFile = tmxFile;
    if (map->initWithInfo(info)) return static_cast<TMXTiledMap*>(map->autorelease());
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    TMXMapInfo* info = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (info == nullptr) return nullptr;
    auto* map = new TMXTiledMap();
    if (map->initWithInfo(info)) return static_cast<TMXTiledMap*>(map->autorelease());
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithShowSize(const std::string& tmxFile, Size showSize) {
    TMXTiledMap* map = create(tmxFile);
    if (map != nullptr) map->setShowWinSize(showSize);
    return map;
}

void TMXTiledMap::setShowWinSize(Size size) {
    // Negative or NaN sizes mean nothing sensible: they fall back to the visible size.
    if (!(size.width > 0 && size.height > 0)) size = Size();
    _showWinSize = size;
    for (Node* child : _children)
        if (auto* layer = dynamic_cast<TMXLayer*>(child)) layer->setShowSize(size);
}

bool TMXTiledMap::initWithInfo(TMXMapInfo* info) {
    if (!Node::init()) return false;
    _mapSize = info->getMapSize();
    _tileSize = info->getTileSize();
    _mapOrientation = info->getOrientation();
    _objectGroups = info->getObjectGroups();
    _properties = info->getProperties();
    _tileProperties = info->getTileProperties();
    if (_mapOrientation != TMXOrientationOrtho && _mapOrientation != TMXOrientationIso)
        log("TMX: '%s' is a %s map: its data is loaded but it is not drawn", info->getTMXFileName().c_str(),
            _mapOrientation == TMXOrientationHex ? "hexagonal" : "staggered");
    int index = 0;
    Size extent;
    for (TMXLayerInfo* layerInfo : info->getLayers()) {
        if (!layerInfo->_visible) continue;
        TMXTilesetInfo* tileset = tilesetForLayer(info, layerInfo);
        if (tileset == nullptr) {
            log("TMX: layer '%s' has no tiles", layerInfo->_name.c_str());
            continue;
        }
        TMXLayer* layer = TMXLayer::create(tileset, layerInfo, info);
        if (layer == nullptr) continue;
        addChild(layer, index, index);
        ++index;
        extent.width = std::max(extent.width, layer->getContentSize().width);
        extent.height = std::max(extent.height, layer->getContentSize().height);
    }
    _layerCount = index;
    setContentSize(extent);
    return true;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer != nullptr && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups)
        if (group->getGroupName() == groupName) return group;
    return nullptr;
}

std::string TMXTiledMap::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? std::string() : it->second;
}

bool TMXTiledMap::getPropertiesForGID(int gid, TMXProperties* out) const {
    auto it = _tileProperties.find(static_cast<uint32_t>(gid));
    if (it == _tileProperties.end()) return false;
    if (out != nullptr) *out = it->second;
    return true;
}

TMXProperties TMXTiledMap::getPropertiesForGID(int gid) const {
    TMXProperties props;
    getPropertiesForGID(gid, &props);
    return props;
}

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d>", _tag, _layerCount);
}

}  // namespace experimental
}  // namespace cocos2d
