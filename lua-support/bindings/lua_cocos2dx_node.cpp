// Lua API of cc.Node and cc.Scene.
#include "LuaBinding.h"
#include "LuaScriptHandlerMgr.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/EventDispatcher.h"
#include "lua_cocos2dx_node.h"

using namespace cocos2d;

namespace {

int lua_cocos2dx_Node_create(lua_State* L) {
    return luab_static_getter(L, "cc.Node", "create", __func__, &Node::create);
}

// addChild(child), addChild(child, z), addChild(child, z, tag) and addChild(child, z, name).
int lua_cocos2dx_Node_addChild(lua_State* L) {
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

int lua_cocos2dx_Node_removeFromParent(lua_State* L) {
    return luab_action(L, "cc.Node", "removeFromParent", __func__, &Node::removeFromParent);
}

int lua_cocos2dx_Node_getChildren(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getChildren", __func__);
    if (c.argc == 0) return c.ret(c.self->getChildren());
    return c.fail(0);
}

int lua_cocos2dx_Node_getChildrenCount(lua_State* L) {
    return luab_getter(L, "cc.Node", "getChildrenCount", __func__, &Node::getChildrenCount);
}

// setPosition({x=, y=}) or setPosition(x, y).
int lua_cocos2dx_Node_setPosition(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "setPosition", __func__);
    Vec2 position;
    if (c.argc == 1 && c.arg(2, &position)) {
        c.self->setPosition(position);
        return c.returnSelf();
    }
    if (c.argc == 2 && c.arg(2, &position.x) && c.arg(3, &position.y)) {
        c.self->setPosition(position.x, position.y);
        return c.returnSelf();
    }
    return c.wrongCount(1);
}

// Two numbers, x and y, as scripts write `local x, y = node:getPosition()`.
int lua_cocos2dx_Node_getPosition(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getPosition", __func__);
    if (c.argc >= 0 && c.argc <= 2) {
        const Vec2& p = c.self->getPosition();
        lua_pushnumber(L, p.x);
        lua_pushnumber(L, p.y);
        return 2;
    }
    return c.fail(0);
}

int lua_cocos2dx_Node_setLocalZOrder(lua_State* L) {
    return luab_setter(L, "cc.Node", "setLocalZOrder", __func__, &Node::setLocalZOrder);
}

int lua_cocos2dx_Node_getLocalZOrder(lua_State* L) {
    return luab_getter(L, "cc.Node", "getLocalZOrder", __func__, &Node::getLocalZOrder);
}

int lua_cocos2dx_Node_setVisible(lua_State* L) {
    return luab_setter(L, "cc.Node", "setVisible", __func__, &Node::setVisible);
}

int lua_cocos2dx_Node_isVisible(lua_State* L) {
    return luab_getter(L, "cc.Node", "isVisible", __func__, &Node::isVisible);
}

int lua_cocos2dx_Node_getEventDispatcher(lua_State* L) {
    return luab_getter(L, "cc.Node", "getEventDispatcher", __func__, &Node::getEventDispatcher);
}

int lua_cocos2dx_Node_setEventDispatcher(lua_State* L) {
    return luab_object_setter(L, "cc.Node", "setEventDispatcher", __func__, "cc.EventDispatcher", &Node::setEventDispatcher);
}

int lua_cocos2dx_Node_setName(lua_State* L) {
    return luab_setter(L, "cc.Node", "setName", __func__, &Node::setName);
}

int lua_cocos2dx_Node_getName(lua_State* L) {
    return luab_getter(L, "cc.Node", "getName", __func__, &Node::getName);
}

int lua_cocos2dx_Node_getParent(lua_State* L) {
    return luab_getter(L, "cc.Node", "getParent", __func__, &Node::getParent);
}

// The node's NODE handler, told of enter/exit/cleanup (hand-written in the engine, hence the text).
int lua_cocos2dx_Node_registerScriptHandler(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "registerScriptHandler", __func__);
    if (c.argc == 1) {
        ScriptHandlerMgr::getInstance()->addObjectHandler(c.self, c.handler(2), ScriptHandlerMgr::HandlerType::NODE);
        return c.none();
    }
    return luab_wrong_count(L, "Node", "registerScriptHandler", c.argc, 1, LuabCountText::HandWritten);
}

int lua_cocos2dx_Node_unregisterScriptHandler(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "unregisterScriptHandler", __func__);
    if (c.argc == 0) {
        ScriptHandlerMgr::getInstance()->removeObjectHandler(c.self, ScriptHandlerMgr::HandlerType::NODE);
        return c.none();
    }
    return luab_wrong_count(L, "Node", "unregisterScriptHandler", c.argc, 0, LuabCountText::HandWritten);
}

int lua_cocos2dx_Node_setColor(lua_State* L) {
    return luab_setter(L, "cc.Node", "setColor", __func__, &Node::setColor);
}

int lua_cocos2dx_Node_getColor(lua_State* L) {
    return luab_getter(L, "cc.Node", "getColor", __func__, &Node::getColor);
}

int lua_cocos2dx_Node_setOpacity(lua_State* L) {
    return luab_setter(L, "cc.Node", "setOpacity", __func__, &Node::setOpacity);
}

int lua_cocos2dx_Node_getOpacity(lua_State* L) {
    return luab_getter(L, "cc.Node", "getOpacity", __func__, &Node::getOpacity);
}

int lua_cocos2dx_Node_setContentSize(lua_State* L) {
    return luab_setter(L, "cc.Node", "setContentSize", __func__, &Node::setContentSize);
}

int lua_cocos2dx_Node_getContentSize(lua_State* L) {
    return luab_getter(L, "cc.Node", "getContentSize", __func__, &Node::getContentSize);
}

int lua_cocos2dx_Node_setAnchorPoint(lua_State* L) {
    return luab_setter(L, "cc.Node", "setAnchorPoint", __func__, &Node::setAnchorPoint);
}

int lua_cocos2dx_Node_getAnchorPoint(lua_State* L) {
    return luab_getter(L, "cc.Node", "getAnchorPoint", __func__, &Node::getAnchorPoint);
}

// setScale(scale) or setScale(scaleX, scaleY).
int lua_cocos2dx_Node_setScale(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "setScale", __func__);
    float x = 0;
    float y = 0;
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

int lua_cocos2dx_Node_getScale(lua_State* L) {
    return luab_getter(L, "cc.Node", "getScale", __func__, &Node::getScale);
}

int lua_cocos2dx_Node_setRotation(lua_State* L) {
    return luab_setter(L, "cc.Node", "setRotation", __func__, &Node::setRotation);
}

int lua_cocos2dx_Node_getRotation(lua_State* L) {
    return luab_getter(L, "cc.Node", "getRotation", __func__, &Node::getRotation);
}

int lua_cocos2dx_Node_getTag(lua_State* L) {
    return luab_getter(L, "cc.Node", "getTag", __func__, &Node::getTag);
}

int lua_cocos2dx_Node_setTag(lua_State* L) {
    return luab_setter(L, "cc.Node", "setTag", __func__, &Node::setTag);
}

int lua_cocos2dx_Node_getChildByTag(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getChildByTag", __func__);
    int tag = 0;
    if (c.argc == 1 && c.arg(2, &tag)) return c.ret(c.self->getChildByTag(tag), "cc.Node");
    return c.fail(1);
}

int lua_cocos2dx_Node_getChildByName(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getChildByName", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getChildByName(name), "cc.Node");
    return c.fail(1);
}

int lua_cocos2dx_Node_getAttachedNodeCount(lua_State* L) {
    return luab_static_getter(L, "cc.Node", "getAttachedNodeCount", __func__, &Node::getAttachedNodeCount);
}

int lua_cocos2dx_Scene_create(lua_State* L) {
    return luab_static_getter(L, "cc.Scene", "create", __func__, &Scene::create);
}

}  // namespace

int lua_register_cocos2dx_Node(lua_State* L) {
    luab_register_class<Node>(L, "cc.Node", "cc.Ref",
                              {{"addChild", lua_cocos2dx_Node_addChild},
                               {"removeFromParent", lua_cocos2dx_Node_removeFromParent},
                               {"getChildren", lua_cocos2dx_Node_getChildren},
                               {"getChildrenCount", lua_cocos2dx_Node_getChildrenCount},
                               {"setPosition", lua_cocos2dx_Node_setPosition},
                               {"getPosition", lua_cocos2dx_Node_getPosition},
                               {"setLocalZOrder", lua_cocos2dx_Node_setLocalZOrder},
                               {"getLocalZOrder", lua_cocos2dx_Node_getLocalZOrder},
                               {"setVisible", lua_cocos2dx_Node_setVisible},
                               {"isVisible", lua_cocos2dx_Node_isVisible},
                               {"getEventDispatcher", lua_cocos2dx_Node_getEventDispatcher},
                               {"setEventDispatcher", lua_cocos2dx_Node_setEventDispatcher},
                               {"setName", lua_cocos2dx_Node_setName},
                               {"getName", lua_cocos2dx_Node_getName},
                               {"getParent", lua_cocos2dx_Node_getParent},
                               {"registerScriptHandler", lua_cocos2dx_Node_registerScriptHandler},
                               {"unregisterScriptHandler", lua_cocos2dx_Node_unregisterScriptHandler},
                               {"setColor", lua_cocos2dx_Node_setColor},
                               {"getColor", lua_cocos2dx_Node_getColor},
                               {"setOpacity", lua_cocos2dx_Node_setOpacity},
                               {"getOpacity", lua_cocos2dx_Node_getOpacity},
                               {"setContentSize", lua_cocos2dx_Node_setContentSize},
                               {"getContentSize", lua_cocos2dx_Node_getContentSize},
                               {"setAnchorPoint", lua_cocos2dx_Node_setAnchorPoint},
                               {"getAnchorPoint", lua_cocos2dx_Node_getAnchorPoint},
                               {"setScale", lua_cocos2dx_Node_setScale},
                               {"getScale", lua_cocos2dx_Node_getScale},
                               {"setRotation", lua_cocos2dx_Node_setRotation},
                               {"getRotation", lua_cocos2dx_Node_getRotation},
                               {"getTag", lua_cocos2dx_Node_getTag},
                               {"setTag", lua_cocos2dx_Node_setTag},
                               {"getChildByTag", lua_cocos2dx_Node_getChildByTag},
                               {"getChildByName", lua_cocos2dx_Node_getChildByName},
                               // The static functions close the list, as the engine's generated
                               // registration has them; later additions are appended after them.
                               {"create", lua_cocos2dx_Node_create},
                               {"getAttachedNodeCount", lua_cocos2dx_Node_getAttachedNodeCount}});
    return 1;
}

int lua_register_cocos2dx_Scene(lua_State* L) {
    luab_register_class<Scene>(L, "cc.Scene", "cc.Node", {{"create", lua_cocos2dx_Scene_create}});
    return 1;
}
