// Lua API of cc.Node and cc.Scene.
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/EventDispatcher.h"
#include "lua_cocos2dx_node.h"

using namespace cocos2d;

namespace {

// addChild(child), addChild(child, z), addChild(child, z, tag) and addChild(child, z, name).
int lua_cocos2dx_Node_addChild(lua_State* L) {
    // With three arguments the fourth picks the overload: addChild(sprite, 2, 7) takes the tag
    // path and addChild(sprite, 2, "hud") takes the name path. z is read only when a second
    // argument is given, so addChild(sprite) never reads index 3.
    auto c = luab_member<Node>(L, "cc.Node", "addChild", __func__);
    Node* child = nullptr;
    int z = 0;
    if (c.argc >= 1 && c.argc <= 3 && c.argObject(2, &child, "cc.Node") && (c.argc < 2 || c.arg(3, &z))) {
        if (c.argc == 1) {
            c.self->addChild(child);
            return c.returnSelf();
        }
        if (c.argc == 2) {
            c.self->addChild(child, z);
            return c.returnSelf();
        }
        int tag = 0;
        std::string name;
        // The type test runs before the conversion, so a Lua number always reaches the tag
        // overload. Only a non-number fourth argument is tried as a name. One that converts to
        // neither falls through to the failure at the end.
        if (lua_type(L, 4) == LUA_TNUMBER && c.arg(4, &tag)) {
            c.self->addChild(child, z, tag);
            return c.returnSelf();
        }
        if (c.arg(4, &name)) {
            c.self->addChild(child, z, name);
            return c.returnSelf();
        }
    }
    return c.fail(1);
}

int lua_cocos2dx_Node_getChildren(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getChildren", __func__);
    // The child list goes to c.ret whole, and any argument count other than zero fails.
    if (c.argc == 0) return c.ret(c.self->getChildren());
    return c.fail(0);
}

// setPosition({x=, y=}) or setPosition(x, y).
int lua_cocos2dx_Node_setPosition(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "setPosition", __func__);
    Vec2 position;
    // A single argument is read as a whole point. Two arguments are read straight into the fields
    // of the same Vec2, so setPosition(10, 20) calls the two-float overload with x 10 and y 20.
    if (c.argc == 1 && c.arg(2, &position)) {
        c.self->setPosition(position);
        return c.returnSelf();
    }
    if (c.argc == 2 && c.arg(2, &position.x) && c.arg(3, &position.y)) {
        c.self->setPosition(position.x, position.y);
        return c.returnSelf();
    }
    // Any other count, and either count whose arguments do not convert, ends here.
    return c.wrongCount(1);
}

// Two numbers, x and y, as scripts write `local x, y = node:getPosition()`.
int lua_cocos2dx_Node_getPosition(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getPosition", __func__);
    // Up to two extra arguments are accepted and ignored. The result is two numbers rather than a
    // point table, so a script that writes getPosition().x gets the x number back and not a field
    // of a table.
    if (c.argc >= 0 && c.argc <= 2) {
        const Vec2& p = c.self->getPosition();
        lua_pushnumber(L, p.x);
        lua_pushnumber(L, p.y);
        // The count of results matches the two pushes above.
        return 2;
    }
    return c.fail(0);
}

// The node's NODE handler, told of enter/exit/cleanup (hand-written in the engine, hence the text).
int lua_cocos2dx_Node_registerScriptHandler(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "registerScriptHandler", __func__);
    if (c.argc == 1) {
        // The Lua function at argument 2 is filed with the script handler manager under the pair
        // of this node and the NODE type. unregisterScriptHandler removes it by the same pair.
        ScriptHandlerMgr::getInstance()->addObjectHandler(c.self, c.handler(2), ScriptHandlerMgr::HandlerType::NODE);
        return c.none();
    }
    // The error reports the type as "Node" rather than the Lua name "cc.Node".
    return luab_wrong_count(L, "Node", "registerScriptHandler", c.argc, 1, LuabCountText::HandWritten);
}

int lua_cocos2dx_Node_unregisterScriptHandler(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "unregisterScriptHandler", __func__);
    if (c.argc == 0) {
        // Removal is keyed by this node and the NODE type, the pair registerScriptHandler files
        // under.
        ScriptHandlerMgr::getInstance()->removeObjectHandler(c.self, ScriptHandlerMgr::HandlerType::NODE);
        return c.none();
    }
    return luab_wrong_count(L, "Node", "unregisterScriptHandler", c.argc, 0, LuabCountText::HandWritten);
}

// setScale(scale) or setScale(scaleX, scaleY).
int lua_cocos2dx_Node_setScale(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "setScale", __func__);
    float x = 0;
    float y = 0;
    // One number scales both axes. Two numbers go to the two-float overload, so setScale(2, 0.5)
    // sets scaleX 2 and scaleY 0.5.
    if (c.argc == 1 && c.arg(2, &x)) {
        c.self->setScale(x);
        return c.returnSelf();
    }
    if (c.argc == 2 && c.arg(2, &x) && c.arg(3, &y)) {
        c.self->setScale(x, y);
        return c.returnSelf();
    }
    return c.fail(1);
}

int lua_cocos2dx_Node_getChildByTag(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getChildByTag", __func__);
    int tag = 0;
    // The found child is pushed under the Lua type cc.Node.
    if (c.argc == 1 && c.arg(2, &tag)) return c.ret(c.self->getChildByTag(tag), "cc.Node");
    return c.fail(1);
}

int lua_cocos2dx_Node_getChildByName(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getChildByName", __func__);
    std::string name;
    // Lookup by name mirrors the tag lookup above and also pushes the result as cc.Node.
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getChildByName(name), "cc.Node");
    return c.fail(1);
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each LuabClass pairs the Lua type name with the C binding name the forwarding entries of that
// class are built from.
const LuabClass<Node> kNodeClass{"cc.Node", "lua_cocos2dx_Node"};
const LuabClass<Scene> kSceneClass{"cc.Scene", "lua_cocos2dx_Scene"};
}  // namespace

int lua_register_cocos2dx_Node(lua_State* L) {
    // cc.Ref is named as the parent type. Hand-written entries and LUAB_FORWARD entries share one
    // list, and each forward's second macro argument (action, getter, setter, static_getter) names
    // its forwarding shape.
    luab_register_class<Node>(L, "cc.Node", "cc.Ref",
                              {{"addChild", lua_cocos2dx_Node_addChild},
                               LUAB_FORWARD(kNodeClass, action, removeFromParent),
                               {"getChildren", lua_cocos2dx_Node_getChildren},
                               LUAB_FORWARD(kNodeClass, getter, getChildrenCount),
                               {"setPosition", lua_cocos2dx_Node_setPosition},
                               {"getPosition", lua_cocos2dx_Node_getPosition},
                               LUAB_FORWARD(kNodeClass, setter, setLocalZOrder),
                               LUAB_FORWARD(kNodeClass, getter, getLocalZOrder),
                               LUAB_FORWARD(kNodeClass, setter, setVisible),
                               LUAB_FORWARD(kNodeClass, getter, isVisible),
                               LUAB_FORWARD(kNodeClass, getter, getEventDispatcher),
                               LUAB_FORWARD_OBJECT(kNodeClass, setEventDispatcher, "cc.EventDispatcher"),
                               LUAB_FORWARD(kNodeClass, setter, setName),
                               LUAB_FORWARD(kNodeClass, getter, getName),
                               LUAB_FORWARD(kNodeClass, getter, getParent),
                               {"registerScriptHandler", lua_cocos2dx_Node_registerScriptHandler},
                               {"unregisterScriptHandler", lua_cocos2dx_Node_unregisterScriptHandler},
                               LUAB_FORWARD(kNodeClass, setter, setColor),
                               LUAB_FORWARD(kNodeClass, getter, getColor),
                               LUAB_FORWARD(kNodeClass, setter, setOpacity),
                               LUAB_FORWARD(kNodeClass, getter, getOpacity),
                               LUAB_FORWARD(kNodeClass, setter, setContentSize),
                               LUAB_FORWARD(kNodeClass, getter, getContentSize),
                               LUAB_FORWARD(kNodeClass, setter, setAnchorPoint),
                               LUAB_FORWARD(kNodeClass, getter, getAnchorPoint),
                               {"setScale", lua_cocos2dx_Node_setScale},
                               LUAB_FORWARD(kNodeClass, getter, getScale),
                               LUAB_FORWARD(kNodeClass, setter, setRotation),
                               LUAB_FORWARD(kNodeClass, getter, getRotation),
                               LUAB_FORWARD(kNodeClass, getter, getTag),
                               LUAB_FORWARD(kNodeClass, setter, setTag),
                               {"getChildByTag", lua_cocos2dx_Node_getChildByTag},
                               {"getChildByName", lua_cocos2dx_Node_getChildByName},
                               // The static functions close the list, as the engine's generated
                               // registration has them; later additions are appended after them.
                               LUAB_FORWARD(kNodeClass, static_getter, create),
                               LUAB_FORWARD(kNodeClass, static_getter, getAttachedNodeCount)});
    return 1;
}

int lua_register_cocos2dx_Scene(lua_State* L) {
    // cc.Scene gets cc.Node as its parent type and adds only its own static create.
    luab_register_class<Scene>(L, "cc.Scene", "cc.Node", {LUAB_FORWARD(kSceneClass, static_getter, create)});
    return 1;
}
