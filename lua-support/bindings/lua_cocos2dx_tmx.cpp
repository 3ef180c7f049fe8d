// Lua API of the tile maps: ccexp.TMXTiledMap, ccexp.TMXLayer and cc.TMXObjectGroup in the stock
// shapes, with the show-size creator and setter.
#include "lua_cocos2dx_tmx.h"

#include "2d/Sprite.h"
#include "2d/TMXTiledMap.h"
#include "LuaBinding.h"

using namespace cocos2d;
using cocos2d::experimental::TMXLayer;
using cocos2d::experimental::TMXTiledMap;

namespace {

// These Lua type names are used both to check self and to tag returned objects: getLayer returns a
// kLayer value, and getObjectGroup returns a kGroup value.
const char kMap[] = "ccexp.TMXTiledMap";
const char kLayer[] = "ccexp.TMXLayer";
const char kGroup[] = "cc.TMXObjectGroup";

// Builds a new table of name-to-value strings. Lengths are passed explicitly so text with embedded
// zero bytes survives, and lua_rawset skips any metamethods.
void pushProperties(lua_State* L, const TMXProperties& props) {
    lua_newtable(L);
    for (const auto& kv : props) {
        lua_pushlstring(L, kv.first.data(), kv.first.size());
        lua_pushlstring(L, kv.second.data(), kv.second.size());
        lua_rawset(L, -3);
    }
}

// Points become a 1-based Lua array, each element converted by vec2_to_luaval; an empty vector
// gives an empty table.
void pushPoints(lua_State* L, const std::vector<Vec2>& points) {
    lua_newtable(L);
    for (size_t i = 0; i < points.size(); ++i) {
        vec2_to_luaval(L, points[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// The stock object dictionary: its properties, then the fixed keys.
void pushObject(lua_State* L, const TMXObject& o) {
    // Properties are stored first, so a property with the same name as a fixed key, such as "x" or
    // "name", is overwritten by the fixed value below.
    pushProperties(L, o.properties);
    // setNumber stores into the table at -2 because the number has just been pushed above it.
    auto setNumber = [L](const char* key, double v) {
        lua_pushnumber(L, v);
        lua_setfield(L, -2, key);
    };
    lua_pushstring(L, o.name.c_str());
    lua_setfield(L, -2, "name");
    lua_pushstring(L, o.type.c_str());
    lua_setfield(L, -2, "type");
    setNumber("x", o.x);
    setNumber("y", o.y);
    setNumber("width", o.width);
    setNumber("height", o.height);
    setNumber("rotation", o.rotation);
    setNumber("id", o.id);
    // gid, points and polylinePoints are set only when present, so scripts see nil for a zero gid
    // or an empty point list; the other fixed keys are always set.
    if (o.gid != 0) setNumber("gid", o.gid);
    if (!o.points.empty()) {
        pushPoints(L, o.points);
        lua_setfield(L, -2, "points");
    }
    if (!o.polylinePoints.empty()) {
        pushPoints(L, o.polylinePoints);
        lua_setfield(L, -2, "polylinePoints");
    }
}

// getProperty(name) and getProperties() of the map, its layers and object groups.
template <class T>
int propertyOf(lua_State* L, const char* type, const char* binding) {
    // The Lua method name is always "getProperty" while the binding name varies, so one template
    // serves the map, the layer and the object group, each taking exactly one name.
    auto c = luab_member<T>(L, type, "getProperty", binding);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getProperty(name));
    return c.fail(1);
}
template <class T>
int propertiesOf(lua_State* L, const char* type, const char* binding) {
    auto c = luab_member<T>(L, type, "getProperties", binding);
    if (c.argc != 0) return c.fail(0);
    // A new table is built on each call, so changing it from Lua leaves the object's properties
    // unchanged.
    pushProperties(L, c.self->getProperties());
    return 1;
}

// ---- ccexp.TMXTiledMap

int lua_cocos2dx_experimental_TMXTiledMap_create(lua_State* L) {
    auto c = luab_static(L, kMap, "create", __func__);
    std::string file;
    if (c.argc == 1 && c.arg(2, &file)) return c.ret(TMXTiledMap::create(file), kMap);
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXTiledMap_createWithXML(lua_State* L) {
    auto c = luab_static(L, kMap, "createWithXML", __func__);
    std::string xml, dir;
    // createWithXML needs both the XML text and then the resource directory; if either is missing,
    // the two-argument form is reported.
    if (c.argc == 2 && c.arg(2, &xml) && c.arg(3, &dir)) return c.ret(TMXTiledMap::createWithXML(xml, dir), kMap);
    return c.fail(2);
}

int lua_cocos2dx_experimental_TMXTiledMap_createWithShowSize(lua_State* L) {
    auto c = luab_static(L, kMap, "createWithShowSize", __func__);
    std::string file;
    Size size;
    // createWithShowSize takes a Size after the file name, and both must parse or the two-argument
    // form is reported.
    if (c.argc == 2 && c.arg(2, &file) && c.arg(3, &size))
        return c.ret(TMXTiledMap::createWithShowSize(file, size), kMap);
    return c.fail(2);
}

int lua_cocos2dx_experimental_TMXTiledMap_getLayer(lua_State* L) {
    auto c = luab_member<TMXTiledMap>(L, kMap, "getLayer", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getLayer(name), kLayer);
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXTiledMap_getObjectGroup(lua_State* L) {
    auto c = luab_member<TMXTiledMap>(L, kMap, "getObjectGroup", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getObjectGroup(name), kGroup);
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXTiledMap_getObjectGroups(lua_State* L) {
    auto c = luab_member<TMXTiledMap>(L, kMap, "getObjectGroups", __func__);
    if (c.argc != 0) return c.fail(0);
    return c.ret(c.self->getObjectGroups());
}

int lua_cocos2dx_experimental_TMXTiledMap_getProperty(lua_State* L) {
    return propertyOf<TMXTiledMap>(L, kMap, __func__);
}

int lua_cocos2dx_experimental_TMXTiledMap_getProperties(lua_State* L) {
    return propertiesOf<TMXTiledMap>(L, kMap, __func__);
}

int lua_cocos2dx_experimental_TMXTiledMap_getPropertiesForGID(lua_State* L) {
    auto c = luab_member<TMXTiledMap>(L, kMap, "getPropertiesForGID", __func__);
    int gid = 0;
    if (c.argc == 1 && c.arg(2, &gid)) {
        // The properties for a gid come back as a new string table, in the same shape as
        // getProperties.
        pushProperties(L, c.self->getPropertiesForGID(gid));
        return 1;
    }
    return c.fail(1);
}

// ---- ccexp.TMXLayer

int lua_cocos2dx_experimental_TMXLayer_getTileGIDAt(lua_State* L) {
    auto c = luab_member<TMXLayer>(L, kLayer, "getTileGIDAt", __func__);
    Vec2 pos;
    if (c.argc == 1 && c.arg(2, &pos)) return c.ret(c.self->getTileGIDAt(pos));
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXLayer_setTileGID(lua_State* L) {
    auto c = luab_member<TMXLayer>(L, kLayer, "setTileGID", __func__);
    unsigned int gid = 0, flags = 0;
    Vec2 pos;
    // The flags argument is read only when three arguments were given, because of the
    // short-circuit. setTileGID(5, pos) passes flags 0, while setTileGID(5, pos,
    // cc.TMX_TILE_HORIZONTAL_FLAG) passes 0x80000000, which fits in the unsigned int.
    if ((c.argc == 2 || c.argc == 3) && c.arg(2, &gid) && c.arg(3, &pos) && (c.argc == 2 || c.arg(4, &flags))) {
        c.self->setTileGID(gid, pos, static_cast<TMXTileFlags>(flags));
        return c.returnSelf();
    }
    return c.fail(2);
}

int lua_cocos2dx_experimental_TMXLayer_removeTileAt(lua_State* L) {
    auto c = luab_member<TMXLayer>(L, kLayer, "removeTileAt", __func__);
    Vec2 pos;
    if (c.argc == 1 && c.arg(2, &pos)) {
        c.self->removeTileAt(pos);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXLayer_getTileAt(lua_State* L) {
    auto c = luab_member<TMXLayer>(L, kLayer, "getTileAt", __func__);
    Vec2 pos;
    // The tile is pushed as "cc.Sprite".
    if (c.argc == 1 && c.arg(2, &pos)) return c.ret(c.self->getTileAt(pos), "cc.Sprite");
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXLayer_getPositionAt(lua_State* L) {
    auto c = luab_member<TMXLayer>(L, kLayer, "getPositionAt", __func__);
    Vec2 pos;
    if (c.argc == 1 && c.arg(2, &pos)) return c.ret(c.self->getPositionAt(pos));
    return c.fail(1);
}

int lua_cocos2dx_experimental_TMXLayer_getProperty(lua_State* L) { return propertyOf<TMXLayer>(L, kLayer, __func__); }

int lua_cocos2dx_experimental_TMXLayer_getProperties(lua_State* L) {
    return propertiesOf<TMXLayer>(L, kLayer, __func__);
}

// ---- cc.TMXObjectGroup

int lua_cocos2dx_TMXObjectGroup_getGroupName(lua_State* L) {
    return luab_getter(L, kGroup, "getGroupName", __func__, &TMXObjectGroup::getGroupName);
}
int lua_cocos2dx_TMXObjectGroup_getProperty(lua_State* L) { return propertyOf<TMXObjectGroup>(L, kGroup, __func__); }
int lua_cocos2dx_TMXObjectGroup_getProperties(lua_State* L) {
    return propertiesOf<TMXObjectGroup>(L, kGroup, __func__);
}
int lua_cocos2dx_TMXObjectGroup_getObject(lua_State* L) {
    auto c = luab_member<TMXObjectGroup>(L, kGroup, "getObject", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) {
        // A missing name gives an empty table rather than nil, so scripts have to check for
        // contents, not for nil.
        const TMXObject* o = c.self->getObject(name);
        if (o != nullptr) {
            pushObject(L, *o);
        } else {
            lua_newtable(L);
        }
        return 1;
    }
    return c.fail(1);
}
int lua_cocos2dx_TMXObjectGroup_getObjects(lua_State* L) {
    auto c = luab_member<TMXObjectGroup>(L, kGroup, "getObjects", __func__);
    if (c.argc != 0) return c.fail(0);
    lua_newtable(L);
    const auto& objects = c.self->getObjects();
    // Objects keep their group order in a 1-based array, and each is built by pushObject in the
    // same shape that getObject returns.
    for (size_t i = 0; i < objects.size(); ++i) {
        pushObject(L, objects[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// The chunk runs once at registration. `cc = cc or {}` keeps any existing cc table, and the chunk
// then adds the four orientation values and the three tile flip bits.
const char kConstants[] = R"lua(
cc = cc or {}
cc.TMX_ORIENTATION_ORTHO, cc.TMX_ORIENTATION_HEX, cc.TMX_ORIENTATION_ISO, cc.TMX_ORIENTATION_STAGGERED = 0, 1, 2, 3
cc.TMX_TILE_HORIZONTAL_FLAG, cc.TMX_TILE_VERTICAL_FLAG, cc.TMX_TILE_DIAGONAL_FLAG = 0x80000000, 0x40000000, 0x20000000
)lua";

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each LuabClass pairs a Lua type name with a binding name text, and the LUAB_FORWARD entries in
// register_all_cocos2dx_tmx take these objects.
const LuabClass<TMXTiledMap> kTMXTiledMapClass{kMap, "lua_cocos2dx_experimental_TMXTiledMap"};
const LuabClass<TMXLayer> kTMXLayerClass{kLayer, "lua_cocos2dx_experimental_TMXLayer"};
const LuabClass<TMXObjectGroup> kTMXObjectGroupClass{kGroup, "lua_cocos2dx_TMXObjectGroup"};
}  // namespace

int register_all_cocos2dx_tmx(lua_State* L) {
    // Object groups are registered with the base name cc.Ref, while the layer and map below use
    // cc.Node.
    luab_register_class<TMXObjectGroup>(L, kGroup, "cc.Ref",
                                        {{"getGroupName", lua_cocos2dx_TMXObjectGroup_getGroupName},
                                         LUAB_FORWARD(kTMXObjectGroupClass, getter, getPositionOffset),
                                         {"getProperty", lua_cocos2dx_TMXObjectGroup_getProperty},
                                         {"getProperties", lua_cocos2dx_TMXObjectGroup_getProperties},
                                         {"getObject", lua_cocos2dx_TMXObjectGroup_getObject},
                                         {"getObjects", lua_cocos2dx_TMXObjectGroup_getObjects}});
    luab_register_class<TMXLayer>(L, kLayer, "cc.Node",
                                  {{"getTileGIDAt", lua_cocos2dx_experimental_TMXLayer_getTileGIDAt},
                                   {"setTileGID", lua_cocos2dx_experimental_TMXLayer_setTileGID},
                                   {"removeTileAt", lua_cocos2dx_experimental_TMXLayer_removeTileAt},
                                   {"getTileAt", lua_cocos2dx_experimental_TMXLayer_getTileAt},
                                   {"getPositionAt", lua_cocos2dx_experimental_TMXLayer_getPositionAt},
                                   {"getProperty", lua_cocos2dx_experimental_TMXLayer_getProperty},
                                   {"getProperties", lua_cocos2dx_experimental_TMXLayer_getProperties},
                                   LUAB_FORWARD(kTMXLayerClass, getter, getLayerName),
                                   LUAB_FORWARD(kTMXLayerClass, setter, setLayerName),
                                   LUAB_FORWARD(kTMXLayerClass, getter, getLayerSize),
                                   LUAB_FORWARD(kTMXLayerClass, getter, getMapTileSize),
                                   LUAB_FORWARD(kTMXLayerClass, getter, getLayerOrientation)});
    luab_register_class<TMXTiledMap>(
        L, kMap, "cc.Node",
        {{"getLayer", lua_cocos2dx_experimental_TMXTiledMap_getLayer},
         {"getObjectGroup", lua_cocos2dx_experimental_TMXTiledMap_getObjectGroup},
         {"getObjectGroups", lua_cocos2dx_experimental_TMXTiledMap_getObjectGroups},
         {"getProperty", lua_cocos2dx_experimental_TMXTiledMap_getProperty},
         {"getProperties", lua_cocos2dx_experimental_TMXTiledMap_getProperties},
         {"getPropertiesForGID", lua_cocos2dx_experimental_TMXTiledMap_getPropertiesForGID},
         LUAB_FORWARD(kTMXTiledMapClass, getter, getMapSize),
         LUAB_FORWARD(kTMXTiledMapClass, getter, getTileSize),
         LUAB_FORWARD(kTMXTiledMapClass, getter, getMapOrientation),
         LUAB_FORWARD(kTMXTiledMapClass, getter, getLayerNum),
         LUAB_FORWARD(kTMXTiledMapClass, getter, getResourceFile),
         {"create", lua_cocos2dx_experimental_TMXTiledMap_create},
         {"createWithXML", lua_cocos2dx_experimental_TMXTiledMap_createWithXML},
         {"createWithShowSize", lua_cocos2dx_experimental_TMXTiledMap_createWithShowSize},
         LUAB_FORWARD(kTMXTiledMapClass, setter, setShowWinSize)});
    // sizeof minus one leaves out the terminating zero byte, and a chunk name starting with "=" is
    // used as written in Lua error messages. A load or run failure leaves one error message on the
    // stack, which is popped, and registration still returns 1.
    if (luaL_loadbuffer(L, kConstants, sizeof(kConstants) - 1, "=[cc tmx constants]") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
    return 1;
}
