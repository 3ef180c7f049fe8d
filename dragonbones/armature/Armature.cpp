// Armatures: own their bones, slots and constraints, update them each tick and run the actions animations produce.
#include "armature/Armature.h"

#include "animation/Animation.h"
#include "core/DragonBones.h"
#include "core/Lookup.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

// Construction and destruction do nothing of their own; every field is reset in _onClear, which
// runs when the armature goes back to its pool.
Armature::Armature() = default;
Armature::~Armature() = default;

// Returns every bone and slot, listed or unlisted, every constraint, every pending action and the
// animation to their pools, then puts each field back to its default so the pooled armature can be
// given to init again.
void Armature::_onClear() {
    // _clock is nulled before remove(this) so that when remove calls back into setClock, that call
    // finds no clock and does not start a second clear.
    if (_clock != nullptr) {
        WorldClock* clock = _clock;
        _clock = nullptr;
        clock->remove(this);
    }
    for (auto* list : {&_bones, &_unlistedBones}) {
        for (Bone* bone : *list) {
            bone->returnToPool();
        }
    }
    for (auto* list : {&_slots, &_unlistedSlots}) {
        for (Slot* slot : *list) {
            slot->returnToPool();
        }
    }
    for (IKConstraint* constraint : _constraints) {
        constraint->returnToPool();
    }
    for (EventObject* action : _actions) {
        action->returnToPool();
    }
    if (_animation != nullptr) {
        _animation->returnToPool();
    }
    // The proxy is forgotten before dbClear so that anything the proxy does through this armature
    // while tearing down sees no proxy.
    if (_proxy != nullptr) {
        IArmatureProxy* proxy = _proxy;
        _proxy = nullptr;
        proxy->dbClear();
    }
    inheritAnimation = true;
    userData = nullptr;
    _lockUpdate = false;
    _cacheFrameIndex = -1;
    _armatureData = nullptr;
    _animation = nullptr;
    _display = nullptr;
    _dragonBones = nullptr;
    _parent = nullptr;
    _skinData = nullptr;
    _bones.clear();
    _slots.clear();
    _unlistedBones.clear();
    _unlistedSlots.clear();
    _constraints.clear();
    _constraintFollowers.clear();
    _updatedOnlyAfterConstraints.clear();
    // A cleared armature has no follower lists, so the first update after init must build them.
    _followersDirty = true;
    _actions.clear();
    _flipX = _flipY = false;
    _slotsDirty = _zOrderDirty = false;
    _cacheFrameRate = 0;
    _cacheAnimation = nullptr;
    _cacheUsable = false;
    _storedCacheFrames.clear();
}

// Ignored while data is set; only _onClear resets _armatureData, so a pooled armature can be
// initialised once per use. The proxy hears of the armature last, when the data, animation and
// runtime are already in place.
void Armature::init(ArmatureData* data, IArmatureProxy* proxy, void* display, DragonBones* dragonBones) {
    if (_armatureData != nullptr) {
        return;
    }
    _armatureData = data;
    _animation = BaseObject::borrowObject<Animation>();
    _proxy = proxy;
    _display = display;
    _dragonBones = dragonBones;
    _animation->init(this);
    if (_proxy != nullptr) {
        _proxy->dbInit(this);
    }
}

const std::string& Armature::getName() const {
    // The static empty string keeps the returned reference valid when no data is attached.
    static const std::string empty;
    return _armatureData != nullptr ? _armatureData->name : empty;
}

// These factory adds only append and set a dirty flag. They do not check ownership or parents, and
// they do not rebuild timelines, which the factory is expected not to need while building.
void Armature::addBone(Bone* value) {
    _bones.push_back(value);
    _followersDirty = true;
}
void Armature::addSlot(Slot* value) {
    _slots.push_back(value);
    _slotsDirty = true;
}
void Armature::addConstraint(IKConstraint* value) {
    _constraints.push_back(value);
    _followersDirty = true;
}

namespace {

// Moves the first occurrence of value from one list to the end of the other. It returns false and
// leaves both lists untouched when value is not in from.
template <class T>
bool moveBetween(std::vector<T*>& from, std::vector<T*>& to, T* value) {
    auto it = std::find(from.begin(), from.end(), value);
    if (it == from.end()) {
        return false;
    }
    from.erase(it);
    to.push_back(value);
    return true;
}

template <class T>
bool eraseFrom(std::vector<T*>& list, T* value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

}  // namespace

// Passes changed through. When it is true, slots are re-sorted and followers rebuilt at the next
// tick, and the cache frame index is set to -1 so that the next advanceTime updates the whole
// pose. Every animation state's timelines are rebuilt, since they refer to the bones and slots.
bool Armature::listsChanged(bool changed) {
    if (!changed) {
        return false;
    }
    _slotsDirty = true;
    _followersDirty = true;
    _cacheFrameIndex = -1;
    if (_animation != nullptr) {
        for (AnimationState* state : _animation->getStates()) {
            state->invalidateTimelines();
        }
    }
    return true;
}

bool Armature::addBone(Bone* value, const std::string& parentName) {
    // The parent is searched only among listed bones, so an unlisted bone cannot be a parent. An
    // empty name means a root bone.
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (value == nullptr || value->_armature != nullptr || value->origin == nullptr ||
        (parent == nullptr && !parentName.empty())) {
        return false;
    }
    value->_armature = this;
    value->_parent = parent;
    // Appending keeps parents before children, because the parent is already in _bones.
    _bones.push_back(value);
    return listsChanged();
}

// Refuses while anything still depends on the bone: a bone, listed or not, that has it as parent;
// a slot hanging on it; or a constraint whose data names it as root, bone or target.
bool Armature::removeBone(Bone* value) {
    if (value == nullptr || value->_armature != this) {
        return false;
    }
    for (const auto* list : {&_bones, &_unlistedBones}) {
        for (const Bone* bone : *list) {
            if (bone->_parent == value) {
                return false;
            }
        }
    }
    for (const auto* list : {&_slots, &_unlistedSlots}) {
        for (const Slot* slot : *list) {
            if (slot->getParent() == value) {
                return false;
            }
        }
    }
    for (IKConstraint* constraint : _constraints) {
        const IKConstraintData* data = constraint->getData();
        if (data != nullptr &&
            (data->root == value->_boneData || data->bone == value->_boneData || data->target == value->_boneData)) {
            return false;
        }
    }
    // The unlisted list is searched only when the bone is not in _bones.
    if (!eraseFrom(_bones, value) && !eraseFrom(_unlistedBones, value)) {
        return false;
    }
    value->_armature = nullptr;
    value->_parent = nullptr;
    return listsChanged();
}

// Only an unlisted bone of this armature can be listed again. It goes in front of its first listed
// descendant. Example: with _bones [R, A1] and A re-listed as A1's parent, find_if stops at A1,
// giving [R, A, A1]. With no descendant it goes to the end.
bool Armature::_addBoneToBoneList(Bone* value) {
    if (value == nullptr || value->_armature != this || !eraseFrom(_unlistedBones, value)) {
        return false;
    }
    // Parents update before their children.
    auto child =
        std::find_if(_bones.begin(), _bones.end(), [value](const Bone* bone) { return value->contains(bone); });
    _bones.insert(child, value);
    return listsChanged();
}

bool Armature::_removeBoneFromBoneList(Bone* value) {
    // The bone stays owned by the armature and keeps its parent, so _addBoneToBoneList can put it
    // back.
    return listsChanged(value != nullptr && moveBetween(_bones, _unlistedBones, value));
}

bool Armature::addSlot(Slot* value, const std::string& parentName) {
    // A slot always needs a parent bone found among the listed bones.
    Bone* parent = getBone(parentName);
    if (value == nullptr || parent == nullptr || value->getArmature() != nullptr) {
        return false;
    }
    value->_setArmature(this, parent);
    _slots.push_back(value);
    return listsChanged();
}

bool Armature::removeSlot(Slot* value) {
    if (value == nullptr || value->getArmature() != this ||
        (!eraseFrom(_slots, value) && !eraseFrom(_unlistedSlots, value))) {
        return false;
    }
    // Actions waiting to drive this slot's armature go with it.
    _actions.erase(std::remove_if(_actions.begin(), _actions.end(),
                                  [value](EventObject* action) {
                                      if (action->slot != value) {
                                          return false;
                                      }
                                      action->returnToPool();
                                      return true;
                                  }),
                   _actions.end());
    value->_setArmature(nullptr, nullptr);
    return listsChanged();
}

bool Armature::_addSlotToSlotList(Slot* value) {
    // Only an unlisted slot of this armature can be listed again. Slots are re-sorted by z order
    // at the next tick, so appending is enough.
    return listsChanged(value != nullptr && value->getArmature() == this && moveBetween(_unlistedSlots, _slots, value));
}

bool Armature::_removeSlotFromSlotList(Slot* value) {
    return listsChanged(value != nullptr && moveBetween(_slots, _unlistedSlots, value));
}

Armature* Armature::getParentArmature() const { return _parent != nullptr ? _parent->getArmature() : nullptr; }

void Armature::clearProxy(IArmatureProxy* proxy) {
    if (_proxy == proxy) {
        _proxy = nullptr;
    }
}

void Armature::dispose() {
    // With no data the armature was never initialised or is already cleared.
    if (_armatureData == nullptr) {
        return;
    }
    // A slot showing this armature lets it go now: once pooled, the armature may be built again for another.
    if (_parent != nullptr) {
        Slot* slot = _parent;
        _parent = nullptr;
        slot->_forgetChildArmature(this);
    }
    // _lockUpdate makes advanceTime return at once while the armature waits in the runtime's
    // buffer.
    _lockUpdate = true;
    if (_dragonBones != nullptr) {
        _dragonBones->bufferObject(this);
    } else {
        returnToPool();
    }
}

void Armature::setClock(WorldClock* value) {
    // The old clock's remove re-enters here with none and finds nothing to do, so a move between clocks never
    // clears the armature.
    if (!WorldClock::moveItem(this, _clock, value)) {
        return;
    }
    for (Slot* slot : _slots) {
        if (Armature* child = slot->getChildArmature()) {
            child->setClock(_clock);
        }
    }
    // Left with no clock (not moved to another one): nothing will update it, so clear it now. A top-level
    // armature is then referred to by nothing (its display let it go), so it goes to its pool at the next step;
    // a child stays listed by its slot, which returns it when the slot is cleared.
    if (_clock == nullptr && _armatureData != nullptr) {
        // The runtime and the top-level test are read before _onClear, which resets _dragonBones
        // and _parent.
        DragonBones* instance = _dragonBones;
        const bool topLevel = _parent == nullptr;
        _onClear();
        if (topLevel && instance != nullptr) {
            instance->bufferObject(this);
        }
    }
}

// Setting -1 forces a full pose update at the next tick. A child armature takes the rate only when
// it has none of its own. Example: setting 24 gives 24 to a child at 0, while a child at 30 keeps
// 30.
void Armature::setCacheFrameRate(unsigned value) {
    if (_cacheFrameRate == value) {
        return;
    }
    _cacheFrameRate = value;
    _cacheFrameIndex = -1;
    if (_armatureData != nullptr) {
        _armatureData->cacheFrames(value);
    }
    for (Slot* slot : _slots) {
        if (Armature* child = slot->getChildArmature()) {
            if (child->getCacheFrameRate() == 0) {
                child->setCacheFrameRate(value);
            }
        }
    }
}

// With no indices the data order is restored: the slot of sortedSlots[i] gets z order i. With
// indices, position i takes sortedSlots[slotIndices[i]]. Example: {2, 0, 1} gives data slot 2 z 0,
// slot 0 z 1 and slot 1 z 2. Indices that are out of range or missing are skipped. _zOrderDirty
// stays true after a custom order, so a later call with nullptr still restores the data order. The
// slot list itself is re-sorted in advanceTime.
void Armature::_sortZOrder(const std::vector<int>* slotIndices) {
    const auto& slotDatas = _armatureData->sortedSlots;
    const bool isOriginal = slotIndices == nullptr;
    if (!_zOrderDirty && isOriginal) {
        return;
    }
    for (std::size_t i = 0; i < slotDatas.size(); ++i) {
        const int slotIndex = isOriginal ? static_cast<int>(i) : (i < slotIndices->size() ? (*slotIndices)[i] : -1);
        if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= slotDatas.size()) {
            continue;
        }
        if (Slot* slot = getSlot(slotDatas[static_cast<std::size_t>(slotIndex)]->name)) {
            slot->_setZorder(static_cast<int>(i));
        }
    }
    _slotsDirty = true;
    _zOrderDirty = !isOriginal;
}

void Armature::_bufferAction(EventObject* action, bool append) {
    // The same action buffered twice runs once. An action that is not appended goes to the front
    // and runs before those already waiting.
    if (std::find(_actions.begin(), _actions.end(), action) != _actions.end()) {
        return;
    }
    if (append) {
        _actions.push_back(action);
    } else {
        _actions.insert(_actions.begin(), action);
    }
}

bool Armature::_prepareCache(AnimationData* animation, float cacheFrameRate) {
    // A flip changes every world transform, which the frames other armatures share do not have.
    if (_cacheFrameRate == 0 || _flipX || _flipY || _armatureData == nullptr || animation == nullptr ||
        animation->parent != _armatureData || cacheFrameRate <= 0.0f || cacheFrameRate != animation->cacheFrameRate) {
        return false;
    }
    if (_cacheAnimation != animation) {
        _cacheAnimation = animation;
        _storedCacheFrames.clear();
        // A bone shares the stored frames only when it and all its ancestors sit where the data has them.
        _cacheUsable = true;
        for (Bone* bone : _bones) {
            bone->_cachedFrameIndices = animation->getBoneCachedFrameIndices(bone->_boneData);
            // Walks up from the bone and drops its list at the first link whose parent differs
            // from the data. Example: a bone moved under another parent at run time loses its
            // list, and so do its descendants, because their walk passes through it. That makes
            // _cacheUsable false.
            for (const Bone* b = bone; b != nullptr && bone->_cachedFrameIndices != nullptr; b = b->_parent) {
                const BoneData* parentData = b->_parent != nullptr ? b->_parent->_boneData : nullptr;
                if (b->_boneData == nullptr || b->_boneData->parent != parentData) {
                    bone->_cachedFrameIndices = nullptr;
                }
            }
            _cacheUsable = _cacheUsable && bone->_cachedFrameIndices != nullptr;
        }
        for (Slot* slot : _slots) {
            SlotData* data = slot->_slotData;
            // A slot gets a list only when it hangs on its data's parent bone and that bone has a
            // list.
            const bool placed = data != nullptr && slot->_parent != nullptr &&
                                slot->_parent->_boneData == data->parent &&
                                slot->_parent->_cachedFrameIndices != nullptr;
            slot->_cachedFrameIndices = placed ? animation->getSlotCachedFrameIndices(data) : nullptr;
            slot->_cacheData = _armatureData;
        }
    }
    // When the animation did not change, the result worked out when it was handed over is returned
    // again.
    return _cacheUsable;
}

// A frame found stored for every bone is remembered in _storedCacheFrames. The per-bone check runs
// only until then, because an index in a bone's list is only ever set from negative to a stored
// frame.
bool Armature::_isCacheFrameStored(int cacheFrameIndex) const {
    if (!_cacheUsable || cacheFrameIndex < 0 || _bones.empty()) {
        return false;
    }
    const auto index = static_cast<std::size_t>(cacheFrameIndex);
    if (index < _storedCacheFrames.size() && _storedCacheFrames[index] != 0) {
        return true;
    }
    for (const Bone* bone : _bones) {
        const std::vector<int>* list = bone->_cachedFrameIndices;
        if (list == nullptr || index >= list->size() || (*list)[index] < 0) {
            return false;
        }
    }
    if (index >= _storedCacheFrames.size()) {
        _storedCacheFrames.resize(index + 1, 0);
    }
    _storedCacheFrames[index] = 1;
    return true;
}

// Followers of a constraint are the bones strictly below its root, leaving out its own bone, in
// _bones order. The root itself is never one, since contains is false for the bone itself.
void Armature::findConstraintFollowers() {
    _followersDirty = false;
    _constraintFollowers.assign(_constraints.size(), {});
    for (std::size_t i = 0; i < _constraints.size(); ++i) {
        const Bone* root = _constraints[i]->getRoot();
        const BoneData* own = _constraints[i]->getData()->bone;
        for (Bone* bone : _bones) {
            if (root != nullptr && root->contains(bone) && bone->getBoneData() != own) {
                _constraintFollowers[i].push_back(bone);
            }
        }
    }
    // A follower's update before the constraints is wasted when nothing reads it before the first constraint
    // that moves it has run and updated it again: no constraint up to that one reads the bone, and no child
    // of it is updated before the constraints.
    const std::size_t count = _bones.size();
    auto position = [this](const Bone* bone) {
        return static_cast<std::size_t>(std::find(_bones.begin(), _bones.end(), bone) - _bones.begin());
    };
    // firstMover holds, per bone position, the first constraint that moves the bone. Scanning from
    // the last constraint lets the lowest index win. constraints.size() marks a bone no constraint
    // moves, and such a bone is always updated before the constraints.
    std::vector<std::size_t> firstMover(count, _constraints.size());
    for (std::size_t i = _constraints.size(); i-- > 0;) {
        for (const Bone* bone : _constraintFollowers[i]) {
            firstMover[position(bone)] = i;
        }
    }
    _updatedOnlyAfterConstraints.assign(count, 0);
    // Children follow their parents in the list: deciding from the end decides every child first.
    for (std::size_t b = count; b-- > 0;) {
        const Bone* bone = _bones[b];
        bool read = firstMover[b] == _constraints.size();
        for (std::size_t j = 0; !read && j <= firstMover[b]; ++j) {
            const IKConstraint* c = _constraints[j];
            const Bone* rootParent = c->getRoot() != nullptr ? c->getRoot()->getParent() : nullptr;
            read = bone == c->getRoot() || bone == c->getBone() || bone == c->getTarget() || bone == rootParent;
        }
        for (std::size_t child = b + 1; !read && child < count; ++child) {
            read = _bones[child]->getParent() == bone && _updatedOnlyAfterConstraints[child] == 0;
        }
        _updatedOnlyAfterConstraints[b] = read ? 0 : 1;
    }
}

void Armature::updateBonesAndConstraints() {
    const int cacheFrameIndex = _cacheFrameIndex;
    // On a stored frame the world transforms are copied from the armature data, with no bone or
    // constraint update.
    if (_isCacheFrameStored(cacheFrameIndex)) {
        // The stored frames already hold the constraints' effect.
        for (Bone* bone : _bones) {
            bone->blendState.dirty = false;
            _armatureData->getCacheFrame(bone->globalTransformMatrix, bone->global,
                                         (*bone->_cachedFrameIndices)[static_cast<std::size_t>(cacheFrameIndex)]);
        }
        return;
    }
    if (_followersDirty) {
        findConstraintFollowers();
    }
    // Bones are first updated in parent-first order, leaving out those flagged. Then each
    // constraint runs in order, and its followers are updated after it so they follow the bent
    // chain.
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        if (_updatedOnlyAfterConstraints[i] == 0) {
            _bones[i]->updateWorld();
        }
    }
    for (std::size_t i = 0; i < _constraints.size(); ++i) {
        _constraints[i]->update();
        for (Bone* bone : _constraintFollowers[i]) {
            bone->updateWorld();
        }
    }
    // With the cache usable, every bone has a list, so the dereference below holds. Only frames
    // not yet stored, those still negative, are written.
    if (!_cacheUsable || cacheFrameIndex < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(cacheFrameIndex);
    for (Bone* bone : _bones) {
        std::vector<int>& list = *bone->_cachedFrameIndices;
        if (index < list.size() && list[index] < 0) {
            list[index] = _armatureData->setCacheFrame(bone->globalTransformMatrix, bone->global);
        }
    }
}

void Armature::advanceTime(float passedTime) {
    // Armatures whose data is gone (disposed, waiting for their pool) are not updated.
    if (_lockUpdate || _armatureData == nullptr || _armatureData->parent == nullptr) {
        return;
    }
    const int previousCacheFrameIndex = _cacheFrameIndex;
    _animation->advanceTime(passedTime);
    if (_slotsDirty) {
        _slotsDirty = false;
        // stable_sort keeps slots with equal z order in their current order.
        std::stable_sort(_slots.begin(), _slots.end(),
                         [](const Slot* a, const Slot* b) { return a->getZOrder() < b->getZOrder(); });
    }
    // The full update runs when the cache frame index is -1 or the animation's advance changed it.
    if (_cacheFrameIndex < 0 || _cacheFrameIndex != previousCacheFrameIndex) {
        updateBonesAndConstraints();
        for (Slot* slot : _slots) {
            slot->update(_cacheFrameIndex);
        }
    } else {
        // Still the same cache frame: the pose is the one placed last tick.
        for (Bone* bone : _bones) {
            bone->blendState.dirty = false;
        }
        for (Slot* slot : _slots) {
            slot->applyDirtyState();
        }
    }
    if (!_actions.empty()) {
        _lockUpdate = true;
        // Swapping the queue out means actions buffered while these run wait for the next tick.
        // Every action is pooled, whatever its type. A Play action fades in the animation of the
        // slot's child armature, of every child armature on slots of the bone, or of this
        // armature.
        std::vector<EventObject*> actions;
        actions.swap(_actions);
        for (EventObject* action : actions) {
            const ActionData* data = action->actionData;
            if (data != nullptr && data->type == ActionType::Play) {
                if (action->slot != nullptr) {
                    if (Armature* child = action->slot->getChildArmature()) {
                        child->getAnimation()->fadeIn(data->name);
                    }
                } else if (action->bone != nullptr) {
                    for (Slot* slot : _slots) {
                        if (slot->getParent() == action->bone && slot->getChildArmature() != nullptr) {
                            slot->getChildArmature()->getAnimation()->fadeIn(data->name);
                        }
                    }
                } else {
                    _animation->fadeIn(data->name);
                }
            }
            action->returnToPool();
        }
        _lockUpdate = false;
    }
    if (_proxy != nullptr) {
        _proxy->dbUpdate();
    }
}

// Both arguments are ignored: any call forces a full update at the next tick.
void Armature::invalidUpdate(const std::string&, bool) { _cacheFrameIndex = -1; }

Slot* Armature::containsPoint(float x, float y) const {
    // Returns the first hit in slot order, which after a tick is ascending z order.
    for (Slot* slot : _slots) {
        if (slot->containsPoint(x, y)) {
            return slot;
        }
    }
    return nullptr;
}

Slot* Armature::intersectsSegment(float xA, float yA, float xB, float yB, Point* a, Point* b) const {
    for (Slot* slot : _slots) {
        if (slot->intersectsSegment(xA, yA, xB, yB, a, b) > 0) {
            return slot;
        }
    }
    return nullptr;
}

// Lookups see listed objects only; an unlisted bone or slot is not found by name.
Bone* Armature::getBone(const std::string& n) const { return findByName(_bones, n); }

Slot* Armature::getSlot(const std::string& n) const { return findByName(_slots, n); }

IKConstraint* Armature::getConstraint(const std::string& n) const { return findByName(_constraints, n); }

}  // namespace dragonBones
