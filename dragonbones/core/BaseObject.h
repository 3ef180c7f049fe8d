// Per-class object pools: every model and runtime object is borrowed from and returned to its class's pool.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

namespace dragonBones {

class BaseObject {
public:
    // Returns the unused objects of one class (0: every class) to the heap.
    static void clearPool(std::size_t classTypeIndex = 0);
    // classTypeIndex 0 changes every pool and the default for pools made later.
    static void setMaxCount(std::size_t classTypeIndex, unsigned maxCount);
    static std::size_t pooledCount(std::size_t classTypeIndex);

    template <class T>
    static T* borrowObject() {
        BaseObject* object = takeFromPool(T::getTypeIndex());
        if (object != nullptr) {
            return static_cast<T*>(object);
        }
        T* created = new T();
        created->_onClear();
        return created;
    }

    const unsigned hashCode;

    virtual ~BaseObject() = default;
    virtual std::size_t getClassTypeIndex() const = 0;

    // Clears the object and pools it (or deletes it once the pool is full). Returning twice is ignored.
    void returnToPool();
    bool isInPool() const { return _inPool; }

protected:
    BaseObject();
    // Resets every field to its default and returns owned objects to their pools.
    virtual void _onClear() = 0;

private:
    static BaseObject* takeFromPool(std::size_t classTypeIndex);
    static unsigned _hashCode;
    static unsigned _defaultMaxCount;
    static std::map<std::size_t, unsigned>& maxCounts();
    static std::map<std::size_t, std::vector<BaseObject*>>& pools();
    bool _inPool = false;
};

// Gives a class its pool identity: a unique index per class, without RTTI.
#define DRAGONBONES_BIND_CLASS_TYPE(T)                                           \
public:                                                                          \
    static std::size_t getTypeIndex() {                                          \
        static const char tag = 0;                                               \
        return reinterpret_cast<std::size_t>(&tag);                              \
    }                                                                            \
    std::size_t getClassTypeIndex() const override { return T::getTypeIndex(); } \
    friend class BaseObject;

}  // namespace dragonBones
