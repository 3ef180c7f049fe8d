// Data registry and armature building shared by every factory.
#include "factory/BaseFactory.h"

#include "animation/Animation.h"
#include "parser/BinaryDataParser.h"
#include "parser/JSONDataParser.h"

#include <algorithm>
#include <cstring>

namespace dragonBones {

// All registered data and atlases go back to their pools here, so anything built from them must
// not outlive the factory.
BaseFactory::~BaseFactory() { clear(true); }

DragonBonesData* BaseFactory::parseDragonBonesData(const char* data, std::size_t length, const std::string& name,
                                                   float scale) {
    if (data == nullptr || length == 0) {
        return nullptr;
    }
    DragonBonesData* parsed = nullptr;
    // The parser is chosen from the bytes themselves; the data is registered under name, or under
    // its own name when name is empty.
    if (BinaryDataParser::isBinary(data, length)) {
        parsed = BinaryDataParser::parseDragonBonesData(data, length, scale);
    } else {
        parsed = JSONDataParser::parseDragonBonesData(data, length, scale);
    }
    if (parsed != nullptr) {
        addDragonBonesData(parsed, name);
    }
    return parsed;
}

TextureAtlasData* BaseFactory::parseTextureAtlasData(const char* text, std::size_t length, void* texture,
                                                     const std::string& name, float scale) {
    // Atlas building happens in two phases. A nullptr call borrows an empty atlas of the factory's
    // kind, the parser fills it, and a second call binds the texture. If parsing fails, the
    // borrowed atlas goes straight back to its pool.
    TextureAtlasData* atlas = _buildTextureAtlasData(nullptr, nullptr);
    if (atlas == nullptr) {
        return nullptr;
    }
    if (text == nullptr || !JSONDataParser::parseTextureAtlasData(text, length, *atlas, scale)) {
        atlas->returnToPool();
        return nullptr;
    }
    _buildTextureAtlasData(atlas, texture);
    addTextureAtlasData(atlas, name);
    return atlas;
}

void BaseFactory::addDragonBonesData(DragonBonesData* data, const std::string& name) {
    const std::string key = name.empty() ? data->name : name;
    auto it = _dragonBonesDataMap.find(key);
    // Registering the same pointer again changes nothing. A different data under the same key
    // replaces the old one, which returns to its pool at once rather than through the runtime's
    // buffer.
    if (it != _dragonBonesDataMap.end()) {
        if (it->second == data) {
            return;
        }
        it->second->returnToPool();
    }
    _dragonBonesDataMap[key] = data;
}

void BaseFactory::removeDragonBonesData(const std::string& name, bool disposeData) {
    auto it = _dragonBonesDataMap.find(name);
    if (it == _dragonBonesDataMap.end()) {
        return;
    }
    // With a runtime instance, disposal waits for the next advanceTime, so data still in use
    // during the current tick stays valid until then.
    if (disposeData) {
        if (_dragonBones != nullptr) {
            _dragonBones->bufferObject(it->second);
        } else {
            it->second->returnToPool();
        }
    }
    _dragonBonesDataMap.erase(it);
}

void BaseFactory::addTextureAtlasData(TextureAtlasData* data, const std::string& name) {
    // Several atlases can share one name and are searched in the order they were added; adding the
    // same atlas twice is ignored.
    auto& list = _textureAtlasDataMap[name.empty() ? data->name : name];
    if (std::find(list.begin(), list.end(), data) == list.end()) {
        list.push_back(data);
    }
}

void BaseFactory::removeTextureAtlasData(const std::string& name, bool disposeData) {
    auto it = _textureAtlasDataMap.find(name);
    if (it == _textureAtlasDataMap.end()) {
        return;
    }
    if (disposeData) {
        for (TextureAtlasData* atlas : it->second) {
            if (_dragonBones != nullptr) {
                _dragonBones->bufferObject(atlas);
            } else {
                atlas->returnToPool();
            }
        }
    }
    _textureAtlasDataMap.erase(it);
}

DragonBonesData* BaseFactory::getDragonBonesData(const std::string& name) const {
    auto it = _dragonBonesDataMap.find(name);
    return it == _dragonBonesDataMap.end() ? nullptr : it->second;
}

const std::vector<TextureAtlasData*>* BaseFactory::getTextureAtlasData(const std::string& name) const {
    auto it = _textureAtlasDataMap.find(name);
    return it == _textureAtlasDataMap.end() ? nullptr : &it->second;
}

ArmatureData* BaseFactory::getArmatureData(const std::string& name, const std::string& dragonBonesName) const {
    BuildArmaturePackage package;
    // Because this goes through fillBuildArmaturePackage, an empty dragonBonesName searches every
    // registered data.
    return fillBuildArmaturePackage(package, dragonBonesName, name, "", "") ? package.armature : nullptr;
}

void BaseFactory::clear(bool disposeData) {
    if (disposeData) {
        for (auto& pair : _dragonBonesDataMap) {
            pair.second->returnToPool();
        }
        for (auto& pair : _textureAtlasDataMap) {
            for (TextureAtlasData* atlas : pair.second) {
                atlas->returnToPool();
            }
        }
    }
    // Without disposeData the factory only forgets the data; whoever holds it keeps ownership.
    _dragonBonesDataMap.clear();
    _textureAtlasDataMap.clear();
}

bool BaseFactory::fillBuildArmaturePackage(BuildArmaturePackage& package, const std::string& dragonBonesName,
                                           const std::string& armatureName, const std::string& skinName,
                                           const std::string& textureAtlasName) const {
    DragonBonesData* data = nullptr;
    ArmatureData* armature = nullptr;
    if (!dragonBonesName.empty()) {
        data = getDragonBonesData(dragonBonesName);
        armature = data != nullptr ? data->getArmature(armatureName) : nullptr;
    }
    // Searching other data happens in two cases: when no data name is given, or when the named
    // data lacks the armature but has autoSearch. In the second case only data with autoSearch are
    // searched. A named data that is not registered gives no search and a false result.
    if (armature == nullptr && (dragonBonesName.empty() || (data != nullptr && data->autoSearch))) {
        for (const auto& pair : _dragonBonesDataMap) {
            if (dragonBonesName.empty() || pair.second->autoSearch) {
                armature = pair.second->getArmature(armatureName);
                if (armature != nullptr) {
                    data = pair.second;
                    package.dataName = pair.first;
                    break;
                }
            }
        }
    } else {
        package.dataName = dragonBonesName;
    }
    if (armature == nullptr) {
        return false;
    }
    package.data = data;
    package.armature = armature;
    package.textureAtlasName = textureAtlasName.empty() ? package.dataName : textureAtlasName;
    package.skin = !skinName.empty() ? armature->getSkin(skinName) : nullptr;
    // An empty or unknown skin name falls back to the armature's default skin.
    if (package.skin == nullptr) {
        package.skin = armature->defaultSkin;
    }
    return true;
}

void BaseFactory::buildBones(const BuildArmaturePackage& package, Armature* armature) {
    for (BoneData* data : package.armature->sortedBones) {
        // Bones are created in sortedBones order, and every constraint is created as an IK
        // constraint.
        Bone* bone = BaseObject::borrowObject<Bone>();
        bone->init(data, armature);
        armature->addBone(bone);
    }
    for (ConstraintData* data : package.armature->constraints) {
        IKConstraint* constraint = BaseObject::borrowObject<IKConstraint>();
        constraint->init(static_cast<IKConstraintData*>(data), armature);
        armature->addConstraint(constraint);
    }
}

void BaseFactory::buildSlots(const BuildArmaturePackage& package, Armature* armature) {
    // The skin is set before any slot is built, and each display index of a slot is then attached
    // in turn.
    armature->setSkinData(package.skin);
    for (SlotData* data : package.armature->sortedSlots) {
        Slot* slot = _buildSlot(package, data, armature);
        armature->addSlot(slot);
        const auto& displays = slot->getDisplayDatas();
        for (std::size_t i = 0; i < displays.size(); ++i) {
            attachDisplay(package, slot, static_cast<unsigned>(i), displays[i]);
        }
        // The slot chose its display before the textures were attached; let it show them at the next update.
        slot->_setDisplayDirty();
    }
}

void BaseFactory::attachDisplay(const BuildArmaturePackage& package, Slot* slot, unsigned index, DisplayData* display) {
    if (display == nullptr) {
        return;
    }
    if (display->type == DisplayType::Image || display->type == DisplayType::Mesh) {
        // The texture is found by the display's path in the package's atlases and is nullptr when
        // no atlas has it.
        TextureData* texture = getTextureData(package.textureAtlasName, display->path);
        if (display->type == DisplayType::Image) {
            static_cast<ImageDisplayData*>(display)->texture = texture;
        } else {
            static_cast<MeshDisplayData*>(display)->texture = texture;
        }
        return;
    }
    if (display->type != DisplayType::Armature) {
        return;
    }
    auto* armatureDisplay = static_cast<ArmatureDisplayData*>(display);
    BuildArmaturePackage childPackage;
    // The child armature is looked up from the parent's data key, so autoSearch may find it in
    // other data.
    if (!fillBuildArmaturePackage(childPackage, package.dataName, display->path, "", package.textureAtlasName)) {
        return;
    }
    // An armature shown inside itself, directly or through others, would be built forever.
    for (Armature* a = slot->getArmature(); a != nullptr; a = a->getParentArmature()) {
        if (a->getArmatureData() == childPackage.armature) {
            return;
        }
    }
    // This catches the same loop during a nested build, while the armatures being built are not
    // yet linked as parent and child.
    if (std::find(_building.begin(), _building.end(), childPackage.armature) != _building.end()) {
        return;
    }
    Armature* child = buildArmature(display->path, package.dataName, "", package.textureAtlasName);
    if (child == nullptr) {
        return;
    }
    child->inheritAnimation = armatureDisplay->inheritAnimation;
    // A child that does not inherit animation runs the display's actions, or else its own default
    // actions, with bones and slots resolved on the parent armature. With neither, it plays its
    // default animation.
    if (!child->inheritAnimation) {
        const auto& actions =
            !armatureDisplay->actions.empty() ? armatureDisplay->actions : child->getArmatureData()->defaultActions;
        if (!actions.empty()) {
            for (ActionData* action : actions) {
                EventObject* event = BaseObject::borrowObject<EventObject>();
                EventObject::actionDataToInstance(action, event, slot->getArmature());
                child->_bufferAction(event, false);
            }
        } else {
            child->getAnimation()->play();
        }
    }
    // The display data records the child's data before the slot takes ownership of the child at
    // this index.
    armatureDisplay->armature = child->getArmatureData();
    slot->setChildArmatureAt(index, child);
}

bool BaseFactory::packageOf(const DisplayData* display, BuildArmaturePackage& package) const {
    // Walks display to armature to data, then finds the key that data is registered under. A
    // display without parents, or one whose data is not in this factory, gives false.
    const ArmatureData* armature = display->parent != nullptr ? display->parent->parent : nullptr;
    const DragonBonesData* data = armature != nullptr ? armature->parent : nullptr;
    for (const auto& pair : _dragonBonesDataMap) {
        if (pair.second == data) {
            package.dataName = pair.first;
            package.textureAtlasName = pair.first;
            package.data = pair.second;
            return true;
        }
    }
    return false;
}

void BaseFactory::replaceDisplay(Slot* slot, DisplayData* displayData, int displayIndex) {
    if (slot == nullptr) {
        return;
    }
    // The returned index is where the slot placed the data; a negative value means nothing was
    // placed.
    const int index = slot->replaceDisplayData(displayData, displayIndex);
    if (displayData == nullptr || index < 0) {
        return;
    }
    // Display data of data this factory does not keep has nothing to be built from.
    BuildArmaturePackage package;
    if (packageOf(displayData, package)) {
        attachDisplay(package, slot, static_cast<unsigned>(index), displayData);
        slot->_setDisplayDirty();
    }
}

bool BaseFactory::replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                                     const std::string& slotName, const std::string& displayName, Slot* slot,
                                     int displayIndex) {
    // Only the default skin of the named armature is searched for the display.
    ArmatureData* armature = getArmatureData(armatureName, dragonBonesName);
    if (slot == nullptr || armature == nullptr || armature->defaultSkin == nullptr) {
        return false;
    }
    DisplayData* display = armature->defaultSkin->getDisplay(slotName, displayName);
    if (display == nullptr) {
        return false;
    }
    replaceDisplay(slot, display, displayIndex);
    return true;
}

bool BaseFactory::replaceSlotDisplayList(const std::string& dragonBonesName, const std::string& armatureName,
                                         const std::string& slotName, Slot* slot) {
    ArmatureData* armature = getArmatureData(armatureName, dragonBonesName);
    if (slot == nullptr || armature == nullptr || armature->defaultSkin == nullptr) {
        return false;
    }
    const std::vector<DisplayData*>* displays = armature->defaultSkin->getDisplays(slotName);
    if (displays == nullptr) {
        return false;
    }
    // Index i of the slot's list takes the i-th display of the default skin; places beyond that
    // list are left as they were.
    for (std::size_t i = 0; i < displays->size(); ++i) {
        replaceDisplay(slot, (*displays)[i], static_cast<int>(i));
    }
    return true;
}

bool BaseFactory::replaceSkin(Armature* armature, SkinData* skin, bool isOverride,
                              const std::vector<std::string>* exclude) {
    if (armature == nullptr || skin == nullptr || armature->getArmatureData() == nullptr) {
        return false;
    }
    // Slots the skin lacks fall back to the default skin of the skin's own armature data. With
    // isOverride, slots found in neither lose all their displays.
    const SkinData* defaultSkin = skin->parent != nullptr ? skin->parent->defaultSkin : nullptr;
    bool success = false;
    for (Slot* slot : armature->getSlots()) {
        if (exclude != nullptr && std::find(exclude->begin(), exclude->end(), slot->name) != exclude->end()) {
            continue;
        }
        const std::vector<DisplayData*>* displays = skin->getDisplays(slot->name);
        if (displays == nullptr && defaultSkin != nullptr && defaultSkin != skin) {
            displays = defaultSkin->getDisplays(slot->name);
        }
        if (displays == nullptr) {
            if (isOverride) {
                slot->replaceRawDisplayDatas({});
            }
            continue;
        }
        slot->replaceRawDisplayDatas(*displays);
        for (std::size_t i = 0; i < displays->size(); ++i) {
            DisplayData* display = (*displays)[i];
            // An armature still shown at its place had the same display data: it keeps playing.
            const bool kept = i < slot->getChildArmatures().size() && slot->getChildArmatures()[i] != nullptr;
            BuildArmaturePackage displayPackage;
            if (display != nullptr && !kept && packageOf(display, displayPackage)) {
                attachDisplay(displayPackage, slot, static_cast<unsigned>(i), display);
            }
        }
        slot->_setDisplayDirty();
        // Success means at least one slot received displays; slots cleared by isOverride do not
        // count.
        success = true;
    }
    return success;
}

TextureData* BaseFactory::getTextureData(const std::string& textureAtlasName, const std::string& textureName) const {
    if (const auto* list = getTextureAtlasData(textureAtlasName)) {
        for (TextureAtlasData* atlas : *list) {
            // The first atlas in insertion order that has the texture wins.
            if (TextureData* texture = atlas->getTexture(textureName)) {
                return texture;
            }
        }
    }
    return nullptr;
}

Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& dragonBonesName,
                                     const std::string& skinName, const std::string& textureAtlasName) {
    BuildArmaturePackage package;
    if (!fillBuildArmaturePackage(package, dragonBonesName, armatureName, skinName, textureAtlasName)) {
        return nullptr;
    }
    Armature* armature = _buildArmature(package);
    if (armature == nullptr) {
        return nullptr;
    }
    // _building is a stack that holds the data of each armature under construction, so nested
    // child builds can detect cycles.
    _building.push_back(package.armature);
    buildBones(package, armature);
    buildSlots(package, armature);
    _building.pop_back();
    // The armature is posed once with a zero step, so it comes back already updated.
    armature->invalidUpdate("", true);
    armature->advanceTime(0.0f);
    return armature;
}

TextureAtlasData* HeadlessFactory::_buildTextureAtlasData(TextureAtlasData* textureAtlasData, void*) {
    // On the second call of the two-phase build the atlas is handed back unchanged and the texture
    // is ignored.
    return textureAtlasData != nullptr ? textureAtlasData : BaseObject::borrowObject<PlainTextureAtlasData>();
}

Armature* HeadlessFactory::_buildArmature(const BuildArmaturePackage& package) {
    Armature* armature = BaseObject::borrowObject<Armature>();
    // Without makeProxy the armature gets no proxy, and DragonBones::advanceTime then skips its
    // events.
    IArmatureProxy* proxy = makeProxy ? makeProxy(armature) : nullptr;
    armature->init(package.armature, proxy, proxy, _dragonBones);
    return armature;
}

Slot* HeadlessFactory::_buildSlot(const BuildArmaturePackage&, SlotData* slotData, Armature* armature) {
    return borrowSlot<HeadlessSlot>(slotData, armature);
}

}  // namespace dragonBones
