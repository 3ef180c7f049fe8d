// Reading Tiled maps: the map, its tilesets (inline or .tsx), layers in every encoding Tiled
// writes, object groups and properties.
#include "2d/TMXXMLParser.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "base/Utils.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

namespace cocos2d {

namespace {

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string resolve(const std::string& dir, const std::string& file) {
    if (file.empty() || file[0] == '/' || dir.empty()) return file;
    return dir + file;
}

void readProperties(const pugi::xml_node& owner, TMXProperties* out) {
    for (pugi::xml_node p : owner.child("properties").children("property")) {
        // Multi-line values are the element's text rather than an attribute.
        pugi::xml_attribute value = p.attribute("value");
        (*out)[p.attribute("name").as_string()] = value ? value.as_string() : p.child_value();
    }
}

std::vector<Vec2> readPoints(const char* text) {
    std::vector<Vec2> points;
    const char* s = text;
    while (*s != '\0') {
        char* end = nullptr;
        const float x = std::strtof(s, &end);
        if (end == s || *end != ',') break;
        s = end + 1;
        const float y = std::strtof(s, &end);
        if (end == s) break;
        points.emplace_back(x, y);
        s = end;
        while (*s == ' ') ++s;
    }
    return points;
}

// gids from the decoded bytes: little-endian 32-bit words.
void wordsToGids(const unsigned char* bytes, size_t length, std::vector<uint32_t>* out) {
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
    if (data.child("chunk")) return "infinite maps (chunked data) are not supported";
    if (encoding == "base64") {
        std::vector<unsigned char> bytes;
        if (!utils::decodeBase64(data.child_value(), &bytes)) return "its base64 data does not decode";
        if (compression.empty()) {
            if (bytes.size() != expected * 4) return "its data does not match the declared size";
            wordsToGids(bytes.data(), bytes.size(), tiles);
        } else if (compression == "zlib" || compression == "gzip") {
            unsigned char* inflated = nullptr;
            // One word more than expected is enough to tell an oversized stream from the right one.
            const ssize_t n = ZipUtils::inflateMemoryWithLimit(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                                               &inflated, static_cast<ssize_t>(expected * 4 + 4));
            const bool ok = n == static_cast<ssize_t>(expected * 4);
            if (ok) wordsToGids(inflated, static_cast<size_t>(n), tiles);
            std::free(inflated);
            if (!ok) return "its data does not inflate to the declared size";
        } else {
            return "compression '" + compression + "' is not supported";
        }
    } else if (encoding == "csv") {
        const char* s = data.child_value();
        tiles->reserve(expected);
        while (*s != '\0') {
            while (*s == ' ' || *s == '\n' || *s == '\r' || *s == '\t' || *s == ',') ++s;
            if (*s == '\0') break;
            char* end = nullptr;
            const unsigned long long v = std::strtoull(s, &end, 10);
            if (end == s || v > 0xFFFFFFFFull) return "its csv data holds something that is not a gid";
            if (tiles->size() == expected) return "its data does not match the declared size";
            tiles->push_back(static_cast<uint32_t>(v));
            s = end;
        }
    } else if (encoding.empty()) {
        for (pugi::xml_node t : data.children("tile")) {
            if (tiles->size() == expected) return "its data does not match the declared size";
            tiles->push_back(static_cast<uint32_t>(t.attribute("gid").as_ullong()));
        }
    } else {
        return "encoding '" + encoding + "' is not supported";
    }
    if (tiles->size() != expected) return "its data does not match the declared size";
    return std::string();
}

int orientationOf(const std::string& name) {
    if (name == "isometric") return TMXOrientationIso;
    if (name == "hexagonal") return TMXOrientationHex;
    if (name == "staggered") return TMXOrientationStaggered;
    return TMXOrientationOrtho;
}

}  // namespace

std::string TMXObjectGroup::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? std::string() : it->second;
}

const TMXObject* TMXObjectGroup::getObject(const std::string& name) const {
    for (const TMXObject& o : _objects)
        if (o.name == name) return &o;
    return nullptr;
}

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
    const std::string text = full.empty() ? std::string() : FileUtils::getInstance()->getStringFromFile(full);
    if (text.empty()) {
        log("TMX: cannot read '%s'", tmxFile.c_str());
        return nullptr;
    }
    auto* info = new TMXMapInfo();
    info->_tmxFileName = full;
    info->_resources = directoryOf(full);
    if (info->parse(text, info->_resources)) return static_cast<TMXMapInfo*>(info->autorelease());
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new TMXMapInfo();
    info->_resources = resourcePath;
    std::string dir = resourcePath;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (info->parse(tmxString, dir)) return static_cast<TMXMapInfo*>(info->autorelease());
    delete info;
    return nullptr;
}

bool TMXMapInfo::parse(const std::string& text, const std::string& dir) {
    const char* what = _tmxFileName.empty() ? "<xml>" : _tmxFileName.c_str();
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) {
        log("TMX: '%s' is not XML", what);
        return false;
    }
    pugi::xml_node map = doc.child("map");
    if (!map) {
        log("TMX: '%s' has no map element", what);
        return false;
    }
    if (std::strcmp(map.attribute("version").as_string("1.0"), "1.0") != 0)
        log("TMX: '%s' has version %s; reading it as 1.0", what, map.attribute("version").as_string());
    _orientation = orientationOf(map.attribute("orientation").as_string());
    _staggerAxis = std::strcmp(map.attribute("staggeraxis").as_string(), "x") == 0 ? 0 : 1;
    _staggerIndex = std::strcmp(map.attribute("staggerindex").as_string(), "even") == 0 ? 1 : 0;
    _hexSideLength = map.attribute("hexsidelength").as_int();
    _mapSize = Size(map.attribute("width").as_float(), map.attribute("height").as_float());
    _tileSize = Size(map.attribute("tilewidth").as_float(), map.attribute("tileheight").as_float());
    if (!(_mapSize.width >= 0 && _mapSize.height >= 0 && _tileSize.width >= 0 && _tileSize.height >= 0 &&
          _mapSize.width * _mapSize.height <= kMaxLayerTiles && _tileSize.width < 65536 && _tileSize.height < 65536)) {
        log("TMX: '%s' declares a map size it cannot have", what);
        return false;
    }
    readProperties(map, &_properties);
    const float mapPixelHeight = _mapSize.height * _tileSize.height;

    for (pugi::xml_node node : map.children()) {
        const std::string tag = node.name();
        if (tag == "tileset") {
            auto* ts = new TMXTilesetInfo();
            _tilesets.pushBack(ts);
            ts->release();
            // An external tileset keeps the map's firstgid; its own is ignored.
            ts->_firstGid = static_cast<uint32_t>(std::max(0, node.attribute("firstgid").as_int()));
            pugi::xml_document tsxDoc;
            pugi::xml_node set = node;
            std::string imageDir = dir;
            if (const char* source = node.attribute("source").as_string(nullptr)) {
                const std::string tsxPath = FileUtils::getInstance()->fullPathForFilename(resolve(dir, source));
                const std::string tsx = tsxPath.empty() ? std::string() : FileUtils::getInstance()->getStringFromFile(tsxPath);
                if (tsx.empty() || !tsxDoc.load_buffer(tsx.data(), tsx.size()) || !tsxDoc.child("tileset")) {
                    log("TMX: '%s' names tileset '%s', which cannot be read", what, source);
                    return false;
                }
                set = tsxDoc.child("tileset");
                imageDir = directoryOf(tsxPath);
            }
            ts->_name = set.attribute("name").as_string();
            ts->_spacing = std::max(0, set.attribute("spacing").as_int());
            ts->_margin = std::max(0, set.attribute("margin").as_int());
            ts->_tileSize = Size(set.attribute("tilewidth").as_float(), set.attribute("tileheight").as_float());
            if (!(ts->_tileSize.width >= 0 && ts->_tileSize.width < 65536 && ts->_tileSize.height >= 0 &&
                  ts->_tileSize.height < 65536)) {
                log("TMX: '%s' declares a tile size it cannot have", what);
                return false;
            }
            if (pugi::xml_node off = set.child("tileoffset"))
                ts->_tileOffset = Vec2(off.attribute("x").as_float(), off.attribute("y").as_float());
            if (pugi::xml_node image = set.child("image"))
                ts->_sourceImage = resolve(imageDir, image.attribute("source").as_string());
            for (pugi::xml_node tile : set.children("tile")) {
                const uint32_t gid = ts->_firstGid + tile.attribute("id").as_uint();
                TMXProperties props;
                readProperties(tile, &props);
                if (!props.empty()) _tileProperties[gid] = props;
            }
        } else if (tag == "layer") {
            auto* layer = new TMXLayerInfo();
            _layers.pushBack(layer);
            layer->release();
            layer->_name = node.attribute("name").as_string();
            const int w = node.attribute("width").as_int(), h = node.attribute("height").as_int();
            if (w < 0 || h < 0 || int64_t(w) * h > kMaxLayerTiles) {
                log("TMX: layer '%s' of '%s' declares a size it cannot have", layer->_name.c_str(), what);
                return false;
            }
            layer->_layerSize = Size(static_cast<float>(w), static_cast<float>(h));
            layer->_visible = node.attribute("visible").as_int(1) != 0;
            const float opacity = node.attribute("opacity").as_float(1.0f);
            layer->_opacity = static_cast<uint8_t>(std::lround(255.0f * std::min(1.0f, std::max(0.0f, opacity))));
            layer->_offset = Vec2(node.attribute("offsetx").as_float(), node.attribute("offsety").as_float());
            readProperties(node, &layer->_properties);
            const std::string problem = readLayerData(node.child("data"), size_t(w) * size_t(h), &layer->_tiles);
            if (!problem.empty()) {
                log("TMX: layer '%s' of '%s' refused: %s", layer->_name.c_str(), what, problem.c_str());
                return false;
            }
        } else if (tag == "objectgroup") {
            auto* group = new TMXObjectGroup();
            _objectGroups.pushBack(group);
            group->release();
            group->_groupName = node.attribute("name").as_string();
            group->_positionOffset = Vec2(node.attribute("x").as_float() * _tileSize.width,
                                          node.attribute("y").as_float() * _tileSize.height);
            readProperties(node, &group->_properties);
            for (pugi::xml_node o : node.children("object")) {
                TMXObject object;
                object.id = o.attribute("id").as_int();
                object.gid = o.attribute("gid").as_uint();
                object.name = o.attribute("name").as_string();
                object.type = o.attribute("type").as_string();
                object.width = o.attribute("width").as_float();
                object.height = o.attribute("height").as_float();
                object.rotation = o.attribute("rotation").as_float();
                object.x = o.attribute("x").as_float() + group->_positionOffset.x;
                // Tiled counts y down from the top; the scene counts up from the bottom.
                object.y = mapPixelHeight - o.attribute("y").as_float() - group->_positionOffset.y - object.height;
                if (pugi::xml_node p = o.child("polygon")) object.points = readPoints(p.attribute("points").as_string());
                if (pugi::xml_node p = o.child("polyline"))
                    object.polylinePoints = readPoints(p.attribute("points").as_string());
                readProperties(o, &object.properties);
                group->_objects.push_back(std::move(object));
            }
        }
    }
    return true;
}

}  // namespace cocos2d
