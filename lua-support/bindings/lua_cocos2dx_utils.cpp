// The "utils" table of the "cc" module: screen capture, node searches by name and md5 digests.
// Its functions take the table as their first argument (scripts call them with a colon), except
// findChild, which scripts call with a dot.
#include "2d/Node.h"
#include "LuaBinding.h"
#include "base/Data.h"
#include "base/Utils.h"
#include "lua_cocos2dx_utils.h"

using namespace cocos2d;

namespace {

// Raises tolua's argument-type text for the binding; never returns.
int typeError(lua_State* L, const char* binding, tolua_Error* err) {
    char message[160];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", binding);
    tolua_error(L, message, err);
    return 0;
}

// captureScreen(handler, fileName): the handler is called once with (succeeded, file) after the
// next frame is drawn, then released.
int tolua_cocos2d_utils_captureScreen(lua_State* L) {
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isstring(L, 3, 0, &err)) {
        return typeError(L, __func__, &err);
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    const std::string fileName = tolua_tocppstring(L, 3, "");
    utils::captureScreen(
        [handler](bool succeeded, const std::string& file) {
            luab_call_handler_once(handler, succeeded, file.c_str());
        },
        fileName);
    return 0;
}

// findChildren(node, name): a list of the nodes found; empty for a node that has died.
int tolua_cocos2d_utils_findChildren(lua_State* L) {
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isusertype(L, 2, "cc.Node", 0, &err) ||
        !tolua_isstring(L, 3, 0, &err)) {
        return typeError(L, __func__, &err);
    }
    auto* node = static_cast<Node*>(tolua_tousertype(L, 2, nullptr));
    const std::string name = tolua_tocppstring(L, 3, "");
    lua_newtable(L);
    if (node == nullptr) return 1;
    int index = 1;
    for (Node* found : utils::findChildren(*node, name)) {
        luab_push_object(L, found, "cc.Node");
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// findChild(node, name): the first node of that name below node, or nil.
int tolua_cocos2d_utils_findChild(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "cc.Node", 0, &err) || !tolua_isstring(L, 2, 0, &err))
        return typeError(L, __func__, &err);
    auto* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));
    luab_push_object(L, utils::findChild(node, tolua_tocppstring(L, 2, "")), "cc.Node");
    return 1;
}

// getFileMD5Hash(fileName): the hex digest of the file's bytes, "" when it has none.
int tolua_cocos2d_utils_getFileMD5Hash(lua_State* L) {
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isstring(L, 2, 0, &err)) return typeError(L, __func__, &err);
    const std::string digest = utils::getFileMD5Hash(tolua_tocppstring(L, 2, ""));
    lua_pushstring(L, digest.c_str());
    return 1;
}

// getDataMD5Hash(bytes): the hex digest of a Lua string's bytes (zero bytes included).
int tolua_cocos2d_utils_getDataMD5Hash(lua_State* L) {
    tolua_Error err;
    if (!tolua_istable(L, 1, 0, &err) || !tolua_isstring(L, 2, 0, &err)) return typeError(L, __func__, &err);
    std::string digest;
    {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, 2, &length);
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(bytes), static_cast<ssize_t>(length));
        digest = utils::getDataMD5Hash(data);
    }
    lua_pushstring(L, digest.c_str());
    return 1;
}

}  // namespace

int lua_register_cocos2dx_utils(lua_State* L) {
    luab_register_module(L, "cc.utils",
                         {{"captureScreen", tolua_cocos2d_utils_captureScreen},
                          {"findChildren", tolua_cocos2d_utils_findChildren},
                          {"findChild", tolua_cocos2d_utils_findChild},
                          {"getFileMD5Hash", tolua_cocos2d_utils_getFileMD5Hash},
                          {"getDataMD5Hash", tolua_cocos2d_utils_getDataMD5Hash}});
    return 1;
}
