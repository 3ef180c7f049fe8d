// Lua bindings of the db module's cocos2d-x adapter classes: "db.CCArmatureDisplay",
// "db.CCFactory", "db.CCSlot" and "db.CCTextureAtlasData".
#include "2d/Sprite.h"
#include "cocos/CCArmatureDisplay.h"
#include "cocos/CCFactory.h"
#include "cocos/CCSlot.h"
#include "dragonbones/lua_dragonbones_cocos.h"
#include "dragonbones/lua_dragonbones_support.h"
#include "renderer/Texture2D.h"

using namespace dragonBones;
using namespace dbbind;

namespace {

// Each DbClass pairs a Lua type name, which registration, pushes and collectors below read through
// luaType, with the bare class name.
const DbClass kDisplay{"db.CCArmatureDisplay", "CCArmatureDisplay"};
const DbClass kFactory{"db.CCFactory", "CCFactory"};
const DbClass kSlot{"db.CCSlot", "CCSlot"};
const DbClass kAtlas{"db.CCTextureAtlasData", "CCTextureAtlasData"};

// The display's default constructor is protected; "new" builds one without Node::init.
struct BareDisplay final : CCArmatureDisplay {
    // Defaulted inside this struct, the constructor is public, and as a derived constructor it may
    // call the protected base one; this is what lets the "new" binding build a display.
    BareDisplay() = default;
};

// Whether a factory exists yet (the shared runtime instance comes with the first one).
bool& factoryMade() {
    // A function-local static, so the flag lasts for the whole process. Only this file can reach
    // it, and it is only ever set to true, so collecting a Lua-made factory does not clear it.
    static bool made = false;
    return made;
}

// (path, name = "", scale = 1) for the two loaders.
template <class R>
int load(lua_State* L, const char* binding, R* (CCFactory::*op)(const std::string&, const std::string&, float)) {
    // op is loadTextureAtlasData or loadDragonBonesData, and R is whichever data type that loader
    // returns. binding carries the calling binding's own __func__ into member.
    auto c = member<CCFactory>(L, kFactory, binding);
    if (c.argc >= 1 && c.argc <= 3) {
        std::string path, name;
        float scale = 1.0f;
        // Only the first argc targets are converted, so omitted trailing arguments keep the
        // defaults above: ("hero.json") calls op("hero.json", "", 1.0f), and ("hero.json", "hero")
        // calls op("hero.json", "hero", 1.0f).
        if (c.convert(c.argc, &path, &name, &scale)) return c.ret((c.self->*op)(path, name, scale));
    }
    // A count outside 1 to 3 or a failed conversion ends here. As in every binding below, finish
    // gets the fewest arguments the binding accepts.
    return c.finish(1);
}

// Installed below as the ".collector" of db.CCFactory. The other collectors in this file are
// collectPooled, and this one deletes instead.
int collectFactory(lua_State* L) {
    auto* factory = static_cast<CCFactory*>(tolua_tousertype(L, 1, nullptr));
    delete factory;  // only factories made by "new" are Lua's to collect
    return 0;
}

}  // namespace

// ---- db.CCArmatureDisplay ----

int lua_dragonbones_CCArmatureDisplay_constructor(lua_State* L) {
    auto c = statics(L, kDisplay, __func__, true);
    if (c.argc == 0) {
        CCArmatureDisplay* display = new BareDisplay();
        // new leaves the display with one reference. autorelease hands that reference to the
        // current cocos2d-x autorelease pool, so the display is released when that pool is next
        // cleared unless something retains it first, for example by adding it to a scene.
        display->autorelease();
        // Pushed under the explicit name db.CCArmatureDisplay, because the object's dynamic type
        // is BareDisplay.
        luab_push_object(L, display, kDisplay.luaType);
        return 1;
    }
    return c.finish(0);
}
int lua_dragonbones_CCArmatureDisplay_getAnimation(lua_State* L) {
    return getter(L, kDisplay, __func__, &CCArmatureDisplay::getAnimation);
}
int lua_dragonbones_CCArmatureDisplay_hasDBEventListener(lua_State* L) {
    auto c = member<CCArmatureDisplay>(L, kDisplay, __func__);
    if (c.argc == 1) {
        std::string type;
        if (c.convert(1, &type)) return c.ret(c.self->hasDBEventListener(type));
    }
    return c.finish(1);
}
int lua_dragonbones_CCArmatureDisplay_dbInit(lua_State* L) {
    auto c = member<CCArmatureDisplay>(L, kDisplay, __func__);
    // The false flag lets nil convert, so dbInit(nil) reaches the runtime with a null armature.
    // The factory bindings pass true where nil must be refused.
    auto armature = obj<Armature>("db.Armature", false);
    if (c.argc == 1 && c.convert(1, &armature)) {
        c.self->dbInit(armature.p);
        return c.returnSelf();
    }
    return c.finish(1);
}
// Listeners are native function objects with no Lua form: refused once the type is converted.
int lua_dragonbones_CCArmatureDisplay_addDBEventListener(lua_State* L) {
    // 2 is the (type, listener) count. A call with any other count reaches finish as a plain count
    // mismatch.
    return alwaysInvalid(L, kDisplay, __func__, 2, true);
}
int lua_dragonbones_CCArmatureDisplay_dbUpdate(lua_State* L) {
    return action(L, kDisplay, __func__, &CCArmatureDisplay::dbUpdate);
}
int lua_dragonbones_CCArmatureDisplay_dispatchDBEvent(lua_State* L) {
    auto c = member<CCArmatureDisplay>(L, kDisplay, __func__);
    if (c.argc == 2) {
        std::string type;
        // As with dbInit's armature, nil converts here and arrives as a null event.
        auto event = obj<EventObject>("db.EventObject", false);
        if (c.convert(2, &type, &event)) {
            c.self->dispatchDBEvent(type, event.p);
            return c.returnSelf();
        }
    }
    return c.finish(2);
}
// A missing or destroyed display is no error here: scripts dispose in clean-up paths.
int lua_dragonbones_CCArmatureDisplay_dispose(lua_State* L) {
    tolua_Error err;
    // Both checks run before member is built. Disposing nil, a value of another type, or a display
    // whose native object is gone therefore returns nothing instead of taking the mismatch path.
    if (!tolua_isusertype(L, 1, kDisplay.luaType, 0, &err) || luaval_to_native(L, 1) == nullptr) return 0;
    auto c = member<CCArmatureDisplay>(L, kDisplay, __func__);
    // dispose() passes true and dispose(false) passes false.
    bool disposeProxy = true;
    // With no arguments, convert has nothing to convert, so the default stands.
    if (c.argc >= 0 && c.argc <= 1 && c.convert(c.argc, &disposeProxy)) {
        c.self->dispose(disposeProxy);
        return c.returnSelf();
    }
    return c.finish(0);
}
int lua_dragonbones_CCArmatureDisplay_getArmature(lua_State* L) {
    return getter(L, kDisplay, __func__, &CCArmatureDisplay::getArmature);
}
int lua_dragonbones_CCArmatureDisplay_removeDBEventListener(lua_State* L) {
    auto c = member<CCArmatureDisplay>(L, kDisplay, __func__);
    if (c.argc == 2) {
        std::string type;
        // Only the type is converted and passed on. The second argument is counted but never read,
        // since listeners have no Lua form.
        if (c.convert(1, &type)) {
            c.self->removeDBEventListener(type);
            return c.returnSelf();
        }
    }
    return c.finish(2);
}
int lua_dragonbones_CCArmatureDisplay_dbClear(lua_State* L) {
    return action(L, kDisplay, __func__, &CCArmatureDisplay::dbClear);
}
int lua_dragonbones_CCArmatureDisplay_create(lua_State* L) {
    auto c = statics(L, kDisplay, __func__);
    // Unlike "new", this goes through CCArmatureDisplay::create rather than BareDisplay, and ret
    // pushes whatever create returns.
    if (c.argc == 0) return c.ret(CCArmatureDisplay::create());
    return c.finish(0);
}

int lua_register_dragonbones_CCArmatureDisplay(lua_State* L) {
    // cc.Node is named as the Lua base. Unlike the other three classes in this file, the display
    // gets no collector.
    luab_register_class<CCArmatureDisplay>(
        L, kDisplay.luaType, "cc.Node",
        {{"new", lua_dragonbones_CCArmatureDisplay_constructor},
         {"getAnimation", lua_dragonbones_CCArmatureDisplay_getAnimation},
         {"hasDBEventListener", lua_dragonbones_CCArmatureDisplay_hasDBEventListener},
         {"dbInit", lua_dragonbones_CCArmatureDisplay_dbInit},
         {"addDBEventListener", lua_dragonbones_CCArmatureDisplay_addDBEventListener},
         {"dbUpdate", lua_dragonbones_CCArmatureDisplay_dbUpdate},
         {"dispatchDBEvent", lua_dragonbones_CCArmatureDisplay_dispatchDBEvent},
         {"dispose", lua_dragonbones_CCArmatureDisplay_dispose},
         {"getArmature", lua_dragonbones_CCArmatureDisplay_getArmature},
         {"removeDBEventListener", lua_dragonbones_CCArmatureDisplay_removeDBEventListener},
         {"dbClear", lua_dragonbones_CCArmatureDisplay_dbClear},
         {"create", lua_dragonbones_CCArmatureDisplay_create}});
    return 1;
}

// ---- db.CCFactory ----

int lua_dragonbones_CCFactory_constructor(lua_State* L) {
    auto c = statics(L, kFactory, __func__, true);
    if (c.argc == 0) {
        // Set before the push, so from here on getClock may ask CCFactory::getFactory for the
        // shared instance, which it only does once this flag is true.
        factoryMade() = true;
        // pushOwned gives the new factory to Lua. collectFactory, set as this type's collector
        // below, deletes it.
        return pushOwned(L, new CCFactory(), kFactory.luaType);
    }
    return c.finish(0);
}
int lua_dragonbones_CCFactory_getSoundEventManager(lua_State* L) {
    return getter(L, kFactory, __func__, &CCFactory::getSoundEventManager);
}
int lua_dragonbones_CCFactory_buildArmatureDisplay(lua_State* L) {
    auto c = member<CCFactory>(L, kFactory, __func__);
    if (c.argc >= 1 && c.argc <= 4) {
        std::string armature, data, skin, atlas;
        // Every omitted name stays empty: ("hero") calls buildArmatureDisplay("hero", "", "", "").
        if (c.convert(c.argc, &armature, &data, &skin, &atlas))
            return c.ret(c.self->buildArmatureDisplay(armature, data, skin, atlas));
    }
    return c.finish(1);
}
int lua_dragonbones_CCFactory_loadTextureAtlasData(lua_State* L) {
    return load(L, __func__, &CCFactory::loadTextureAtlasData);
}
int lua_dragonbones_CCFactory_getTextureDisplay(lua_State* L) {
    auto c = member<CCFactory>(L, kFactory, __func__);
    if (c.argc >= 1 && c.argc <= 2) {
        std::string texture, atlas;
        // ("arm") calls getTextureDisplay("arm", "") with the atlas name left empty.
        if (c.convert(c.argc, &texture, &atlas)) return c.ret(c.self->getTextureDisplay(texture, atlas));
    }
    return c.finish(1);
}
int lua_dragonbones_CCFactory_loadDragonBonesData(lua_State* L) {
    return load(L, __func__, &CCFactory::loadDragonBonesData);
}
int lua_dragonbones_CCFactory_getFactory(lua_State* L) {
    auto c = statics(L, kFactory, __func__);
    if (c.argc == 0) {
        // Asking for the shared factory counts as making one, so later getClock calls go to it.
        factoryMade() = true;
        return c.ret(CCFactory::getFactory());
    }
    return c.finish(0);
}
// Every factory shares one runtime instance, hence one clock; none before the first factory.
int lua_dragonbones_CCFactory_getClock(lua_State* L) {
    auto c = statics(L, kFactory, __func__);
    // Because the flag is tested first, getClock itself never calls getFactory while no factory
    // has been made, and returns null until one has.
    if (c.argc == 0) return c.ret(factoryMade() ? CCFactory::getFactory()->getClock() : nullptr);
    return c.finish(0);
}

int lua_register_dragonbones_CCFactory(lua_State* L) {
    // db.BaseFactory's Lua methods reach CCFactory objects through this base name.
    luab_register_class<CCFactory>(L, kFactory.luaType, "db.BaseFactory",
                                   {{"new", lua_dragonbones_CCFactory_constructor},
                                    {"getSoundEventManager", lua_dragonbones_CCFactory_getSoundEventManager},
                                    {"buildArmatureDisplay", lua_dragonbones_CCFactory_buildArmatureDisplay},
                                    {"loadTextureAtlasData", lua_dragonbones_CCFactory_loadTextureAtlasData},
                                    {"getTextureDisplay", lua_dragonbones_CCFactory_getTextureDisplay},
                                    {"loadDragonBonesData", lua_dragonbones_CCFactory_loadDragonBonesData},
                                    {"getFactory", lua_dragonbones_CCFactory_getFactory},
                                    {"getClock", lua_dragonbones_CCFactory_getClock}});
    // Set after registration, because setCollector looks up the metatable registered under this
    // type name.
    setCollector(L, kFactory.luaType, collectFactory);
    return 1;
}

// ---- db.CCSlot ----

int lua_dragonbones_CCSlot_constructor(lua_State* L) { return construct<CCSlot>(L, kSlot, __func__); }
int lua_dragonbones_CCSlot_setCCDisplay(lua_State* L) {
    auto c = member<CCSlot>(L, kSlot, __func__);
    // false lets nil through, so setCCDisplay(nil) passes a null node.
    auto node = obj<cocos2d::Node>("cc.Node", false);
    if (c.argc == 1 && c.convert(1, &node)) {
        // Refused: the armature's own display (or a node holding it), or a place beyond the list.
        if (c.self->setCCDisplay(node.p)) return c.returnSelf();
        // A refusal from setCCDisplay marks the call bad, so it goes to finish even though the
        // count and type matched.
        c.bad = true;
    }
    return c.finish(1);
}
int lua_dragonbones_CCSlot_getCCDisplay(lua_State* L) { return getter(L, kSlot, __func__, &CCSlot::getCCDisplay); }
int lua_dragonbones_CCSlot_getTypeIndex(lua_State* L) { return typeIndex<CCSlot>(L, kSlot, __func__); }

int lua_register_dragonbones_CCSlot(lua_State* L) {
    luab_register_class<CCSlot>(L, kSlot.luaType, "db.Slot",
                                {{"new", lua_dragonbones_CCSlot_constructor},
                                 {"setCCDisplay", lua_dragonbones_CCSlot_setCCDisplay},
                                 {"getCCDisplay", lua_dragonbones_CCSlot_getCCDisplay},
                                 {"getTypeIndex", lua_dragonbones_CCSlot_getTypeIndex}});
    // Slots use collectPooled where the factory uses collectFactory.
    setCollector(L, kSlot.luaType, collectPooled<CCSlot>);
    return 1;
}

// ---- db.CCTextureAtlasData ----

int lua_dragonbones_CCTextureAtlasData_constructor(lua_State* L) {
    return construct<CCTextureAtlasData>(L, kAtlas, __func__);
}
int lua_dragonbones_CCTextureAtlasData_setRenderTexture(lua_State* L) {
    auto c = member<CCTextureAtlasData>(L, kAtlas, __func__);
    // nil converts and reaches setRenderTexture as a null texture.
    auto texture = obj<cocos2d::Texture2D>("cc.Texture2D", false);
    if (c.argc == 1 && c.convert(1, &texture)) {
        c.self->setRenderTexture(texture.p);
        return c.returnSelf();
    }
    return c.finish(1);
}
int lua_dragonbones_CCTextureAtlasData_getRenderTexture(lua_State* L) {
    return getter(L, kAtlas, __func__, &CCTextureAtlasData::getRenderTexture);
}
int lua_dragonbones_CCTextureAtlasData_getTypeIndex(lua_State* L) {
    return typeIndex<CCTextureAtlasData>(L, kAtlas, __func__);
}

int lua_register_dragonbones_CCTextureAtlasData(lua_State* L) {
    luab_register_class<CCTextureAtlasData>(L, kAtlas.luaType, "db.TextureAtlasData",
                                            {{"new", lua_dragonbones_CCTextureAtlasData_constructor},
                                             {"setRenderTexture", lua_dragonbones_CCTextureAtlasData_setRenderTexture},
                                             {"getRenderTexture", lua_dragonbones_CCTextureAtlasData_getRenderTexture},
                                             {"getTypeIndex", lua_dragonbones_CCTextureAtlasData_getTypeIndex}});
    // As for db.CCSlot, the pooled collector is used rather than delete.
    setCollector(L, kAtlas.luaType, collectPooled<CCTextureAtlasData>);
    return 1;
}
