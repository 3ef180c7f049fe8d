// A named piece of behaviour attached to one node. The node holds one reference to each of its
// components and tells them when they join, leave, enter the running scene and exit it. There is
// no per-frame call: components that need one schedule it on their owner.
#pragma once

#include <string>

#include "base/Ref.h"

namespace cocos2d {

class Node;

class Component : public Ref {
public:
    static Component* create();
    ~Component() override;
    virtual bool init() { return true; }

    const std::string& getName() const { return _name; }
    // A node keeps at most one component of each name: rename before adding, never while owned.
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    // Set by the node as the component joins and leaves it.
    virtual void setOwner(Node* owner) { _owner = owner; }
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    // Hooks: the owner is set during onAdd and onRemove.
    virtual void onAdd() {}
    virtual void onRemove() {}
    virtual void onEnter() {}
    virtual void onExit() {}

protected:
    Component() = default;

    std::string _name;
    Node* _owner = nullptr;
    bool _enabled = true;
};

}  // namespace cocos2d
