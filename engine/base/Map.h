// Hash map from keys to Ref pointers that holds one reference to each stored value.
#pragma once

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "base/RefStorage.h"

namespace cocos2d {

namespace detail {
// Tells the shared storage base how to get the stored pointer out of an unordered_map element,
// which is a key/value pair.
struct PairValue {
    template <class Pair>
    static auto get(const Pair& kv) {
        return kv.second;
    }
};
}  // namespace detail

template <class K, class V>
class Map : public detail::RefStorage<std::unordered_map<K, V>, detail::PairValue> {
    using Base = detail::RefStorage<std::unordered_map<K, V>, detail::PairValue>;
    using Base::_data;

public:
    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    // Zero or a negative capacity is ignored by reserve.
    explicit Map(long capacity) { reserve(capacity); }

    void reserve(long capacity) {
        if (capacity > 0) _data.reserve(static_cast<size_t>(capacity));
    }
    long size() const { return static_cast<long>(_data.size()); }
    bool empty() const { return _data.empty(); }
    long bucketCount() const { return static_cast<long>(_data.bucket_count()); }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_data.size());
        for (const auto& kv : _data) out.push_back(kv.first);
        return out;
    }
    // Linear scan comparing pointers, so it returns every key under which this exact object is
    // stored, in the map's iteration order, or none.
    std::vector<K> keys(V object) const {
        std::vector<K> out;
        for (const auto& kv : _data)
            if (kv.second == object) out.push_back(kv.first);
        return out;
    }

    // nullptr when the key is absent.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    // Replaces (and releases) any value already stored under the key.
    void insert(const K& key, V object) {
        // A null object is not stored, and any value already under the key stays.
        if (!object) return;
        // Retaining before releasing the old value matters when the same object is inserted again
        // under its own key: releasing first could free it.
        object->retain();
        auto it = _data.find(key);
        if (it != _data.end()) {
            V old = it->second;
            it->second = object;
            old->release();
        } else {
            _data.emplace(key, object);
        }
    }
    iterator erase(const_iterator position) {
        V obj = position->second;
        auto next = _data.erase(position);
        // Released only after the entry is gone, so the map never holds a freed pointer.
        obj->release();
        return next;
    }
    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys) {
        for (const auto& k : keys) erase(k);
    }
    // Picks by std::rand modulo the size and walks there: with 3 entries and rand 7, it returns
    // the entry at position 1 in the map's unspecified iteration order; the walk costs up to size
    // steps.
    V getRandomObject() const {
        if (_data.empty()) return nullptr;
        auto it = _data.begin();
        std::advance(it, static_cast<long>(static_cast<size_t>(std::rand()) % _data.size()));
        return it->second;
    }
};

}  // namespace cocos2d
