// The engine's create() idiom for the adapter's node classes: construct, init, autorelease.
#pragma once

#include <new>

namespace dragonBones {

template <class T>
T* createNode() {
    auto* node = new (std::nothrow) T();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

}  // namespace dragonBones
