// JSON skeleton and atlas parsing. Values are read leniently (missing keys give defaults) as the format allows.
#include "parser/JSONDataParser.h"

#include "parser/BinaryDataParser.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace dragonBones {

namespace {

using Value = rapidjson::Value;

// Yields null when the value is not an object or lacks the key, so every getter below accepts
// arrays, strings or null where an object was expected and falls back to its default.
const Value* member(const Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool has(const Value& object, const char* key) { return member(object, key) != nullptr; }

// Only JSON numbers count; a string such as "3" or a bool gives the fallback.
float getFloat(const Value& object, const char* key, float fallback) {
    const Value* v = member(object, key);
    return v != nullptr && v->IsNumber() ? static_cast<float>(v->GetDouble()) : fallback;
}

int getInt(const Value& object, const char* key, int fallback) {
    const Value* v = member(object, key);
    if (v == nullptr || !v->IsNumber()) {
        return fallback;
    }
    const double d = v->GetDouble();
    // Out-of-range numbers in hostile files must not become undefined conversions.
    if (!(d > -2147483648.0 && d < 2147483647.0)) {
        return fallback;
    }
    // Inside the range the cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(d);
}

// Takes its argument by value and lowercases each byte through unsigned char, so negative chars
// never reach std::tolower; enum and texture format names are matched through it.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Numbers are true unless zero, and strings follow a script-style truth test, so "false", "0",
// "null" and "" are false while "no" or "off" are true; arrays, objects and JSON null give the
// fallback.
bool getBool(const Value& object, const char* key, bool fallback) {
    const Value* v = member(object, key);
    if (v == nullptr) {
        return fallback;
    }
    if (v->IsBool()) {
        return v->GetBool();
    }
    if (v->IsNumber()) {
        return v->GetDouble() != 0.0;
    }
    if (v->IsString()) {
        const std::string s = v->GetString();
        return !(s.empty() || s == "0" || s == "NaN" || s == "false" || s == "null" || s == "undefined");
    }
    return fallback;
}

// Strings are copied with their stored length so embedded NUL bytes survive; integers are printed
// exactly and other numbers with %g, which keeps six significant digits, so 1.5 becomes "1.5" and
// 1234567.5 becomes "1.23457e+06".
std::string getString(const Value& object, const char* key, const std::string& fallback) {
    const Value* v = member(object, key);
    if (v == nullptr) {
        return fallback;
    }
    if (v->IsString()) {
        return std::string(v->GetString(), v->GetStringLength());
    }
    if (v->IsInt64()) {
        return std::to_string(v->GetInt64());
    }
    if (v->IsNumber()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v->GetDouble());
        return buffer;
    }
    return fallback;
}

// Yields the value only when it is an array, so callers can iterate it without further checks.
const Value* getArray(const Value& object, const char* key) {
    const Value* v = member(object, key);
    return v != nullptr && v->IsArray() ? v : nullptr;
}

// Reads an enum from a number, used as the underlying value as it stands, or from a name matched
// case-insensitively against names, so "ADD" finds 1 in kBlendModes; an unknown name or any other
// JSON type yields fallback.
template <class E>
E getEnum(const Value& object, const char* key, E fallback, const std::vector<std::pair<const char*, int>>& names) {
    const Value* v = member(object, key);
    if (v == nullptr) {
        return fallback;
    }
    if (v->IsNumber()) {
        return static_cast<E>(static_cast<int>(v->GetDouble()));
    }
    if (v->IsString()) {
        const std::string s = lower(v->GetString());
        for (const auto& entry : names) {
            if (s == entry.first) {
                return static_cast<E>(entry.second);
            }
        }
    }
    return fallback;
}

// Name tables for getEnum; each number is the underlying value the matching enum is cast from.
const std::vector<std::pair<const char*, int>> kDisplayTypes = {
    {"image", 0}, {"armature", 1}, {"mesh", 2}, {"boundingbox", 3}, {"path", 4}};
const std::vector<std::pair<const char*, int>> kBoundingBoxTypes = {{"rectangle", 0}, {"ellipse", 1}, {"polygon", 2}};
const std::vector<std::pair<const char*, int>> kActionTypes = {{"play", 0}, {"frame", 10}, {"sound", 11}};
const std::vector<std::pair<const char*, int>> kBlendModes = {
    {"normal", 0}, {"add", 1},   {"alpha", 2},   {"darken", 3},    {"difference", 4}, {"erase", 5},   {"hardlight", 6},
    {"invert", 7}, {"layer", 8}, {"lighten", 9}, {"multiply", 10}, {"overlay", 11},   {"screen", 12}, {"subtract", 13}};

// Reads one of two rotation forms: rotate/skew in degrees, or skX/skY where skY becomes the
// rotation and skew is skX minus it, so skX 30 and skY 10 give rotation 10 and skew 20 degrees, in
// radians. Only x and y are multiplied by scale; with neither form present, rotation and skew in t
// stay as they were.
void parseTransform(const Value& raw, Transform& t, float scale) {
    t.x = getFloat(raw, "x", 0.0f) * scale;
    t.y = getFloat(raw, "y", 0.0f) * scale;
    if (has(raw, "rotate") || has(raw, "skew")) {
        t.rotation = normalizeRadian(getFloat(raw, "rotate", 0.0f) * DEG_RAD);
        t.skew = normalizeRadian(getFloat(raw, "skew", 0.0f) * DEG_RAD);
    } else if (has(raw, "skX") || has(raw, "skY")) {
        t.rotation = normalizeRadian(getFloat(raw, "skY", 0.0f) * DEG_RAD);
        t.skew = normalizeRadian(getFloat(raw, "skX", 0.0f) * DEG_RAD) - t.rotation;
    }
    t.scaleX = getFloat(raw, "scX", 1.0f);
    t.scaleY = getFloat(raw, "scY", 1.0f);
}

// File multipliers are percentages turned into factors, so aM 50 gives 0.5 and a missing one gives
// 1; offsets are read as whole numbers and default to 0.
void parseColor(const Value& raw, ColorTransform& c) {
    c.alphaMultiplier = getFloat(raw, "aM", 100.0f) * 0.01f;
    c.redMultiplier = getFloat(raw, "rM", 100.0f) * 0.01f;
    c.greenMultiplier = getFloat(raw, "gM", 100.0f) * 0.01f;
    c.blueMultiplier = getFloat(raw, "bM", 100.0f) * 0.01f;
    c.alphaOffset = getInt(raw, "aO", 0);
    c.redOffset = getInt(raw, "rO", 0);
    c.greenOffset = getInt(raw, "gO", 0);
    c.blueOffset = getInt(raw, "bO", 0);
}

// Non-numeric entries become 0 rather than being skipped, so positions stay aligned with the pairs
// and triples callers index; a null or non-array input gives an empty vector.
std::vector<float> floatArray(const Value* raw) {
    std::vector<float> out;
    if (raw != nullptr && raw->IsArray()) {
        for (const Value& v : raw->GetArray()) {
            out.push_back(v.IsNumber() ? static_cast<float>(v.GetDouble()) : 0.0f);
        }
    }
    return out;
}

// Solves a cubic Bezier for x by bisection and samples y, as the exporter's runtime does.
void sampleCurve(const std::vector<float>& curve, std::vector<int16_t>& samples, unsigned count) {
    // Sample i is taken at t = (i + 1) / (count + 1), so count 3 samples t at 0.25, 0.5 and 0.75;
    // stepIndex starts at -2 so the first segment's control points come from curve[0..3], starting
    // at (0, 0).
    samples.assign(count, 0);
    const int curveCount = static_cast<int>(curve.size());
    auto at = [&](int i, float fallback) { return i >= 0 && i < curveCount ? curve[i] : fallback; };
    int stepIndex = -2;
    for (unsigned i = 0; i < count; ++i) {
        const float t = static_cast<float>(i + 1) / static_cast<float>(count + 1);
        // Advances six values at a time while the x stored at stepIndex + 6 lies before t; past
        // the array's end that x counts as 1, which stops the walk.
        while ((stepIndex + 6 < curveCount ? curve[stepIndex + 6] : 1.0f) < t) {
            stepIndex += 6;
        }
        // inCurve holds only when the step start and the x at stepIndex + 6 both lie inside the
        // array; otherwise the outer points are (0, 0) and (1, 1), and at() gives 0 or 1 for any
        // control index outside the array.
        const bool inCurve = stepIndex >= 0 && stepIndex + 6 < curveCount;
        const float x1 = inCurve ? at(stepIndex, 0.0f) : 0.0f, y1 = inCurve ? at(stepIndex + 1, 0.0f) : 0.0f;
        const float x2 = at(stepIndex + 2, 0.0f), y2 = at(stepIndex + 3, 0.0f);
        const float x3 = at(stepIndex + 4, 1.0f), y3 = at(stepIndex + 5, 1.0f);
        const float x4 = inCurve ? at(stepIndex + 6, 1.0f) : 1.0f, y4 = inCurve ? at(stepIndex + 7, 1.0f) : 1.0f;
        float lowerBound = 0.0f, higherBound = 1.0f, y = 0.0f;
        // Bisects the Bezier parameter s, moving the lower bound up while the curve's x at s is
        // still left of t, until the interval is under 0.0001; y keeps the value at the last
        // midpoint.
        while (higherBound - lowerBound > 0.0001f) {
            const float s = (higherBound + lowerBound) * 0.5f;
            const float u = 1.0f - s;
            const float px = u * u * u * x1 + 3 * u * u * s * x2 + 3 * u * s * s * x3 + s * s * s * x4;
            y = u * u * u * y1 + 3 * u * u * s * y2 + 3 * u * s * s * y3 + s * s * s * y4;
            if (t - px > 0.0f) {
                lowerBound = s;
            } else {
                higherBound = s;
            }
        }
        // Stores y in ten-thousandths clamped to the int16 range, so y 0.5 becomes 5000 and an
        // overshoot of 4.0 is clipped to 32767.
        samples[i] = static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, y * 10000.0f)));
    }
}

// Walks one parsed JSON document into pooled objects; parseDocument makes a fresh instance per
// document, and the current data, armature and animation pointers tell nested parsers where to
// attach what they build.
class Parser {
public:
    // The initialiser of _tableLeft reads _tableLimit, which only works because _tableLimit is
    // declared before it; keep that field order.
    Parser(float scale, BinaryArrays* binary, std::size_t sourceLength, std::string* error)
        : _scale(scale),
          _binary(binary),
          _error(error),
          _tableLimit(tableEntryLimit(sourceLength)),
          _tableLeft(_tableLimit) {}

    DragonBonesData* parse(const Value& root);

private:
    // Multiplies positions and lengths read from the file; rotations, scales and pivots are not
    // scaled.
    float _scale;
    // Non-null when the JSON came with binary arrays; meshes with an offset and whole animations
    // are then read through BinaryDataParser instead of the JSON.
    BinaryArrays* _binary;
    std::string* _error;
    // Copied to the built data's tableLimit; the budget left starts equal to it.
    std::size_t _tableLimit;
    std::size_t _tableLeft;  // table entries the file may still ask for; 0 once it asked for more
    // The objects being built, set on entry to parse, parseArmature and parseAnimation and read by
    // their helpers, so those helpers may only run inside them; _armature and _animation are reset
    // to null on exit.
    DragonBonesData* _data = nullptr;
    ArmatureData* _armature = nullptr;
    AnimationData* _animation = nullptr;
    // Per animation, maps a frame position to indices into the armature's actions list; filled by
    // every frame parser and turned into the action timeline at the end of parseAnimation.
    std::map<unsigned, std::vector<int>> _actionFrames;
    // Meshes that share geometry by name, collected while skins are read and resolved once all
    // skins of the armature are parsed.
    std::vector<MeshDisplayData*> _sharedMeshes;
    // Filled by parseMesh for weighted meshes, with the bone poses already inverted; read by
    // deform timelines and cleared when the armature ends.
    std::map<MeshDisplayData*, std::pair<Matrix, std::vector<Matrix>>> _bindPoses;  // slot pose, bone poses
    // Rotation state carried from one key frame to the next inside one rotating timeline; callers
    // reset both before each such timeline.
    float _prevRotation = 0.0f;
    int _prevClockwise = 0;

    ArmatureData* parseArmature(const Value& raw);
    void parseBone(const Value& raw, std::map<BoneData*, std::string>& parents);
    void parseSlot(const Value& raw, int zOrder);
    void parseIK(const Value& raw);
    void parseSkin(const Value& raw);
    DisplayData* parseDisplay(const Value& raw, SlotData* slot);
    void parseMesh(const Value& raw, MeshDisplayData& mesh);
    std::vector<ActionData*> parseActions(const Value& raw, ActionType type, BoneData* bone, SlotData* slot);
    void mergeActions(const Value& raw, unsigned frameStart, ActionType type, BoneData* bone, SlotData* slot);
    void parseActionsInFrame(const Value& raw, unsigned frameStart, BoneData* bone, SlotData* slot);
    AnimationData* parseAnimation(const Value& raw);
    // The parsers of each kind of timeline an animation holds (and its own frame actions).
    void parseAnimationFrames(const Value& raw);
    void parseZOrderTimeline(const Value& raw);
    void parseBoneTimelines(const Value& raw);
    void parseSlotTimelines(const Value& raw);
    void parseDeformTimelines(const Value& raw);
    void parseConstraintTimelines(const Value& raw);

public:
    using FrameParser = std::function<void(const Value& frame, TimelineData& timeline, unsigned frameStart)>;

private:
    TimelineData* parseTimeline(const Value* rawFrames, TimelineType type, unsigned valueCount, bool tween,
                                const FrameParser& frameParser);
    void parseTween(const Value& raw, FrameData& frame, unsigned frameCount);
    void buildActionTimeline();
    float unwrapRotation(float rotation, unsigned frameStart, int clockwise);
    // Takes n table entries from what the file may ask for; false (and the data refused) when they are not there.
    bool takeTable(std::size_t n) {
        // Asking for exactly what is left also fails, so _tableLeft stays above zero on success
        // and reaches zero only after a refusal; parse relies on that to detect the overrun.
        if (n >= _tableLeft) {
            _tableLeft = 0;
            return false;
        }
        _tableLeft -= n;
        return true;
    }
    // Keeps only the latest message and does nothing when the caller passed no error string.
    void fail(const std::string& message) {
        if (_error != nullptr) {
            *_error = message;
        }
    }
};

// Accepts the file when either version or compatibleVersion equals one of the listed strings
// exactly, so "5.5" passes but "5.5.0" does not unless the other field matches.
DragonBonesData* Parser::parse(const Value& root) {
    const std::string version = getString(root, "version", "");
    const std::string compatible = getString(root, "compatibleVersion", "");
    static const char* kAccepted[] = {"4.0", "4.5", "5.0", "5.5"};
    bool accepted = false;
    for (const char* v : kAccepted) {
        accepted = accepted || version == v || compatible == v;
    }
    if (!accepted) {
        fail("Nonsupport data version: " + version);
        return nullptr;
    }
    _data = BaseObject::borrowObject<DragonBonesData>();
    _data->tableLimit = _tableLimit;
    _data->version = version;
    _data->name = getString(root, "name", "");
    // Negative rates clamp to 0 and 0 becomes 24, so the rate is always positive; armatures
    // without their own rate take it.
    _data->frameRate = static_cast<unsigned>(std::max(0, getInt(root, "frameRate", 24)));
    if (_data->frameRate == 0) {
        _data->frameRate = 24;
    }
    // Non-object entries are skipped; all armatures draw on one table budget.
    if (const Value* armatures = getArray(root, "armature")) {
        for (const Value& raw : armatures->GetArray()) {
            if (raw.IsObject()) {
                _data->addArmature(parseArmature(raw));
            }
        }
    }
    // A refused request anywhere only zeroes the budget and lets parsing continue; the whole data
    // is dropped here once every armature is built.
    if (_tableLeft == 0) {
        fail("Data asks for more frames than its size allows.");
        _data->returnToPool();
        return nullptr;
    }
    return _data;
}

// Builds one armature in a fixed order: bones, their parent links, slots, IK constraints, bone
// sorting, skins, shared meshes, animations and actions. Each step looks up what earlier steps
// built by name, so moving a step can make those lookups fail.
ArmatureData* Parser::parseArmature(const Value& raw) {
    ArmatureData* armature = _armature = BaseObject::borrowObject<ArmatureData>();
    armature->name = getString(raw, "name", "");
    // Defaults to the data's rate, and zero or negative values fall back to 24, e.g. -5 clamps to
    // 0 and becomes 24.
    armature->frameRate =
        static_cast<unsigned>(std::max(0, getInt(raw, "frameRate", static_cast<int>(_data->frameRate))));
    if (armature->frameRate == 0) {
        armature->frameRate = 24;
    }
    armature->scale = _scale;
    armature->parent = _data;
    // The reference runtime's string match for "MovieClip" never succeeds, so only Stage is recognised.
    const Value* type = member(raw, "type");
    if (type != nullptr && type->IsString()) {
        armature->type = lower(type->GetString()) == "stage" ? ArmatureType::Stage : ArmatureType::Armature;
    } else if (type != nullptr && type->IsNumber()) {
        armature->type = static_cast<ArmatureType>(type->GetInt());
    }
    // Rectangle values are scaled like positions.
    if (const Value* aabb = member(raw, "aabb")) {
        armature->aabb.x = getFloat(*aabb, "x", 0.0f) * _scale;
        armature->aabb.y = getFloat(*aabb, "y", 0.0f) * _scale;
        armature->aabb.width = getFloat(*aabb, "width", 0.0f) * _scale;
        armature->aabb.height = getFloat(*aabb, "height", 0.0f) * _scale;
    }
    if (const Value* canvas = member(raw, "canvas")) {
        // hasCanvas records whether a colour was given at all, since colour 0 cannot tell absence
        // apart.
        armature->hasCanvas = has(*canvas, "color");
        armature->canvasColor = static_cast<unsigned>(getInt(*canvas, "color", 0));
        armature->canvas.x = getFloat(*canvas, "x", 0.0f) * _scale;
        armature->canvas.y = getFloat(*canvas, "y", 0.0f) * _scale;
        armature->canvas.width = getFloat(*canvas, "width", 0.0f) * _scale;
        armature->canvas.height = getFloat(*canvas, "height", 0.0f) * _scale;
    }
    // Parent names are held until every bone exists, so a bone may name a parent listed after it.
    std::map<BoneData*, std::string> parents;
    if (const Value* bones = getArray(raw, "bone")) {
        for (const Value& b : bones->GetArray()) {
            if (b.IsObject()) {
                parseBone(b, parents);
            }
        }
    }
    // Parents are assigned in the map's key order rather than file order, and the ancestor walk
    // sees the links assigned so far.
    for (auto& pair : parents) {
        BoneData* parent = armature->getBone(pair.second);
        // A bone may not be its own ancestor; such a link is dropped.
        for (BoneData* p = parent; p != nullptr; p = p->parent) {
            if (p == pair.first) {
                parent = nullptr;
                break;
            }
        }
        pair.first->parent = parent;
    }
    // zOrder counts object entries in file order, giving the setup draw order.
    if (const Value* slots = getArray(raw, "slot")) {
        int zOrder = 0;
        for (const Value& s : slots->GetArray()) {
            if (s.IsObject()) {
                parseSlot(s, zOrder++);
            }
        }
    }
    // IK constraints need bones with their parents already linked, and come before sortBones.
    if (const Value* iks = getArray(raw, "ik")) {
        for (const Value& ik : iks->GetArray()) {
            if (ik.IsObject()) {
                parseIK(ik);
            }
        }
    }
    armature->sortBones();
    // Skins need the slots, since parseSkin drops slot entries whose name matches no slot.
    if (const Value* skins = getArray(raw, "skin")) {
        for (const Value& skin : skins->GetArray()) {
            if (skin.IsObject()) {
                parseSkin(skin);
            }
        }
    }
    // A sharing mesh copies geometry and weight from a same-named mesh that does not itself share,
    // in the named skin or in any skin when that name is empty; with several matches the last one
    // visited wins, and with none the mesh is left as it is.
    for (MeshDisplayData* mesh : _sharedMeshes) {
        MeshDisplayData* source = nullptr;
        for (auto& skin : armature->skins) {
            for (auto& slotDisplays : skin.second->displays) {
                for (DisplayData* d : slotDisplays.second) {
                    if (d != nullptr && d != mesh && d->type == DisplayType::Mesh && d->name == mesh->shareName &&
                        (mesh->shareSkin.empty() || skin.first == mesh->shareSkin) &&
                        static_cast<MeshDisplayData*>(d)->shareName.empty()) {
                        source = static_cast<MeshDisplayData*>(d);
                    }
                }
            }
        }
        if (source != nullptr) {
            mesh->vertices = source->vertices;
            mesh->uvs = source->uvs;
            mesh->triangles = source->triangles;
            // Only the pointer is assigned, so both meshes hold the same WeightData.
            mesh->weight = source->weight;
        }
    }
    // Cleared so the next armature starts with no pending shares.
    _sharedMeshes.clear();
    // Animations come after skins because deform timelines look meshes up by skin and need the
    // bind poses parseMesh stored.
    if (const Value* animations = getArray(raw, "animation")) {
        for (const Value& a : animations->GetArray()) {
            if (!a.IsObject()) {
                continue;
            }
            AnimationData* animation = parseAnimation(a);
            // A repeated name replaces the earlier animation, which goes back to the pool, while
            // the name keeps its first place in animationNames.
            auto existing = armature->animations.find(animation->name);
            if (existing != armature->animations.end()) {
                existing->second->returnToPool();
                existing->second = animation;
            } else {
                armature->animations[animation->name] = animation;
                armature->animationNames.push_back(animation->name);
            }
        }
        // The default animation is the first named one unless a default Play action below names
        // another.
        if (!armature->animationNames.empty()) {
            armature->defaultAnimation = armature->animations[armature->animationNames.front()];
        }
    }
    // Entries default to Play; of those naming an existing animation, the last one sets the
    // default.
    if (const Value* actions = member(raw, "defaultActions")) {
        armature->defaultActions = parseActions(*actions, ActionType::Play, nullptr, nullptr);
        for (ActionData* action : armature->defaultActions) {
            if (action->type == ActionType::Play && armature->getAnimation(action->name) != nullptr) {
                armature->defaultAnimation = armature->getAnimation(action->name);
            }
        }
    }
    // Armature actions are appended after the frame actions animations already added, so indices
    // stored in action timelines stay valid.
    if (const Value* actions = member(raw, "actions")) {
        for (ActionData* action : parseActions(*actions, ActionType::Play, nullptr, nullptr)) {
            armature->actions.push_back(action);
        }
    }
    // Bind poses are keyed by this armature's mesh pointers, so they are dropped with it.
    _bindPoses.clear();
    _armature = nullptr;
    return armature;
}

// Inheritance flags default to true, so a bone inherits everything unless the file says otherwise;
// only length and translation are scaled.
void Parser::parseBone(const Value& raw, std::map<BoneData*, std::string>& parents) {
    BoneData* bone = BaseObject::borrowObject<BoneData>();
    bone->name = getString(raw, "name", "");
    bone->inheritTranslation = getBool(raw, "inheritTranslation", true);
    bone->inheritRotation = getBool(raw, "inheritRotation", true);
    bone->inheritScale = getBool(raw, "inheritScale", true);
    bone->inheritReflection = getBool(raw, "inheritReflection", true);
    bone->length = getFloat(raw, "length", 0.0f) * _scale;
    if (const Value* t = member(raw, "transform")) {
        parseTransform(*t, bone->transform, _scale);
    }
    // Only non-empty parent names are recorded; a root bone has none.
    const std::string parent = getString(raw, "parent", "");
    if (!parent.empty()) {
        parents[bone] = parent;
    }
    // index is the bone's position in the armature's list at parse time.
    bone->index = static_cast<unsigned>(_armature->bones.size());
    _armature->bones.push_back(bone);
}

// A parent name that matches no bone falls back to the first bone.
void Parser::parseSlot(const Value& raw, int zOrder) {
    SlotData* slot = BaseObject::borrowObject<SlotData>();
    slot->name = getString(raw, "name", "");
    slot->parent = _armature->getBone(getString(raw, "parent", ""));
    if (slot->parent == nullptr) {
        slot->parent = _armature->bones.empty() ? nullptr : _armature->bones.front();
    }
    // displayIndex defaults to 0 and is not checked against the skin's display count here.
    slot->displayIndex = getInt(raw, "displayIndex", 0);
    slot->zOrder = zOrder;
    // Unknown blend-mode names give Normal.
    slot->blendMode = getEnum(raw, "blendMode", BlendMode::Normal, kBlendModes);
    if (const Value* color = member(raw, "color")) {
        parseColor(*color, slot->color);
    }
    if (const Value* actions = member(raw, "actions")) {
        slot->actions = parseActions(*actions, ActionType::Play, nullptr, nullptr);
    }
    if (slot->parent == nullptr) {
        // A slot needs a bone; an armature without bones cannot show it.
        slot->returnToPool();
        return;
    }
    // Slots are pushed in file order, which is also their setup draw order.
    _armature->sortedSlots.push_back(slot);
}

// A constraint needs both its bone and its target; a missing name or unknown bone drops the entry
// quietly.
void Parser::parseIK(const Value& raw) {
    BoneData* bone = _armature->getBone(getString(raw, "bone", ""));
    BoneData* target = _armature->getBone(getString(raw, "target", ""));
    if (bone == nullptr || target == nullptr) {
        return;
    }
    IKConstraintData* ik = BaseObject::borrowObject<IKConstraintData>();
    ik->name = getString(raw, "name", "");
    ik->bone = bone;
    ik->target = target;
    ik->scaleEnabled = getBool(raw, "scale", false);
    ik->bendPositive = getBool(raw, "bendPositive", true);
    ik->weight = getFloat(raw, "weight", 1.0f);
    // A positive chain makes the bone's parent the root when one exists; otherwise the bone itself
    // is the root.
    const int chain = getInt(raw, "chain", 0);
    ik->root = chain > 0 && bone->parent != nullptr ? bone->parent : bone;
    if (chain > 0 && bone->parent == nullptr) {
        ik->root = bone;
    }
    // order is the constraint's index in the list, i.e. its declaration order.
    ik->order = static_cast<int>(_armature->constraints.size());
    _armature->constraints.push_back(ik);
}

// Builds one skin; slot entries naming no known slot are skipped.
void Parser::parseSkin(const Value& raw) {
    SkinData* skin = BaseObject::borrowObject<SkinData>();
    // Both a missing and an empty name become "default", the name deform timelines also fall back
    // to.
    skin->name = getString(raw, "name", "default");
    if (skin->name.empty()) {
        skin->name = "default";
    }
    skin->parent = _armature;
    if (const Value* slots = getArray(raw, "slot")) {
        for (const Value& rawSlot : slots->GetArray()) {
            const std::string slotName = getString(rawSlot, "name", "");
            SlotData* slot = _armature->getSlot(slotName);
            if (slot == nullptr) {
                continue;
            }
            // Touching the map entry gives a listed slot an empty display list even when it has no
            // display array.
            skin->displays[slotName];
            if (const Value* displays = getArray(rawSlot, "display")) {
                for (const Value& rawDisplay : displays->GetArray()) {
                    // Non-object entries add a null display so later displays keep their index,
                    // which display indices refer to.
                    skin->addDisplay(slotName, rawDisplay.IsObject() ? parseDisplay(rawDisplay, slot) : nullptr);
                }
            }
        }
    }
    // A second skin with the same name replaces the first, which goes back to the pool.
    auto existing = _armature->skins.find(skin->name);
    if (existing != _armature->skins.end()) {
        existing->second->returnToPool();
        existing->second = skin;
    } else {
        _armature->skins[skin->name] = skin;
    }
    // The first skin parsed becomes the default; a later one only takes over when it replaced the
    // default by name, so defaultSkin never points at a skin just returned to the pool.
    if (_armature->defaultSkin == nullptr || _armature->defaultSkin->name == skin->name) {
        _armature->defaultSkin = skin;
    }
}

// Builds one display of the kind its type names; path falls back to the name.
DisplayData* Parser::parseDisplay(const Value& raw, SlotData* slot) {
    const std::string name = getString(raw, "name", "");
    const std::string path = getString(raw, "path", name);
    DisplayData* display = nullptr;
    // Types outside the three handled cases, including unknown names and "path", are built as
    // images.
    switch (getEnum(raw, "type", DisplayType::Image, kDisplayTypes)) {
        case DisplayType::Armature: {
            auto* armatureDisplay = BaseObject::borrowObject<ArmatureDisplayData>();
            // Without its own actions, an armature display copies the type and name of each of the
            // slot's actions, but not their bone, slot or user data.
            if (const Value* actions = member(raw, "actions")) {
                armatureDisplay->actions = parseActions(*actions, ActionType::Play, nullptr, nullptr);
            } else {
                for (ActionData* slotAction : slot->actions) {
                    ActionData* copy = BaseObject::borrowObject<ActionData>();
                    copy->type = slotAction->type;
                    copy->name = slotAction->name;
                    armatureDisplay->actions.push_back(copy);
                }
            }
            display = armatureDisplay;
            break;
        }
        case DisplayType::Mesh: {
            auto* mesh = BaseObject::borrowObject<MeshDisplayData>();
            // inheritDeform is read first and the older inheritFFD key serves as its default, so
            // either key works and both missing give true.
            mesh->inheritDeform = getBool(raw, "inheritDeform", getBool(raw, "inheritFFD", true));
            mesh->name = name;
            // A binary offset wins over share, which wins over inline JSON geometry; a share is
            // resolved later by parseArmature.
            if (_binary != nullptr && has(raw, "offset")) {
                BinaryDataParser::readMesh(*_binary, getInt(raw, "offset", -1), *_armature, *mesh, _tableLeft);
            } else if (has(raw, "share")) {
                mesh->shareName = getString(raw, "share", "");
                // shareSkin defaults to "default", so an empty skin name must be written out to
                // match a mesh in any skin.
                mesh->shareSkin = getString(raw, "skin", "default");
                _sharedMeshes.push_back(mesh);
            } else {
                parseMesh(raw, *mesh);
            }
            display = mesh;
            break;
        }
        case DisplayType::BoundingBox: {
            auto* boxDisplay = BaseObject::borrowObject<BoundingBoxDisplayData>();
            // Bounding box sizes and vertices are not multiplied by the parser scale.
            BoundingBoxData* box = boxDisplay->boundingBox = BaseObject::borrowObject<BoundingBoxData>();
            box->type = getEnum(raw, "subType", BoundingBoxType::Rectangle, kBoundingBoxTypes);
            box->color = static_cast<unsigned>(getInt(raw, "color", 0));
            box->width = getFloat(raw, "width", 0.0f);
            box->height = getFloat(raw, "height", 0.0f);
            if (box->type == BoundingBoxType::Polygon) {
                box->vertices = floatArray(getArray(raw, "vertices"));
                // An odd trailing coordinate is dropped so vertices are whole x, y pairs.
                box->vertices.resize(box->vertices.size() & ~static_cast<std::size_t>(1));
                for (std::size_t i = 0; i < box->vertices.size(); i += 2) {
                    const float x = box->vertices[i], y = box->vertices[i + 1];
                    // The first pair seeds all four bounds; an empty list leaves them untouched.
                    if (i == 0) {
                        box->minX = box->maxX = x;
                        box->minY = box->maxY = y;
                    }
                    box->minX = std::min(box->minX, x);
                    box->maxX = std::max(box->maxX, x);
                    box->minY = std::min(box->minY, y);
                    box->maxY = std::max(box->maxY, y);
                }
            }
            display = boxDisplay;
            break;
        }
        default: {
            auto* image = BaseObject::borrowObject<ImageDisplayData>();
            // Without a pivot the image is centred at 0.5, 0.5; a pivot object with a missing x or
            // y gives 0 for that axis.
            if (const Value* pivot = member(raw, "pivot")) {
                image->pivot.x = getFloat(*pivot, "x", 0.0f);
                image->pivot.y = getFloat(*pivot, "y", 0.0f);
            } else {
                image->pivot.x = image->pivot.y = 0.5f;
            }
            display = image;
            break;
        }
    }
    // Name, path and transform apply to every kind, with the transform's x and y scaled.
    display->name = name;
    display->path = path;
    if (const Value* t = member(raw, "transform")) {
        parseTransform(*t, display->transform, _scale);
    }
    return display;
}

// Reads inline mesh geometry: vertices as flat x, y pairs, uvs as two per vertex, and triangle
// indices in threes.
void Parser::parseMesh(const Value& raw, MeshDisplayData& mesh) {
    mesh.vertices = floatArray(getArray(raw, "vertices"));
    mesh.vertices.resize(mesh.vertices.size() & ~static_cast<std::size_t>(1));
    const unsigned vertexCount = mesh.vertexCount();
    mesh.uvs = floatArray(getArray(raw, "uvs"));
    // Uvs are padded with zeros or cut to two per vertex, e.g. vertexCount 4 with 6 uvs gives 8
    // uvs, the last two 0.
    mesh.uvs.resize(vertexCount * 2, 0.0f);
    for (float index : floatArray(getArray(raw, "triangles"))) {
        // Indices outside the vertex list would read past it when drawn.
        mesh.triangles.push_back(index >= 0.0f && index < static_cast<float>(vertexCount) ? static_cast<unsigned>(index)
                                                                                          : 0u);
    }
    // A trailing partial triangle is dropped, e.g. 7 indices leave 6.
    mesh.triangles.resize(mesh.triangles.size() / 3 * 3);
    const Value* rawWeights = getArray(raw, "weights");
    // Without weights the mesh stays unweighted and no bind pose is stored.
    if (rawWeights == nullptr || rawWeights->Empty()) {
        return;
    }
    const std::vector<float> weights = floatArray(rawWeights);
    const std::vector<float> bonePoses = floatArray(getArray(raw, "bonePose"));
    std::vector<float> slotPoseRaw = floatArray(getArray(raw, "slotPose"));
    // A short or missing slot pose is padded with zeros to six values.
    slotPoseRaw.resize(6, 0.0f);
    Matrix slotPose{slotPoseRaw[0], slotPoseRaw[1], slotPoseRaw[2], slotPoseRaw[3], slotPoseRaw[4], slotPoseRaw[5]};
    WeightData* weight = BaseObject::borrowObject<WeightData>();
    std::vector<Matrix> inverses;
    // bonePose is read in groups of seven, a bone index then six matrix values stored inverted;
    // groups naming a bone out of range are skipped, so weights referring to them fail below.
    for (std::size_t i = 0; i + 7 <= bonePoses.size(); i += 7) {
        const int rawIndex = static_cast<int>(bonePoses[i]);
        if (rawIndex < 0 || rawIndex >= static_cast<int>(_armature->bones.size())) {
            continue;
        }
        weight->bones.push_back(static_cast<unsigned>(rawIndex));
        Matrix m{bonePoses[i + 1], bonePoses[i + 2], bonePoses[i + 3],
                 bonePoses[i + 4], bonePoses[i + 5], bonePoses[i + 6]};
        m.invert();
        inverses.push_back(m);
    }
    std::size_t iW = 0;
    bool valid = true;
    // weights holds, per vertex, a count then that many (bone index, weight) pairs; e.g. [2, 0,
    // 0.25, 3, 0.75] gives two influences with weights 0.25 and 0.75.
    for (unsigned v = 0; v < vertexCount && valid; ++v) {
        if (iW >= weights.size()) {
            valid = false;
            break;
        }
        const int count = static_cast<int>(weights[iW++]);
        // The count must fit in what is left of the array, so a truncated list is caught before
        // reading past it.
        if (count < 0 || iW + static_cast<std::size_t>(count) * 2 > weights.size()) {
            valid = false;
            break;
        }
        weight->counts.push_back(static_cast<unsigned>(count));
        Point p;
        // The vertex is moved by the slot pose first, then into each influencing bone's space by
        // that bone's inverse bind pose.
        slotPose.transformPoint(mesh.vertices[v * 2], mesh.vertices[v * 2 + 1], p);
        for (int j = 0; j < count; ++j) {
            const unsigned rawIndex = static_cast<unsigned>(std::max(0.0f, weights[iW++]));
            const float w = weights[iW++];
            // Bone indices in weights refer to armature bones and must appear in bonePose; the
            // first matching entry is used.
            auto found = std::find(weight->bones.begin(), weight->bones.end(), rawIndex);
            if (found == weight->bones.end()) {
                valid = false;
                break;
            }
            const std::size_t local = static_cast<std::size_t>(found - weight->bones.begin());
            Point bound;
            inverses[local].transformPoint(p.x, p.y, bound);
            // influences hold the position within weight->bones, not the armature bone index;
            // deform timelines index the inverse poses the same way.
            weight->influences.push_back(static_cast<unsigned>(local));
            // Each influence adds three values: the weight, then the vertex x and y in that bone's
            // bind space.
            weight->values.push_back(w);
            weight->values.push_back(bound.x);
            weight->values.push_back(bound.y);
        }
    }
    if (!valid) {
        // Inconsistent skinning data is dropped; the mesh is then drawn unweighted.
        weight->returnToPool();
        return;
    }
    mesh.weight = weight;
    // Kept for deform timelines of this armature.
    _bindPoses[&mesh] = {slotPose, inverses};
}

// Accepts a single string, taken as one Play action by that name, or an array of objects; any
// other value yields no actions.
std::vector<ActionData*> Parser::parseActions(const Value& raw, ActionType type, BoneData* bone, SlotData* slot) {
    std::vector<ActionData*> actions;
    auto fill = [&](ActionData* action, const Value& rawAction) {
        // A named bone or slot replaces the caller's even when the lookup finds nothing.
        action->bone = has(rawAction, "bone") ? _armature->getBone(getString(rawAction, "bone", "")) : bone;
        action->slot = has(rawAction, "slot") ? _armature->getSlot(getString(rawAction, "slot", "")) : slot;
        const Value* ints = getArray(rawAction, "ints");
        const Value* floats = getArray(rawAction, "floats");
        const Value* strings = getArray(rawAction, "strings");
        // User data is only allocated when at least one of the three arrays is present.
        if (ints == nullptr && floats == nullptr && strings == nullptr) {
            return;
        }
        UserData* data = action->data = BaseObject::borrowObject<UserData>();
        if (ints != nullptr) {
            for (const Value& v : ints->GetArray()) {
                // Non-numbers become 0 and numbers are truncated, keeping positions aligned.
                data->ints.push_back(v.IsNumber() ? static_cast<int>(v.GetDouble()) : 0);
            }
        }
        data->floats = floatArray(floats);
        if (strings != nullptr) {
            for (const Value& v : strings->GetArray()) {
                // Non-strings become empty strings, again keeping positions.
                data->strings.push_back(v.IsString() ? v.GetString() : "");
            }
        }
    };
    if (raw.IsString()) {
        ActionData* action = BaseObject::borrowObject<ActionData>();
        action->type = ActionType::Play;
        action->name = raw.GetString();
        action->bone = bone;
        action->slot = slot;
        actions.push_back(action);
    } else if (raw.IsArray()) {
        for (const Value& rawAction : raw.GetArray()) {
            if (!rawAction.IsObject()) {
                continue;
            }
            ActionData* action = BaseObject::borrowObject<ActionData>();
            // A gotoAndPlay key makes a Play action named by its value; otherwise the type falls
            // back to the caller's, e.g. Frame for event lists.
            if (has(rawAction, "gotoAndPlay")) {
                action->type = ActionType::Play;
                action->name = getString(rawAction, "gotoAndPlay", "");
            } else {
                action->type = getEnum(rawAction, "type", type, kActionTypes);
                action->name = getString(rawAction, "name", "");
            }
            fill(action, rawAction);
            actions.push_back(action);
        }
    }
    return actions;
}

// Appends each parsed action to the armature's list and records its index under frameStart, so
// frame actions and armature actions share one index space.
void Parser::mergeActions(const Value& raw, unsigned frameStart, ActionType type, BoneData* bone, SlotData* slot) {
    for (ActionData* action : parseActions(raw, type, bone, slot)) {
        _actionFrames[frameStart].push_back(static_cast<int>(_armature->actions.size()));
        _armature->actions.push_back(action);
    }
}

// Five keys are read in a fixed order, which sets the order of actions within the frame; "event"
// and "events" give Frame, "sound" Sound, "action" and "actions" Play, unless an entry names its
// own type.
void Parser::parseActionsInFrame(const Value& raw, unsigned frameStart, BoneData* bone, SlotData* slot) {
    if (const Value* v = member(raw, "event")) {
        mergeActions(*v, frameStart, ActionType::Frame, bone, slot);
    }
    if (const Value* v = member(raw, "sound")) {
        mergeActions(*v, frameStart, ActionType::Sound, bone, slot);
    }
    if (const Value* v = member(raw, "action")) {
        mergeActions(*v, frameStart, ActionType::Play, bone, slot);
    }
    if (const Value* v = member(raw, "events")) {
        mergeActions(*v, frameStart, ActionType::Frame, bone, slot);
    }
    if (const Value* v = member(raw, "actions")) {
        mergeActions(*v, frameStart, ActionType::Play, bone, slot);
    }
}

// A frame with no length to the next key frame cannot tween.
void Parser::parseTween(const Value& raw, FrameData& frame, unsigned frameCount) {
    if (frameCount == 0) {
        frame.tweenType = TweenType::None;
        return;
    }
    const Value* curve = getArray(raw, "curve");
    // A non-empty curve wins over tweenEasing, but only when the table budget still has room for
    // its frameCount + 1 samples; otherwise easing is tried.
    if (curve != nullptr && !curve->Empty() && takeTable(frameCount + 1)) {
        frame.tweenType = TweenType::Curve;
        sampleCurve(floatArray(curve), frame.samples, frameCount + 1);
        return;
    }
    const Value* easing = member(raw, "tweenEasing");
    // Missing or non-numeric easing means the frame holds its value until the next key.
    if (easing == nullptr || !easing->IsNumber()) {
        frame.tweenType = TweenType::None;
        return;
    }
    const float e = static_cast<float>(easing->GetDouble());
    // Easing is kept in hundredths: -0.3 gives QuadIn 0.3, 0.5 gives QuadOut 0.5, and 2 gives
    // QuadInOut 1.0 after subtracting 1.
    if (e == 0.0f) {
        frame.tweenType = TweenType::Line;
    } else if (e < 0.0f) {
        frame.tweenType = TweenType::QuadIn;
        frame.easing = static_cast<float>(static_cast<int16_t>(std::max(-32768.0f, -e * 100.0f))) * 0.01f;
    } else if (e <= 1.0f) {
        frame.tweenType = TweenType::QuadOut;
        frame.easing = static_cast<float>(static_cast<int16_t>(e * 100.0f)) * 0.01f;
    } else {
        frame.tweenType = TweenType::QuadInOut;
        frame.easing = static_cast<float>(static_cast<int16_t>(std::min(32767.0f, e * 100.0f - 100.0f))) * 0.01f;
    }
}

// Lays key frames onto the animation's frames: each key frame covers its duration, the last covers
// the rest, and frameIndices maps every frame from 0 to frameCount to its key frame.
TimelineData* Parser::parseTimeline(const Value* rawFrames, TimelineType type, unsigned valueCount, bool tween,
                                    const FrameParser& frameParser) {
    if (rawFrames == nullptr || !rawFrames->IsArray() || rawFrames->Empty()) {
        return nullptr;
    }
    const auto frames = rawFrames->GetArray();
    const unsigned keyFrameCount = frames.Size();
    TimelineData* timeline = BaseObject::borrowObject<TimelineData>();
    timeline->type = type;
    timeline->valueCount = valueCount;
    const unsigned totalFrameCount = _animation->frameCount + 1;
    // One index entry per frame is charged against the table budget before anything is filled.
    if (!takeTable(totalFrameCount)) {
        timeline->returnToPool();
        return nullptr;
    }
    timeline->frameIndices.reserve(totalFrameCount);
    unsigned iK = 0, frameStart = 0, frameCount = 0;
    // e.g. frameCount 10 with key frames of duration 4 and 6: frames 0–3 map to key 0 and 4–10 to
    // key 1; key frames left once every frame is covered are ignored.
    for (unsigned i = 0; i < totalFrameCount; ++i) {
        if (frameStart + frameCount <= i && iK < keyFrameCount) {
            const Value& rawFrame = frames[iK];
            frameStart = i;
            // A key frame lasts at most to the end of its animation.
            const unsigned left = _animation->frameCount - frameStart;
            if (iK == keyFrameCount - 1) {
                frameCount = left;
            } else {
                // Negative durations count as 0 and a duration past the end is cut to what is
                // left; a zero duration still takes one frame index but gives the frame nothing to
                // tween over.
                frameCount = std::min(left, static_cast<unsigned>(std::max(0, getInt(rawFrame, "duration", 1))));
            }
            // Each key frame also charges its values against the budget.
            if (!takeTable(valueCount)) {
                timeline->returnToPool();
                return nullptr;
            }
            FrameData frame;
            frame.position = frameStart;
            if (tween) {
                parseTween(rawFrame, frame, frameCount);
            }
            timeline->frames.push_back(std::move(frame));
            // Every key frame gets an empty list, which display and zOrder frame parsers fill
            // through lists.back().
            timeline->lists.emplace_back();
            frameParser(rawFrame, *timeline, frameStart);
            // Keeps exactly valueCount values per key frame: a parser that pushed too few is
            // padded with zeros and extra values are cut.
            timeline->values.resize(timeline->frames.size() * valueCount, 0.0f);
            ++iK;
        }
        // iK was already advanced, so iK - 1 is the key frame covering frame i.
        timeline->frameIndices.push_back(iK - 1);
    }
    return timeline;
}

// Makes each key frame's rotation continue from the previous one so tweens turn the intended way;
// the first frame of a timeline passes through unchanged.
float Parser::unwrapRotation(float rotation, unsigned frameStart, int clockwise) {
    if (frameStart != 0) {
        // Without a turn count, the new angle is the previous one plus the difference passed
        // through normalizeRadian.
        if (_prevClockwise == 0) {
            rotation = _prevRotation + normalizeRadian(rotation - _prevRotation);
        } else {
            // With a turn count, one turn is dropped, counting toward zero, when the angle already
            // lies past the previous one in that direction, and the rest are added as multiples of
            // DB_PI_D.
            if (_prevClockwise > 0 ? rotation >= _prevRotation : rotation <= _prevRotation) {
                _prevClockwise = _prevClockwise > 0 ? _prevClockwise - 1 : _prevClockwise + 1;
            }
            rotation = rotation + DB_PI_D * static_cast<float>(_prevClockwise);
        }
    }
    // The current frame's own turn count applies to the step into the next frame.
    _prevClockwise = clockwise;
    _prevRotation = rotation;
    return rotation;
}

// A timeline's own clock: its scale (kept positive) and offset against the animation.
void setTimelineClock(TimelineData* timeline, const Value& rawTimeline) {
    const float s = getFloat(rawTimeline, "scale", 1.0f);
    timeline->scale = s > 0.0f ? s : 1.0f;
    timeline->offset = getFloat(rawTimeline, "offset", 0.0f);
}

// Translate and scale frames: an x, y pair, each missing value taken as the identity's.
Parser::FrameParser xyFrame(float identity) {
    // e.g. a scale frame with only x 2 stores 2 and 1.
    return [identity](const Value& frame, TimelineData& timeline, unsigned) {
        timeline.values.push_back(getFloat(frame, "x", identity));
        timeline.values.push_back(getFloat(frame, "y", identity));
    };
}

// A colour frame's eight values, read from key (or altKey when key is missing).
void colorFrame(const Value& frame, TimelineData& timeline, const char* key, const char* altKey) {
    // Missing or empty colour objects leave the default ColorTransform; the 0.0001 nudge before
    // truncation below keeps a multiplier like 29 from landing on 28 through float rounding on its
    // way through parseColor.
    ColorTransform c;
    const Value* rawColor = member(frame, key);
    if (rawColor == nullptr) {
        rawColor = member(frame, altKey);
    }
    if (rawColor != nullptr && rawColor->IsObject() && rawColor->MemberCount() > 0) {
        parseColor(*rawColor, c);
    }
    // Multipliers are kept in whole percent, as the exporter's integer arrays store them.
    timeline.values.insert(
        timeline.values.end(),
        {std::trunc(c.alphaMultiplier * 100.0f + 0.0001f), std::trunc(c.redMultiplier * 100.0f + 0.0001f),
         std::trunc(c.greenMultiplier * 100.0f + 0.0001f), std::trunc(c.blueMultiplier * 100.0f + 0.0001f),
         static_cast<float>(c.alphaOffset), static_cast<float>(c.redOffset), static_cast<float>(c.greenOffset),
         static_cast<float>(c.blueOffset)});
}

// One zOrder frame: pairs of (slot index, offset) become the full draw order, or nothing for an order that
// names a slot twice, out of sequence or out of range (the setup order stays).
void zOrderFrame(const Value& frame, std::vector<int>& out, std::size_t slotCount) {
    // Fewer than two numbers leave the frame's list empty, meaning the setup order.
    const std::vector<float> pairs = floatArray(getArray(frame, "zOrder"));
    if (pairs.size() < 2) {
        return;
    }
    // zOrders[target] holds the slot drawn at target; unchanged collects slots not moved, in
    // order.
    std::vector<int> zOrders(slotCount, -1);
    std::vector<int> unchanged;
    std::size_t original = 0;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const long slotIndex = static_cast<long>(pairs[i]);
        // The target works out to slotIndex + offset; e.g. 4 slots and pair (1, 2): slot 1 goes to
        // place 3, and slots 0, 2, 3 fill the free places in order, giving 0, 2, 3, 1.
        const long target =
            static_cast<long>(original) + static_cast<long>(pairs[i + 1]) + (slotIndex - static_cast<long>(original));
        if (slotIndex < static_cast<long>(original) || slotIndex >= static_cast<long>(slotCount)) {
            return;  // unsorted or unknown slots: keep the setup order
        }
        while (static_cast<long>(original) != slotIndex) {
            unchanged.push_back(static_cast<int>(original++));
        }
        // A target off either end or already taken discards the frame's order.
        if (target < 0 || target >= static_cast<long>(slotCount) || zOrders[target] != -1) {
            return;
        }
        zOrders[target] = static_cast<int>(original++);
    }
    while (original < slotCount) {
        unchanged.push_back(static_cast<int>(original++));
    }
    out.assign(slotCount, 0);
    // Filling from the back with the highest unchanged slots keeps their relative order; running
    // out of them empties the list.
    for (std::size_t i = slotCount; i-- > 0;) {
        if (zOrders[i] == -1) {
            if (unchanged.empty()) {
                out.clear();
                return;
            }
            out[i] = unchanged.back();
            unchanged.pop_back();
        } else {
            out[i] = zOrders[i];
        }
    }
}

// Builds one animation with its length clamped to 1 through 1000000 frames, so duration 48 at 24
// fps gives 2 seconds; timelines come either from binary arrays or from the JSON.
AnimationData* Parser::parseAnimation(const Value& raw) {
    AnimationData* animation = _animation = BaseObject::borrowObject<AnimationData>();
    animation->parent = _armature;
    animation->frameCount = static_cast<unsigned>(std::min(std::max(getInt(raw, "duration", 1), 1), 1000000));
    animation->playTimes = static_cast<unsigned>(std::max(0, getInt(raw, "playTimes", 1)));
    animation->duration = static_cast<float>(animation->frameCount) / static_cast<float>(_armature->frameRate);
    animation->fadeInTime = getFloat(raw, "fadeInTime", 0.0f);
    animation->scale = getFloat(raw, "scale", 1.0f);
    animation->name = getString(raw, "name", "default");
    if (animation->name.empty()) {
        animation->name = "default";
    }
    // Frame actions from the previous animation must not leak into this one.
    _actionFrames.clear();
    // With binary arrays the whole animation is read there and none of the JSON timelines below
    // are parsed.
    if (_binary != nullptr) {
        BinaryDataParser::readAnimation(*_binary, raw, *_armature, *animation, _tableLeft);
        _animation = nullptr;
        return animation;
    }
    // Every parser here may add frame actions, so the action timeline is built last.
    parseAnimationFrames(raw);
    parseZOrderTimeline(raw);
    parseBoneTimelines(raw);
    parseSlotTimelines(raw);
    parseDeformTimelines(raw);
    parseConstraintTimelines(raw);
    buildActionTimeline();
    _animation = nullptr;
    return animation;
}

// Animation-level frames carry only actions, not values.
void Parser::parseAnimationFrames(const Value& raw) {
    if (const Value* frames = getArray(raw, "frame")) {
        unsigned start = 0;
        const unsigned count = frames->Size();
        // Frames past the animation's end are never reached.
        for (unsigned i = 0; i < count && start <= _animation->frameCount; ++i) {
            parseActionsInFrame((*frames)[i], start, nullptr, nullptr);
            // Each step is capped at frameCount + 1 so start cannot wrap; e.g. frameCount 10 with
            // durations 4, 4, 4 starts actions at 0, 4 and 8 and then stops.
            start += std::min(_animation->frameCount + 1,
                              static_cast<unsigned>(std::max(0, getInt((*frames)[i], "duration", 1))));
        }
    }
}

// The zOrder timeline has no values and no tween; each frame's order goes into its list.
void Parser::parseZOrderTimeline(const Value& raw) {
    const Value* zOrder = member(raw, "zOrder");
    if (zOrder == nullptr) {
        return;
    }
    const std::size_t slotCount = _armature->sortedSlots.size();
    _animation->zOrderTimeline = parseTimeline(getArray(*zOrder, "frame"), TimelineType::ZOrder, 0, false,
                                               [this, slotCount](const Value& frame, TimelineData& timeline, unsigned) {
                                                   // A full slot count is charged per key frame; when
                                                   // refused, the list stays empty and the spent budget
                                                   // makes parse refuse the data.
                                                   if (takeTable(slotCount)) {
                                                       zOrderFrame(frame, timeline.lists.back(), slotCount);
                                                   }
                                               });
}

// Each bone gets up to four timelines appended to one list keyed by its name; entries for unknown
// bones are skipped.
void Parser::parseBoneTimelines(const Value& raw) {
    const Value* bones = getArray(raw, "bone");
    if (bones == nullptr) {
        return;
    }
    for (const Value& rawBone : bones->GetArray()) {
        BoneData* bone = _armature->getBone(getString(rawBone, "name", ""));
        if (bone == nullptr) {
            continue;
        }
        // operator[] creates the list up front; it is erased below if nothing was added, so only
        // animated bones appear.
        auto& list = _animation->boneTimelines[bone->name];
        auto add = [&](TimelineData* timeline) {
            if (timeline != nullptr) {
                setTimelineClock(timeline, rawBone);
                list.push_back(timeline);
            }
        };
        // Rotation unwrapping state restarts for each rotating timeline.
        _prevRotation = 0.0f;
        _prevClockwise = 0;
        add(parseTimeline(
            getArray(rawBone, "frame"), TimelineType::BoneAll, 6, true,
            [&](const Value& frame, TimelineData& timeline, unsigned start) {
                Transform t;
                if (const Value* rawT = member(frame, "transform")) {
                    // Combined frames are read with scale 1, so their x and y are not multiplied
                    // by the parser scale.
                    parseTransform(*rawT, t, 1.0f);
                }
                // tweenRotate gives the turn count for the step to the next key frame.
                const float rotation = unwrapRotation(t.rotation, start, getInt(frame, "tweenRotate", 0));
                timeline.values.insert(timeline.values.end(), {t.x, t.y, rotation, t.skew, t.scaleX, t.scaleY});
                // Actions on bone frames carry the bone.
                parseActionsInFrame(frame, start, bone, nullptr);
            }));
        add(parseTimeline(getArray(rawBone, "translateFrame"), TimelineType::BoneTranslate, 2, true, xyFrame(0.0f)));
        _prevRotation = 0.0f;
        _prevClockwise = 0;
        // Rotate frames store two values, the unwrapped rotation and the skew, both turned from
        // degrees to radians.
        add(parseTimeline(getArray(rawBone, "rotateFrame"), TimelineType::BoneRotate, 2, true,
                          [&](const Value& frame, TimelineData& timeline, unsigned start) {
                              const float rotation = unwrapRotation(getFloat(frame, "rotate", 0.0f) * DEG_RAD, start,
                                                                    getInt(frame, "clockwise", 0));
                              timeline.values.push_back(rotation);
                              timeline.values.push_back(getFloat(frame, "skew", 0.0f) * DEG_RAD);
                          }));
        add(parseTimeline(getArray(rawBone, "scaleFrame"), TimelineType::BoneScale, 2, true, xyFrame(1.0f)));
        if (list.empty()) {
            _animation->boneTimelines.erase(bone->name);
        }
    }
}

// Slot timelines come from two layouts: separate displayFrame and colorFrame lists, or one "frame"
// list read twice, once for display and once for colour.
void Parser::parseSlotTimelines(const Value& raw) {
    const Value* slots = getArray(raw, "slot");
    if (slots == nullptr) {
        return;
    }
    for (const Value& rawSlot : slots->GetArray()) {
        SlotData* slot = _armature->getSlot(getString(rawSlot, "name", ""));
        if (slot == nullptr) {
            continue;
        }
        auto& list = _animation->slotTimelines[slot->name];
        auto add = [&](TimelineData* timeline) {
            if (timeline != nullptr) {
                setTimelineClock(timeline, rawSlot);
                list.push_back(timeline);
            }
        };
        // Display index frames store their index in the frame's list rather than in values, and
        // frame actions carry the slot and its bone.
        auto displayFrame = [&](const Value& frame, TimelineData& timeline, unsigned start) {
            timeline.lists.back().push_back(has(frame, "value") ? getInt(frame, "value", 0)
                                                                : getInt(frame, "displayIndex", 0));
            parseActionsInFrame(frame, start, slot->parent, slot);
        };
        add(parseTimeline(getArray(rawSlot, "displayFrame"), TimelineType::SlotDisplay, 0, false, displayFrame));
        add(parseTimeline(getArray(rawSlot, "colorFrame"), TimelineType::SlotColor, 8, true,
                          [](const Value& frame, TimelineData& timeline, unsigned) {
                              // colorFrame lists prefer "value" and fall back to "color"; the
                              // shared layout below reads them the other way round.
                              colorFrame(frame, timeline, "value", "color");
                          }));
        // The 5.0 layout keeps display index and colour in one frame list.
        add(parseTimeline(getArray(rawSlot, "frame"), TimelineType::SlotDisplay, 0, false, displayFrame));
        // Reading the same array again charges its table entries a second time.
        add(parseTimeline(getArray(rawSlot, "frame"), TimelineType::SlotColor, 8, true,
                          [](const Value& frame, TimelineData& timeline, unsigned) {
                              colorFrame(frame, timeline, "color", "value");
                          }));
        if (list.empty()) {
            _animation->slotTimelines.erase(slot->name);
        }
    }
}

// Deform timelines under the "ffd" key find their mesh by skin, slot and display name and are
// appended to that slot's timelines.
void Parser::parseDeformTimelines(const Value& raw) {
    const Value* ffds = getArray(raw, "ffd");
    if (ffds == nullptr) {
        return;
    }
    for (const Value& rawDeform : ffds->GetArray()) {
        std::string skinName = getString(rawDeform, "skin", "default");
        if (skinName.empty()) {
            skinName = "default";
        }
        SlotData* slot = _armature->getSlot(getString(rawDeform, "slot", ""));
        MeshDisplayData* mesh =
            slot != nullptr ? _armature->getMesh(skinName, slot->name, getString(rawDeform, "name", "")) : nullptr;
        if (mesh == nullptr) {
            continue;
        }
        // deformCount is the timeline's valueCount, so each frame ends with exactly that many
        // values after parseTimeline pads or cuts them.
        const unsigned deformCount = mesh->deformCount();
        auto bind = _bindPoses.find(mesh);
        TimelineData* deform = parseTimeline(
            getArray(rawDeform, "frame"), TimelineType::SlotDeform, deformCount, true,
            [&](const Value& frame, TimelineData& timeline, unsigned) {
                const std::vector<float> vertices = floatArray(getArray(frame, "vertices"));
                // offset places the stored numbers within the full vertex list; e.g. offset 4 with
                // vertices [a, b] gives a and b to the x and y of vertex 2 and zero elsewhere.
                const long offset = getInt(frame, "offset", 0);
                auto value = [&](long i) {
                    const long k = i - offset;
                    return k >= 0 && k < static_cast<long>(vertices.size()) ? vertices[static_cast<std::size_t>(k)]
                                                                            : 0.0f;
                };
                const unsigned vertexCount = mesh->vertexCount();
                std::size_t iB = 0;
                for (unsigned v = 0; v < vertexCount; ++v) {
                    float x = value(static_cast<long>(v) * 2), y = value(static_cast<long>(v) * 2 + 1);
                    // Unweighted meshes, or weighted ones without a stored bind pose, store a
                    // plain x, y per vertex.
                    if (mesh->weight == nullptr || bind == _bindPoses.end()) {
                        timeline.values.push_back(x);
                        timeline.values.push_back(y);
                        continue;
                    }
                    Point p;
                    bind->second.first.transformPoint(x, y, p, true);
                    // iB walks influences in the order parseMesh wrote them, giving one x, y pair
                    // per influence, brought into that bone's bind space.
                    for (unsigned j = 0; j < mesh->weight->counts[v]; ++j, ++iB) {
                        Point local;
                        bind->second.second[mesh->weight->influences[iB]].transformPoint(p.x, p.y, local, true);
                        timeline.values.push_back(local.x);
                        timeline.values.push_back(local.y);
                    }
                }
            });
        // The slot is non-null here, since a mesh was found through it.
        if (deform != nullptr) {
            deform->mesh = mesh;
            setTimelineClock(deform, rawDeform);
            _animation->slotTimelines[slot->name].push_back(deform);
        }
    }
}

// IK timelines are keyed by constraint name; unknown names are skipped.
void Parser::parseConstraintTimelines(const Value& raw) {
    const Value* iks = getArray(raw, "ik");
    if (iks == nullptr) {
        return;
    }
    for (const Value& rawIK : iks->GetArray()) {
        ConstraintData* constraint = _armature->getConstraint(getString(rawIK, "name", ""));
        if (constraint == nullptr) {
            continue;
        }
        TimelineData* ik =
            parseTimeline(getArray(rawIK, "frame"), TimelineType::IKConstraint, 2, true,
                          [](const Value& frame, TimelineData& timeline, unsigned) {
                              // Bend direction is stored as 1 or 0 and weight in truncated
                              // percent, so 0.756 becomes 75.
                              timeline.values.push_back(getBool(frame, "bendPositive", true) ? 1.0f : 0.0f);
                              timeline.values.push_back(
                                  static_cast<float>(static_cast<int>(getFloat(frame, "weight", 1.0f) * 100.0f)));
                          });
        if (ik != nullptr) {
            setTimelineClock(ik, rawIK);
            _animation->constraintTimelines[constraint->name].push_back(ik);
        }
    }
}

// Builds the action timeline from _actionFrames, which is ordered by frame; without frame actions
// the animation gets none.
void Parser::buildActionTimeline() {
    if (_actionFrames.empty()) {
        return;
    }
    TimelineData* timeline = _animation->actionTimeline = BaseObject::borrowObject<TimelineData>();
    timeline->type = TimelineType::Action;
    // When the first action is later than frame 0, a leading empty frame covers the frames before
    // it.
    if (_actionFrames.begin()->first > 0) {
        timeline->frames.emplace_back();
        timeline->lists.emplace_back();
    }
    for (auto& pair : _actionFrames) {
        // Action frames past the end are dropped.
        if (pair.first > _animation->frameCount) {
            continue;  // outside the animation: never reachable
        }
        FrameData frame;
        frame.position = pair.first;
        timeline->frames.push_back(frame);
        timeline->lists.push_back(pair.second);
    }
    // e.g. frameCount 10 with actions at 3 and 7: frames 0–2 map to the empty frame, 3–6 to the
    // first and 7–10 to the second.
    for (unsigned i = 0, k = 0; i <= _animation->frameCount; ++i) {
        while (k + 1 < timeline->frames.size() && timeline->frames[k + 1].position <= i) {
            ++k;
        }
        timeline->frameIndices.push_back(k);
    }
}

}  // namespace

// Matches case-insensitively, so "RGBA8888" works; unknown or empty names give DEFAULT.
TextureFormat JSONDataParser::textureFormatFromString(const std::string& value) {
    static const std::vector<std::pair<const char*, TextureFormat>> names = {
        {"rgba8888", TextureFormat::RGBA8888}, {"bgra8888", TextureFormat::BGRA8888},
        {"rgba4444", TextureFormat::RGBA4444}, {"rgb888", TextureFormat::RGB888},
        {"rgb565", TextureFormat::RGB565},     {"rgba5551", TextureFormat::RGBA5551}};
    const std::string l = lower(value);
    for (const auto& entry : names) {
        if (l == entry.first) {
            return entry.second;
        }
    }
    return TextureFormat::DEFAULT;
}

// Parses text as JSON and builds the data from it without binary arrays, using the text length for
// the table budget.
DragonBonesData* JSONDataParser::parseDragonBonesData(const char* text, std::size_t length, float scale,
                                                      std::string* error) {
    rapidjson::Document document;
    // On bad JSON only the error message is set and null returned.
    if (!parseJson(document, text, length)) {
        if (error != nullptr) {
            *error = "Data is not valid JSON.";
        }
        return nullptr;
    }
    return parseDocument(document, scale, nullptr, length, error);
}

namespace {

// Whether arrays and objects nest deeper than any skeleton or atlas does (they need about ten levels).
bool nestsTooDeep(const char* text, std::size_t length) {
    // Counts depth only, not balance: brackets inside strings are ignored, and a backslash skips
    // the next character so an escaped quote does not end the string.
    const int maxDepth = 128;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            // Stray closers may drive depth below zero; only the upper limit is checked.
            --depth;
        }
    }
    return false;
}

}  // namespace

// Succeeds only when the text nests within the limit, parses cleanly and has an object at the
// root.
bool JSONDataParser::parseJson(rapidjson::Document& document, const char* text, std::size_t length) {
    // Deep nesting is refused before anything is built; the iterative parser keeps what stack it needs on the
    // heap, so no input can overflow the thread's stack.
    if (nestsTooDeep(text, length)) {
        // On the nesting refusal the document is left null rather than partly filled.
        document.SetNull();
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    // A valid array or scalar at the root is still refused.
    return !document.HasParseError() && document.IsObject();
}

// Each call uses a fresh Parser, so no state carries between documents.
DragonBonesData* JSONDataParser::parseDocument(const rapidjson::Value& root, float scale, BinaryArrays* binary,
                                               std::size_t sourceLength, std::string* error) {
    Parser parser(scale, binary, sourceLength, error);
    return parser.parse(root);
}

// Fills atlas from JSON; returns false only for text that parseJson refuses, and missing fields
// fall back to defaults.
bool JSONDataParser::parseTextureAtlasData(const char* text, std::size_t length, TextureAtlasData& atlas, float scale,
                                           std::string* error) {
    rapidjson::Document document;
    if (!parseJson(document, text, length)) {
        if (error != nullptr) {
            *error = "Atlas is not valid JSON.";
        }
        return false;
    }
    atlas.format = textureFormatFromString(getString(document, "format", ""));
    atlas.width = static_cast<unsigned>(std::max(0, getInt(document, "width", 0)));
    atlas.height = static_cast<unsigned>(std::max(0, getInt(document, "height", 0)));
    const float fileScale = getFloat(document, "scale", 1.0f);
    // A caller's scale other than 1 wins; at 1 the file's scale is inverted, so a file scale of
    // 0.5 gives 2, and a zero file scale gives 1.
    atlas.scale = scale == 1.0f ? (fileScale != 0.0f ? 1.0f / fileScale : 1.0f) : scale;
    atlas.name = getString(document, "name", "");
    atlas.imagePath = getString(document, "imagePath", "");
    if (const Value* textures = getArray(document, "SubTexture")) {
        for (const Value& raw : textures->GetArray()) {
            if (!raw.IsObject()) {
                continue;
            }
            // Textures are created by the atlas and added only after their fields are set.
            TextureData* texture = atlas.createTexture();
            texture->rotated = getBool(raw, "rotated", false);
            texture->name = getString(raw, "name", "");
            texture->region.x = getFloat(raw, "x", 0.0f);
            texture->region.y = getFloat(raw, "y", 0.0f);
            texture->region.width = getFloat(raw, "width", 0.0f);
            texture->region.height = getFloat(raw, "height", 0.0f);
            // -1 marks a missing frame size; a trim frame is kept only when both sizes are
            // positive.
            const float frameWidth = getFloat(raw, "frameWidth", -1.0f);
            const float frameHeight = getFloat(raw, "frameHeight", -1.0f);
            if (frameWidth > 0.0f && frameHeight > 0.0f) {
                texture->hasFrame = true;
                texture->frame.x = getFloat(raw, "frameX", 0.0f);
                texture->frame.y = getFloat(raw, "frameY", 0.0f);
                texture->frame.width = frameWidth;
                texture->frame.height = frameHeight;
            }
            atlas.addTexture(texture);
        }
    }
    return true;
}

}  // namespace dragonBones
