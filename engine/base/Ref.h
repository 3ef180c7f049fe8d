// Reference-counted base object: manual retain/release plus deferred release through the
// autorelease pool; the script side hears of each destruction so its handles go stale.
#pragma once

namespace cocos2d {

class Ref {
public:
    void retain();
    // Deletes the object when the count reaches zero.
    void release();
    // Hands one reference to the current autorelease pool, released when the pool drains.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();
    // Copies start fresh: a new id, count 1, no script object.
    Ref(const Ref&);
    Ref& operator=(const Ref&) { return *this; }

    unsigned int _referenceCount;

public:
    // Unique per object, from a process-wide counter starting at 1.
    unsigned int _ID;
    // Set by the script side when the object gets a script handle; 0 means none.
    int _luaID;
    void* _scriptObject;
    bool _rooted;
};

// Objects that can produce a copy of themselves, autoreleased.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// Releases and nulls a pointer to a Ref when it is not null.
template <class T>
inline void safeRelease(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}
template <class T>
inline void safeRetain(T* p) {
    if (p) p->retain();
}

// The end of the create() idiom: the new object autoreleased when its init succeeded, else deleted
// (nullptr). Usage: `auto* n = new Node(); return autoreleasedIf(n, n->init());`
template <class T>
T* autoreleasedIf(T* obj, bool initialised) {
    if (initialised) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

#define CC_SAFE_RELEASE(p)  \
    do {                    \
        if (p) {            \
            (p)->release(); \
        }                   \
    } while (0)
#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define CC_SAFE_RETAIN(p)  \
    do {                   \
        if (p) {           \
            (p)->retain(); \
        }                  \
    } while (0)
#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)

}  // namespace cocos2d
