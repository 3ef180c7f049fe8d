// Clearing, lookups and derived data of the DragonBones model classes.
#include "model/Data.h"

#include "core/Lookup.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

namespace {
// Returns each non-null item to its pool, then empties the list, so the cleared owner keeps no
// pointers to pooled objects. Null entries are allowed because skin display lists hold them.
template <class T>
void returnAll(std::vector<T*>& list) {
    for (T* item : list) {
        if (item != nullptr) {
            item->returnToPool();
        }
    }
    list.clear();
}

// Requires a map whose mapped type is a pointer. A missing key gives nullptr instead of inserting
// an entry the way operator[] would.
template <class M>
typename M::mapped_type findIn(const M& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// Answers the address of the stored vector, not a copy. It stays valid while that map entry
// exists, and it is nullptr when the key is absent.
template <class M>
auto findList(const M& map, const std::string& key) -> const typename M::mapped_type* {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}
}  // namespace

void UserData::_onClear() {
    ints.clear();
    floats.clear();
    strings.clear();
}

void ActionData::_onClear() {
    // The action owns its user data, so that object goes back to the pool before the pointer is
    // reset.
    if (data != nullptr) {
        data->returnToPool();
    }
    type = ActionType::Play;
    name.clear();
    bone = nullptr;
    slot = nullptr;
    data = nullptr;
}

void BoneData::_onClear() {
    inheritTranslation = inheritRotation = inheritScale = inheritReflection = true;
    length = 0.0f;
    name.clear();
    transform.identity();
    parent = nullptr;
    index = 0;
}

void SlotData::_onClear() {
    // Slot data owns its actions; clearing it returns them all.
    returnAll(actions);
    blendMode = BlendMode::Normal;
    displayIndex = 0;
    zOrder = 0;
    name.clear();
    color.identity();
    parent = nullptr;
}

void IKConstraintData::_onClear() {
    order = 0;
    name.clear();
    target = bone = root = nullptr;
    scaleEnabled = false;
    bendPositive = true;
    weight = 1.0f;
}

void DisplayData::clearDisplay() {
    type = DisplayType::Image;
    name.clear();
    path.clear();
    transform.identity();
    parent = nullptr;
}

void ImageDisplayData::_onClear() {
    // clearDisplay resets type to Image, so each subclass must set its own type after calling it.
    clearDisplay();
    type = DisplayType::Image;
    pivot = Point();
    texture = nullptr;
}

void ArmatureDisplayData::_onClear() {
    clearDisplay();
    type = DisplayType::Armature;
    returnAll(actions);
    inheritAnimation = true;
    armature = nullptr;
}

void WeightData::_onClear() {
    bones.clear();
    counts.clear();
    influences.clear();
    values.clear();
}

void MeshDisplayData::_onClear() {
    clearDisplay();
    type = DisplayType::Mesh;
    // A linked mesh shares its source's weight; only an owned one goes back to the pool.
    if (weight != nullptr && shareName.empty()) {
        weight->returnToPool();
    }
    inheritDeform = true;
    vertices.clear();
    uvs.clear();
    triangles.clear();
    weight = nullptr;
    texture = nullptr;
    shareName.clear();
    shareSkin.clear();
}

void BoundingBoxData::_onClear() {
    type = BoundingBoxType::Rectangle;
    color = 0;
    width = height = 0.0f;
    vertices.clear();
    minX = minY = maxX = maxY = 0.0f;
}

// Rectangle and ellipse are centred on the origin of the box's own space, and a point on the edge
// counts as inside. For example, with width 10 and height 4, (5, 2) is inside the rectangle, and
// (3, 1) is inside the ellipse since 9/25 + 1/4 = 0.61.
bool BoundingBoxData::containsPoint(float x, float y) const {
    switch (type) {
        case BoundingBoxType::Rectangle:
            return std::fabs(x) <= width * 0.5f && std::fabs(y) <= height * 0.5f;
        case BoundingBoxType::Ellipse: {
            const float a = width * 0.5f, b = height * 0.5f;
            // A zero or negative half-axis would divide by zero below, so such an ellipse contains
            // nothing.
            if (a <= 0.0f || b <= 0.0f) {
                return false;
            }
            return (x * x) / (a * a) + (y * y) / (b * b) <= 1.0f;
        }
        case BoundingBoxType::Polygon: {
            // The stored bounds reject far points cheaply. Fewer than three vertices (six floats)
            // cannot enclose anything.
            if (x < minX || x > maxX || y < minY || y > maxY || vertices.size() < 6) {
                return false;
            }
            bool inside = false;
            const std::size_t n = vertices.size() / 2;
            // Even-odd ray casting: each edge crossed by a ray going right from the point flips
            // inside. j trails i, so the first pass tests the closing edge from the last vertex to
            // the first. The straddle test ensures yi != yj before dividing.
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                const float xi = vertices[i * 2], yi = vertices[i * 2 + 1];
                const float xj = vertices[j * 2], yj = vertices[j * 2 + 1];
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                    inside = !inside;
                }
            }
            return inside;
        }
    }
    return false;
}

namespace {
// Intersection of segment A-B with segment C-D; true with the point when they cross.
bool segmentCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, Point& out) {
    // d is the cross product of the two directions. When it is zero the segments are parallel or
    // degenerate and there is no single crossing, so even overlapping collinear segments report
    // none.
    const float d = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
    if (d == 0.0f) {
        return false;
    }
    // t is the position along A-B and u along C-D; both must lie in [0, 1]. For example,
    // A(0,0)-B(2,0) against C(1,-1)-D(1,1) gives d = 4 and t = u = 0.5, which is the point (1, 0).
    const float t = ((cx - ax) * (dy - cy) - (cy - ay) * (dx - cx)) / d;
    const float u = ((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) / d;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) {
        return false;
    }
    out.x = ax + t * (bx - ax);
    out.y = ay + t * (by - ay);
    return true;
}
}  // namespace

int BoundingBoxData::intersectsSegment(float xA, float yA, float xB, float yB, Point* intersectionA,
                                       Point* intersectionB) const {
    // Every shape becomes a closed outline of x, y pairs. The ellipse is a 32-sided polygon, so
    // its crossings are approximate.
    std::vector<float> outline;
    if (type == BoundingBoxType::Polygon) {
        outline = vertices;
    } else if (type == BoundingBoxType::Rectangle) {
        const float w = width * 0.5f, h = height * 0.5f;
        // The four corners of a rectangle centred on the origin, taken in order around it.
        outline = {-w, -h, w, -h, w, h, -w, h};
    } else {
        const int steps = 32;
        for (int i = 0; i < steps; ++i) {
            const float angle = DB_PI_D * static_cast<float>(i) / steps;
            outline.push_back(std::cos(angle) * width * 0.5f);
            outline.push_back(std::sin(angle) * height * 0.5f);
        }
    }
    // With an odd float count, the last lone value is ignored. With zero points the loop never
    // runs, so the modulo below never sees zero.
    const std::size_t n = outline.size() / 2;
    int count = 0;
    Point hits[2];
    // Edges are tested in outline order and the search stops at two hits. Hits are therefore
    // ordered by edge, not by distance from A. A crossing exactly at a corner matches both edges
    // that share it.
    for (std::size_t i = 0; i < n && count < 2; ++i) {
        const std::size_t j = (i + 1) % n;
        Point p;
        if (segmentCross(xA, yA, xB, yB, outline[i * 2], outline[i * 2 + 1], outline[j * 2], outline[j * 2 + 1], p)) {
            hits[count++] = p;
        }
    }
    if (count > 0 && intersectionA != nullptr) {
        *intersectionA = hits[0];
    }
    if (count > 1 && intersectionB != nullptr) {
        *intersectionB = hits[1];
    }
    return count;
}

void BoundingBoxDisplayData::_onClear() {
    clearDisplay();
    type = DisplayType::BoundingBox;
    if (boundingBox != nullptr) {
        boundingBox->returnToPool();
    }
    boundingBox = nullptr;
}

// A null display still takes a place in the slot's list, so later displays keep their indices.
// Only a real display gets this skin as its parent.
void SkinData::addDisplay(const std::string& slotName, DisplayData* value) {
    if (value != nullptr) {
        value->parent = this;
    }
    displays[slotName].push_back(value);
}

// Answers the first display of that name in the slot's list. It is nullptr for an unknown slot or
// name.
DisplayData* SkinData::getDisplay(const std::string& slotName, const std::string& displayName) const {
    const auto* list = getDisplays(slotName);
    if (list != nullptr) {
        for (DisplayData* display : *list) {
            if (display != nullptr && display->name == displayName) {
                return display;
            }
        }
    }
    return nullptr;
}

const std::vector<DisplayData*>* SkinData::getDisplays(const std::string& slotName) const {
    return findList(displays, slotName);
}

void SkinData::_onClear() {
    // The skin owns every display in every slot list.
    for (auto& pair : displays) {
        returnAll(pair.second);
    }
    displays.clear();
    name.clear();
    parent = nullptr;
}

void TimelineData::_onClear() {
    type = TimelineType::BoneAll;
    scale = 1.0f;
    offset = 0.0f;
    valueCount = 0;
    frames.clear();
    values.clear();
    lists.clear();
    frameIndices.clear();
    mesh = nullptr;
}

const std::vector<TimelineData*>* AnimationData::getBoneTimelines(const std::string& n) const {
    return findList(boneTimelines, n);
}
const std::vector<TimelineData*>* AnimationData::getSlotTimelines(const std::string& n) const {
    return findList(slotTimelines, n);
}
const std::vector<TimelineData*>* AnimationData::getConstraintTimelines(const std::string& n) const {
    return findList(constraintTimelines, n);
}

void AnimationData::_onClear() {
    // All three timeline maps own their timelines and are emptied the same way.
    for (auto* map : {&boneTimelines, &slotTimelines, &constraintTimelines}) {
        for (auto& pair : *map) {
            returnAll(pair.second);
        }
        map->clear();
    }
    if (actionTimeline != nullptr) {
        actionTimeline->returnToPool();
    }
    if (zOrderTimeline != nullptr) {
        zOrderTimeline->returnToPool();
    }
    frameCount = 0;
    playTimes = 1;
    duration = 0.0f;
    scale = 1.0f;
    fadeInTime = 0.0f;
    cacheFrameRate = 0.0f;
    boneCachedFrameIndices.clear();
    slotCachedFrameIndices.clear();
    name.clear();
    actionTimeline = nullptr;
    zOrderTimeline = nullptr;
    parent = nullptr;
}

BoneData* ArmatureData::getBone(const std::string& n) const { return findByName(bones, n); }
SlotData* ArmatureData::getSlot(const std::string& n) const { return findByName(sortedSlots, n); }
ConstraintData* ArmatureData::getConstraint(const std::string& n) const { return findByName(constraints, n); }
SkinData* ArmatureData::getSkin(const std::string& n) const { return findIn(skins, n); }
AnimationData* ArmatureData::getAnimation(const std::string& n) const { return findIn(animations, n); }

// nullptr when the skin is missing, when the slot has no display of that name, or when that
// display is not a mesh.
MeshDisplayData* ArmatureData::getMesh(const std::string& skinName, const std::string& slotName,
                                       const std::string& meshName) const {
    SkinData* skin = getSkin(skinName);
    if (skin == nullptr) {
        return nullptr;
    }
    DisplayData* display = skin->getDisplay(slotName, meshName);
    return display != nullptr && display->type == DisplayType::Mesh ? static_cast<MeshDisplayData*>(display) : nullptr;
}

// Each pass appends every bone whose parent is already placed and which is not the root of a
// constraint whose target is still unplaced. For example, raw bones [child, parent]: the first
// pass places only parent, and the second pass places child.
void ArmatureData::sortBones() {
    const std::size_t total = bones.size();
    sortedBones.clear();
    std::vector<BoneData*> pending = bones;
    std::vector<BoneData*> done;
    // Repeated passes settle any order of definition; a cycle (bad data) ends the loop without hanging.
    bool progressed = true;
    while (sortedBones.size() < total && progressed) {
        progressed = false;
        for (BoneData* bone : pending) {
            // Bones placed in an earlier pass are skipped. All lookups are linear, so the sort is
            // quadratic in bone count.
            if (std::find(sortedBones.begin(), sortedBones.end(), bone) != sortedBones.end()) {
                continue;
            }
            bool ready = bone->parent == nullptr ||
                         std::find(sortedBones.begin(), sortedBones.end(), bone->parent) != sortedBones.end();
            for (ConstraintData* constraint : constraints) {
                if (constraint->root == bone && constraint->target != nullptr &&
                    std::find(sortedBones.begin(), sortedBones.end(), constraint->target) == sortedBones.end()) {
                    ready = false;
                }
            }
            if (ready) {
                sortedBones.push_back(bone);
                progressed = true;
            }
        }
    }
    // Bones never placed (because of a cycle or a parent outside the list) are appended in raw
    // order, so sortedBones still includes every bone.
    for (BoneData* bone : bones) {
        if (std::find(sortedBones.begin(), sortedBones.end(), bone) == sortedBones.end()) {
            sortedBones.push_back(bone);
        }
    }
}

// A fixed 2^20 entries plus 16 per file byte, clamped to SIZE_MAX where the product would
// overflow. For example, a 102400-byte file allows 1048576 + 1638400 = 2686976 entries.
std::size_t tableEntryLimit(std::size_t fileSize) {
    // The sample skeletons need less than one entry per byte of their file.
    const std::size_t base = std::size_t(1) << 20;
    const std::size_t perByte = 16;
    return fileSize > (SIZE_MAX - base) / perByte ? SIZE_MAX : base + fileSize * perByte;
}

namespace {
// The rate is never below 1. For example, frame rate 24 at scale 1.5 gives 36, and scale 0 gives
// 1.
float cacheRateOf(unsigned frameRate, float scale) {
    return std::max(std::ceil(static_cast<float>(frameRate) * scale), 1.0f);
}
}  // namespace

double AnimationData::cacheEntriesAt(unsigned frameRate) const {
    // Computed in double so a huge duration becomes infinity rather than wrapping a size_t. For
    // example, rate 24, scale 1 and duration 2.5 give 61 frames; with 10 bones and 5 slots that is
    // 915 places.
    const double frames = std::ceil(static_cast<double>(cacheRateOf(frameRate, scale)) * duration) + 1.0;
    const std::size_t lists = parent != nullptr ? parent->bones.size() + parent->sortedSlots.size() : 0u;
    return std::isfinite(frames) ? frames * static_cast<double>(lists) : HUGE_VAL;
}

void AnimationData::cacheFrames(unsigned frameRate) {
    cacheFrameRate = cacheRateOf(frameRate, scale);
    // Frames run from 0 to the end inclusive, hence the +1. Each place starts at -1, meaning not
    // yet computed.
    const auto count = static_cast<std::size_t>(std::ceil(cacheFrameRate * duration)) + 1;
    boneCachedFrameIndices.assign(parent != nullptr ? parent->bones.size() : 0u, std::vector<int>(count, -1));
    slotCachedFrameIndices.assign(parent != nullptr ? parent->sortedSlots.size() : 0u, std::vector<int>(count, -1));
}

unsigned AnimationData::getCacheFrameCount() const {
    // Bone and slot lists share one inner length, so the first non-empty list gives the count.
    const auto& lists = !boneCachedFrameIndices.empty() ? boneCachedFrameIndices : slotCachedFrameIndices;
    return lists.empty() ? 0u : static_cast<unsigned>(lists.front().size());
}

std::vector<int>* AnimationData::getBoneCachedFrameIndices(const BoneData* bone) {
    // BoneData::index is the bone's place in the raw list the lists follow.
    if (parent == nullptr || bone == nullptr || bone->index >= boneCachedFrameIndices.size() ||
        parent->bones[bone->index] != bone) {
        return nullptr;
    }
    return &boneCachedFrameIndices[bone->index];
}

// A slot's list is found by its position in sortedSlots, using a linear search.
std::vector<int>* AnimationData::getSlotCachedFrameIndices(const SlotData* slot) {
    if (parent == nullptr || slot == nullptr) {
        return nullptr;
    }
    const auto& slots = parent->sortedSlots;
    const auto it = std::find(slots.begin(), slots.end(), slot);
    const auto index = static_cast<std::size_t>(it - slots.begin());
    return it != slots.end() && index < slotCachedFrameIndices.size() ? &slotCachedFrameIndices[index] : nullptr;
}

void ArmatureData::cacheFrames(unsigned rate) {
    // A rate already set is kept, and a zero rate asks for no cache.
    if (cacheFrameRate > 0 || rate == 0) {
        return;
    }
    // A rate that would need more places than the file may ask for leaves the armature uncached.
    double entries = 0.0;
    for (const auto& pair : animations) {
        entries += pair.second->cacheEntriesAt(rate);
    }
    // Armature data without a parent gets the allowance for a zero-byte file.
    const std::size_t limit = parent != nullptr ? parent->tableLimit : tableEntryLimit(0);
    // Written as a negated <= so that an infinite or NaN total also refuses the cache.
    if (!(entries <= static_cast<double>(limit))) {
        return;
    }
    cacheFrameRate = rate;
    for (auto& pair : animations) {
        pair.second->cacheFrames(rate);
    }
}

int ArmatureData::setCacheFrame(const Matrix& m, const Transform& t) {
    // Each record is 10 floats: the matrix, then rotation, skew, scaleX and scaleY. getCacheFrame
    // takes x and y back from tx and ty.
    const auto index = static_cast<int>(cachedFrames.size() / 10);
    cachedFrames.insert(cachedFrames.end(), {m.a, m.b, m.c, m.d, m.tx, m.ty, t.rotation, t.skew, t.scaleX, t.scaleY});
    return index;
}

void ArmatureData::_onClear() {
    returnAll(defaultActions);
    returnAll(actions);
    returnAll(bones);
    returnAll(sortedSlots);
    returnAll(constraints);
    // The armature owns its skins and animations; the maps themselves are emptied further down.
    for (auto& pair : skins) {
        pair.second->returnToPool();
    }
    for (auto& pair : animations) {
        pair.second->returnToPool();
    }
    type = ArmatureType::Armature;
    frameRate = 0;
    cacheFrameRate = 0;
    cachedFrames.clear();
    scale = 1.0f;
    name.clear();
    aabb.clear();
    hasCanvas = false;
    canvas.clear();
    canvasColor = 0;
    animationNames.clear();
    sortedBones.clear();
    skins.clear();
    animations.clear();
    defaultSkin = nullptr;
    defaultAnimation = nullptr;
    parent = nullptr;
}

ArmatureData* DragonBonesData::getArmature(const std::string& n) const { return findIn(armatures, n); }

// A new name is appended to armatureNames, so that list keeps first-seen order without repeats.
void DragonBonesData::addArmature(ArmatureData* value) {
    auto it = armatures.find(value->name);
    if (it != armatures.end()) {
        // A repeated name would leak the first armature; the later definition wins.
        it->second->returnToPool();
        it->second = value;
    } else {
        armatures[value->name] = value;
        armatureNames.push_back(value->name);
    }
    value->parent = this;
}

void DragonBonesData::_onClear() {
    for (auto& pair : armatures) {
        pair.second->returnToPool();
    }
    armatures.clear();
    armatureNames.clear();
    autoSearch = false;
    // Back to the allowance of a zero-byte file until a parser sets the real file's limit.
    tableLimit = tableEntryLimit(0);
    frameRate = 0;
    version.clear();
    name.clear();
    binary.clear();
    // Releases the owned user data through the setter, which returns it to its pool.
    setUserData(nullptr);
}

void DragonBonesData::setUserData(UserData* value) {
    // Setting the same pointer again must not return the object still being kept.
    if (_userData == value) {
        return;
    }
    if (_userData != nullptr) {
        _userData->returnToPool();
    }
    _userData = value;
}

void TextureData::clearTexture() {
    rotated = false;
    name.clear();
    region.clear();
    hasFrame = false;
    frame.clear();
    parent = nullptr;
}

// A texture with the same name is returned to its pool and replaced. The new texture then points
// back to this atlas.
void TextureAtlasData::addTexture(TextureData* value) {
    auto it = textures.find(value->name);
    if (it != textures.end()) {
        it->second->returnToPool();
    }
    textures[value->name] = value;
    value->parent = this;
}

TextureData* TextureAtlasData::getTexture(const std::string& n) const { return findIn(textures, n); }

void TextureAtlasData::clearAtlas() {
    // The atlas owns all its textures.
    for (auto& pair : textures) {
        pair.second->returnToPool();
    }
    textures.clear();
    autoSearch = false;
    format = TextureFormat::DEFAULT;
    width = height = 0;
    scale = 1.0f;
    name.clear();
    imagePath.clear();
}

}  // namespace dragonBones
