// Deferred release: objects handed to the current pool lose one reference when it drains
// (the Director drains the current pool after every frame).
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

class Ref;

class AutoreleasePool {
public:
    // A new pool becomes the current one until it is destroyed.
    AutoreleasePool();
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases each entry once per time it was added; entries added meanwhile wait for the next clear.
    void clear();
    bool isClearing() const { return _isClearing; }
    bool contains(Ref* object) const;
    size_t size() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }
    void dump();

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
    bool _isClearing = false;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(Ref* obj) const;

    void push(AutoreleasePool* pool);
    void pop();

private:
    PoolManager() = default;
    ~PoolManager();
    std::vector<AutoreleasePool*> _releasePoolStack;
};

}  // namespace cocos2d
