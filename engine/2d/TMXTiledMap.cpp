// Building a map node from its parsed file: which layers become nodes and with which tileset.
#include "2d/TMXTiledMap.h"

#include <algorithm>

#include "2d/Sprite.h"
#include "base/Log.h"
#include "base/StringUtils.h"

namespace cocos2d {
namespace experimental {

namespace {

// Picks the tileset a layer draws from: the last one in the file whose firstGid some tile of the
// layer reaches, i.e. the last whose firstGid is at most the layer's highest gid. The tilesets are
// sorted by firstGid once, each entry keeping the latest file position among those up to it, so a
// pick is a binary search rather than a pass over the tiles for every tileset.
class TilesetPicker {
public:
    explicit TilesetPicker(const Vector<TMXTilesetInfo*>& sets) : _sets(sets) {
        for (long i = 0; i < sets.size(); ++i) _sorted.push_back({sets.at(i)->_firstGid, i});
        std::sort(_sorted.begin(), _sorted.end(), [](const Step& a, const Step& b) { return a.firstGid < b.firstGid; });
        for (size_t k = 1; k < _sorted.size(); ++k)
            _sorted[k].latest = std::max(_sorted[k].latest, _sorted[k - 1].latest);
    }

    // Null when every tile is empty (or below every tileset).
    TMXTilesetInfo* pick(const std::vector<uint32_t>& tiles) const {
        uint32_t highest = 0;
        for (uint32_t gid : tiles) highest = std::max(highest, gid & kTMXFlippedMask);
        if (highest == 0) return nullptr;
        auto end = std::upper_bound(_sorted.begin(), _sorted.end(), highest,
                                    [](uint32_t gid, const Step& s) { return gid < s.firstGid; });
        return end == _sorted.begin() ? nullptr : _sets.at((end - 1)->latest);
    }

private:
    struct Step {
        uint32_t firstGid;
        long latest;  // the latest file position among the tilesets sorted up to here
    };
    const Vector<TMXTilesetInfo*>& _sets;
    std::vector<Step> _sorted;
};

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
    // Tile layers take z = tag = their running index; an image layer takes the z of the tile
    // layer after it and, added first, draws below that one, as in the file.
    const TilesetPicker picker(info->getTilesets());
    auto& images = info->getImageLayers();
    long nextImage = 0;
    int index = 0;
    Size extent;
    for (TMXLayerInfo* layerInfo : info->getLayers()) {
        while (nextImage < images.size() && images.at(nextImage)->_order < layerInfo->_order)
            addImageLayer(images.at(nextImage++), index);
        if (!layerInfo->_visible) continue;
        TMXTilesetInfo* tileset = picker.pick(layerInfo->_tiles);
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
    while (nextImage < images.size()) addImageLayer(images.at(nextImage++), index);
    _layerCount = index;
    setContentSize(extent);
    return true;
}

void TMXTiledMap::addImageLayer(TMXImageLayerInfo* info, int z) {
    if (!info->_visible) return;
    Sprite* sprite = info->_sourceImage.empty() ? nullptr : Sprite::create(info->_sourceImage);
    if (sprite == nullptr) {
        log("TMX: image layer '%s': image '%s' cannot be loaded; it is not drawn", info->_name.c_str(),
            info->_sourceImage.c_str());
        return;
    }
    // Tiled places the image's top-left corner at the offset from the map's top-left, y down.
    sprite->setAnchorPoint(Vec2(0, 1));
    sprite->setPosition(info->_offset.x, _mapSize.height * _tileSize.height - info->_offset.y);
    sprite->setOpacity(info->_opacity);
    sprite->setName(info->_name);
    addChild(sprite, z);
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
