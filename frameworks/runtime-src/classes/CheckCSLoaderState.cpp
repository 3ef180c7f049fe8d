/*
 * Fetches the loader's instance first, then returns its static project-node state.
 */
#include "CheckCSLoaderState.h"

#include "studio/CSLoader.h"

bool CheckCSLoaderState::isCreatingProjectNode() {
    cocos2d::CSLoader::getInstance();
    return cocos2d::CSLoader::isCreatingProjectNode();
}
