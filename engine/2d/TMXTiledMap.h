// A Tiled map as a node: one TMXLayer child per visible layer that has tiles, one Sprite child
// (named as its layer) per visible image layer, in the file's order, plus the map's object groups
// and properties. Orthogonal and isometric maps draw; staggered and hexagonal maps
// load their data (the tile API works) and draw nothing.
#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/TMXLayer.h"
#include "2d/TMXXMLParser.h"

namespace cocos2d {
namespace experimental {

class TMXTiledMap : public Node {
public:
    // Null, with one log line, when the file cannot be read or is refused.
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);
    // A map whose layers cull to a rectangle of showSize around the camera (zero: the visible size).
    static TMXTiledMap* createWithShowSize(const std::string& tmxFile, Size showSize);

    void setShowWinSize(Size size);
    const Size& getShowWinSize() const { return _showWinSize; }

    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    std::string getProperty(const std::string& name) const;
    const TMXProperties& getProperties() const { return _properties; }
    // The tile's properties (gid = firstgid + id in its tileset); empty when it has none.
    TMXProperties getPropertiesForGID(int gid) const;
    bool getPropertiesForGID(int gid, TMXProperties* out) const;

    const Size& getMapSize() const { return _mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    int getLayerNum() const { return _layerCount; }
    const std::string& getResourceFile() const { return _tmxFile; }

    std::string getDescription() const override;

protected:
    TMXTiledMap() = default;
    bool initWithInfo(TMXMapInfo* info);

private:
    void addImageLayer(TMXImageLayerInfo* info, int z);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = TMXOrientationOrtho;
    int _layerCount = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    TMXProperties _properties;
    std::map<uint32_t, TMXProperties> _tileProperties;
    std::string _tmxFile;
    Size _showWinSize;
};

}  // namespace experimental
}  // namespace cocos2d
