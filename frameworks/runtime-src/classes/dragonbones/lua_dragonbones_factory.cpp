// Lua bindings of the factory side of the db module: "db.BaseFactory" and "db.DragonBonesData".
#include <algorithm>
#include <cstring>

#include "dragonbones/lua_dragonbones_factory.h"
#include "dragonbones/lua_dragonbones_support.h"
#include "factory/BaseFactory.h"

using namespace dragonBones;
using namespace dbbind;

namespace {

// This kFactory names db.BaseFactory. The cocos bindings have their own kFactory for db.CCFactory,
// and each sits in its own file's anonymous namespace.
const DbClass kFactory{"db.BaseFactory", "BaseFactory"};
const DbClass kData{"db.DragonBonesData", "DragonBonesData"};

// (name, dispose = true) for the two removals.
int removeByName(lua_State* L, const char* binding, void (BaseFactory::*op)(const std::string&, bool)) {
    // op is removeDragonBonesData or removeTextureAtlasData. ("hero") calls op("hero", true), and
    // ("hero", false) calls op("hero", false).
    auto c = member<BaseFactory>(L, kFactory, binding);
    if (c.argc >= 1 && c.argc <= 2) {
        std::string name;
        bool dispose = true;
        if (c.convert(c.argc, &name, &dispose)) {
            (c.self->*op)(name, dispose);
            return c.returnSelf();
        }
    }
    return c.finish(1);
}

// (data, name = "") for the two additions. The factory owns what it keeps, so data that Lua made
// stops being Lua's; data that the name already holds is left alone and stays Lua's.
template <class D>
int addByName(lua_State* L, const char* binding, const char* dataType, void (BaseFactory::*op)(D*, const std::string&),
              bool (*kept)(const BaseFactory&, const D*, const std::string&)) {
    // D is DragonBonesData or TextureAtlasData. Afterwards, kept tells whether the factory now
    // holds this exact pointer under the name it used.
    auto c = member<BaseFactory>(L, kFactory, binding);
    if (c.argc >= 1 && c.argc <= 2) {
        // true refuses nil, so op never receives a null data pointer, and data.p->name below is
        // always readable.
        auto data = obj<D>(dataType, true);
        std::string name;
        if (c.convert(c.argc, &data, &name)) {
            (c.self->*op)(data.p, name);
            // An empty name means the data's own name is used for the check. For example, adding d
            // with d.name "hero" and no name looks up "hero", and releaseOwnership drops Lua's
            // claim only if d itself is found there. When an earlier "hero" is already there, d
            // stays with Lua's collector.
            if (kept(*c.self, data.p, name.empty() ? data.p->name : name)) releaseOwnership(L, data.p);
            return c.returnSelf();
        }
    }
    return c.finish(1);
}

bool keptData(const BaseFactory& factory, const DragonBonesData* data, const std::string& name) {
    // Compares pointers, not contents, so an equal but different object under the name does not
    // count.
    return factory.getDragonBonesData(name) == data;
}
bool keptAtlas(const BaseFactory& factory, const TextureAtlasData* atlas, const std::string& name) {
    // One name can hold several atlases. A null list means the name holds none.
    const auto* atlases = factory.getTextureAtlasData(name);
    // Searched by pointer, so only this very atlas counts as kept.
    return atlases != nullptr && std::find(atlases->begin(), atlases->end(), atlas) != atlases->end();
}

// The list of names to exclude from a skin swap: only nil converts.
constexpr const char* kNameList = "std::vector<std::basic_string<char>, std::allocator<std::basic_string<char> > >*";

int collectData(lua_State* L) {
    // The data goes back to the runtime's pool instead of being deleted, and a null pointer is
    // skipped.
    if (auto* data = static_cast<DragonBonesData*>(tolua_tousertype(L, 1, nullptr))) data->returnToPool();
    return 0;
}

}  // namespace

// ---- db.BaseFactory ----

// Skins and armature data have no Lua form (only nil converts, and nil is refused): these
// always refuse once their arguments are converted.
int lua_dragonbones_BaseFactory_replaceSkin(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    auto armature = obj<Armature>("db.Armature", true);
    auto skin = obj<SkinData>("db.SkinData", true);
    bool override = false;
    auto exclude = obj<std::vector<std::string>>(kNameList, false);
    // The convert result is ignored and no path calls replaceSkin. Conversion only checks the
    // arguments before finish, with override and exclude defaulting to false and nil.
    if (c.argc >= 2 && c.argc <= 4) c.convert(c.argc, &armature, &skin, &override, &exclude);
    return c.finish(2);
}
int lua_dragonbones_BaseFactory_replaceAnimation(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    auto armature = obj<Armature>("db.Armature", true);
    auto data = obj<ArmatureData>("db.ArmatureData", true);
    bool all = true;
    // Same shape as replaceSkin: replaceAnimation is never called, and all defaults to true when
    // omitted.
    if (c.argc >= 2 && c.argc <= 3) c.convert(c.argc, &armature, &data, &all);
    return c.finish(2);
}
int lua_dragonbones_BaseFactory_replaceSlotDisplayList(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc == 4) {
        std::string dataName, armatureName, slotName;
        auto slot = obj<Slot>("db.Slot", true);
        // All four arguments are required, and the slot must not be nil.
        if (c.convert(4, &dataName, &armatureName, &slotName, &slot))
            return c.ret(c.self->replaceSlotDisplayList(dataName, armatureName, slotName, slot.p));
    }
    return c.finish(4);
}
int lua_dragonbones_BaseFactory_getClock(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc == 0) {
        DragonBones* instance = c.self->getDragonBones();
        // A factory without a runtime instance gives a null clock instead of a dereference of
        // null.
        return c.ret(instance != nullptr ? instance->getClock() : nullptr);
    }
    return c.finish(0);
}
int lua_dragonbones_BaseFactory_removeDragonBonesData(lua_State* L) {
    return removeByName(L, __func__, &BaseFactory::removeDragonBonesData);
}
int lua_dragonbones_BaseFactory_removeTextureAtlasData(lua_State* L) {
    return removeByName(L, __func__, &BaseFactory::removeTextureAtlasData);
}
// The raw data crosses as a C string: its characters up to the first zero byte.
int lua_dragonbones_BaseFactory_parseDragonBonesData(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc >= 1 && c.argc <= 3) {
        std::string raw, name;
        float scale = 1.0f;
        // std::strlen stops at the first zero byte. A 10-byte string with a zero at index 4
        // therefore passes length 4, although raw holds all 10 bytes.
        if (c.convert(c.argc, &raw, &name, &scale))
            return c.ret(c.self->parseDragonBonesData(raw.c_str(), std::strlen(raw.c_str()), name, scale));
    }
    return c.finish(1);
}
int lua_dragonbones_BaseFactory_clear(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    bool dispose = true;
    // clear() passes true and clear(false) passes false.
    if (c.argc >= 0 && c.argc <= 1 && c.convert(c.argc, &dispose)) {
        c.self->clear(dispose);
        return c.returnSelf();
    }
    return c.finish(0);
}
int lua_dragonbones_BaseFactory_addDragonBonesData(lua_State* L) {
    // kData.luaType here and "db.TextureAtlasData" below are the type names the data argument must
    // carry.
    return addByName(L, __func__, kData.luaType, &BaseFactory::addDragonBonesData, keptData);
}
int lua_dragonbones_BaseFactory_buildArmature(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc >= 1 && c.argc <= 4) {
        std::string armature, data, skin, atlas;
        // ("hero") calls buildArmature("hero", "", "", ""), with each omitted name empty.
        if (c.convert(c.argc, &armature, &data, &skin, &atlas))
            return c.ret(c.self->buildArmature(armature, data, skin, atlas));
    }
    return c.finish(1);
}
int lua_dragonbones_BaseFactory_addTextureAtlasData(lua_State* L) {
    return addByName(L, __func__, "db.TextureAtlasData", &BaseFactory::addTextureAtlasData, keptAtlas);
}
int lua_dragonbones_BaseFactory_getArmatureData(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc >= 1 && c.argc <= 2) {
        std::string armature, data;
        if (c.convert(c.argc, &armature, &data)) {
            // The names are converted only to check them, and the factory is never asked.
            lua_pushnil(L);  // "db.ArmatureData" has no Lua form
            return 1;
        }
    }
    return c.finish(1);
}
int lua_dragonbones_BaseFactory_replaceSlotDisplay(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc >= 5 && c.argc <= 6) {
        std::string dataName, armatureName, slotName, displayName;
        auto slot = obj<Slot>("db.Slot", true);
        int index = -1;
        // With five arguments, index stays -1, and a sixth argument overrides it. The slot may not
        // be nil.
        if (c.convert(c.argc, &dataName, &armatureName, &slotName, &displayName, &slot, &index))
            return c.ret(c.self->replaceSlotDisplay(dataName, armatureName, slotName, displayName, slot.p, index));
    }
    return c.finish(5);
}
int lua_dragonbones_BaseFactory_changeSkin(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    auto armature = obj<Armature>("db.Armature", true);
    auto skin = obj<SkinData>("db.SkinData", true);
    auto exclude = obj<std::vector<std::string>>(kNameList, false);
    // Same shape as replaceSkin without override: changeSkin is never called.
    if (c.argc >= 2 && c.argc <= 3) c.convert(c.argc, &armature, &skin, &exclude);
    return c.finish(2);
}
// Display data has no Lua form, so only nil arrives: the slot's display at that index is emptied.
int lua_dragonbones_BaseFactory_replaceDisplay(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    auto slot = obj<Slot>("db.Slot", true);
    auto display = obj<DisplayData>("db.DisplayData", false);
    int index = 0;
    // index starts at 0, but because the count must be exactly three it is always converted from
    // the third argument.
    if (c.argc == 3 && c.convert(3, &slot, &display, &index)) {
        c.self->replaceDisplay(slot.p, display.p, index);
        return c.returnSelf();
    }
    return c.finish(3);
}
int lua_dragonbones_BaseFactory_parseTextureAtlasData(lua_State* L) {
    // Two arguments are expected, and the first is converted as a string. The call is then refused
    // whatever it holds.
    return alwaysInvalid(L, kFactory, __func__, 2, true);
}
int lua_dragonbones_BaseFactory_getDragonBonesData(lua_State* L) {
    auto c = member<BaseFactory>(L, kFactory, __func__);
    if (c.argc == 1) {
        std::string name;
        // ("hero") returns whatever getDragonBonesData finds under "hero".
        if (c.convert(1, &name)) return c.ret(c.self->getDragonBonesData(name));
    }
    return c.finish(1);
}

int lua_register_dragonbones_BaseFactory(lua_State* L) {
    // An empty base makes db.BaseFactory a root class. It gets neither "new" nor a collector here,
    // so these bindings never build or collect a plain base factory.
    luab_register_class<BaseFactory>(L, kFactory.luaType, "",
                                     {{"replaceSkin", lua_dragonbones_BaseFactory_replaceSkin},
                                      {"replaceAnimation", lua_dragonbones_BaseFactory_replaceAnimation},
                                      {"replaceSlotDisplayList", lua_dragonbones_BaseFactory_replaceSlotDisplayList},
                                      {"getClock", lua_dragonbones_BaseFactory_getClock},
                                      {"removeDragonBonesData", lua_dragonbones_BaseFactory_removeDragonBonesData},
                                      {"removeTextureAtlasData", lua_dragonbones_BaseFactory_removeTextureAtlasData},
                                      {"parseDragonBonesData", lua_dragonbones_BaseFactory_parseDragonBonesData},
                                      {"clear", lua_dragonbones_BaseFactory_clear},
                                      {"addDragonBonesData", lua_dragonbones_BaseFactory_addDragonBonesData},
                                      {"buildArmature", lua_dragonbones_BaseFactory_buildArmature},
                                      {"addTextureAtlasData", lua_dragonbones_BaseFactory_addTextureAtlasData},
                                      {"getArmatureData", lua_dragonbones_BaseFactory_getArmatureData},
                                      {"replaceSlotDisplay", lua_dragonbones_BaseFactory_replaceSlotDisplay},
                                      {"changeSkin", lua_dragonbones_BaseFactory_changeSkin},
                                      {"replaceDisplay", lua_dragonbones_BaseFactory_replaceDisplay},
                                      {"parseTextureAtlasData", lua_dragonbones_BaseFactory_parseTextureAtlasData},
                                      {"getDragonBonesData", lua_dragonbones_BaseFactory_getDragonBonesData}});
    return 1;
}

// ---- db.DragonBonesData ----

int lua_dragonbones_DragonBonesData_constructor(lua_State* L) { return construct<DragonBonesData>(L, kData, __func__); }
// Only nil converts: the data lets its user data go.
int lua_dragonbones_DragonBonesData_setUserData(lua_State* L) {
    auto c = member<DragonBonesData>(L, kData, __func__);
    auto data = obj<UserData>("db.UserData", false);
    if (c.argc == 1 && c.convert(1, &data)) {
        // The data is handed a null user data pointer.
        c.self->setUserData(data.p);
        return c.returnSelf();
    }
    return c.finish(1);
}
// Both bindings return nil for a zero-argument call, because their results have no registered Lua
// type.
int lua_dragonbones_DragonBonesData_getUserData(lua_State* L) { return unregisteredResult(L, kData, __func__); }
int lua_dragonbones_DragonBonesData_getFrameIndices(lua_State* L) { return unregisteredResult(L, kData, __func__); }
int lua_dragonbones_DragonBonesData_getArmature(lua_State* L) {
    auto c = member<DragonBonesData>(L, kData, __func__);
    if (c.argc == 1) {
        std::string name;
        if (c.convert(1, &name)) {
            // The name is checked and then ignored.
            lua_pushnil(L);  // "db.ArmatureData" has no Lua form
            return 1;
        }
    }
    return c.finish(1);
}
int lua_dragonbones_DragonBonesData_getArmatureNames(lua_State* L) {
    auto c = member<DragonBonesData>(L, kData, __func__);
    if (c.argc == 0) return c.ret(c.self->armatureNames);
    return c.finish(0);
}
int lua_dragonbones_DragonBonesData_addArmature(lua_State* L) {
    auto c = member<DragonBonesData>(L, kData, __func__);
    auto armature = obj<ArmatureData>("db.ArmatureData", true);
    if (c.argc == 1 && c.convert(1, &armature)) {
        c.self->addArmature(armature.p);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_DragonBonesData_getTypeIndex(lua_State* L) {
    return typeIndex<DragonBonesData>(L, kData, __func__);
}

int lua_register_dragonbones_DragonBonesData(lua_State* L) {
    // db.BaseObject is the base. collectData, set below, returns collected data to its pool.
    luab_register_class<DragonBonesData>(L, kData.luaType, "db.BaseObject",
                                         {{"new", lua_dragonbones_DragonBonesData_constructor},
                                          {"setUserData", lua_dragonbones_DragonBonesData_setUserData},
                                          {"getUserData", lua_dragonbones_DragonBonesData_getUserData},
                                          {"getFrameIndices", lua_dragonbones_DragonBonesData_getFrameIndices},
                                          {"getArmature", lua_dragonbones_DragonBonesData_getArmature},
                                          {"getArmatureNames", lua_dragonbones_DragonBonesData_getArmatureNames},
                                          {"addArmature", lua_dragonbones_DragonBonesData_addArmature},
                                          {"getTypeIndex", lua_dragonbones_DragonBonesData_getTypeIndex}});
    // Set after registration so that setCollector finds the metatable.
    setCollector(L, kData.luaType, collectData);
    return 1;
}
