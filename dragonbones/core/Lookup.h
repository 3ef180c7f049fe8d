// Lookup of runtime and model objects by name in the ordered lists that hold them.
#pragma once

#include <string>
#include <vector>

namespace dragonBones {

// The first item named n, or nullptr; items are searched in list order, so the earliest of equal names wins.
template <class T>
T* findByName(const std::vector<T*>& items, const std::string& n) {
    for (T* item : items) {
        if (item->name == n) {
            return item;
        }
    }
    return nullptr;
}

}  // namespace dragonBones
