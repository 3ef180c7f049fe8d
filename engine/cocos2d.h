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

// Platform pieces join as they land.
#if __has_include("platform/Application.h")
#include "platform/Application.h"
#endif
#if __has_include("platform/FileUtils.h")
#include "platform/FileUtils.h"
#endif
#if __has_include("platform/GLView.h")
#include "platform/GLView.h"
#endif
#if __has_include("base/ZipUtils.h")
#include "base/ZipUtils.h"
#endif

#define USING_NS_CC using namespace cocos2d
#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
