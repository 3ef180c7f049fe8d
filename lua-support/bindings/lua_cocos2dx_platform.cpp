// Lua API of cc.FileUtils.
#include "LuaBinding.h"
#include "lua_cocos2dx_platform.h"
#include "platform/FileUtils.h"

using namespace cocos2d;

namespace {

// The common shape of the one-string queries: string in, one value out.
template <class Query>
int stringQuery(lua_State* L, const char* method, const char* binding, Query query) {
    auto c = luab_member<FileUtils>(L, "cc.FileUtils", method, binding);
    std::string arg;
    if (c.argc == 1 && c.arg(2, &arg)) return c.ret((c.self->*query)(arg));
    return c.fail(1);
}

// Values scripts hold for the instance lose it first, so a later call through one raises instead
// of reaching the deleted object.
int lua_cocos2dx_FileUtils_destroyInstance(lua_State* L) {
    auto c = luab_static(L, "cc.FileUtils", "destroyInstance", __func__);
    if (c.argc != 0) return c.fail(0);
    toluafix_forget_plain(L, FileUtils::getInstance());
    FileUtils::destroyInstance();
    return c.returnSelf();
}

int lua_cocos2dx_FileUtils_fullPathForFilename(lua_State* L) {
    return stringQuery(L, "fullPathForFilename", __func__, &FileUtils::fullPathForFilename);
}

int lua_cocos2dx_FileUtils_isFileExist(lua_State* L) {
    return stringQuery(L, "isFileExist", __func__, &FileUtils::isFileExist);
}

int lua_cocos2dx_FileUtils_getStringFromFile(lua_State* L) {
    return stringQuery(L, "getStringFromFile", __func__, &FileUtils::getStringFromFile);
}

int lua_cocos2dx_FileUtils_addSearchPath(lua_State* L) {
    auto c = luab_member<FileUtils>(L, "cc.FileUtils", "addSearchPath", __func__);
    std::string path;
    bool front = false;
    if ((c.argc == 1 || c.argc == 2) && c.arg(2, &path) && (c.argc == 1 || c.arg(3, &front))) {
        c.self->addSearchPath(path, front);
        return c.returnSelf();
    }
    return c.fail(1);
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
const LuabClass<FileUtils> kFileUtilsClass{"cc.FileUtils", "lua_cocos2dx_FileUtils"};
}  // namespace

int lua_register_cocos2dx_FileUtils(lua_State* L) {
    luab_register_class<FileUtils>(L, "cc.FileUtils", nullptr,
                                   {{"fullPathForFilename", lua_cocos2dx_FileUtils_fullPathForFilename},
                                    {"isFileExist", lua_cocos2dx_FileUtils_isFileExist},
                                    {"getStringFromFile", lua_cocos2dx_FileUtils_getStringFromFile},
                                    LUAB_FORWARD(kFileUtilsClass, getter, getWritablePath),
                                    {"addSearchPath", lua_cocos2dx_FileUtils_addSearchPath},
                                    LUAB_FORWARD(kFileUtilsClass, getter, getSearchPaths),
                                    // The static functions close the list, as the engine's generated
                                    // registration has them; later additions are appended after them.
                                    {"destroyInstance", lua_cocos2dx_FileUtils_destroyInstance},
                                    LUAB_FORWARD(kFileUtilsClass, static_getter, getInstance)});
    return 1;
}
