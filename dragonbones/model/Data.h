// The parsed model of DragonBones data: skeleton data, armatures, bones, slots, skins, displays, animations,
// timelines and texture atlases. The JSON and the binary parsers both fill these classes; the runtime reads them.
#pragma once

#include "core/BaseObject.h"
#include "geom/Geom.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dragonBones {

enum class ArmatureType { Armature = 0, MovieClip = 1, Stage = 2 };
enum class DisplayType { Image = 0, Armature = 1, Mesh = 2, BoundingBox = 3, Path = 4 };
enum class BoundingBoxType { Rectangle = 0, Ellipse = 1, Polygon = 2 };
enum class ActionType { Play = 0, Frame = 10, Sound = 11 };
enum class BlendMode {
    Normal = 0,
    Add,
    Alpha,
    Darken,
    Difference,
    Erase,
    HardLight,
    Invert,
    Layer,
    Lighten,
    Multiply,
    Overlay,
    Screen,
    Subtract
};
enum class TweenType { None = 0, Line = 1, Curve = 2, QuadIn = 3, QuadOut = 4, QuadInOut = 5 };
enum class TimelineType {
    Action = 0,
    ZOrder = 1,
    BoneAll = 10,
    BoneTranslate = 11,
    BoneRotate = 12,
    BoneScale = 13,
    SlotDisplay = 20,
    SlotColor = 21,
    SlotDeform = 22,
    IKConstraint = 30,
    AnimationTime = 40,
    AnimationWeight = 41
};
enum class TextureFormat { DEFAULT = 0, RGBA8888, BGRA8888, RGBA4444, RGB888, RGB565, RGBA5551 };

class ArmatureData;
class BoneData;
class SlotData;
class SkinData;
class DragonBonesData;
class TextureData;
class TextureAtlasData;
class MeshDisplayData;

class UserData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(UserData)
public:
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;

    int getInt(unsigned index = 0) const { return index < ints.size() ? ints[index] : 0; }
    float getFloat(unsigned index = 0) const { return index < floats.size() ? floats[index] : 0.0f; }
    std::string getString(unsigned index = 0) const { return index < strings.size() ? strings[index] : std::string(); }

protected:
    void _onClear() override;
};

class ActionData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(ActionData)
public:
    ActionType type = ActionType::Play;
    std::string name;
    BoneData* bone = nullptr;
    SlotData* slot = nullptr;
    UserData* data = nullptr;

protected:
    void _onClear() override;
};

class BoneData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(BoneData)
public:
    bool inheritTranslation = true, inheritRotation = true, inheritScale = true, inheritReflection = true;
    float length = 0.0f;
    std::string name;
    Transform transform;
    BoneData* parent = nullptr;
    unsigned index = 0;  // position in the raw bone array (weights refer to it)

protected:
    void _onClear() override;
};

class SlotData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(SlotData)
public:
    BlendMode blendMode = BlendMode::Normal;
    int displayIndex = 0;
    int zOrder = 0;
    std::string name;
    ColorTransform color;
    BoneData* parent = nullptr;
    std::vector<ActionData*> actions;

protected:
    void _onClear() override;
};

class ConstraintData : public BaseObject {
public:
    int order = 0;
    std::string name;
    BoneData* target = nullptr;
    BoneData* bone = nullptr;
    BoneData* root = nullptr;
};

class IKConstraintData final : public ConstraintData {
    DRAGONBONES_BIND_CLASS_TYPE(IKConstraintData)
public:
    bool scaleEnabled = false;
    bool bendPositive = true;
    float weight = 1.0f;

protected:
    void _onClear() override;
};

class DisplayData : public BaseObject {
public:
    DisplayType type = DisplayType::Image;
    std::string name;
    std::string path;
    Transform transform;
    SkinData* parent = nullptr;

protected:
    void clearDisplay();
};

class ImageDisplayData final : public DisplayData {
    DRAGONBONES_BIND_CLASS_TYPE(ImageDisplayData)
public:
    Point pivot;
    TextureData* texture = nullptr;

protected:
    void _onClear() override;
};

class ArmatureDisplayData final : public DisplayData {
    DRAGONBONES_BIND_CLASS_TYPE(ArmatureDisplayData)
public:
    bool inheritAnimation = true;
    std::vector<ActionData*> actions;
    ArmatureData* armature = nullptr;

protected:
    void _onClear() override;
};

// Skinning of one mesh: the armature bones it uses and, per vertex, its influences.
class WeightData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(WeightData)
public:
    std::vector<unsigned> bones;       // armature bone indices (raw order)
    std::vector<unsigned> counts;      // influence count per vertex
    std::vector<unsigned> influences;  // per influence: index into bones
    std::vector<float> values;         // per influence: weight, x, y (bone-local bind position)

protected:
    void _onClear() override;
};

class MeshDisplayData final : public DisplayData {
    DRAGONBONES_BIND_CLASS_TYPE(MeshDisplayData)
public:
    bool inheritDeform = true;
    std::vector<float> vertices;  // x, y pairs (unweighted: slot-local setup positions)
    std::vector<float> uvs;
    std::vector<unsigned> triangles;
    WeightData* weight = nullptr;
    TextureData* texture = nullptr;
    std::string shareName;  // a linked mesh waiting for its source
    std::string shareSkin;

    unsigned vertexCount() const { return static_cast<unsigned>(vertices.size() / 2); }
    // Number of deform values: 2 per vertex, or 2 per influence for a skinned mesh.
    unsigned deformCount() const {
        return weight != nullptr ? static_cast<unsigned>(weight->influences.size() * 2)
                                 : static_cast<unsigned>(vertices.size());
    }

protected:
    void _onClear() override;
};

class BoundingBoxData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(BoundingBoxData)
public:
    BoundingBoxType type = BoundingBoxType::Rectangle;
    unsigned color = 0;
    float width = 0.0f, height = 0.0f;
    std::vector<float> vertices;  // polygon only
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;

    bool containsPoint(float x, float y) const;
    // Returns the number of intersections (0, 1 or 2) of the segment with the outline.
    int intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionA = nullptr,
                          Point* intersectionB = nullptr) const;

protected:
    void _onClear() override;
};

class BoundingBoxDisplayData final : public DisplayData {
    DRAGONBONES_BIND_CLASS_TYPE(BoundingBoxDisplayData)
public:
    BoundingBoxData* boundingBox = nullptr;

protected:
    void _onClear() override;
};

class SkinData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(SkinData)
public:
    std::string name;
    std::map<std::string, std::vector<DisplayData*>> displays;  // by slot name; entries may be null
    ArmatureData* parent = nullptr;

    void addDisplay(const std::string& slotName, DisplayData* value);
    DisplayData* getDisplay(const std::string& slotName, const std::string& displayName) const;
    const std::vector<DisplayData*>* getDisplays(const std::string& slotName) const;

protected:
    void _onClear() override;
};

// One key frame of any timeline; its values live in the timeline's value arrays.
struct FrameData {
    unsigned position = 0;  // frame number
    TweenType tweenType = TweenType::None;
    float easing = 0.0f;
    std::vector<int16_t> samples;  // curve samples x10000
};

class TimelineData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(TimelineData)
public:
    TimelineType type = TimelineType::BoneAll;
    float scale = 1.0f;
    float offset = 0.0f;
    unsigned valueCount = 0;  // floats per key frame in values
    std::vector<FrameData> frames;
    std::vector<float> values;            // valueCount per key frame
    std::vector<std::vector<int>> lists;  // per key frame: action indices, z order, display index
    std::vector<unsigned> frameIndices;   // animation frameCount + 1 entries: key frame at each frame
    MeshDisplayData* mesh = nullptr;      // deform target

protected:
    void _onClear() override;
};

class AnimationData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(AnimationData)
public:
    unsigned frameCount = 0;
    unsigned playTimes = 1;
    float duration = 0.0f;
    float scale = 1.0f;
    float fadeInTime = 0.0f;
    float cacheFrameRate = 0.0f;
    // Per bone (parallel to parent->bones) and per slot (parallel to parent->sortedSlots): for every cache frame,
    // where that frame's world transform sits in the armature data's cache, or -1 while it was never computed.
    std::vector<std::vector<int>> boneCachedFrameIndices;
    std::vector<std::vector<int>> slotCachedFrameIndices;
    std::string name;
    TimelineData* actionTimeline = nullptr;
    TimelineData* zOrderTimeline = nullptr;
    std::map<std::string, std::vector<TimelineData*>> boneTimelines;
    std::map<std::string, std::vector<TimelineData*>> slotTimelines;
    std::map<std::string, std::vector<TimelineData*>> constraintTimelines;
    ArmatureData* parent = nullptr;

    const std::vector<TimelineData*>* getBoneTimelines(const std::string& n) const;
    const std::vector<TimelineData*>* getSlotTimelines(const std::string& n) const;
    const std::vector<TimelineData*>* getConstraintTimelines(const std::string& n) const;
    // Frame rate max(ceil(frameRate * scale), 1) and room for every frame of the animation at that rate.
    void cacheFrames(unsigned frameRate);
    // Cache places cacheFrames would make at that rate (bones and slots times frames).
    double cacheEntriesAt(unsigned frameRate) const;
    unsigned getCacheFrameCount() const;
    // The cache-frame lists of one of the parent armature's bones or slots; nullptr for a foreign one or before
    // cacheFrames.
    std::vector<int>* getBoneCachedFrameIndices(const BoneData* bone);
    std::vector<int>* getSlotCachedFrameIndices(const SlotData* slot);

protected:
    void _onClear() override;
};

class ArmatureData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(ArmatureData)
public:
    ArmatureType type = ArmatureType::Armature;
    unsigned frameRate = 0;
    unsigned cacheFrameRate = 0;
    float scale = 1.0f;
    std::string name;
    Rectangle aabb;
    bool hasCanvas = false;
    Rectangle canvas;
    unsigned canvasColor = 0;
    std::vector<std::string> animationNames;
    std::vector<BoneData*> bones;        // raw order
    std::vector<BoneData*> sortedBones;  // parents before children, IK roots after targets
    std::vector<SlotData*> sortedSlots;  // setup draw order
    std::vector<ConstraintData*> constraints;
    std::vector<ActionData*> defaultActions;
    std::vector<ActionData*> actions;
    std::map<std::string, SkinData*> skins;
    std::map<std::string, AnimationData*> animations;
    SkinData* defaultSkin = nullptr;
    AnimationData* defaultAnimation = nullptr;
    DragonBonesData* parent = nullptr;

    BoneData* getBone(const std::string& n) const;
    SlotData* getSlot(const std::string& n) const;
    ConstraintData* getConstraint(const std::string& n) const;
    SkinData* getSkin(const std::string& n) const;
    AnimationData* getAnimation(const std::string& n) const;
    MeshDisplayData* getMesh(const std::string& skinName, const std::string& slotName,
                             const std::string& meshName) const;
    // Orders the bones so that every bone follows its parent and every IK root follows its target.
    void sortBones();
    // The first rate asked for sets up every animation's frame cache; later calls keep it (stored frames stay valid).
    void cacheFrames(unsigned frameRate);
    // Stores a world matrix and transform (10 floats) and answers where; reads one back (false for a bad index).
    int setCacheFrame(const Matrix& matrix, const Transform& transform);
    // Inline: a cached armature reads one frame per bone and slot every time its cache frame changes.
    bool getCacheFrame(Matrix& matrix, Transform& transform, int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= cachedFrames.size() / 10) {
            return false;
        }
        const float* v = cachedFrames.data() + static_cast<std::size_t>(index) * 10;
        matrix.a = v[0];
        matrix.b = v[1];
        matrix.c = v[2];
        matrix.d = v[3];
        matrix.tx = v[4];
        matrix.ty = v[5];
        transform.x = v[4];
        transform.y = v[5];
        transform.rotation = v[6];
        transform.skew = v[7];
        transform.scaleX = v[8];
        transform.scaleY = v[9];
        return true;
    }
    // Every armature of this data shares these stored frames; they only grow.
    std::vector<float> cachedFrames;

protected:
    void _onClear() override;
};

// The most table entries (key frame lookups, curve samples, key frame values, frame cache places) one data file may
// make the runtime build: a fixed allowance plus a share per byte of the file, so a small file cannot ask for
// gigabytes. Data that needs more is refused; a frame cache that needs more is not made.
std::size_t tableEntryLimit(std::size_t fileSize);

class DragonBonesData final : public BaseObject {
    DRAGONBONES_BIND_CLASS_TYPE(DragonBonesData)
public:
    bool autoSearch = false;
    std::size_t tableLimit = tableEntryLimit(0);  // of the file this data came from
    unsigned frameRate = 0;
    std::string version;
    std::string name;
    std::vector<std::string> armatureNames;
    std::map<std::string, ArmatureData*> armatures;
    std::vector<unsigned char> binary;  // the binary file this data came from, if any

    ArmatureData* getArmature(const std::string& n) const;
    void addArmature(ArmatureData* value);
    // The data owns its user data: replacing it returns the old one to its pool.
    UserData* getUserData() const { return _userData; }
    void setUserData(UserData* value);

protected:
    void _onClear() override;

private:
    UserData* _userData = nullptr;
};

class TextureData : public BaseObject {
public:
    bool rotated = false;
    std::string name;
    Rectangle region;
    bool hasFrame = false;
    Rectangle frame;
    TextureAtlasData* parent = nullptr;

protected:
    void clearTexture();
};

// Used when no engine adapter supplies its own texture class.
class PlainTextureData final : public TextureData {
    DRAGONBONES_BIND_CLASS_TYPE(PlainTextureData)
protected:
    void _onClear() override { clearTexture(); }
};

class TextureAtlasData : public BaseObject {
public:
    bool autoSearch = false;
    TextureFormat format = TextureFormat::DEFAULT;
    unsigned width = 0, height = 0;
    float scale = 1.0f;
    std::string name;
    std::string imagePath;
    std::map<std::string, TextureData*> textures;

    virtual TextureData* createTexture() const = 0;
    void addTexture(TextureData* value);
    TextureData* getTexture(const std::string& n) const;

protected:
    void clearAtlas();
};

class PlainTextureAtlasData final : public TextureAtlasData {
    DRAGONBONES_BIND_CLASS_TYPE(PlainTextureAtlasData)
public:
    TextureData* createTexture() const override { return BaseObject::borrowObject<PlainTextureData>(); }

protected:
    void _onClear() override { clearAtlas(); }
};

}  // namespace dragonBones
