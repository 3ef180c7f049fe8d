// Lua functions attached to native objects by kind; they are released when the object dies.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

struct lua_State;

class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NODE = 0,
        MENU_CLICKED,
        CALLFUNC,
        SCHEDULE,
        TOUCHES,
        KEYPAD,
        ACCELEROMETER,
        CONTROL_TOUCH_DOWN,
        CONTROL_TOUCH_DRAG_INSIDE,
        CONTROL_TOUCH_DRAG_OUTSIDE,
        CONTROL_TOUCH_DRAG_ENTER,
        CONTROL_TOUCH_DRAG_EXIT,
        CONTROL_TOUCH_UP_INSIDE,
        CONTROL_TOUCH_UP_OUTSIDE,
        CONTROL_TOUCH_UP_CANCEL,
        CONTROL_VALUE_CHANGED,
        WEBSOCKET_OPEN,
        WEBSOCKET_MESSAGE,
        WEBSOCKET_CLOSE,
        WEBSOCKET_ERROR,
        GL_NODE_DRAW,
        SCROLLVIEW_SCROLL,
        SCROLLVIEW_ZOOM,
        TABLECELL_TOUCHED,
        TABLECELL_HIGHLIGHT,
        TABLECELL_UNHIGHLIGHT,
        TABLECELL_WILL_RECYCLE,
        TABLECELL_SIZE_FOR_INDEX,
        TABLECELL_AT_INDEX,
        TABLEVIEW_NUMS_OF_CELLS,
        HTTPREQUEST_STATE_CHANGE,
        ASSETSMANAGER_PROGRESS,
        ASSETSMANAGER_SUCCESS,
        ASSETSMANAGER_ERROR,
        STUDIO_EVENT_LISTENER,
        ARMATURE_EVENT,
        EVENT_ACC,      // 36
        EVENT_CUSTIOM,  // 37, spelled as the scripts know it

        EVENT_KEYBOARD_PRESSED,  // 38
        EVENT_KEYBOARD_RELEASED,
        EVENT_TOUCH_BEGAN,  // 40
        EVENT_TOUCH_MOVED,
        EVENT_TOUCH_ENDED,
        EVENT_TOUCH_CANCELLED,
        EVENT_TOUCHES_BEGAN,  // 44
        EVENT_TOUCHES_MOVED,
        EVENT_TOUCHES_ENDED,
        EVENT_TOUCHES_CANCELLED,
        EVENT_MOUSE_DOWN,  // 48
        EVENT_MOUSE_UP,
        EVENT_MOUSE_MOVE,
        EVENT_MOUSE_SCROLL,  // 51

        EVENT_CUSTOM_BEGAN = 10000,
        EVENT_CUSTOM_ENDED = 11000,
    };

    using HandlerPair = std::pair<HandlerType, int>;
    using VecHandlerPairs = std::vector<HandlerPair>;

    static ScriptHandlerMgr* getInstance();
    static void destroyInstance();

    // Replaces (and releases) a handler of the same type already attached to the object.
    void addObjectHandler(void* object, int handler, HandlerType type);
    void removeObjectHandler(void* object, HandlerType type);
    // The handler of that type, or 0.
    int getObjectHandler(void* object, HandlerType type) const;
    // Releases every handler of the object.
    void removeObjectAllHandlers(void* object);
    // Attaches under the next custom type: EVENT_CUSTOM_BEGAN for an object with no handlers,
    // else one more than its last handler's type. Returns that type.
    HandlerType addCustomHandler(void* object, int handler);

private:
    ScriptHandlerMgr() = default;
    static void releaseHandler(int handler);

    std::unordered_map<void*, VecHandlerPairs> _mapObjectHandlers;
};

// Registers the global ScriptHandlerMgr table for scripts.
int tolua_script_handler_mgr_open(lua_State* L);
