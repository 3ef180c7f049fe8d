// Reading Tiled maps: the map, its tilesets (inline or .tsx), layers in every encoding Tiled
// writes, object groups and properties.
#include "2d/TMXXMLParser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/Utils.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

namespace cocos2d {

namespace {

// Returns the path up to and including its last '/', or an empty string when there is none:
// "maps/level1.tmx" gives "maps/". The trailing slash lets resolve() join a file name by plain
// concatenation.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Leaves the name as it is when it is empty, starts with '/', or there is no directory; otherwise
// joins the two, so resolve("maps/", "tiles.png") gives "maps/tiles.png". The directory must
// already end in '/'.
std::string resolve(const std::string& dir, const std::string& file) {
    if (file.empty() || file[0] == '/' || dir.empty()) return file;
    return dir + file;
}

// Adds each property element of the owner to out. A later property with the same name overwrites
// an earlier one. An owner without a properties element leaves out untouched.
void readProperties(const pugi::xml_node& owner, TMXProperties* out) {
    for (pugi::xml_node p : owner.child("properties").children("property")) {
        // Multi-line values are the element's text rather than an attribute.
        pugi::xml_attribute value = p.attribute("value");
        (*out)[p.attribute("name").as_string()] = value ? value.as_string() : p.child_value();
    }
}

// Parses Tiled's "x,y x,y ..." point lists, so "0,0 10,5" gives (0,0) and (10,5). Parsing stops at
// the first malformed pair, and the pairs read before it are kept.
std::vector<Vec2> readPoints(const char* text) {
    std::vector<Vec2> points;
    const char* s = text;
    while (*s != '\0') {
        char* end = nullptr;
        const float x = std::strtof(s, &end);
        // The x value must be followed directly by a comma; anything else ends the list.
        if (end == s || *end != ',') break;
        s = end + 1;
        const float y = std::strtof(s, &end);
        if (end == s) break;
        points.emplace_back(x, y);
        // Spaces between pairs are skipped here. Any other character makes the next strtof read
        // nothing, which ends the loop.
        s = end;
        while (*s == ' ') ++s;
    }
    return points;
}

// gids from the decoded bytes: little-endian 32-bit words.
void wordsToGids(const unsigned char* bytes, size_t length, std::vector<uint32_t>* out) {
    // Only whole words count; callers compare the byte count with the layer size beforehand. Bytes
    // 05 01 00 00 give gid 261.
    out->resize(length / 4);
    for (size_t i = 0; i < out->size(); ++i) {
        const unsigned char* b = bytes + i * 4;
        (*out)[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
}

// Empty when the tiles were read; otherwise why the layer cannot be used.
std::string readLayerData(const pugi::xml_node& data, size_t expected, std::vector<uint32_t>* tiles) {
    const std::string encoding = data.attribute("encoding").as_string();
    const std::string compression = data.attribute("compression").as_string();
    // Chunked data is checked before the encoding, whatever encoding the element names.
    if (data.child("chunk")) return "infinite maps (chunked data) are not supported";
    if (encoding == "base64") {
        std::vector<unsigned char> bytes;
        if (!utils::decodeBase64(data.child_value(), &bytes)) return "its base64 data does not decode";
        if (compression.empty()) {
            // Uncompressed base64 must hold exactly four bytes per tile.
            if (bytes.size() != expected * 4) return "its data does not match the declared size";
            wordsToGids(bytes.data(), bytes.size(), tiles);
        } else if (compression == "zlib" || compression == "gzip") {
            // The inflated buffer is released with std::free before the success check, so the
            // error return below leaks nothing.
            unsigned char* inflated = nullptr;
            // One word more than expected is enough to tell an oversized stream from the right one.
            const ssize_t n = ZipUtils::inflateMemoryWithLimit(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                                               &inflated, static_cast<ssize_t>(expected * 4 + 4));
            // With a limit of one word past the expected size, any result but the exact size is
            // refused, whether shorter or reaching the limit. A 100 x 100 layer needs exactly
            // 40,000 bytes, under a limit of 40,004.
            const bool ok = n == static_cast<ssize_t>(expected * 4);
            if (ok) wordsToGids(inflated, static_cast<size_t>(n), tiles);
            std::free(inflated);
            if (!ok) return "its data does not inflate to the declared size";
        } else {
            return "compression '" + compression + "' is not supported";
        }
    } else if (encoding == "csv") {
        // Whitespace and commas both count as separators. Runs of them are skipped, so "1,2,,3"
        // yields three gids, not an empty fourth one.
        const char* s = data.child_value();
        // Every gid takes at least two characters: reserve for what the text can hold, not for
        // what the layer claims.
        tiles->reserve(std::min(expected, std::strlen(s) / 2 + 1));
        while (*s != '\0') {
            while (*s == ' ' || *s == '\n' || *s == '\r' || *s == '\t' || *s == ',') ++s;
            if (*s == '\0') break;
            char* end = nullptr;
            // The value is read in base 10. Anything that does not fit in 32 bits is refused
            // rather than cut down.
            const unsigned long long v = std::strtoull(s, &end, 10);
            if (end == s || v > 0xFFFFFFFFull) return "its csv data holds something that is not a gid";
            // This is checked before the push, so oversized data is refused at its first extra gid
            // without growing the vector past the layer size.
            if (tiles->size() == expected) return "its data does not match the declared size";
            tiles->push_back(static_cast<uint32_t>(v));
            s = end;
        }
    } else if (encoding.empty()) {
        // For plain XML tiles, a tile element without a gid attribute reads as 0, an empty tile.
        for (pugi::xml_node t : data.children("tile")) {
            if (tiles->size() == expected) return "its data does not match the declared size";
            tiles->push_back(static_cast<uint32_t>(t.attribute("gid").as_ullong()));
        }
    } else {
        return "encoding '" + encoding + "' is not supported";
    }
    // This catches data that ends with too few tiles, in every encoding.
    if (tiles->size() != expected) return "its data does not match the declared size";
    return std::string();
}

// An element's opacity attribute (1 when absent) within 0..1.
float opacityOf(const pugi::xml_node& node) {
    // Values outside 0..1 are clamped: 1.5 becomes 1 and -0.2 becomes 0.
    const float opacity = node.attribute("opacity").as_float(1.0f);
    return std::min(1.0f, std::max(0.0f, opacity));  // NaN becomes 0
}

// A layer's or group's offsetx/offsety in pixels, y down.
Vec2 offsetOf(const pugi::xml_node& node) {
    // Missing attributes read as 0.
    return Vec2(node.attribute("offsetx").as_float(), node.attribute("offsety").as_float());
}

// A missing or unknown orientation name reads as orthogonal.
int orientationOf(const std::string& name) {
    if (name == "isometric") return TMXOrientationIso;
    if (name == "hexagonal") return TMXOrientationHex;
    if (name == "staggered") return TMXOrientationStaggered;
    return TMXOrientationOrtho;
}

}  // namespace

// A missing property and an empty one both give an empty string.
std::string TMXObjectGroup::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? std::string() : it->second;
}

// Returns the first object with that name, or null when none matches.
const TMXObject* TMXObjectGroup::getObject(const std::string& name) const {
    for (const TMXObject& o : _objects)
        if (o.name == name) return &o;
    return nullptr;
}

// The flip flags are stripped first. With a 100-pixel-wide image, margin 2, spacing 2 and 32-pixel
// tiles, the step is 34 and the column count is (100 - 2 + 2) / 34, which truncates to 2. Gid
// firstGid + 3 then lands in column 1, row 1, at (36, 36). The result is an empty rect when the
// gid lies below firstGid, a step is not positive, not one column fits, or the tile's row would
// run past the image's bottom.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    gid &= kTMXFlippedMask;
    const float stepX = _tileSize.width + _spacing, stepY = _tileSize.height + _spacing;
    if (gid < _firstGid || stepX <= 0 || stepY <= 0) return Rect();
    const int columns = static_cast<int>((_imageSize.width - _margin + _spacing) / stepX);
    if (columns <= 0) return Rect();
    const uint32_t i = gid - _firstGid;
    Rect r(static_cast<float>(i % columns) * stepX + _margin, static_cast<float>(i / columns) * stepY + _margin,
           _tileSize.width, _tileSize.height);
    if (r.getMaxY() > _imageSize.height) return Rect();
    return r;
}

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(tmxFile);
    // An unresolvable path and an empty file are both reported as unreadable.
    const std::string text = full.empty() ? std::string() : FileUtils::getInstance()->getStringFromFile(full);
    if (text.empty()) {
        log("TMX: cannot read '%s'", tmxFile.c_str());
        return nullptr;
    }
    auto* info = new TMXMapInfo();
    info->_tmxFileName = full;
    // Relative tileset and image sources are resolved against the directory of the full path.
    info->_resources = directoryOf(full);
    // Only a parsed info goes to the autorelease pool. A failed one was never handed over, so it
    // is deleted directly.
    if (info->parse(text, info->_resources)) return static_cast<TMXMapInfo*>(info->autorelease());
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new TMXMapInfo();
    info->_resources = resourcePath;
    std::string dir = resourcePath;
    // The resource path is kept as given, while the lookup directory gains a trailing slash for
    // resolve(): "maps" becomes "maps/".
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (info->parse(tmxString, dir)) return static_cast<TMXMapInfo*>(info->autorelease());
    delete info;
    return nullptr;
}

// What the groups around an element add to it: Tiled draws a layer at the sum of its groups'
// offsets, at the product of their opacities, and not at all when any of them is hidden.
struct TMXMapInfo::Group {
    Vec2 offset;
    float opacity = 1;
    bool visible = true;

    // Nesting accumulates the group's attributes. Under an outer group at (10, 0) with opacity
    // 0.5, an inner group with offsetx 5 and opacity 0.5 gives (15, 0) and 0.25. A group without a
    // visible attribute counts as visible.
    Group inner(const pugi::xml_node& group) const {
        Group g;
        g.offset = offset + offsetOf(group);
        g.opacity = opacity * opacityOf(group);
        g.visible = visible && group.attribute("visible").as_int(1) != 0;
        return g;
    }
};

// A layer, object group or image layer found at some depth, with the groups around it.
struct TMXMapInfo::Entry {
    pugi::xml_node node;
    Group group;
};

bool TMXMapInfo::parse(const std::string& text, const std::string& dir) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) {
        log("TMX: '%s' is not XML", mapName());
        return false;
    }
    pugi::xml_node map = doc.child("map");
    if (!map) {
        log("TMX: '%s' has no map element", mapName());
        return false;
    }
    // Map attributes come first, because object groups need the tile size and the map-size limit
    // must refuse a file before anything else is read.
    if (!readMapAttributes(map)) return false;
    for (pugi::xml_node tileset : map.children("tileset"))
        if (!readTileset(tileset, dir)) return false;
    // Every layer is found and counted before any is read, so that a map asking for too many
    // tiles is refused before their memory is taken.
    std::vector<Entry> entries;
    if (!collectLayers(map, Group(), 0, &entries) || !checkTileCount(entries)) return false;
    // The entries are in document order, depth first, so a layer inside a group keeps the group's
    // place. Only a failing tile layer fails the map; object groups and image layers cannot fail.
    for (const Entry& e : entries) {
        const std::string tag = e.node.name();
        if (tag == "layer") {
            if (!readLayer(e.node, e.group)) return false;
        } else if (tag == "objectgroup") {
            readObjectGroup(e.node, e.group);
        } else {
            // collectLayers keeps only three tags, so this branch is reached only by image layers.
            readImageLayer(e.node, e.group, dir);
        }
    }
    return true;
}

bool TMXMapInfo::readMapAttributes(const pugi::xml_node& map) {
    // A version other than 1.0 is only logged, and parsing goes on.
    if (std::strcmp(map.attribute("version").as_string("1.0"), "1.0") != 0)
        log("TMX: '%s' has version %s; reading it as 1.0", mapName(), map.attribute("version").as_string());
    _orientation = orientationOf(map.attribute("orientation").as_string());
    // The stagger axis is 0 for "x" and 1 for anything else, including no attribute. The stagger
    // index is 1 for "even" and 0 otherwise.
    _staggerAxis = std::strcmp(map.attribute("staggeraxis").as_string(), "x") == 0 ? 0 : 1;
    _staggerIndex = std::strcmp(map.attribute("staggerindex").as_string(), "even") == 0 ? 1 : 0;
    _hexSideLength = map.attribute("hexsidelength").as_int();
    _mapSize = Size(map.attribute("width").as_float(), map.attribute("height").as_float());
    _tileSize = Size(map.attribute("tilewidth").as_float(), map.attribute("tileheight").as_float());
    // Every test is written so that it must hold. This way NaN sizes fail too, since every
    // comparison with NaN is false.
    if (!(_mapSize.width >= 0 && _mapSize.height >= 0 && _tileSize.width >= 0 && _tileSize.height >= 0 &&
          _mapSize.width * _mapSize.height <= kMaxLayerTiles && _tileSize.width < 65536 && _tileSize.height < 65536)) {
        log("TMX: '%s' declares a map size it cannot have", mapName());
        return false;
    }
    readProperties(map, &_properties);
    return true;
}

bool TMXMapInfo::readTileset(const pugi::xml_node& node, const std::string& dir) {
    auto* ts = new TMXTilesetInfo();
    // The tileset is stored before it is validated. After pushBack, release() leaves the Vector's
    // reference as the one that keeps it.
    _tilesets.pushBack(ts);
    ts->release();
    // An external tileset keeps the map's firstgid; its own is ignored.
    ts->_firstGid = static_cast<uint32_t>(std::max(0, node.attribute("firstgid").as_int()));
    // The tsx document is declared outside the if because set points into it and must stay valid
    // after the block.
    pugi::xml_document tsxDoc;
    pugi::xml_node set = node;
    std::string imageDir = dir;
    // as_string(nullptr) gives null when there is no source attribute, so only external tilesets
    // enter this branch.
    if (const char* source = node.attribute("source").as_string(nullptr)) {
        const std::string tsxPath = FileUtils::getInstance()->fullPathForFilename(resolve(dir, source));
        const std::string tsx = tsxPath.empty() ? std::string() : FileUtils::getInstance()->getStringFromFile(tsxPath);
        if (tsx.empty() || !tsxDoc.load_buffer(tsx.data(), tsx.size()) || !tsxDoc.child("tileset")) {
            log("TMX: '%s' names tileset '%s', which cannot be read", mapName(), source);
            return false;
        }
        set = tsxDoc.child("tileset");
        // Images named inside a .tsx resolve against that file's own directory, not the map's.
        imageDir = directoryOf(tsxPath);
    }
    ts->_name = set.attribute("name").as_string();
    // A negative spacing or margin is clamped to 0.
    ts->_spacing = std::max(0, set.attribute("spacing").as_int());
    ts->_margin = std::max(0, set.attribute("margin").as_int());
    ts->_tileSize = Size(set.attribute("tilewidth").as_float(), set.attribute("tileheight").as_float());
    if (!(ts->_tileSize.width >= 0 && ts->_tileSize.width < 65536 && ts->_tileSize.height >= 0 &&
          ts->_tileSize.height < 65536)) {
        log("TMX: '%s' declares a tile size it cannot have", mapName());
        return false;
    }
    if (pugi::xml_node off = set.child("tileoffset"))
        ts->_tileOffset = Vec2(off.attribute("x").as_float(), off.attribute("y").as_float());
    if (pugi::xml_node image = set.child("image"))
        ts->_sourceImage = resolve(imageDir, image.attribute("source").as_string());
    // Properties are keyed by firstGid plus the tile id. Tiles without properties are not stored,
    // and a later tileset overwrites a gid an earlier one already set.
    for (pugi::xml_node tile : set.children("tile")) {
        const uint32_t gid = ts->_firstGid + tile.attribute("id").as_uint();
        TMXProperties props;
        readProperties(tile, &props);
        if (!props.empty()) _tileProperties[gid] = props;
    }
    return true;
}

bool TMXMapInfo::collectLayers(const pugi::xml_node& parent, const Group& group, int depth,
                               std::vector<Entry>* out) const {
    // Children with other tags, such as tileset and properties, are skipped here.
    for (pugi::xml_node node : parent.children()) {
        const std::string tag = node.name();
        if (tag == "layer" || tag == "objectgroup" || tag == "imagelayer") {
            out->push_back(Entry{node, group});
        } else if (tag == "group") {
            // The map's own children sit at depth 0, so kMaxGroupDepth levels of nested groups are
            // accepted and one more is refused. The bound also limits the recursion.
            if (depth == kMaxGroupDepth) {
                log("TMX: '%s' refused: its groups nest deeper than %d", mapName(), kMaxGroupDepth);
                return false;
            }
            if (!collectLayers(node, group.inner(node), depth + 1, out)) return false;
        }
    }
    return true;
}

bool TMXMapInfo::checkTileCount(const std::vector<Entry>& entries) const {
    // The sum is kept in 64 bits so that layers just under the per-layer limit cannot overflow it.
    int64_t total = 0;
    for (const Entry& e : entries) {
        if (std::strcmp(e.node.name(), "layer") != 0) continue;
        // Sizes a layer cannot have are refused with its own reason when it is read.
        const int64_t w = e.node.attribute("width").as_int(), h = e.node.attribute("height").as_int();
        if (w > 0 && h > 0 && w * h <= kMaxLayerTiles) total += w * h;
    }
    if (total <= kMaxMapTiles) return true;
    log("TMX: '%s' refused: its layers hold %lld tiles, more than the %lld a map may hold", mapName(),
        static_cast<long long>(total), static_cast<long long>(kMaxMapTiles));
    return false;
}

bool TMXMapInfo::readLayer(const pugi::xml_node& node, const Group& group) {
    auto* layer = new TMXLayerInfo();
    // _order counts the tile layers and image layers read so far, not object groups. The map node
    // uses it to interleave image layers with tile layers in file order.
    layer->_order = static_cast<int>(_layers.size() + _imageLayers.size());
    _layers.pushBack(layer);
    layer->release();
    layer->_name = node.attribute("name").as_string();
    const int w = node.attribute("width").as_int(), h = node.attribute("height").as_int();
    // The product is taken in 64 bits, so sizes near the int limit cannot wrap past the check. A
    // width or height of 0 passes and gives a layer with no tiles.
    if (w < 0 || h < 0 || int64_t(w) * h > kMaxLayerTiles) {
        log("TMX: layer '%s' of '%s' declares a size it cannot have", layer->_name.c_str(), mapName());
        return false;
    }
    layer->_layerSize = Size(static_cast<float>(w), static_cast<float>(h));
    layer->_visible = group.visible && node.attribute("visible").as_int(1) != 0;
    // The opacities multiply before scaling: group 0.5 times layer 0.5 gives 0.25, and 0.25 × 255
    // = 63.75 rounds to 64.
    layer->_opacity = static_cast<uint8_t>(std::lround(255.0f * group.opacity * opacityOf(node)));
    layer->_offset = group.offset + offsetOf(node);
    readProperties(node, &layer->_properties);
    const std::string problem = readLayerData(node.child("data"), size_t(w) * size_t(h), &layer->_tiles);
    if (!problem.empty()) {
        log("TMX: layer '%s' of '%s' refused: %s", layer->_name.c_str(), mapName(), problem.c_str());
        return false;
    }
    return true;
}

void TMXMapInfo::readObjectGroup(const pugi::xml_node& node, const Group& group) {
    auto* objects = new TMXObjectGroup();
    _objectGroups.pushBack(objects);
    objects->release();
    objects->_groupName = node.attribute("name").as_string();
    // The group's own x and y count in tiles; the groups around it shift it in pixels.
    objects->_positionOffset =
        Vec2(node.attribute("x").as_float() * _tileSize.width, node.attribute("y").as_float() * _tileSize.height) +
        group.offset;
    readProperties(node, &objects->_properties);
    const float mapPixelHeight = _mapSize.height * _tileSize.height;
    for (pugi::xml_node o : node.children("object")) {
        TMXObject object;
        object.id = o.attribute("id").as_int();
        object.gid = o.attribute("gid").as_uint();
        object.name = o.attribute("name").as_string();
        object.type = o.attribute("type").as_string();
        object.width = o.attribute("width").as_float();
        object.height = o.attribute("height").as_float();
        object.rotation = o.attribute("rotation").as_float();
        object.x = o.attribute("x").as_float() + objects->_positionOffset.x;
        // Tiled counts y down from the top; the scene counts up from the bottom.
        object.y = mapPixelHeight - o.attribute("y").as_float() - objects->_positionOffset.y - object.height;
        // Polygon and polyline points are stored as read, without the y flip applied to the
        // object's x and y.
        if (pugi::xml_node p = o.child("polygon")) object.points = readPoints(p.attribute("points").as_string());
        if (pugi::xml_node p = o.child("polyline"))
            object.polylinePoints = readPoints(p.attribute("points").as_string());
        readProperties(o, &object.properties);
        objects->_objects.push_back(std::move(object));
    }
}

void TMXMapInfo::readImageLayer(const pugi::xml_node& node, const Group& group, const std::string& dir) {
    auto* layer = new TMXImageLayerInfo();
    layer->_order = static_cast<int>(_layers.size() + _imageLayers.size());
    _imageLayers.pushBack(layer);
    layer->release();
    layer->_name = node.attribute("name").as_string();
    const char* source = node.child("image").attribute("source").as_string();
    // An image layer without a source keeps an empty _sourceImage, which the map node logs as
    // unloadable and skips.
    if (*source != '\0') layer->_sourceImage = resolve(dir, source);
    layer->_visible = group.visible && node.attribute("visible").as_int(1) != 0;
    layer->_opacity = static_cast<uint8_t>(std::lround(255.0f * group.opacity * opacityOf(node)));
    layer->_offset = group.offset + offsetOf(node);
    readProperties(node, &layer->_properties);
}

}  // namespace cocos2d
