// The cocos factory: loads skeletons and atlases through the engine's files and texture cache, builds armature
// displays, and drives the shared clock from the scheduler, releasing data nothing uses any more.
#pragma once

#include "cocos/CCArmatureDisplay.h"
#include "factory/BaseFactory.h"

#include <string>

namespace cocos2d {
class Sprite;
class Texture2D;
}  // namespace cocos2d

namespace dragonBones {

class CCTextureData final : public TextureData {
    DRAGONBONES_BIND_CLASS_TYPE(CCTextureData)
protected:
    void _onClear() override { clearTexture(); }
};

class CCTextureAtlasData final : public TextureAtlasData {
    DRAGONBONES_BIND_CLASS_TYPE(CCTextureAtlasData)
public:
    TextureData* createTexture() const override { return BaseObject::borrowObject<CCTextureData>(); }
    cocos2d::Texture2D* getRenderTexture() const { return _renderTexture; }
    // Holds the texture once for the atlas and once per texture entry (the frames cut from it).
    void setRenderTexture(cocos2d::Texture2D* value);

protected:
    void _onClear() override;

private:
    cocos2d::Texture2D* _renderTexture = nullptr;
    unsigned _frameReferences = 0;
};

// Engine pixel format (cocos2d-x numbering) for an atlas format; -1 keeps the engine's default.
int pixelFormatForAtlas(TextureFormat format);
// Directory of an atlas file cut to start at "res/" (at its first "/res/"); empty when the path has no '/'.
std::string atlasImageDirectory(const std::string& atlasPath);

class CCFactory : public BaseFactory {
public:
    CCFactory();
    ~CCFactory() override;

    static CCFactory* getFactory();

    DragonBonesData* loadDragonBonesData(const std::string& filePath, const std::string& name = "", float scale = 1.0f);
    TextureAtlasData* loadTextureAtlasData(const std::string& filePath, const std::string& name = "",
                                           float scale = 1.0f);
    CCArmatureDisplay* buildArmatureDisplay(const std::string& armatureName, const std::string& dragonBonesName = "",
                                            const std::string& skinName = "", const std::string& textureAtlasName = "");
    cocos2d::Sprite* getTextureDisplay(const std::string& textureName, const std::string& dragonBonesName = "");
    WorldClock* getClock() const { return _dragonBones->getClock(); }
    CCArmatureDisplay* getSoundEventManager() const;
    // Removes the data of every atlas name whose textures nothing outside the runtime holds.
    void releaseIdleDragonBonesData();
    void dragonBonesClockStep(float passedTime);

protected:
    TextureAtlasData* _buildTextureAtlasData(TextureAtlasData* textureAtlasData, void* texture) override;
    Armature* _buildArmature(const BuildArmaturePackage& package) override;
    Slot* _buildSlot(const BuildArmaturePackage& package, SlotData* slotData, Armature* armature) override;

private:
    std::string _prevPath;
    bool _scheduledClock = false;
};

}  // namespace dragonBones
