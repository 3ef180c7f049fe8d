// One tile layer of a map, drawn as one triangles command holding only the tiles inside the
// culling rectangle (the show size around the camera; the visible size when none is set). The
// vertex arrays are rebuilt only when that range or the tiles change, so the cost of a frame
// follows the view, not the map. A view that takes in more than kMaxDrawnTiles tiles (a map
// shrunk to a speck, or tiles of a millionth of a pixel) draws only that many, from the top-left.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/TMXXMLParser.h"
#include "renderer/TrianglesCommand.h"

namespace cocos2d {

class Sprite;
class Texture2D;

namespace experimental {

class TMXLayer : public Node {
public:
    // The layer takes layerInfo's tiles over (a map's gids are held once); the info keeps its size.
    static TMXLayer* create(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    // The most tiles one layer draws at once: a whole map of 1,000 x 1,000 tiles.
    static constexpr int kMaxDrawnTiles = 1 << 20;
    ~TMXLayer() override;

    // pos is in tiles, Tiled's row 0 at the top. Out-of-range positions give 0 and change nothing.
    uint32_t getTileGIDAt(const Vec2& pos, TMXTileFlags* flags = nullptr);
    // gid 0 removes the tile; flags are or'ed into the stored gid.
    void setTileGID(uint32_t gid, const Vec2& pos);
    void setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags);
    void removeTileAt(const Vec2& pos);
    // The tile as a Sprite child (tag and z = its index), which the layer then stops drawing; the
    // same sprite on later calls. Null for an empty or out-of-range tile.
    Sprite* getTileAt(const Vec2& pos);
    // The bottom-left of the tile's cell in the layer.
    Vec2 getPositionAt(const Vec2& pos) const;

    std::string getProperty(const std::string& name) const;
    const TMXProperties& getProperties() const { return _properties; }
    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    int getLayerOrientation() const { return _layerOrientation; }
    Texture2D* getTexture() const { return _texture; }

    // The culling rectangle's size; zero means the visible size.
    void setShowSize(const Size& size);
    const Size& getShowSize() const { return _showSize; }
    // The tiles the last draw handed to the renderer, and the tile range it considered.
    int getDrawnTileCount() const { return _drawnTiles; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    std::string getDescription() const override;

protected:
    TMXLayer() = default;
    bool init(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

private:
    struct Range {
        int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
        bool operator==(const Range& o) const { return c0 == o.c0 && c1 == o.c1 && r0 == o.r0 && r1 == o.r1; }
    };
    bool indexOf(const Vec2& pos, size_t* index) const;
    Range cullingRange(const Mat4& transform) const;
    void rebuild(const Range& range);
    void appendTile(int col, int row, uint32_t gid);
    void placeSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) const;

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    int _layerOrientation = TMXOrientationOrtho;
    TMXTilesetInfo* _tileSet = nullptr;
    Texture2D* _texture = nullptr;
    TMXProperties _properties;
    std::vector<uint32_t> _tiles;
    std::map<size_t, Sprite*> _spriteTiles;  // index -> the sprite the tile became (a child)
    Size _showSize;

    bool _dirty = true;
    Range _built;
    int _drawnTiles = 0;
    bool _toldTooMany = false;  // the log line about kMaxDrawnTiles is written once per layer
    std::vector<float> _positions, _texCoords;
    std::vector<unsigned short> _indices;  // shared by every chunk: quads repeat the same pattern
    std::vector<std::unique_ptr<TrianglesCommand>> _commands;
};

}  // namespace experimental
}  // namespace cocos2d
