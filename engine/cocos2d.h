// Umbrella header of the engine subset.
#pragma once

#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "base/Director.h"
#include "base/Event.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/EventListenerCustom.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "base/Log.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"
#include "base/Types.h"
#include "base/Vector.h"

#include "2d/Node.h"
#include "2d/Scene.h"

#include "renderer/CustomCommand.h"
#include "renderer/RenderCommand.h"
#include "renderer/Renderer.h"

#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "platform/MessageBox.h"
#include "base/ZipUtils.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/GLProgramCache.h"

// Brings every name of the cocos2d namespace into the current scope, so code after it can write
// Director instead of cocos2d::Director; in a header it would reach every file that includes it.
#define USING_NS_CC using namespace cocos2d
// Opens the cocos2d namespace. It must be paired with NS_CC_END in the same file, or the braces do
// not balance.
#define NS_CC_BEGIN namespace cocos2d {
// Closes what NS_CC_BEGIN opened: just the single brace.
#define NS_CC_END }
