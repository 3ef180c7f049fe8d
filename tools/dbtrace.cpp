// dbtrace: plays one animation of a skeleton headless at 60 ticks per second and writes bone, slot, mesh and event
// traces as CSV, one row per object per tick.
// Usage: dbtrace SKELETON ATLAS ARMATURE ANIMATION TICKS OUTPREFIX
#include "animation/Animation.h"
#include "core/DragonBones.h"
#include "factory/BaseFactory.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace dragonBones;

namespace {

// Reads the whole file as raw bytes into out. It returns false only when the file cannot be
// opened, and in that case out is left unchanged.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

// Armature proxy that writes each dispatched event as one row of the events CSV. The frame column
// reads the shared tick counter at dispatch time, so it records when an event was delivered, not
// the tick that produced it.
class TraceProxy final : public IArmatureProxy {
public:
    TraceProxy(std::FILE* events, const int* tick) : _events(events), _tick(tick) {}
    void dbInit(Armature* armature) override { _armature = armature; }
    void dbClear() override { _armature = nullptr; }
    void dbUpdate() override {}
    void dispose(bool) override {}
    // Reports a listener for every event type.
    bool hasDBEventListener(const std::string&) const override { return true; }
    void dispatchDBEvent(const std::string& type, EventObject* e) override {
        // Columns are tick, armature, type, event name, state name, event time, bone and slot. A
        // missing state, bone or slot is written as an empty field.
        std::fprintf(_events, "%d,%s,%s,%s,%s,%.6f,%s,%s\n", *_tick, e->armature->getName().c_str(), type.c_str(),
                     e->name.c_str(), e->animationState != nullptr ? e->animationState->name.c_str() : "",
                     static_cast<double>(e->time), e->bone != nullptr ? e->bone->name.c_str() : "",
                     e->slot != nullptr ? e->slot->name.c_str() : "");
    }
    Armature* getArmature() const override { return _armature; }

private:
    std::FILE* _events;
    // Points at main's loop counter and is dereferenced on each dispatch, so every proxy sees the
    // current tick.
    const int* _tick;
    Armature* _armature = nullptr;
};

struct Outputs {
    std::FILE* bones = nullptr;
    std::FILE* slots = nullptr;
    std::FILE* meshes = nullptr;
    std::FILE* events = nullptr;
};

// Writes one row per bone with its global transform and global matrix. It then recurses into the
// child armatures hosted by slots; those rows carry the child's name but the same tick and time as
// the parent.
void recordBones(const Outputs& out, int tick, float time, Armature* armature) {
    for (Bone* bone : armature->getBones()) {
        const Transform& g = bone->global;
        const Matrix& m = bone->globalTransformMatrix;
        std::fprintf(out.bones, "%d,%.6f,%s,%s,%.4f,%.4f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.4f,%.4f\n", tick,
                     static_cast<double>(time), armature->getName().c_str(), bone->name.c_str(), double(g.x),
                     double(g.y), double(g.rotation), double(g.skew), double(g.scaleX), double(g.scaleY), double(m.a),
                     double(m.b), double(m.c), double(m.d), double(m.tx), double(m.ty));
    }
    for (Slot* slot : armature->getSlots()) {
        if (Armature* child = slot->getChildArmature()) {
            recordBones(out, tick, time, child);
        }
    }
}

// Writes one slots row per slot and, for slots that yield vertices, one meshes row per vertex.
// Child armatures are visited depth-first right after their host slot's rows.
void recordSlots(const Outputs& out, int tick, Armature* armature) {
    // Reused for every slot; getMeshVertices refills it each time.
    std::vector<float> vertices;
    for (Slot* slot : armature->getSlots()) {
        const ColorTransform& c = slot->colorTransform;
        const Matrix& m = slot->globalTransformMatrix;
        std::string deform;
        if (slot->getMeshData() != nullptr) {
            for (std::size_t i = 0; i < slot->deformVertices.size(); ++i) {
                char value[32];
                // Deform values are joined with ';' in %g form, so values 0, 1.5 and -2 become
                // "0;1.5;-2". Non-mesh slots get an empty deform field.
                std::snprintf(value, sizeof value, "%s%g", i == 0 ? "" : ";", double(slot->deformVertices[i]));
                deform += value;
            }
        }
        std::fprintf(out.slots, "%d,%s,%s,%d,%d,%.4f,%.4f,%.4f,%.4f,%d,%d,%d,%d,%.6f,%.6f,%.6f,%.6f,%.4f,%.4f,%s\n",
                     tick, armature->getName().c_str(), slot->name.c_str(), slot->getDisplayIndex(), slot->getZOrder(),
                     double(c.alphaMultiplier), double(c.redMultiplier), double(c.greenMultiplier),
                     double(c.blueMultiplier), c.alphaOffset, c.redOffset, c.greenOffset, c.blueOffset, double(m.a),
                     double(m.b), double(m.c), double(m.d), double(m.tx), double(m.ty), deform.c_str());
        // Each x,y pair becomes one meshes row indexed i/2. With 6 floats this gives vertices 0, 1
        // and 2, and an odd trailing float is never written.
        slot->getMeshVertices(vertices);
        // 1 only when the slot's mesh carries weight data; slots without a mesh report 0.
        const int weighted = slot->getMeshData() != nullptr && slot->getMeshData()->weight != nullptr ? 1 : 0;
        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
            std::fprintf(out.meshes, "%d,%s,%s,%d,%zu,%.4f,%.4f\n", tick, armature->getName().c_str(),
                         slot->name.c_str(), weighted, i / 2, double(vertices[i]), double(vertices[i + 1]));
        }
        if (Armature* child = slot->getChildArmature()) {
            recordSlots(out, tick, child);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status is 2 for wrong usage and 1 for read, write, build or play failures.
    if (argc != 7) {
        std::fprintf(stderr, "usage: dbtrace SKELETON ATLAS ARMATURE ANIMATION TICKS OUTPREFIX\n");
        return 2;
    }
    const std::string skeletonPath = argv[1], atlasPath = argv[2], armatureName = argv[3], animationName = argv[4];
    // A non-numeric TICKS gives 0 from atoi, so only the tick-0 rows are written.
    const int ticks = std::atoi(argv[5]);
    const std::string prefix = argv[6];
    std::string skeleton, atlas;
    if (!readFile(skeletonPath, skeleton) || !readFile(atlasPath, atlas)) {
        std::fprintf(stderr, "dbtrace: cannot read %s or %s\n", skeletonPath.c_str(), atlasPath.c_str());
        return 1;
    }
    Outputs out;
    out.bones = std::fopen((prefix + "_bones.csv").c_str(), "w");
    out.slots = std::fopen((prefix + "_slots.csv").c_str(), "w");
    out.meshes = std::fopen((prefix + "_meshes.csv").c_str(), "w");
    out.events = std::fopen((prefix + "_events.csv").c_str(), "w");
    int status = 0;
    // If any output fails to open, nothing is traced. The files that did open are still closed
    // below, each holding no rows.
    if (out.bones == nullptr || out.slots == nullptr || out.meshes == nullptr || out.events == nullptr) {
        std::fprintf(stderr, "dbtrace: cannot write %s_*.csv\n", prefix.c_str());
        status = 1;
    } else {
        std::fprintf(out.bones, "frame,time,armature,bone,x,y,rotation,skew,scaleX,scaleY,a,b,c,d,tx,ty\n");
        std::fprintf(out.slots,
                     "frame,armature,slot,displayIndex,zOrder,aM,rM,gM,bM,aO,rO,gO,bO,a,b,c,d,tx,ty,deform\n");
        std::fprintf(out.meshes, "frame,armature,slot,weighted,vertex,x,y\n");
        std::fprintf(out.events, "dispatchFrame,armature,type,name,animationState,eventTime,bone,slot\n");
        int tick = 0;
        // Proxies outlive the instance: armatures still buffered in it clear their proxy when pooled.
        std::vector<std::unique_ptr<TraceProxy>> proxies;
        DragonBones instance;
        {
            HeadlessFactory factory(&instance);
            // Every proxy the factory asks for shares the events file and the tick counter. The
            // proxies vector keeps each one alive past the factory and the instance.
            factory.makeProxy = [&](Armature*) {
                proxies.push_back(std::make_unique<TraceProxy>(out.events, &tick));
                return proxies.back().get();
            };
            DragonBonesData* data = factory.parseDragonBonesData(skeleton.data(), skeleton.size());
            TextureAtlasData* textures =
                data != nullptr ? factory.parseTextureAtlasData(atlas.data(), atlas.size(), nullptr, data->name)
                                : nullptr;
            // Built only once both the skeleton and the atlas have parsed; any failure along the
            // way leaves armature null.
            Armature* armature = textures != nullptr ? factory.buildArmature(armatureName, data->name) : nullptr;
            // play returns null when the animation name is unknown, and a built armature is then
            // disposed without being traced.
            if (armature == nullptr || armature->getAnimation()->play(animationName) == nullptr) {
                std::fprintf(stderr, "dbtrace: cannot build %s or play %s\n", armatureName.c_str(),
                             animationName.c_str());
                status = 1;
                if (armature != nullptr) {
                    armature->dispose();
                }
            } else {
                // Adding the armature to the clock is what makes clock advances update it.
                instance.getClock()->add(armature);
                const float dt = 1.0f / 60.0f;
                // Tick-0 rows record the pose after play but before any time passes.
                recordBones(out, 0, 0.0f, armature);
                recordSlots(out, 0, armature);
                // Events produced during a tick reach listeners at the start of the next one.
                for (tick = 1; tick <= ticks; ++tick) {
                    // The zero-time call runs with tick already at its new value, so events
                    // buffered in tick n-1 are written with dispatchFrame n. Only the clock step
                    // then moves time, by 1/60 s, so after tick 60 the time is about 1.0.
                    instance.advanceTime(0.0f);
                    instance.getClock()->advanceTime(dt);
                    recordBones(out, tick, instance.getClock()->time, armature);
                    recordSlots(out, tick, armature);
                }
                // The loop leaves tick at ticks+1, so events from the last tick are written with
                // that frame. The second zero-time call runs after dispose, while the proxies are
                // still alive.
                instance.advanceTime(0.0f);
                armature->dispose();
                instance.advanceTime(0.0f);
            }
            // Clears the factory's parsed data before the factory goes out of scope and before the
            // instance is destroyed.
            factory.clear(true);
        }
    }
    // Closes only the files that opened.
    for (std::FILE* f : {out.bones, out.slots, out.meshes, out.events}) {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    return status;
}
