// What the editor stores on every node beyond its geometry: the user's custom property text and
// the action tag that ties the node to its animation timelines.
#pragma once

#include <string>

#include "2d/Component.h"

namespace cocos2d {

class ComExtensionData : public Component {
public:
    static const char* const COMPONENT_NAME;  // "ComExtensionData"

    static ComExtensionData* create();

    const std::string& getCustomProperty() const { return _customProperty; }
    void setCustomProperty(const std::string& property) { _customProperty = property; }
    int getActionTag() const { return _actionTag; }
    void setActionTag(int actionTag) { _actionTag = actionTag; }

protected:
    ComExtensionData();

private:
    std::string _customProperty;
    int _actionTag = 0;
};

}  // namespace cocos2d
