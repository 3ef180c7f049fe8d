/*
 * Exposes cocos2d's ui LayoutComponent, its cc.Component base, the ccui.Helper layout functions
 * and cc.Node's component methods to Lua. Each binding opens a call context (luab_member or
 * luab_static), reads its arguments from stack slot 2 onwards, and calls the C++ method. On a
 * wrong argument count or type it hands off to c.fail with the count it expects. Most
 * LayoutComponent accessors are stamped out by LC_GET and LC_SET, and
 * register_all_cocos2dx_ui_layout binds them under the same generated names through W. The last
 * step runs a small Lua chunk that indexes ccui.LayoutComponent, so it has to follow that class's
 * registration.
 */
#include "lua_cocos2dx_ui_layout.h"

#include "2d/Component.h"
#include "2d/Node.h"
#include "LuaBinding.h"
#include "ui/UIHelper.h"
#include "ui/UILayoutComponent.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

// kComponent is used as the Component class name, as LayoutComponent's parent name and as the type
// check on component arguments, so the three stay in step.
const char kComponent[] = "cc.Component";
const char kLayoutComponent[] = "ccui.LayoutComponent";

// Lua source run once at the end of registration. The numbers are the integers that enumSetter
// casts straight to the C++ edge enums and that enumGetter returns, so
// ccui.LayoutComponent.HorizontalEdge.Right passes 2.
const char kConstants[] = R"lua(
ccui.LayoutComponent.HorizontalEdge = { None = 0, Left = 1, Right = 2, Center = 3 }
ccui.LayoutComponent.VerticalEdge = { None = 0, Bottom = 1, Top = 2, Center = 3 }
)lua";

// Shared body of the edge setters: the call must carry exactly one argument besides the receiver,
// read as an int from slot 2, or it goes to c.fail(1). The int is cast to Enum as is, so Lua code
// should pass the values from the constant tables.
template <class Enum>
int enumSetter(lua_State* L, const char* method, const char* binding, void (LayoutComponent::*set)(Enum)) {
    auto c = luab_member<LayoutComponent>(L, kLayoutComponent, method, binding);
    int v = 0;
    if (c.argc == 1 && c.arg(2, &v)) {
        (c.self->*set)(static_cast<Enum>(v));
        return c.returnSelf();
    }
    return c.fail(1);
}

// Getter counterpart: it accepts no arguments and returns the enum as a plain int, so Center comes
// back as 3 and compares equal to VerticalEdge.Center.
template <class Enum>
int enumGetter(lua_State* L, const char* method, const char* binding, Enum (LayoutComponent::*get)() const) {
    auto c = luab_member<LayoutComponent>(L, kLayoutComponent, method, binding);
    if (c.argc == 0) return c.ret(static_cast<int>((c.self->*get)()));
    return c.fail(0);
}

}  // namespace

// Each expansion defines lua_cocos2dx_ui_LayoutComponent_<m>, and W in the registration builds the
// same name from the same token. The two lists must therefore spell each method identically.
#define LC_GET(m)                                                                   \
    int lua_cocos2dx_ui_LayoutComponent_##m(lua_State* L) {                         \
        return luab_getter(L, kLayoutComponent, #m, __func__, &LayoutComponent::m); \
    }
#define LC_SET(m)                                                                   \
    int lua_cocos2dx_ui_LayoutComponent_##m(lua_State* L) {                         \
        return luab_setter(L, kLayoutComponent, #m, __func__, &LayoutComponent::m); \
    }

// setPercentOnlyEnabled and setActiveEnabled get setters only; no getter is generated for either.
LC_SET(setPositionPercentXEnabled)
LC_GET(isPositionPercentXEnabled)
LC_SET(setPositionPercentX)
LC_GET(getPositionPercentX)
LC_SET(setPositionPercentYEnabled)
LC_GET(isPositionPercentYEnabled)
LC_SET(setPositionPercentY)
LC_GET(getPositionPercentY)
LC_SET(setPercentWidthEnabled)
LC_GET(isPercentWidthEnabled)
LC_SET(setPercentWidth)
LC_GET(getPercentWidth)
LC_SET(setPercentHeightEnabled)
LC_GET(isPercentHeightEnabled)
LC_SET(setPercentHeight)
LC_GET(getPercentHeight)
LC_SET(setStretchWidthEnabled)
LC_GET(isStretchWidthEnabled)
LC_SET(setStretchHeightEnabled)
LC_GET(isStretchHeightEnabled)
LC_SET(setLeftMargin)
LC_GET(getLeftMargin)
LC_SET(setRightMargin)
LC_GET(getRightMargin)
LC_SET(setTopMargin)
LC_GET(getTopMargin)
LC_SET(setBottomMargin)
LC_GET(getBottomMargin)
LC_SET(setPosition)
LC_GET(getPosition)
LC_SET(setAnchorPosition)
LC_GET(getAnchorPosition)
LC_SET(setSize)
LC_GET(getSize)
LC_SET(setSizeWidth)
LC_GET(getSizeWidth)
LC_SET(setSizeHeight)
LC_GET(getSizeHeight)
LC_SET(setUsingPercentContentSize)
LC_GET(getUsingPercentContentSize)
LC_SET(setPercentContentSize)
LC_GET(getPercentContentSize)
LC_SET(setPercentOnlyEnabled)
LC_SET(setActiveEnabled)
#undef LC_GET
#undef LC_SET

int lua_cocos2dx_ui_LayoutComponent_refreshLayout(lua_State* L) {
    return luab_action(L, kLayoutComponent, "refreshLayout", __func__, &LayoutComponent::refreshLayout);
}
int lua_cocos2dx_ui_LayoutComponent_setHorizontalEdge(lua_State* L) {
    return enumSetter(L, "setHorizontalEdge", __func__, &LayoutComponent::setHorizontalEdge);
}
int lua_cocos2dx_ui_LayoutComponent_getHorizontalEdge(lua_State* L) {
    return enumGetter(L, "getHorizontalEdge", __func__, &LayoutComponent::getHorizontalEdge);
}
int lua_cocos2dx_ui_LayoutComponent_setVerticalEdge(lua_State* L) {
    return enumSetter(L, "setVerticalEdge", __func__, &LayoutComponent::setVerticalEdge);
}
int lua_cocos2dx_ui_LayoutComponent_getVerticalEdge(lua_State* L) {
    return enumGetter(L, "getVerticalEdge", __func__, &LayoutComponent::getVerticalEdge);
}
// Although static, it reads its node from slot 2 like the member bindings, and it pushes the
// returned component typed as ccui.LayoutComponent.
int lua_cocos2dx_ui_LayoutComponent_bindLayoutComponent(lua_State* L) {
    auto c = luab_static(L, kLayoutComponent, "bindLayoutComponent", __func__);
    Node* node = nullptr;
    if (c.argc == 1 && c.argObject(2, &node, "cc.Node"))
        return c.ret(LayoutComponent::bindLayoutComponent(node), kLayoutComponent);
    return c.fail(1);
}
int lua_cocos2dx_ui_LayoutComponent_create(lua_State* L) {
    return luab_static_getter(L, kLayoutComponent, "create", __func__, &LayoutComponent::create);
}

// The argument must pass the cc.Node check before Helper::doLayout runs on it; otherwise nothing
// is laid out and c.fail(1) reports the call.
int lua_cocos2dx_ui_Helper_doLayout(lua_State* L) {
    auto c = luab_static(L, "ccui.Helper", "doLayout", __func__);
    Node* node = nullptr;
    if (c.argc == 1 && c.argObject(2, &node, "cc.Node")) {
        Helper::doLayout(node);
        return c.returnSelf();
    }
    return c.fail(1);
}
int lua_cocos2dx_Node_addComponent(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "addComponent", __func__);
    Component* component = nullptr;
    if (c.argc == 1 && c.argObject(2, &component, kComponent)) return c.ret(c.self->addComponent(component));
    return c.fail(1);
}
// Lookup is by name only; the name is read as a string from slot 2.
int lua_cocos2dx_Node_getComponent(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "getComponent", __func__);
    std::string name;
    if (c.argc == 1 && c.arg(2, &name)) return c.ret(c.self->getComponent(name));
    return c.fail(1);
}
// (name) or (component).
int lua_cocos2dx_Node_removeComponent(lua_State* L) {
    auto c = luab_member<Node>(L, "cc.Node", "removeComponent", __func__);
    // lua_type is tested first, so a Lua string always selects the by-name overload and a number
    // never does. Any other single argument must pass the cc.Component check, and an argument of
    // the wrong type falls through to c.fail(1).
    if (c.argc == 1 && lua_type(L, 2) == LUA_TSTRING) {
        std::string name;
        if (c.arg(2, &name)) return c.ret(c.self->removeComponent(name));
    } else if (c.argc == 1) {
        Component* component = nullptr;
        if (c.argObject(2, &component, kComponent)) return c.ret(c.self->removeComponent(component));
    }
    return c.fail(1);
}
// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
const LuabClass<Helper> kHelperClass{"ccui.Helper", "lua_cocos2dx_ui_Helper"};
const LuabClass<Component> kComponentClass{kComponent, "lua_cocos2dx_Component"};
const LuabClass<Node> kNodeClass{"cc.Node", "lua_cocos2dx_Node"};
}  // namespace

// Order matters within this function: the constants chunk at the end indexes ccui.LayoutComponent,
// so it runs only after that class is registered.
int register_all_cocos2dx_ui_layout(lua_State* L) {
    // cc.Component is registered first, with cc.Ref as its parent. This comes before the
    // LayoutComponent registration, which names kComponent as its parent.
    luab_register_class<Component>(
        L, kComponent, "cc.Ref",
        {LUAB_FORWARD(kComponentClass, getter, getName), LUAB_FORWARD(kComponentClass, setter, setName),
         LUAB_FORWARD(kComponentClass, getter, isEnabled), LUAB_FORWARD(kComponentClass, setter, setEnabled),
         LUAB_FORWARD(kComponentClass, getter, getOwner)});
    // These four functions are added under the existing name cc.Node instead of being registered
    // as a new class. removeAllComponents is forwarded as an argument-free action.
    luab_add_functions(L, "cc.Node",
                       {{"addComponent", lua_cocos2dx_Node_addComponent},
                        {"getComponent", lua_cocos2dx_Node_getComponent},
                        {"removeComponent", lua_cocos2dx_Node_removeComponent},
                        LUAB_FORWARD(kNodeClass, action, removeAllComponents)});
// W pairs each Lua method name with the function that LC_GET, LC_SET or the hand-written bindings
// above defined under that suffix.
#define W(m) {#m, lua_cocos2dx_ui_LayoutComponent_##m}
    luab_register_class<LayoutComponent>(L, kLayoutComponent, kComponent,
                                         {W(setPositionPercentXEnabled),
                                          W(isPositionPercentXEnabled),
                                          W(setPositionPercentX),
                                          W(getPositionPercentX),
                                          W(setPositionPercentYEnabled),
                                          W(isPositionPercentYEnabled),
                                          W(setPositionPercentY),
                                          W(getPositionPercentY),
                                          W(setPercentWidthEnabled),
                                          W(isPercentWidthEnabled),
                                          W(setPercentWidth),
                                          W(getPercentWidth),
                                          W(setPercentHeightEnabled),
                                          W(isPercentHeightEnabled),
                                          W(setPercentHeight),
                                          W(getPercentHeight),
                                          W(setStretchWidthEnabled),
                                          W(isStretchWidthEnabled),
                                          W(setStretchHeightEnabled),
                                          W(isStretchHeightEnabled),
                                          W(setHorizontalEdge),
                                          W(getHorizontalEdge),
                                          W(setVerticalEdge),
                                          W(getVerticalEdge),
                                          W(setLeftMargin),
                                          W(getLeftMargin),
                                          W(setRightMargin),
                                          W(getRightMargin),
                                          W(setTopMargin),
                                          W(getTopMargin),
                                          W(setBottomMargin),
                                          W(getBottomMargin),
                                          W(setPosition),
                                          W(getPosition),
                                          W(setAnchorPosition),
                                          W(getAnchorPosition),
                                          W(setSize),
                                          W(getSize),
                                          W(setSizeWidth),
                                          W(getSizeWidth),
                                          W(setSizeHeight),
                                          W(getSizeHeight),
                                          W(setUsingPercentContentSize),
                                          W(getUsingPercentContentSize),
                                          W(setPercentContentSize),
                                          W(getPercentContentSize),
                                          W(setPercentOnlyEnabled),
                                          W(setActiveEnabled),
                                          W(refreshLayout),
                                          W(bindLayoutComponent),
                                          W(create)});
#undef W
    // Helper is registered with an empty parent string. changeLayoutSystemActiveState is forwarded
    // as a static setter beside the hand-written doLayout.
    luab_register_class_raw(L, "ccui.Helper", "",
                            {{"doLayout", lua_cocos2dx_ui_Helper_doLayout},
                             LUAB_FORWARD(kHelperClass, static_setter, changeLayoutSystemActiveState)});
    // sizeof(kConstants) - 1 leaves out the array's terminating NUL. A chunk name starting with
    // "=" is shown verbatim in Lua error messages.
    if (luaL_loadbuffer(L, kConstants, sizeof(kConstants) - 1, "=[ccui layout constants]") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        // A failed load or a failed pcall each leaves one error value on the stack. Popping it
        // keeps the stack balanced, and the error is dropped so registration still completes.
        lua_pop(L, 1);
    }
    // The result is 1 whether or not the constants chunk ran.
    return 1;
}
