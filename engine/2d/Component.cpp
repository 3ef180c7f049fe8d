/*
 * The base component's factory hands the new object and init's result to autoreleasedIf.
 */
#include "2d/Component.h"

namespace cocos2d {

Component* Component::create() {
    auto* component = new Component();
    return autoreleasedIf(component, component->init());
}

Component::~Component() = default;

}  // namespace cocos2d
