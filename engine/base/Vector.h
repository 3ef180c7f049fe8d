// Ordered container of Ref pointers that holds one reference to each element it stores.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "base/Ref.h"
#include "base/RefStorage.h"

namespace cocos2d {

// Sentinel that getIndex returns when the object is absent; swap(T, T) checks both lookups against
// it before touching the storage.
constexpr long CC_INVALID_INDEX = -1;

namespace detail {
// Value policy handed to RefStorage along with the std::vector; get returns the stored pointer
// unchanged.
struct PointerValue {
    template <class P>
    static P get(P p) {
        return p;
    }
};
}  // namespace detail

template <class T>
class Vector : public detail::RefStorage<std::vector<T>, detail::PointerValue> {
    using Base = detail::RefStorage<std::vector<T>, detail::PointerValue>;
    using Base::_data;

    // Any pointer type passes here. The check that it converts to Ref* waits for the destructor.
    static_assert(std::is_pointer<T>::value, "Vector holds pointers to Ref subclasses");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    // A capacity of zero or less reserves nothing, because reserve ignores it.
    explicit Vector(long capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        // Null entries in the list are skipped by pushBack, and each one kept is retained once.
        for (auto& e : list) pushBack(e);
    }
    Vector(const Vector&) = default;
    Vector(Vector&&) noexcept = default;
    Vector& operator=(const Vector&) = default;
    Vector& operator=(Vector&&) noexcept = default;
    ~Vector() {
        // Checked here rather than at class scope so that Vector<Incomplete*> members are allowed.
        static_assert(std::is_convertible<T, Ref*>::value, "Vector holds pointers to Ref subclasses");
    }

    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Rejecting n <= 0 stops a negative long from being cast to a huge size_t request.
    void reserve(long n) {
        if (n > 0) _data.reserve(static_cast<size_t>(n));
    }
    long capacity() const { return static_cast<long>(_data.capacity()); }
    long size() const { return static_cast<long>(_data.size()); }
    bool empty() const { return _data.empty(); }
    long max_size() const { return static_cast<long>(_data.max_size()); }

    // Linear search that stops at the first match, so for [a, b, a], getIndex(a) is 0.
    long getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? CC_INVALID_INDEX : static_cast<long>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }

    // Out-of-range indices give nullptr rather than undefined behaviour.
    T at(long index) const { return validIndex(index) ? _data[static_cast<size_t>(index)] : nullptr; }
    // front and back give nullptr on an empty vector, where std::vector would be undefined.
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }
    // The index is std::rand() modulo the size; with three elements and rand() returning 7,
    // element 1 is picked.
    T getRandomObject() const {
        return _data.empty() ? nullptr : _data[static_cast<size_t>(std::rand()) % _data.size()];
    }
    bool contains(T object) const { return find(object) != _data.end(); }
    // Compares pointer identity element by element, so the same objects in another order are not
    // equal.
    bool equals(const Vector& other) const { return _data == other._data; }

    // Null is ignored. The retain comes after push_back succeeds, so a throwing push_back leaves
    // the count untouched.
    void pushBack(T object) {
        if (!object) return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        for (T obj : other._data) pushBack(obj);
    }
    void insert(long index, T object) {
        // An index equal to size() appends. Any other index outside the range is silently ignored,
        // and nothing is retained.
        if (!object || index < 0 || index > size()) return;
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    void popBack() {
        if (_data.empty()) return;
        T last = _data.back();
        _data.pop_back();
        // Release comes only after the pointer has left the storage.
        last->release();
    }
    // Removes the first occurrence, or every occurrence when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        // Each removed occurrence costs one release. Removing a from [a, b, a] with removeAll
        // releases it twice.
        if (!object) return;
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    // erase returns the following element, which is why the loop only advances on
                    // a mismatch.
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
        } else {
            auto it = std::find(_data.begin(), _data.end(), object);
            if (it != _data.end()) {
                _data.erase(it);
                object->release();
            }
        }
    }
    iterator erase(iterator position) {
        // The pointer is read before erase, which invalidates position; position must point at an
        // element.
        T obj = *position;
        auto next = _data.erase(position);
        obj->release();
        return next;
    }
    iterator erase(iterator first, iterator last) {
        // Every element in [first, last) is released before the range is removed.
        for (auto it = first; it != last; ++it) (*it)->release();
        return _data.erase(first, last);
    }
    iterator erase(long index) {
        // An invalid index returns end() without releasing anything.
        if (!validIndex(index)) return _data.end();
        return erase(_data.begin() + index);
    }
    // Works on the first occurrence of each object; if either is absent, nothing moves.
    void swap(T a, T b) {
        long ia = getIndex(a), ib = getIndex(b);
        if (ia != CC_INVALID_INDEX && ib != CC_INVALID_INDEX) std::swap(_data[ia], _data[ib]);
    }
    void swap(long a, long b) {
        if (validIndex(a) && validIndex(b)) std::swap(_data[a], _data[b]);
    }
    void replace(long index, T object) {
        if (!validIndex(index) || !object) return;
        // Retaining the new object before releasing the old one keeps replace(i, at(i)) from
        // releasing an element that is still stored.
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }
    // Reordering moves no element in or out, so no retain or release is needed.
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Direct access for algorithms (sorting) that keep the same elements.
    std::vector<T>& data() { return _data; }
    const std::vector<T>& data() const { return _data; }

private:
    bool validIndex(long index) const { return index >= 0 && index < size(); }
};

}  // namespace cocos2d
