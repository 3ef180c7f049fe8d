// Cocos factory. The shared runtime instance lives for the process; the first factory schedules its clock step.
#include "cocos/CCFactory.h"

#include "cocos/CCSlot.h"

#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <vector>

namespace dragonBones {

namespace {

// Set by the first factory constructed while none is registered, and reset by that factory's
// destructor, so a later factory can take over the step.
CCFactory* g_clockFactory = nullptr;  // the factory whose step drives the shared clock
DragonBones* g_dragonBones = nullptr;
CCArmatureDisplay* g_eventManager = nullptr;

// Built on first use and shared by every factory: a created and retained display becomes the event
// manager passed to the DragonBones constructor.
DragonBones* sharedInstance() {
    if (g_dragonBones == nullptr) {
        g_eventManager = CCArmatureDisplay::create();
        g_eventManager->retain();
        g_dragonBones = new DragonBones(g_eventManager);
    }
    return g_dragonBones;
}

}  // namespace

// Takes one reference for the atlas plus one per texture entry, and gives back _frameReferences +
// 1 on the old texture. Example: with 3 entries a new texture is retained 4 times and
// _frameReferences becomes 3; replacing it later runs the release loop for i = 0..3, 4 releases.
// Setting the same texture again changes nothing.
void CCTextureAtlasData::setRenderTexture(cocos2d::Texture2D* value) {
    if (value == _renderTexture) {
        return;
    }
    if (value != nullptr) {
        value->retain();
        for (std::size_t i = 0; i < textures.size(); ++i) {
            value->retain();
        }
    }
    if (_renderTexture != nullptr) {
        for (unsigned i = 0; i <= _frameReferences; ++i) {
            _renderTexture->release();
        }
    }
    _renderTexture = value;
    // The count is stored here, so the releases match these retains even if the entry list changes
    // afterwards.
    _frameReferences = value != nullptr ? static_cast<unsigned>(textures.size()) : 0u;
}

void CCTextureAtlasData::_onClear() {
    // Dropping the texture first gives back every reference this atlas took before clearAtlas
    // runs.
    setRenderTexture(nullptr);
    clearAtlas();
}

// Each known atlas format maps to the matching engine format, RGBA5551 going to RGB5A1.
int pixelFormatForAtlas(TextureFormat format) {
    using PF = cocos2d::Texture2D::PixelFormat;
    switch (format) {
        case TextureFormat::RGBA8888:
            return static_cast<int>(PF::RGBA8888);
        case TextureFormat::BGRA8888:
            return static_cast<int>(PF::BGRA8888);
        case TextureFormat::RGBA4444:
            return static_cast<int>(PF::RGBA4444);
        case TextureFormat::RGB888:
            return static_cast<int>(PF::RGB888);
        case TextureFormat::RGB565:
            return static_cast<int>(PF::RGB565);
        case TextureFormat::RGBA5551:
            return static_cast<int>(PF::RGB5A1);
        default:
            return -1;
    }
}

// Example: "assets/res/hero/hero.json" gives "assets/res/hero/"; the first "/res/" starts at index
// 6, so everything up to and including that slash is cut, leaving "res/hero/". "a/b.json" gives
// "a/".
std::string atlasImageDirectory(const std::string& atlasPath) {
    const std::size_t slash = atlasPath.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    std::string directory = atlasPath.substr(0, slash + 1);
    const std::size_t res = directory.find("/res/");
    if (res != std::string::npos) {
        directory.erase(0, res + 1);
    }
    return directory;
}

CCFactory::CCFactory() : BaseFactory(sharedInstance()) {
    if (g_clockFactory == nullptr) {
        g_clockFactory = this;
        _scheduledClock = true;
        // Only one factory steps the shared clock; the callback runs every frame (interval 0, not
        // paused) and captures this, so the destructor unschedules it by the same key and target.
        cocos2d::Director::getInstance()->getScheduler()->schedule([this](float dt) { dragonBonesClockStep(dt); }, this,
                                                                   0.0f, false, "dragonBonesClock");
    }
}

CCFactory::~CCFactory() {
    // A factory made and collected by a script must not leave the step pointing at it.
    if (_scheduledClock) {
        cocos2d::Director::getInstance()->getScheduler()->unschedule("dragonBonesClock", this);
        g_clockFactory = nullptr;
    }
    clear(true);
}

CCFactory* CCFactory::getFactory() {
    static CCFactory* factory = new CCFactory();
    return factory;
}

CCArmatureDisplay* CCFactory::getSoundEventManager() const { return g_eventManager; }

// Idle data is released only on steps where advanceTime returns true, not on every frame.
void CCFactory::dragonBonesClockStep(float passedTime) {
    if (_dragonBones->advanceTime(passedTime)) {
        releaseIdleDragonBonesData();
    }
}

DragonBonesData* CCFactory::loadDragonBonesData(const std::string& filePath, const std::string& name, float scale) {
    // A named file already loaded is returned without reading it again; with an empty name the
    // file is always read and parsed.
    if (!name.empty()) {
        if (DragonBonesData* existing = getDragonBonesData(name)) {
            return existing;
        }
    }
    auto* files = cocos2d::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filePath);
    const std::string bytes = files->getStringFromFile(fullPath);
    // A missing or empty file yields nullptr before any parsing.
    if (bytes.empty()) {
        return nullptr;
    }
    return parseDragonBonesData(bytes.data(), bytes.size(), name, scale);
}

TextureAtlasData* CCFactory::loadTextureAtlasData(const std::string& filePath, const std::string& name, float scale) {
    auto* files = cocos2d::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filePath);
    _prevPath = filePath;  // remembered even when the load fails
    const std::string text = files->getStringFromFile(fullPath);
    if (text.empty()) {
        return nullptr;
    }
    // No texture is passed here; given a null texture, _buildTextureAtlasData resolves the image
    // through _prevPath and the texture cache.
    return parseTextureAtlasData(text.data(), text.size(), nullptr, name, scale);
}

TextureAtlasData* CCFactory::_buildTextureAtlasData(TextureAtlasData* textureAtlasData, void* texture) {
    // With no atlas given, only a new, empty CCTextureAtlasData is borrowed and no image work is
    // done.
    if (textureAtlasData == nullptr) {
        return BaseObject::borrowObject<CCTextureAtlasData>();
    }
    auto* atlas = static_cast<CCTextureAtlasData*>(textureAtlasData);
    // The image path is resolved against the last atlas file's directory only when that path
    // contains a '/'; otherwise it stays as written.
    if (_prevPath.find('/') != std::string::npos) {
        atlas->imagePath =
            cocos2d::FileUtils::getInstance()->fullPathForFilename(atlasImageDirectory(_prevPath) + atlas->imagePath);
    }
    if (texture != nullptr) {
        atlas->setRenderTexture(static_cast<cocos2d::Texture2D*>(texture));
        return atlas;
    }
    auto* cache = cocos2d::Director::getInstance()->getTextureCache();
    cocos2d::Texture2D* found = cache->getTextureForKey(atlas->imagePath);
    // Only an image not yet cached is loaded, under the atlas's own pixel format when
    // pixelFormatForAtlas knows it; a cached texture keeps the format it was loaded with.
    if (found == nullptr) {
        using PF = cocos2d::Texture2D::PixelFormat;
        const PF previous = cocos2d::Texture2D::getDefaultAlphaPixelFormat();
        const int format = pixelFormatForAtlas(atlas->format);
        if (format >= 0) {
            cocos2d::Texture2D::setDefaultAlphaPixelFormat(static_cast<PF>(format));
        }
        found = cache->addImage(atlas->imagePath);
        // Restored after a failed load too, so one broken atlas does not change later loads.
        cocos2d::Texture2D::setDefaultAlphaPixelFormat(previous);
    }
    atlas->setRenderTexture(found);
    return atlas;
}

Armature* CCFactory::_buildArmature(const BuildArmaturePackage& package) {
    Armature* armature = BaseObject::borrowObject<Armature>();
    CCArmatureDisplay* display = CCArmatureDisplay::create();  // autoreleased: the scene or a script keeps it
    // Cascading lets opacity and color set on the display reach the slot nodes under it.
    display->setCascadeOpacityEnabled(true);
    display->setCascadeColorEnabled(true);
    armature->init(package.armature, display, display, _dragonBones);
    return armature;
}

Slot* CCFactory::_buildSlot(const BuildArmaturePackage&, SlotData* slotData, Armature* armature) {
    return borrowSlot<CCSlot>(slotData, armature);
}

CCArmatureDisplay* CCFactory::buildArmatureDisplay(const std::string& armatureName, const std::string& dragonBonesName,
                                                   const std::string& skinName, const std::string& textureAtlasName) {
    Armature* armature = buildArmature(armatureName, dragonBonesName, skinName, textureAtlasName);
    if (armature == nullptr) {
        return nullptr;
    }
    // Added to the shared clock so the scheduled step advances it.
    _dragonBones->getClock()->add(armature);
    return static_cast<CCArmatureDisplay*>(armature->getDisplay());
}

cocos2d::Sprite* CCFactory::getTextureDisplay(const std::string& textureName, const std::string& dragonBonesName) {
    for (const auto& pair : _textureAtlasDataMap) {
        // An empty name searches every atlas group; the first texture found whose atlas has a
        // render texture wins, in the map's iteration order.
        if (!dragonBonesName.empty() && pair.first != dragonBonesName) {
            continue;
        }
        for (TextureAtlasData* atlas : pair.second) {
            TextureData* texture = atlas->getTexture(textureName);
            auto* renderTexture = static_cast<CCTextureAtlasData*>(atlas)->getRenderTexture();
            if (texture != nullptr && renderTexture != nullptr) {
                const auto& r = texture->region;
                return cocos2d::Sprite::createWithTexture(renderTexture, cocos2d::Rect(r.x, r.y, r.width, r.height),
                                                          texture->rotated);
            }
        }
    }
    return nullptr;
}

// Example: an atlas with 3 texture entries holds 4 references itself and the cache holds 1, so 5 =
// 3 + 2 means idle; any further holder, such as a sprite drawing it, marks the whole group used.
// Atlases without a render texture never mark a group used.
void CCFactory::releaseIdleDragonBonesData() {
    std::vector<std::string> idle;
    for (const auto& pair : _textureAtlasDataMap) {
        bool used = false;
        for (TextureAtlasData* atlas : std::vector<TextureAtlasData*>(pair.second)) {
            auto* texture = static_cast<CCTextureAtlasData*>(atlas)->getRenderTexture();
            // The data accounts for one reference per texture entry, its own and the texture cache's.
            if (texture != nullptr && texture->getReferenceCount() > atlas->textures.size() + 2) {
                used = true;
                break;
            }
        }
        if (!used) {
            idle.push_back(pair.first);
        }
    }
    for (const std::string& name : idle) {
        // Skeleton data and atlas data are both removed under the idle atlas name.
        removeDragonBonesData(name, true);
        removeTextureAtlasData(name, true);
    }
}

}  // namespace dragonBones
