// Shared ownership rules of Vector and Map: a storage that holds one reference to each Ref value,
// with copies retaining, moves transferring, and destruction releasing.
#pragma once

#include <utility>

#include "base/Ref.h"

namespace cocos2d {
namespace detail {

// ValueOf::get(element) gives the Ref pointer stored in an element of Storage.
template <class Storage, class ValueOf>
class RefStorage {
public:
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    // Releases every value; the storage is emptied first so destructors see a consistent container.
    void clear() {
        Storage old;
        old.swap(_data);
        for (auto& e : old) ValueOf::get(e)->release();
    }

protected:
    RefStorage() = default;
    RefStorage(const RefStorage& other) : _data(other._data) { retainAll(); }
    RefStorage(RefStorage&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~RefStorage() { clear(); }

    RefStorage& operator=(const RefStorage& other) {
        if (this != &other) {
            other.retainAll();  // first: other may hold the last reference to one of ours
            clear();
            _data = other._data;
        }
        return *this;
    }
    RefStorage& operator=(RefStorage&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    void retainAll() const {
        for (const auto& e : _data) ValueOf::get(e)->retain();
    }

    Storage _data;
};

}  // namespace detail
}  // namespace cocos2d
