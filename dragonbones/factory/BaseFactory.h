// Keeps parsed skeleton and atlas data by name and builds armatures from them; engine adapters supply the
// armature display/proxy and the slot class through the two build hooks.
#pragma once

#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "model/Data.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dragonBones {

struct BuildArmaturePackage {
    std::string dataName;
    std::string textureAtlasName;
    DragonBonesData* data = nullptr;
    ArmatureData* armature = nullptr;
    SkinData* skin = nullptr;
};

class BaseFactory {
public:
    explicit BaseFactory(DragonBones* dragonBones) : _dragonBones(dragonBones) {}
    virtual ~BaseFactory();

    // Parses skeleton data (JSON text or "DBDT" binary) and keeps it under name (or the data's own name).
    DragonBonesData* parseDragonBonesData(const char* data, std::size_t length, const std::string& name = "",
                                          float scale = 1.0f);
    TextureAtlasData* parseTextureAtlasData(const char* text, std::size_t length, void* texture,
                                            const std::string& name = "", float scale = 1.0f);
    void addDragonBonesData(DragonBonesData* data, const std::string& name = "");
    void removeDragonBonesData(const std::string& name, bool disposeData = true);
    void addTextureAtlasData(TextureAtlasData* data, const std::string& name = "");
    void removeTextureAtlasData(const std::string& name, bool disposeData = true);
    DragonBonesData* getDragonBonesData(const std::string& name) const;
    const std::vector<TextureAtlasData*>* getTextureAtlasData(const std::string& name) const;
    ArmatureData* getArmatureData(const std::string& name, const std::string& dragonBonesName = "") const;
    void clear(bool disposeData = true);
    Armature* buildArmature(const std::string& armatureName, const std::string& dragonBonesName = "",
                            const std::string& skinName = "", const std::string& textureAtlasName = "");
    DragonBones* getDragonBones() const { return _dragonBones; }

    // Puts display data at a slot's display index (-1: its current one) and builds what it shows: the
    // texture of an image or mesh, or the armature of an armature display. nullptr empties that place.
    void replaceDisplay(Slot* slot, DisplayData* displayData, int displayIndex = -1);
    // The default skin's display of that name (or all of the slot's displays) of an armature's data, put
    // into slot. False when the armature data, its default skin or the displays are missing.
    bool replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                            const std::string& slotName, const std::string& displayName, Slot* slot,
                            int displayIndex = -1);
    bool replaceSlotDisplayList(const std::string& dragonBonesName, const std::string& armatureName,
                                const std::string& slotName, Slot* slot);
    // Gives every slot of armature (except the excluded names) the skin's displays. A slot the skin lacks
    // takes the default skin's, or with isOverride and none there, is emptied. True when a slot took displays.
    bool replaceSkin(Armature* armature, SkinData* skin, bool isOverride = false,
                     const std::vector<std::string>* exclude = nullptr);
    bool changeSkin(Armature* armature, SkinData* skin, const std::vector<std::string>* exclude = nullptr) {
        return replaceSkin(armature, skin, false, exclude);
    }

protected:
    virtual TextureAtlasData* _buildTextureAtlasData(TextureAtlasData* textureAtlasData, void* texture) = 0;
    virtual Armature* _buildArmature(const BuildArmaturePackage& package) = 0;
    virtual Slot* _buildSlot(const BuildArmaturePackage& package, SlotData* slotData, Armature* armature) = 0;
    bool fillBuildArmaturePackage(BuildArmaturePackage& package, const std::string& dragonBonesName,
                                  const std::string& armatureName, const std::string& skinName,
                                  const std::string& textureAtlasName) const;
    void buildBones(const BuildArmaturePackage& package, Armature* armature);
    void buildSlots(const BuildArmaturePackage& package, Armature* armature);
    // Makes display data at a slot's place ready to show: its texture, or its built armature.
    void attachDisplay(const BuildArmaturePackage& package, Slot* slot, unsigned index, DisplayData* display);
    // The build package of the data that display data belongs to (its data and atlas names).
    bool packageOf(const DisplayData* display, BuildArmaturePackage& package) const;
    TextureData* getTextureData(const std::string& textureAtlasName, const std::string& textureName) const;
    template <class SlotClass>
    static Slot* borrowSlot(SlotData* slotData, Armature* armature) {
        Slot* slot = BaseObject::borrowObject<SlotClass>();
        slot->init(slotData, armature);
        return slot;
    }

    DragonBones* _dragonBones;
    std::map<std::string, DragonBonesData*> _dragonBonesDataMap;
    std::map<std::string, std::vector<TextureAtlasData*>> _textureAtlasDataMap;

private:
    std::vector<const ArmatureData*> _building;  // armatures whose slots are being built, outermost first
};

// A factory without an engine: armatures get headless slots and an optional proxy per armature.
class HeadlessFactory : public BaseFactory {
public:
    using BaseFactory::BaseFactory;
    // Called for every armature built (children too); answers the proxy to use, or nullptr.
    std::function<IArmatureProxy*(Armature*)> makeProxy;

protected:
    TextureAtlasData* _buildTextureAtlasData(TextureAtlasData* textureAtlasData, void* texture) override;
    Armature* _buildArmature(const BuildArmaturePackage& package) override;
    Slot* _buildSlot(const BuildArmaturePackage& package, SlotData* slotData, Armature* armature) override;
};

}  // namespace dragonBones
