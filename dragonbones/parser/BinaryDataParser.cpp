// Binary "DBDT" skeleton reading. Every array access is bounds-checked: a record that points outside its array
// drops that mesh or timeline instead of reading foreign memory.
#include "parser/BinaryDataParser.h"

#include "parser/JSONDataParser.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace dragonBones {

namespace {

// Offsets above 32767 are stored as negative int16; the format wraps them back.
int unwrap(int value) { return value < 0 ? value + 65536 : value; }

// Checked reads: an index outside the array yields 0 and marks the reader bad.
struct Reader {
    // Arrays every read goes through; none of the Reader's accessors change them.
    const BinaryArrays& a;
    // A reference, so every Reader built on the same counter draws from one shared allowance of
    // table entries. A mesh or an animation that spends it leaves nothing for later ones.
    std::size_t& tableLeft;
    // Set by any out-of-range read or failed take. readBinaryTimeline clears it before each
    // timeline, so one broken timeline does not block the next.
    bool bad = false;
    // Nothing in this file clears it once it is set. After a Reader has overdrawn the allowance,
    // readBinaryTimeline refuses every later timeline on that Reader.
    bool tooLarge = false;

    // Takes n table entries; when they are not left, the allowance is spent (0) and the reader bad and too large.
    bool take(std::size_t n) {
        // Succeeds only when strictly fewer than the remaining entries are asked for. With 10
        // left, take(9) leaves 1, while take(10) spends everything and fails.
        if (n >= tableLeft) {
            tableLeft = 0;
            bad = tooLarge = true;
            return false;
        }
        tableLeft -= n;
        return true;
    }

    template <class T>
    T at(const std::vector<T>& array, long index) {
        // The negative test comes first, so the cast to size_t never turns a negative index into a
        // huge valid-looking one.
        if (index < 0 || static_cast<std::size_t>(index) >= array.size()) {
            bad = true;
            // Callers keep going after a bad read and check bad later, so the zero returned here
            // must be harmless to use in the meantime.
            return T();
        }
        return array[static_cast<std::size_t>(index)];
    }
    int ints(long i) { return at(a.ints, i); }
    float floats(long i) { return at(a.floats, i); }
    int frameInts(long i) { return at(a.frameInts, i); }
    float frameFloats(long i) { return at(a.frameFloats, i); }
    int frames(long i) { return at(a.frames, i); }
    int timelines(long i) { return at(a.timelines, i); }
};

template <class T>
void copyArray(const unsigned char* base, std::size_t available, const rapidjson::Value& offsets, unsigned pair,
               std::vector<T>& out) {
    // Header entries 2*pair and 2*pair+1 hold the byte offset and byte length of array number
    // pair.
    const rapidjson::SizeType i = pair * 2;
    // Missing or malformed entries leave out empty, so every later read from that array fails the
    // bounds check.
    if (!offsets.IsArray() || offsets.Size() <= i + 1 || !offsets[i].IsUint() || !offsets[i + 1].IsUint()) {
        return;
    }
    const std::size_t offset = offsets[i].GetUint();
    std::size_t bytes = offsets[i + 1].GetUint();
    if (offset >= available) {
        return;
    }
    // Clamps the length to the bytes that remain and drops any trailing partial element. With 100
    // bytes available, offset 90 and length 20, only 10 bytes are usable, giving 2 floats (8 bytes
    // copied).
    bytes = std::min(bytes, available - offset);
    out.resize(bytes / sizeof(T));
    if (!out.empty()) {
        // memcpy rather than a cast, because the source bytes need not be aligned for T.
        std::memcpy(out.data(), base + offset, out.size() * sizeof(T));
    }
}

struct AnimationOffsets {
    // Per-animation bases that are added to the relative offsets stored in timeline and frame
    // records, for frameInts, frameFloats and frames.
    long frameInt = 0, frameFloat = 0, frame = 0;
};

bool isTween(TimelineType type) {
    // Only these three types lack tween data in their frame records; every other type is read as a
    // tweened timeline.
    return type != TimelineType::Action && type != TimelineType::ZOrder && type != TimelineType::SlotDisplay;
}

// Decodes one timeline record. valueCount floats per key frame are read by readValues (frame index, out).
TimelineData* readTimeline(Reader& r, const AnimationOffsets& anim, unsigned frameCount, TimelineType type, long offset,
                           unsigned valueCount,
                           const std::function<void(Reader&, unsigned, std::vector<float>&)>& readValues) {
    // The record in timelines holds: [0] scale times 100, [1] offset times 100, [2] key frame
    // count, [3] a value field, [4] a value offset, and from [5] one frame offset per key frame,
    // relative to anim.frame.
    const int keyFrameCount = r.timelines(offset + 2);
    if (r.bad || keyFrameCount <= 0) {
        return nullptr;
    }
    // Reserves one entry for each frame position from 0 to frameCount inclusive, matching the
    // frameIndices filled at the end.
    if (!r.take(static_cast<std::size_t>(frameCount) + 1)) {
        return nullptr;
    }
    TimelineData* timeline = BaseObject::borrowObject<TimelineData>();
    timeline->type = type;
    timeline->valueCount = valueCount;
    const float scale = static_cast<float>(r.timelines(offset)) * 0.01f;
    // A zero or negative stored scale falls back to 1.
    timeline->scale = scale > 0.0f ? scale : 1.0f;
    timeline->offset = static_cast<float>(r.timelines(offset + 1)) * 0.01f;
    for (int k = 0; k < keyFrameCount && !r.bad; ++k) {
        const long frameOffset = anim.frame + r.timelines(offset + 5 + k);
        FrameData frame;
        const int position = r.frames(frameOffset);
        // Key positions must lie within 0..frameCount and must not decrease, which the
        // frameIndices walk below relies on. The take also charges valueCount entries for each key
        // frame.
        if (position < 0 || static_cast<unsigned>(position) > frameCount ||
            (!timeline->frames.empty() && static_cast<unsigned>(position) < timeline->frames.back().position) ||
            !r.take(valueCount)) {
            r.bad = true;
            break;
        }
        frame.position = static_cast<unsigned>(position);
        // Each key frame gets a list, even when it stays empty, so lists stays index-aligned with
        // frames.
        timeline->lists.emplace_back();
        std::vector<int>& list = timeline->lists.back();
        if (isTween(type)) {
            const int tweenType = r.frames(frameOffset + 1);
            // Rejects values beyond the last known tween type before they are cast to the enum.
            if (tweenType < 0 || tweenType > static_cast<int>(TweenType::QuadInOut)) {
                r.bad = true;
                break;
            }
            frame.tweenType = static_cast<TweenType>(tweenType);
            if (frame.tweenType == TweenType::Curve) {
                const int sampleCount = r.frames(frameOffset + 2);
                // A failed take has already set bad, so breaking here discards the whole timeline.
                if (sampleCount > 0 && !r.take(static_cast<std::size_t>(sampleCount))) {
                    break;
                }
                for (int s = 0; s < sampleCount && !r.bad; ++s) {
                    frame.samples.push_back(static_cast<int16_t>(r.frames(frameOffset + 3 + s)));
                }
            } else if (frame.tweenType != TweenType::None && frame.tweenType != TweenType::Line) {
                // The stored easing is scaled by 100; for example 50 becomes 0.5.
                frame.easing = static_cast<float>(r.frames(frameOffset + 2)) * 0.01f;
            }
        } else if (type == TimelineType::SlotDisplay) {
            list.push_back(r.frames(frameOffset + 1));
        } else {
            // Action and z-order frames: a count and that many indices.
            const int count = r.frames(frameOffset + 1);
            if (count > 0 && !r.take(static_cast<std::size_t>(count))) {
                break;
            }
            for (int i = 0; i < count && !r.bad; ++i) {
                list.push_back(r.frames(frameOffset + 2 + i));
            }
        }
        // The frame is stored before readValues appends its values, so values holds exactly
        // valueCount floats per frame, in key order.
        timeline->frames.push_back(std::move(frame));
        if (valueCount > 0) {
            readValues(r, static_cast<unsigned>(k), timeline->values);
        }
    }
    if (r.bad) {
        // A partly built timeline goes back to the pool, so no half-filled timeline ever reaches
        // the animation.
        timeline->returnToPool();
        return nullptr;
    }
    // Maps each frame position to the last key frame at or before it. With keys at 0 and 5 and
    // frameCount 8, positions 0 to 4 map to 0 and positions 5 to 8 map to 1. Positions before a
    // first key that is later than 0 also map to 0.
    for (unsigned i = 0, k = 0; i <= frameCount; ++i) {
        while (k + 1 < timeline->frames.size() && timeline->frames[k + 1].position <= i) {
            ++k;
        }
        timeline->frameIndices.push_back(k);
    }
    return timeline;
}

// Reads n values per key frame from a float array at base + key * n.
std::function<void(Reader&, unsigned, std::vector<float>&)> floatValues(long base, unsigned n) {
    return [base, n](Reader& r, unsigned key, std::vector<float>& out) {
        for (unsigned i = 0; i < n; ++i) {
            // Reads the n values of key frame key. With base 100 and n 2, key 3 reads indices 106
            // and 107.
            out.push_back(r.frameFloats(base + static_cast<long>(key) * n + i));
        }
    };
}

TimelineData* readBinaryTimeline(Reader& r, const AnimationOffsets& anim, const AnimationData& animation,
                                 TimelineType type, long offset) {
    // Once the allowance has been overdrawn, no further timeline is decoded.
    if (r.tooLarge) {
        return nullptr;
    }
    r.bad = false;
    const BinaryArrays& arrays = r.a;
    // For most types this is the start of the timeline's values, relative to anim.frameInt or
    // anim.frameFloat.
    const long valueOffset = r.timelines(offset + 4);
    const unsigned frameCount = animation.frameCount;
    switch (type) {
        case TimelineType::Action:
        case TimelineType::ZOrder:
        case TimelineType::SlotDisplay:
            return readTimeline(r, anim, frameCount, type, offset, 0, nullptr);
        case TimelineType::BoneAll:
            return readTimeline(r, anim, frameCount, type, offset, 6, floatValues(anim.frameFloat + valueOffset, 6));
        case TimelineType::BoneTranslate:
        case TimelineType::BoneRotate:
        case TimelineType::BoneScale:
            return readTimeline(r, anim, frameCount, type, offset, 2, floatValues(anim.frameFloat + valueOffset, 2));
        case TimelineType::SlotColor:
            return readTimeline(r, anim, frameCount, type, offset, 8,
                                [&](Reader& rd, unsigned key, std::vector<float>& out) {
                                    // Each key frame's frameInts entry points into ints at eight
                                    // colour values, which are copied as floats. The lambda
                                    // captures by reference, which is only valid because
                                    // readTimeline calls it before this function returns.
                                    const long color = unwrap(rd.frameInts(anim.frameInt + valueOffset + key));
                                    for (int i = 0; i < 8; ++i) {
                                        out.push_back(static_cast<float>(rd.ints(color + i)));
                                    }
                                });
        case TimelineType::IKConstraint:
            return readTimeline(
                r, anim, frameCount, type, offset, 2, [&](Reader& rd, unsigned key, std::vector<float>& out) {
                    // Two frameInts entries per key frame: a flag normalised to 1 or 0, followed
                    // by a value taken as it is.
                    out.push_back(rd.frameInts(anim.frameInt + valueOffset + key * 2) != 0 ? 1.0f : 0.0f);
                    out.push_back(static_cast<float>(rd.frameInts(anim.frameInt + valueOffset + key * 2 + 1)));
                });
        case TimelineType::SlotDeform: {
            // The "value count" field of a deform timeline points at its header in frameIntArray.
            const long header = anim.frameInt + r.timelines(offset + 3);
            // The header in frameInts holds: [0] the mesh record offset, [2] the number of stored
            // values, [3] the index of the first one, and [4] their float offset.
            const int vertexOffset = unwrap(r.frameInts(header));
            const int valueCount = r.frameInts(header + 2);
            const int firstValue = r.frameInts(header + 3);
            const long floatBase = anim.frameFloat + unwrap(r.frameInts(header + 4));
            // meshes is filled only by readMesh, so a deform timeline finds its mesh only if that
            // mesh was read earlier.
            auto mesh = arrays.meshes.find(vertexOffset);
            if (r.bad || mesh == arrays.meshes.end() || valueCount < 0 || firstValue < 0) {
                return nullptr;
            }
            const unsigned deformCount = mesh->second->deformCount();
            TimelineData* timeline = readTimeline(
                r, anim, frameCount, type, offset, deformCount, [&](Reader& rd, unsigned key, std::vector<float>& out) {
                    // Stored values cover only part of the mesh; the others become 0. With
                    // deformCount 6, firstValue 2 and valueCount 3, indices 2 to 4 are read and 0,
                    // 1 and 5 are 0.
                    for (unsigned i = 0; i < deformCount; ++i) {
                        const long k = static_cast<long>(i) - firstValue;
                        out.push_back(k >= 0 && k < valueCount
                                          ? rd.frameFloats(floatBase + static_cast<long>(key) * valueCount + k)
                                          : 0.0f);
                    }
                });
            if (timeline != nullptr) {
                // Links the timeline to the display it deforms.
                timeline->mesh = mesh->second;
            }
            return timeline;
        }
        default:
            return nullptr;
    }
}

}  // namespace

bool BinaryDataParser::isBinary(const char* data, std::size_t length) {
    // Checks only the four magic bytes; the size of the rest is checked in parseDragonBonesData.
    return data != nullptr && length >= 4 && std::memcmp(data, "DBDT", 4) == 0;
}

DragonBonesData* BinaryDataParser::parseDragonBonesData(const char* data, std::size_t length, float scale,
                                                        std::string* error) {
    auto fail = [error](const char* message) -> DragonBonesData* {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    // The layout is four magic bytes, four more bytes, and a 32-bit header length at byte 8; the
    // JSON header starts at byte 12.
    if (!isBinary(data, length) || length < 12) {
        return fail("Nonsupport data.");
    }
    uint32_t headerLength = 0;
    // Read in host byte order through memcpy, since data + 8 may be unaligned.
    std::memcpy(&headerLength, data + 8, sizeof headerLength);
    // length is at least 12 here, so this subtraction cannot wrap, unlike adding headerLength to
    // 12.
    if (headerLength > length - 12) {
        return fail("Binary header runs past the end of the data.");
    }
    rapidjson::Document header;
    if (!JSONDataParser::parseJson(header, data + 12, headerLength)) {
        return fail("Binary header is not valid JSON.");
    }
    BinaryArrays arrays;
    auto offsets = header.FindMember("offset");
    if (offsets != header.MemberEnd()) {
        // The typed arrays start directly after the JSON header, and each array offset in the
        // header counts from this point.
        const auto* base = reinterpret_cast<const unsigned char*>(data + 12 + headerLength);
        const std::size_t available = length - 12 - headerLength;
        copyArray(base, available, offsets->value, 0, arrays.ints);
        copyArray(base, available, offsets->value, 1, arrays.floats);
        copyArray(base, available, offsets->value, 2, arrays.frameInts);
        copyArray(base, available, offsets->value, 3, arrays.frameFloats);
        copyArray(base, available, offsets->value, 4, arrays.frames);
        copyArray(base, available, offsets->value, 5, arrays.timelines);
    }
    DragonBonesData* parsed = JSONDataParser::parseDocument(header, scale, &arrays, length, error);
    if (parsed != nullptr) {
        // The returned data keeps its own copy of all the input bytes.
        parsed->binary.assign(data, data + length);
    }
    return parsed;
}

bool BinaryDataParser::readMesh(BinaryArrays& arrays, int offset, const ArmatureData& armature, MeshDisplayData& mesh,
                                std::size_t& tableLeft) {
    Reader r{arrays, tableLeft};
    // The mesh record holds: [0] vertex count, [1] triangle count, [2] float offset, [3] weight
    // offset (negative means none), and from [4] three vertex indices per triangle.
    const int vertexCount = r.ints(offset);
    const int triangleCount = r.ints(offset + 1);
    const long floatOffset = unwrap(r.ints(offset + 2));
    const int weightOffset = r.ints(offset + 3);
    // Many displays may name one record: each copy counts.
    if (r.bad || vertexCount < 0 || triangleCount < 0 ||
        !r.take(static_cast<std::size_t>(vertexCount) * 4 + static_cast<std::size_t>(triangleCount) * 3)) {
        return false;
    }
    std::vector<float> vertices, uvs;
    std::vector<unsigned> triangles;
    for (long i = 0; i < vertexCount * 2L && !r.bad; ++i) {
        vertices.push_back(r.floats(floatOffset + i));
        // The UVs follow the 2 * vertexCount positions in floats.
        uvs.push_back(r.floats(floatOffset + vertexCount * 2L + i));
    }
    for (long i = 0; i < triangleCount * 3L && !r.bad; ++i) {
        const int index = r.ints(offset + 4 + i);
        // Indices outside the vertex list would read past it when drawn.
        triangles.push_back(index >= 0 && index < vertexCount ? static_cast<unsigned>(index) : 0u);
    }
    if (r.bad) {
        return false;
    }
    WeightData* weight = nullptr;
    // The weight block holds: [0] bone count, [1] float offset, then the bone indices, then for
    // each vertex an influence count followed by that many local bone indices.
    if (weightOffset >= 0) {
        weight = BaseObject::borrowObject<WeightData>();
        const int boneCount = r.ints(weightOffset);
        long weightFloats = unwrap(r.ints(weightOffset + 1));
        for (int i = 0; i < boneCount && !r.bad; ++i) {
            const int boneIndex = r.ints(weightOffset + 2 + i);
            // Bone indices must name an existing bone of this armature.
            if (boneIndex < 0 || static_cast<std::size_t>(boneIndex) >= armature.bones.size()) {
                r.bad = true;
            }
            weight->bones.push_back(static_cast<unsigned>(boneIndex));
        }
        long cursor = weightOffset + 2L + boneCount;
        for (int v = 0; v < vertexCount && !r.bad; ++v) {
            const int count = r.ints(cursor++);
            if (count < 0) {
                r.bad = true;
                break;
            }
            weight->counts.push_back(static_cast<unsigned>(count));
            for (int j = 0; j < count && !r.bad; ++j) {
                const int local = r.ints(cursor++);
                // A local index selects one of the bones listed above, so it must be below
                // boneCount.
                if (local < 0 || local >= boneCount) {
                    r.bad = true;
                }
                weight->influences.push_back(static_cast<unsigned>(local));
                for (int k = 0; k < 3; ++k) {
                    // Each influence takes the next three floats, read in sequence from
                    // weightFloats.
                    weight->values.push_back(r.floats(weightFloats++));
                }
            }
        }
        if (r.bad) {
            weight->returnToPool();
            return false;
        }
    }
    // The mesh is changed only after every read has succeeded, so a rejected record leaves it as
    // it was.
    mesh.vertices = std::move(vertices);
    mesh.uvs = std::move(uvs);
    mesh.triangles = std::move(triangles);
    mesh.weight = weight;
    // Registers the display under its record offset for deform timelines. If another display later
    // reads the same record, it replaces this entry.
    arrays.meshes[offset] = &mesh;
    return true;
}

bool BinaryDataParser::readAnimation(const BinaryArrays& arrays, const rapidjson::Value& raw,
                                     const ArmatureData& armature, AnimationData& animation, std::size_t& tableLeft) {
    AnimationOffsets anim;
    auto offsets = raw.FindMember("offset");
    if (offsets == raw.MemberEnd() || !offsets->value.IsArray() || offsets->value.Size() < 3) {
        // An animation without an offsets entry has nothing binary to read, which is not a
        // failure.
        return true;
    }
    Reader r{arrays, tableLeft};
    const auto& o = offsets->value;
    // A non-integer base is taken as 0.
    anim.frameInt = o[0].IsInt() ? o[0].GetInt() : 0;
    anim.frameFloat = o[1].IsInt() ? o[1].GetInt() : 0;
    anim.frame = o[2].IsInt() ? o[2].GetInt() : 0;
    auto single = [&](const char* key, TimelineType type) -> TimelineData* {
        auto it = raw.FindMember(key);
        return it != raw.MemberEnd() && it->value.IsUint()
                   ? readBinaryTimeline(r, anim, animation, type, it->value.GetUint())
                   : nullptr;
    };
    animation.actionTimeline = single("action", TimelineType::Action);
    animation.zOrderTimeline = single("zOrder", TimelineType::ZOrder);
    // Each of these maps a name to pairs of (timeline type, timeline offset).
    auto lists = [&](const char* key, std::map<std::string, std::vector<TimelineData*>>& target, int minType,
                     int maxType, auto known) {
        auto it = raw.FindMember(key);
        if (it == raw.MemberEnd() || !it->value.IsObject()) {
            return;
        }
        for (auto entry = it->value.MemberBegin(); entry != it->value.MemberEnd(); ++entry) {
            const std::string name(entry->name.GetString(), entry->name.GetStringLength());
            if (!known(name) || !entry->value.IsArray()) {
                continue;
            }
            const auto& pairs = entry->value;
            for (rapidjson::SizeType i = 0; i + 1 < pairs.Size(); i += 2) {
                if (!pairs[i].IsInt() || !pairs[i + 1].IsUint() || pairs[i].GetInt() < minType ||
                    pairs[i].GetInt() > maxType) {
                    continue;
                }
                TimelineData* timeline = readBinaryTimeline(
                    r, anim, animation, static_cast<TimelineType>(pairs[i].GetInt()), pairs[i + 1].GetUint());
                if (timeline != nullptr) {
                    // Timelines that fail to decode are left out; the rest of the list is still
                    // kept.
                    target[name].push_back(timeline);
                }
            }
        }
    };
    lists("bone", animation.boneTimelines, 10, 13,
          [&](const std::string& n) { return armature.getBone(n) != nullptr; });
    lists("slot", animation.slotTimelines, 20, 22,
          [&](const std::string& n) { return armature.getSlot(n) != nullptr; });
    lists("constraint", animation.constraintTimelines, 30, 30,
          [&](const std::string& n) { return armature.getConstraint(n) != nullptr; });
    // Returns false only when the shared allowance has been overdrawn; dropped timelines alone
    // still return true.
    return !r.tooLarge;
}

}  // namespace dragonBones
