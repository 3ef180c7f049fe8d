// What a Tiled map (.tmx, with external .tsx tilesets) holds, read with pugixml into plain records.
// Layers, object groups and image layers are read at any depth of <group> elements, in file order,
// with their groups' offsets, opacities and visibility applied. A map whose layer data does not
// match the size its layer declares, that uses an encoding or compression we cannot read, or that
// asks for more tiles than kMaxMapTiles is refused as a whole, with one log line naming the map
// and the reason: half a layer would draw garbage.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace pugi {
class xml_node;
}

namespace cocos2d {

using TMXProperties = std::map<std::string, std::string>;

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

// The three flip bits Tiled keeps in the top of every gid.
enum TMXTileFlags : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000u,
    kTMXTileVerticalFlag = 0x40000000u,
    kTMXTileDiagonalFlag = 0x20000000u,
    kTMXFlipedAll = 0xE0000000u,
    kTMXFlippedMask = 0x1FFFFFFFu,
};

// One object of an object group. x and y are bottom-up, in points, with the group offset applied;
// points and polylinePoints stay in Tiled's y-down space relative to the object.
struct TMXObject {
    int id = 0;
    uint32_t gid = 0;
    std::string name, type;
    float x = 0, y = 0, width = 0, height = 0, rotation = 0;
    std::vector<Vec2> points, polylinePoints;
    TMXProperties properties;
};

class TMXObjectGroup : public Ref {
public:
    const std::string& getGroupName() const { return _groupName; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    const TMXProperties& getProperties() const { return _properties; }
    std::string getProperty(const std::string& name) const;
    const std::vector<TMXObject>& getObjects() const { return _objects; }
    // The first object with that name, or null.
    const TMXObject* getObject(const std::string& name) const;

    std::string _groupName;
    Vec2 _positionOffset;
    TMXProperties _properties;
    std::vector<TMXObject> _objects;
};

class TMXTilesetInfo : public Ref {
public:
    // The tile's rectangle in the tileset image, in pixels; the margin counts on the left and top
    // only, as Tiled does. Zero size for a gid below firstGid or past the image.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    Vec2 _tileOffset;          // Tiled's tileoffset: x right, y down, in pixels
    std::string _sourceImage;  // resolved against the .tsx or .tmx directory
    Size _imageSize;           // from the loaded texture; the file's width/height are not trusted
};

class TMXLayerInfo : public Ref {
public:
    std::string _name;
    Size _layerSize;               // in tiles
    std::vector<uint32_t> _tiles;  // row by row from Tiled's top row; flip bits kept
    bool _visible = true;          // false when the layer or any group around it is hidden
    uint8_t _opacity = 255;        // the layer's opacity times its groups'
    Vec2 _offset;                  // in pixels, x right, y down; its groups' offsets included
    TMXProperties _properties;
    int _order = 0;  // its place among the map's tile and image layers, in file order
};

// One picture drawn with its top-left corner at the offset from the map's top-left corner.
class TMXImageLayerInfo : public Ref {
public:
    std::string _name;
    std::string _sourceImage;  // resolved against the .tmx directory
    bool _visible = true;
    uint8_t _opacity = 255;
    Vec2 _offset;  // in pixels, x right, y down; its groups' offsets included
    TMXProperties _properties;
    int _order = 0;
};

class TMXMapInfo : public Ref {
public:
    // Null, with one log line naming the reason, for a file that cannot be read or is refused.
    static TMXMapInfo* create(const std::string& tmxFile);
    // resourcePath is the directory relative paths inside the text are resolved against.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    int getOrientation() const { return _orientation; }
    const Size& getMapSize() const { return _mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    int getStaggerAxis() const { return _staggerAxis; }
    int getStaggerIndex() const { return _staggerIndex; }
    int getHexSideLength() const { return _hexSideLength; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    Vector<TMXImageLayerInfo*>& getImageLayers() { return _imageLayers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    const TMXProperties& getProperties() const { return _properties; }
    const std::map<uint32_t, TMXProperties>& getTileProperties() const { return _tileProperties; }
    const std::string& getTMXFileName() const { return _tmxFileName; }
    const std::string& getResources() const { return _resources; }

    // The most tiles one layer may hold, and all the layers of a map together (32 layers of
    // 1,000 x 1,000 tiles fit; 128 MB of gids). A larger declared size is refused before anything
    // is allocated for it.
    static constexpr int64_t kMaxLayerTiles = 1 << 24;
    static constexpr int64_t kMaxMapTiles = 1 << 25;
    // How deep <group> elements may nest.
    static constexpr int kMaxGroupDepth = 64;

private:
    struct Group;
    struct Entry;
    bool parse(const std::string& text, const std::string& dir);
    bool readMapAttributes(const pugi::xml_node& map);
    bool readTileset(const pugi::xml_node& node, const std::string& dir);
    bool collectLayers(const pugi::xml_node& parent, const Group& group, int depth, std::vector<Entry>* out) const;
    bool checkTileCount(const std::vector<Entry>& entries) const;
    bool readLayer(const pugi::xml_node& node, const Group& group);
    void readObjectGroup(const pugi::xml_node& node, const Group& group);
    void readImageLayer(const pugi::xml_node& node, const Group& group, const std::string& dir);
    const char* mapName() const { return _tmxFileName.empty() ? "<xml>" : _tmxFileName.c_str(); }

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    int _staggerAxis = 0;   // 0 x, 1 y
    int _staggerIndex = 0;  // 0 odd, 1 even
    int _hexSideLength = 0;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXImageLayerInfo*> _imageLayers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    TMXProperties _properties;
    std::map<uint32_t, TMXProperties> _tileProperties;
    std::string _tmxFileName;
    std::string _resources;
};

}  // namespace cocos2d
