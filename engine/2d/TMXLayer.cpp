// Tile placement, culling and the tile API of a map layer.
#include "2d/TMXLayer.h"

#include <algorithm>
#include <cmath>

#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cocos2d {
namespace experimental {

namespace {
// Indices are 16-bit: one command holds at most this many quads.
constexpr size_t kQuadsPerCommand = 65536 / 4;
}  // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new TMXLayer();
    if (layer->init(tileset, layerInfo, mapInfo)) return static_cast<TMXLayer*>(layer->autorelease());
    delete layer;
    return nullptr;
}

// Both were retained in init; the texture may be null when the tileset image failed to load.
TMXLayer::~TMXLayer() {
    CC_SAFE_RELEASE_NULL(_tileSet);
    CC_SAFE_RELEASE_NULL(_texture);
}

bool TMXLayer::init(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // Arguments are checked before Node::init, so a null one fails without initialising the node.
    if (tileset == nullptr || layerInfo == nullptr || mapInfo == nullptr || !Node::init()) return false;
    _tileSet = tileset;
    _tileSet->retain();
    // An empty source image leaves _texture null; the layer then keeps its tiles but draws
    // nothing.
    if (!tileset->_sourceImage.empty())
        _texture = Director::getInstance()->getTextureCache()->addImage(tileset->_sourceImage);
    if (_texture != nullptr) {
        _texture->retain();
        // Alias parameters keep neighbouring tiles in the image from blending into a tile's edges.
        _texture->setAliasTexParameters();
        // The tileset's image size is replaced by the loaded texture's pixel size.
        tileset->_imageSize =
            Size(static_cast<float>(_texture->getPixelsWide()), static_cast<float>(_texture->getPixelsHigh()));
    } else {
        log("TMX: layer '%s': tileset image '%s' cannot be loaded; the layer is not drawn", layerInfo->_name.c_str(),
            tileset->_sourceImage.c_str());
    }
    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // swap moves the tile array out of layerInfo, which is left with this layer's previous, empty
    // array.
    _tiles.swap(layerInfo->_tiles);
    // An info whose tiles were already taken (or never matched) leaves an empty layer, never a
    // short array.
    _tiles.resize(static_cast<size_t>(_layerSize.width) * static_cast<size_t>(_layerSize.height));
    _properties = layerInfo->_properties;
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();
    setOpacity(layerInfo->_opacity);
    // Tiled's offset counts y down.
    setPosition(layerInfo->_offset.x, -layerInfo->_offset.y);
    // Example: 10 x 8 tiles of 32 x 32 give a 320 x 256 content size.
    setContentSize(Size(_layerSize.width * _mapTileSize.width, _layerSize.height * _mapTileSize.height));
    return true;
}

bool TMXLayer::indexOf(const Vec2& pos, size_t* index) const {
    const int cols = static_cast<int>(_layerSize.width), rows = static_cast<int>(_layerSize.height);
    // Negative, too large and NaN positions fail the comparison.
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < cols && pos.y < rows)) return false;
    *index = static_cast<size_t>(static_cast<int>(pos.y)) * cols + static_cast<size_t>(static_cast<int>(pos.x));
    return true;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags) {
    size_t i = 0;
    if (!indexOf(pos, &i)) {
        // An out-of-range cell reads as empty, with no flags.
        if (flags != nullptr) *flags = static_cast<TMXTileFlags>(0);
        return 0;
    }
    // The flip flags live in the high bits of the stored value; the gid is the rest.
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(_tiles[i] & kTMXFlipedAll);
    return _tiles[i] & kTMXFlippedMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) { setTileGID(gid, pos, static_cast<TMXTileFlags>(0)); }

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, TMXTileFlags flags) {
    size_t i = 0;
    if (!indexOf(pos, &i)) return;
    // Flip bits in gid are dropped; only the flags argument sets them.
    gid &= kTMXFlippedMask;
    // A gid of 0 means an empty cell, so it is handled as a removal.
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    _tiles[i] = gid | (static_cast<uint32_t>(flags) & kTMXFlipedAll);
    auto it = _spriteTiles.find(i);
    // A sprite already made for this cell is reshaped and moved rather than recreated.
    if (it != _spriteTiles.end()) {
        it->second->setTextureRect(_tileSet->getRectForGID(gid));
        placeSprite(it->second, pos, _tiles[i]);
    }
    // _dirty makes the next draw rebuild the batched quads.
    _dirty = true;
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    size_t i = 0;
    if (!indexOf(pos, &i)) return;
    _tiles[i] = 0;
    auto it = _spriteTiles.find(i);
    if (it != _spriteTiles.end()) {
        Sprite* sprite = it->second;
        // The map entry is erased before removeChild, so it never points at a sprite the node may
        // have released.
        _spriteTiles.erase(it);
        removeChild(sprite, true);
    }
    _dirty = true;
}

void TMXLayer::placeSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) const {
    const Vec2 cell = getPositionAt(pos);
    const Vec2 offset(_tileSet->_tileOffset.x, -_tileSet->_tileOffset.y);
    const bool h = (gid & kTMXTileHorizontalFlag) != 0, v = (gid & kTMXTileVerticalFlag) != 0;
    if ((gid & kTMXTileDiagonalFlag) != 0) {
        // A transposed tile is the image turned a quarter clockwise after a vertical flip.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        sprite->setPosition(cell + offset + Vec2(_tileSet->_tileSize.width / 2, _tileSet->_tileSize.height / 2));
        sprite->setRotation(90);
        // Example: a tile with only the diagonal flag is turned 90 degrees with flippedY set and
        // flippedX clear.
        sprite->setFlippedX(v);
        sprite->setFlippedY(!h);
    } else {
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(cell + offset);
        sprite->setRotation(0);
        sprite->setFlippedX(h);
        sprite->setFlippedY(v);
    }
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    size_t i = 0;
    // Returns null for cells out of range or empty, or when the texture did not load.
    if (!indexOf(pos, &i) || (_tiles[i] & kTMXFlippedMask) == 0 || _texture == nullptr) return nullptr;
    auto it = _spriteTiles.find(i);
    if (it != _spriteTiles.end()) return it->second;
    const Rect rect = _tileSet->getRectForGID(_tiles[i]);
    // A rect with no width gives no sprite.
    if (rect.size.width <= 0) return nullptr;
    Sprite* sprite = Sprite::createWithTexture(_texture, rect);
    if (sprite == nullptr) return nullptr;
    placeSprite(sprite, pos, _tiles[i]);
    sprite->setOpacity(getOpacity());
    // Both the z-order and the tag are the cell index, so tile sprites stack in row-major order.
    addChild(sprite, static_cast<int>(i), static_cast<int>(i));
    _spriteTiles[i] = sprite;
    // The cell is now drawn by its sprite, so rebuild must drop it from the batched quads.
    _dirty = true;
    return sprite;
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
    const float col = std::floor(pos.x), row = std::floor(pos.y);
    const float w = _mapTileSize.width, h = _mapTileSize.height;
    const float cols = _layerSize.width, rows = _layerSize.height;
    if (_layerOrientation == TMXOrientationIso)
        return Vec2(w / 2 * (cols - 1 + col - row), h * (rows - 1) - h / 2 * (col + row));
    // Row 0 is at the top: with 10 rows of height 32, row 0 is at y = 288.
    return Vec2(col * w, (rows - 1 - row) * h);
}

std::string TMXLayer::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? std::string() : it->second;
}

void TMXLayer::setShowSize(const Size& size) {
    _showSize = size;
    _dirty = true;
}

// Projects the four corners of a show-sized rectangle, centred on the visible area, into node
// space through the inverse transform, widens the box by how far tiles overhang their cells, then
// turns it into column and row bounds clamped to the layer.
TMXLayer::Range TMXLayer::cullingRange(const Mat4& transform) const {
    Range range;
    const int cols = static_cast<int>(_layerSize.width), rows = static_cast<int>(_layerSize.height);
    const float w = _mapTileSize.width, h = _mapTileSize.height;
    // An empty layer or a zero tile size returns the Range as constructed.
    if (cols <= 0 || rows <= 0 || w <= 0 || h <= 0) return range;
    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    // A set _showSize overrides the visible size only when both sides are positive.
    const Size show = (_showSize.width > 0 && _showSize.height > 0) ? _showSize : visible;
    const Vec2 centre = director->getVisibleOrigin() + Vec2(visible.width / 2, visible.height / 2);
    if (!(show.width > 0 && show.height > 0)) {
        // No view to cull against (nothing opened yet): every tile.
        range.c1 = cols - 1, range.r1 = rows - 1;
        return range;
    }
    Mat4 toNode;
    // A transform that cannot be inverted, such as a zero scale, returns the Range as constructed.
    if (!transform.inverse(&toNode)) return range;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        const Vec2 corner(centre.x + ((k & 1) ? show.width : -show.width) / 2,
                          centre.y + ((k & 2) ? show.height : -show.height) / 2);
        const Vec2 p = toNode.transformPoint(corner);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A tile reaches beyond its cell by its tileset's size and offset: widen by that much.
    const Size ts = _tileSet->_tileSize;
    const Vec2 off(_tileSet->_tileOffset.x, -_tileSet->_tileOffset.y);
    // The low sides grow by a full tile because a tile is placed by its bottom-left corner: one
    // whose cell begins up to a tile below or left can still reach into view.
    minX -= ts.width + std::fabs(off.x), maxX += std::fabs(off.x);
    minY -= ts.height + std::fabs(off.y), maxY += std::fabs(off.y);
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY))) return range;
    // Values are clamped to [-1, hi] before the int cast, so very large doubles cannot overflow an
    // int.
    auto clampTo = [](double v, int hi) {
        return static_cast<int>(std::max(-1.0, std::min(static_cast<double>(hi), v)));
    };
    double c0, c1, r0, r1;
    if (_layerOrientation == TMXOrientationIso) {
        // Invert the placement: c - r = 2X/w and c + r = 2Y/h around the layer's top corner.
        c0 = r0 = INFINITY, c1 = r1 = -INFINITY;
        for (int k = 0; k < 4; ++k) {
            const double X = ((k & 1) ? maxX : minX) - (cols - 1) * w / 2.0;
            const double Y = (rows - 1) * h - ((k & 2) ? maxY : minY);
            const double c = X / w + Y / h, r = Y / h - X / w;
            c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
        }
        // One more tile on every side covers rounding at the diamond cells' edges.
        c0 = std::floor(c0) - 1, c1 = std::ceil(c1) + 1, r0 = std::floor(r0) - 1, r1 = std::ceil(r1) + 1;
    } else {
        // Example: w = 32 and minX = -40 give floor(-1.25) = -2, clamped to column 0 below.
        c0 = std::floor(minX / w), c1 = std::ceil(maxX / w);
        // Rows count down from the top: the highest y is the lowest row.
        r0 = rows - 1 - std::ceil(maxY / h), r1 = rows - 1 - std::floor(minY / h);
    }
    range.c0 = std::max(0, clampTo(c0, cols)), range.c1 = std::min(cols - 1, clampTo(c1, cols));
    range.r0 = std::max(0, clampTo(r0, rows)), range.r1 = std::min(rows - 1, clampTo(r1, rows));
    return range;
}

// Appends four vertices, eight floats to each array, per tile; a tile with an empty rect adds
// nothing and is not counted.
void TMXLayer::appendTile(int col, int row, uint32_t gid) {
    const Rect rect = _tileSet->getRectForGID(gid);
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    const Vec2 at = getPositionAt(Vec2(static_cast<float>(col), static_cast<float>(row))) +
                    Vec2(_tileSet->_tileOffset.x, -_tileSet->_tileOffset.y);
    const float x0 = at.x, y0 = at.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    const float texW = static_cast<float>(_texture->getPixelsWide()),
                texH = static_cast<float>(_texture->getPixelsHigh());
    // Corners bottom-left, bottom-right, top-left, top-right; (s, t) with t = 0 the image's top.
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    // t = 1 on the bottom corners, since t = 0 is the image's top.
    const int ss[4] = {0, 1, 0, 1}, tt[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k) {
        int s = ss[k], t = tt[k];
        // Tiled applies the diagonal flip first, then horizontal, then vertical.
        if (gid & kTMXTileVerticalFlag) t = 1 - t;
        if (gid & kTMXTileHorizontalFlag) s = 1 - s;
        if (gid & kTMXTileDiagonalFlag) std::swap(s, t);
        _positions.push_back(xs[k]);
        _positions.push_back(ys[k]);
        // Texture coordinates are pixel positions divided by the texture's pixel size.
        _texCoords.push_back((rect.origin.x + s * rect.size.width) / texW);
        _texCoords.push_back((rect.origin.y + t * rect.size.height) / texH);
    }
    ++_drawnTiles;
}

void TMXLayer::rebuild(const Range& range) {
    _positions.clear();
    _texCoords.clear();
    _drawnTiles = 0;
    const int cols = static_cast<int>(_layerSize.width);
    // Rows and columns of the range are walked in order until kMaxDrawnTiles quads are queued.
    for (int row = range.r0; row <= range.r1 && _drawnTiles < kMaxDrawnTiles; ++row) {
        for (int col = range.c0; col <= range.c1 && _drawnTiles < kMaxDrawnTiles; ++col) {
            const size_t i = static_cast<size_t>(row) * cols + col;
            const uint32_t gid = _tiles[i];
            // Empty cells, and cells drawn by their own sprite, add no quad.
            if ((gid & kTMXFlippedMask) == 0 || _spriteTiles.count(i) != 0) continue;
            appendTile(col, row, gid);
        }
    }
    // The warning is logged once per layer.
    if (_drawnTiles == kMaxDrawnTiles && !_toldTooMany) {
        _toldTooMany = true;
        log("TMX: layer '%s' has %d tiles or more in view; it draws no more than that", _layerName.c_str(),
            kMaxDrawnTiles);
    }
    const size_t quads = std::min(static_cast<size_t>(_drawnTiles), kQuadsPerCommand);
    // Indices depend only on a quad's place within its chunk, so one set of at most
    // kQuadsPerCommand quads serves every chunk, and it is rebuilt only when too short.
    if (_indices.size() < quads * 6) {
        _indices.clear();
        for (size_t q = 0; q < quads; ++q) {
            const auto b = static_cast<unsigned short>(q * 4);
            // Example: quad 1 has base 4 and gives 4, 5, 6, 6, 5, 7; the largest base, 65532,
            // still fits 16 bits.
            for (unsigned short k : {0, 1, 2, 2, 1, 3}) _indices.push_back(static_cast<unsigned short>(b + k));
        }
    }
    _built = range;
    _dirty = false;
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || _texture == nullptr) return;
    if (_layerOrientation != TMXOrientationOrtho && _layerOrientation != TMXOrientationIso) return;
    const Range range = cullingRange(transform);
    // The quads are rebuilt only when a tile changed or the visible range moved.
    if (_dirty || !(range == _built)) rebuild(range);
    const size_t total = static_cast<size_t>(_drawnTiles);
    // Rounds up: 20000 tiles give two chunks, of 16384 and 3616 quads.
    const size_t chunks = (total + kQuadsPerCommand - 1) / kQuadsPerCommand;
    while (_commands.size() < chunks) _commands.push_back(std::make_unique<TrianglesCommand>());
    const BlendFunc blend =
        _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    for (size_t c = 0; c < chunks; ++c) {
        const size_t first = c * kQuadsPerCommand, count = std::min(kQuadsPerCommand, total - first);
        TrianglesCommand::Triangles triangles;
        // Each chunk starts eight floats per quad into the arrays, so its vertices count from 0
        // and the shared indices fit.
        triangles.positions = _positions.data() + first * 8;
        triangles.texCoords = _texCoords.data() + first * 8;
        triangles.vertexCount = static_cast<unsigned int>(count * 4);
        triangles.indices = _indices.data();
        triangles.indexCount = static_cast<unsigned int>(count * 6);
        // The tint is the layer's displayed colour and opacity; the blend follows the texture's
        // premultiplied alpha.
        _commands[c]->init(_globalZOrder, _texture, blend, triangles, Color4B(_displayedColor, _displayedOpacity),
                           transform, flags);
        renderer->addCommand(_commands[c].get());
    }
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_layerSize.width),
                               static_cast<int>(_layerSize.height));
}

}  // namespace experimental
}  // namespace cocos2d
