/*
 * Creates the component that holds a node's custom property text and action tag, named by
 * COMPONENT_NAME for lookup.
 */
#include "studio/ComExtensionData.h"

namespace cocos2d {

const char* const ComExtensionData::COMPONENT_NAME = "ComExtensionData";

ComExtensionData::ComExtensionData() { _name = COMPONENT_NAME; }

ComExtensionData* ComExtensionData::create() {
    auto* data = new ComExtensionData();
    return autoreleasedIf(data, data->init());
}

}  // namespace cocos2d
