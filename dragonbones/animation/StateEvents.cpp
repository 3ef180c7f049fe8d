// Slot fades and state events shared by the timeline and animation states.
#include "animation/StateEvents.h"

#include "animation/AnimationState.h"
#include "armature/Armature.h"
#include "core/DragonBones.h"
#include "event/EventObject.h"

namespace dragonBones {

// An already matching transform returns early, so the slot is not marked color-dirty again.
void fadeColor(Slot* slot, const ColorTransform& target, bool fading, float fadeProgress) {
    ColorTransform& c = slot->colorTransform;
    if (c == target) {
        return;
    }
    if (fading) {
        // Squaring keeps steps small early in the fade: at progress 0.5 each tick covers a quarter
        // of the remaining gap, and at 1 it lands on the target.
        const float p = fadeProgress * fadeProgress;
        c.alphaMultiplier += (target.alphaMultiplier - c.alphaMultiplier) * p;
        c.redMultiplier += (target.redMultiplier - c.redMultiplier) * p;
        c.greenMultiplier += (target.greenMultiplier - c.greenMultiplier) * p;
        c.blueMultiplier += (target.blueMultiplier - c.blueMultiplier) * p;
        // Offsets are ints, so each step is truncated toward zero; a gap of 3 at p 0.25 gives a
        // step of 0, so small offset gaps close only when progress reaches 1 or fading stops.
        c.alphaOffset += static_cast<int>((target.alphaOffset - c.alphaOffset) * p);
        c.redOffset += static_cast<int>((target.redOffset - c.redOffset) * p);
        c.greenOffset += static_cast<int>((target.greenOffset - c.greenOffset) * p);
        c.blueOffset += static_cast<int>((target.blueOffset - c.blueOffset) * p);
    } else {
        c = target;
    }
    slot->_setColorDirty();
}

void fadeDeform(std::vector<float>& v, const float* target, bool fading, float fadeProgress) {
    const float p = fading ? fadeProgress * fadeProgress : 1.0f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A null target drives every entry toward zero; a given target must hold at least v.size()
        // floats.
        const float to = target != nullptr ? target[i] : 0.0f;
        v[i] = fading ? v[i] + (to - v[i]) * p : to;
    }
}

void emitState(Armature* armature, AnimationState* state, const char* type) {
    IArmatureProxy* proxy = armature->getProxy();
    DragonBones* instance = armature->getDragonBones();
    // No event object is taken from the pool unless there is a proxy, an instance and a listener
    // for this type.
    if (proxy == nullptr || instance == nullptr || !proxy->hasDBEventListener(type)) {
        return;
    }
    EventObject* event = BaseObject::borrowObject<EventObject>();
    event->type = type;
    event->armature = armature;
    event->animationState = state;
    // The event is queued on the instance instead of being dispatched from here.
    instance->bufferEvent(event);
}

}  // namespace dragonBones
