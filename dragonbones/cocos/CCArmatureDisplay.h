// The engine node that shows an armature and receives its events: the armature's proxy, with its own event
// dispatcher so listeners of one armature never hear another's.
#pragma once

#include "animation/Animation.h"
#include "armature/Armature.h"
#include "2d/Node.h"
#include "base/EventCustom.h"

#include <functional>
#include <string>

namespace cocos2d {
class EventDispatcher;
}

namespace dragonBones {

class CCArmatureDisplay : public cocos2d::Node, public IArmatureProxy {
public:
    static CCArmatureDisplay* create();
    ~CCArmatureDisplay() override;

    void dbInit(Armature* armature) override;
    // Lets the armature go: the node keeps the director's dispatcher and releases its own once.
    void dbClear() override;
    void dbUpdate() override {}
    // Disposes the armature (it returns to its pool at the next clock step) and forgets it.
    void dispose(bool disposeProxy = true) override;
    bool hasDBEventListener(const std::string& type) const override;
    void dispatchDBEvent(const std::string& type, EventObject* value) override;
    void addDBEventListener(const std::string& type, const std::function<void(cocos2d::EventCustom*)>& listener);
    void removeDBEventListener(const std::string& type);
    Armature* getArmature() const override { return _armature; }
    Animation* getAnimation() const { return _armature != nullptr ? _armature->getAnimation() : nullptr; }

protected:
    template <class T>
    friend T* createNode();
    CCArmatureDisplay();

private:
    Armature* _armature = nullptr;
    cocos2d::EventDispatcher* _dispatcher = nullptr;
};

}  // namespace dragonBones
