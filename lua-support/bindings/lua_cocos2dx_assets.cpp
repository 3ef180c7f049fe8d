// Lua API of the hot-update manager, its manifest and its events. The script listener keeps its
// function as a handler tied to the listener's life; the version comparator's handler stays for
// the life of the Lua state, as scripts written for this engine expect.
#include "lua_cocos2dx_assets.h"

#include "LuaBinding.h"
#include "lua_cocos2dx_event.h"
#include "extensions/AssetsManagerEx.h"
#include "extensions/EventAssetsManagerEx.h"
#include "extensions/EventListenerAssetsManagerEx.h"
#include "extensions/Manifest.h"

using namespace cocos2d;
using cocos2d::extension::AssetsManagerEx;
using cocos2d::extension::EventAssetsManagerEx;
using cocos2d::extension::EventListenerAssetsManagerEx;
using cocos2d::extension::Manifest;

namespace {

constexpr const char* kAM = "cc.AssetsManagerEx";
constexpr const char* kManifest = "cc.Manifest";
constexpr const char* kEvent = "cc.EventAssetsManagerEx";
constexpr const char* kListener = "cc.EventListenerAssetsManagerEx";

// ---- cc.Manifest ----

int lua_cocos2dx_extension_Manifest_getForceUpdateUrlIos(lua_State* L) {
    return luab_getter(L, kManifest, "getForceUpdateUrlIos", __func__, &Manifest::getForceUpdateUrlIos);
}
int lua_cocos2dx_extension_Manifest_getForceUpdateUrlAndroid(lua_State* L) {
    return luab_getter(L, kManifest, "getForceUpdateUrlAndroid", __func__, &Manifest::getForceUpdateUrlAndroid);
}
int lua_cocos2dx_extension_Manifest_getManifestFileUrl(lua_State* L) {
    return luab_getter(L, kManifest, "getManifestFileUrl", __func__, &Manifest::getManifestFileUrl);
}
int lua_cocos2dx_extension_Manifest_isVersionLoaded(lua_State* L) {
    return luab_getter(L, kManifest, "isVersionLoaded", __func__, &Manifest::isVersionLoaded);
}
int lua_cocos2dx_extension_Manifest_isLoaded(lua_State* L) {
    return luab_getter(L, kManifest, "isLoaded", __func__, &Manifest::isLoaded);
}
int lua_cocos2dx_extension_Manifest_getPackageUrl(lua_State* L) {
    return luab_getter(L, kManifest, "getPackageUrl", __func__, &Manifest::getPackageUrl);
}
int lua_cocos2dx_extension_Manifest_getVersion(lua_State* L) {
    return luab_getter(L, kManifest, "getVersion", __func__, &Manifest::getVersion);
}
int lua_cocos2dx_extension_Manifest_getVersionFileUrl(lua_State* L) {
    return luab_getter(L, kManifest, "getVersionFileUrl", __func__, &Manifest::getVersionFileUrl);
}
int lua_cocos2dx_extension_Manifest_getSearchPaths(lua_State* L) {
    return luab_getter(L, kManifest, "getSearchPaths", __func__, &Manifest::getSearchPaths);
}

// ---- cc.AssetsManagerEx ----

// new and create: an autoreleased manager, as the stock bindings give it.
int makeManager(lua_State* L, const char* method, const char* binding) {
    auto c = luab_static(L, kAM, method, binding, LuabCountText::Member);
    std::string manifestUrl, storagePath;
    if (c.argc == 2 && c.arg(2, &manifestUrl) && c.arg(3, &storagePath))
        return c.ret(AssetsManagerEx::create(manifestUrl, storagePath), kAM);
    return c.fail(2);
}
int lua_cocos2dx_extension_AssetsManagerEx_constructor(lua_State* L) {
    return makeManager(L, "AssetsManagerEx", __func__);
}
int lua_cocos2dx_extension_AssetsManagerEx_create(lua_State* L) {
    return makeManager(L, "create", __func__);
}

int lua_cocos2dx_extension_AssetsManagerEx_getNeedDownloadSize(lua_State* L) {
    return luab_getter(L, kAM, "getNeedDownloadSize", __func__, &AssetsManagerEx::getNeedDownloadSize);
}
int lua_cocos2dx_extension_AssetsManagerEx_getState(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getState", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getState()));
    return c.fail(0);
}
int lua_cocos2dx_extension_AssetsManagerEx_getMaxConcurrentTask(lua_State* L) {
    return luab_getter(L, kAM, "getMaxConcurrentTask", __func__, &AssetsManagerEx::getMaxConcurrentTask);
}
int lua_cocos2dx_extension_AssetsManagerEx_getUpdateSize(lua_State* L) {
    return luab_getter(L, kAM, "getUpdateSize", __func__, &AssetsManagerEx::getUpdateSize);
}
int lua_cocos2dx_extension_AssetsManagerEx_checkUpdate(lua_State* L) {
    return luab_action(L, kAM, "checkUpdate", __func__, &AssetsManagerEx::checkUpdate);
}
// Scripts cannot supply a verifier: every file is checked against its md5 and size anyway.
int lua_cocos2dx_extension_AssetsManagerEx_setVerifyCallback(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "setVerifyCallback", __func__);
    if (c.argc == 1) return c.returnSelf();
    return c.fail(1);
}
int lua_cocos2dx_extension_AssetsManagerEx_getStoragePath(lua_State* L) {
    return luab_getter(L, kAM, "getStoragePath", __func__, &AssetsManagerEx::getStoragePath);
}
int lua_cocos2dx_extension_AssetsManagerEx_update(lua_State* L) {
    return luab_action(L, kAM, "update", __func__, &AssetsManagerEx::update);
}
int lua_cocos2dx_extension_AssetsManagerEx_setChannelId(lua_State* L) {
    return luab_setter(L, kAM, "setChannelId", __func__, &AssetsManagerEx::setChannelId);
}
int lua_cocos2dx_extension_AssetsManagerEx_setSelfIP(lua_State* L) {
    return luab_setter(L, kAM, "setSelfIP", __func__, &AssetsManagerEx::setSelfIP);
}
int lua_cocos2dx_extension_AssetsManagerEx_setChannelVersion(lua_State* L) {
    return luab_setter(L, kAM, "setChannelVersion", __func__, &AssetsManagerEx::setChannelVersion);
}
int lua_cocos2dx_extension_AssetsManagerEx_setVersionCompareHandle(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "setVersionCompareHandle", __func__);
    if (c.argc != 1) return c.fail(1);
    const int handler = c.handler(2);
    c.self->setVersionCompareHandle([handler](const std::string& versionA, const std::string& versionB) {
        // Pushed as C strings: a zero byte ends each version.
        const LuabCText a{versionA}, b{versionB};
        return luab_call_handler(handler, a, b);
    });
    return c.returnSelf();
}
int lua_cocos2dx_extension_AssetsManagerEx_setMaxConcurrentTask(lua_State* L) {
    return luab_setter(L, kAM, "setMaxConcurrentTask", __func__, &AssetsManagerEx::setMaxConcurrentTask);
}
int lua_cocos2dx_extension_AssetsManagerEx_getLocalManifest(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getLocalManifest", __func__);
    if (c.argc == 0) return c.ret(const_cast<Manifest*>(c.self->getLocalManifest()), kManifest);
    return c.fail(0);
}
int lua_cocos2dx_extension_AssetsManagerEx_getRemoteManifest(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getRemoteManifest", __func__);
    if (c.argc == 0) return c.ret(const_cast<Manifest*>(c.self->getRemoteManifest()), kManifest);
    return c.fail(0);
}
int lua_cocos2dx_extension_AssetsManagerEx_downloadFailedAssets(lua_State* L) {
    return luab_action(L, kAM, "downloadFailedAssets", __func__, &AssetsManagerEx::downloadFailedAssets);
}
int lua_cocos2dx_extension_AssetsManagerEx_getChannelVersion(lua_State* L) {
    return luab_getter(L, kAM, "getChannelVersion", __func__, &AssetsManagerEx::getChannelVersion);
}
// Two values: what is still to download, then the size of the current batch.
int lua_cocos2dx_extension_AssetsManagerEx_getDownloadNum(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getDownloadNum", __func__);
    if (c.argc != 0) return c.fail(0);
    const int batch = c.self->getTotalToDownload();
    const int left = c.self->getTotalUndownload();
    lua_pushnumber(L, left);
    lua_pushnumber(L, batch);
    return 2;
}
int lua_cocos2dx_extension_AssetsManagerEx_downloadZipVersion(lua_State* L) {
    return luab_setter(L, kAM, "downloadZipVersion", __func__, &AssetsManagerEx::downloadZipVersion);
}
int lua_cocos2dx_extension_AssetsManagerEx_restartUpdate(lua_State* L) {
    return luab_action(L, kAM, "restartUpdate", __func__, &AssetsManagerEx::restartUpdate);
}
int lua_cocos2dx_extension_AssetsManagerEx_startUpdateZip(lua_State* L) {
    return luab_action(L, kAM, "startUpdateZip", __func__, &AssetsManagerEx::startUpdateZip);
}
int lua_cocos2dx_extension_AssetsManagerEx_getTotalZipSize(lua_State* L) {
    return luab_getter(L, kAM, "getTotalZipSize", __func__, &AssetsManagerEx::getTotalZipSize);
}

// ---- cc.EventAssetsManagerEx ----

int lua_cocos2dx_extension_EventAssetsManagerEx_constructor(lua_State* L) {
    auto c = luab_static(L, kEvent, "EventAssetsManagerEx", __func__, LuabCountText::Member);
    std::string name;
    AssetsManagerEx* manager = nullptr;
    int code = 0;
    if (c.argc == 3 && c.arg(2, &name) && c.argObject(3, &manager, kAM) && c.arg(4, &code)) {
        auto* event = new EventAssetsManagerEx(name, manager, static_cast<EventAssetsManagerEx::EventCode>(code));
        event->autorelease();
        return c.ret(event, kEvent);
    }
    return c.fail(3);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getAssetsManagerEx(lua_State* L) {
    auto c = luab_member<EventAssetsManagerEx>(L, kEvent, "getAssetsManagerEx", __func__);
    if (c.argc == 0) return c.ret(c.self->getAssetsManagerEx(), kAM);
    return c.fail(0);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getAssetId(lua_State* L) {
    return luab_getter(L, kEvent, "getAssetId", __func__, &EventAssetsManagerEx::getAssetId);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getCURLECode(lua_State* L) {
    return luab_getter(L, kEvent, "getCURLECode", __func__, &EventAssetsManagerEx::getCURLECode);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getMessage(lua_State* L) {
    return luab_getter(L, kEvent, "getMessage", __func__, &EventAssetsManagerEx::getMessage);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getCURLMCode(lua_State* L) {
    return luab_getter(L, kEvent, "getCURLMCode", __func__, &EventAssetsManagerEx::getCURLMCode);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getPercentByFile(lua_State* L) {
    return luab_getter(L, kEvent, "getPercentByFile", __func__, &EventAssetsManagerEx::getPercentByFile);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getEventCode(lua_State* L) {
    auto c = luab_member<EventAssetsManagerEx>(L, kEvent, "getEventCode", __func__);
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getEventCode()));
    return c.fail(0);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getPercent(lua_State* L) {
    return luab_getter(L, kEvent, "getPercent", __func__, &EventAssetsManagerEx::getPercent);
}

// ---- cc.EventListenerAssetsManagerEx ----

int lua_cocos2dx_extension_EventListenerAssetsManagerEx_constructor(lua_State* L) {
    auto c = luab_static(L, kListener, "EventListenerAssetsManagerEx", __func__, LuabCountText::Member);
    if (c.argc != 0) return c.fail(0);
    lua_pushnil(L);  // a listener needs its manager: create(manager, handler) makes one
    return 1;
}
int lua_cocos2dx_extension_EventListenerAssetsManagerEx_init(lua_State* L) {
    auto c = luab_member<EventListenerAssetsManagerEx>(L, kListener, "init", __func__);
    if (c.argc == 2) return c.ret(false);
    return c.fail(2);
}
int lua_cocos2dx_extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    auto c = luab_static(L, kListener, "create", __func__);
    AssetsManagerEx* manager = nullptr;
    if (c.argc == 2 && c.argObject(2, &manager, kAM)) {
        const int handler = c.handler(3);
        return luab_push_script_listener(
            L,
            EventListenerAssetsManagerEx::create(
                manager, [handler](EventAssetsManagerEx* event) { luab_call_handler(handler, event); }),
            handler, kListener);
    }
    return c.fail(2);
}

}  // namespace

int register_all_cocos2dx_assets(lua_State* L) {
    luab_register_class<Manifest>(L, kManifest, "cc.Ref",
                                  {{"getForceUpdateUrlIos", lua_cocos2dx_extension_Manifest_getForceUpdateUrlIos},
                                   {"getForceUpdateUrlAndroid", lua_cocos2dx_extension_Manifest_getForceUpdateUrlAndroid},
                                   {"getManifestFileUrl", lua_cocos2dx_extension_Manifest_getManifestFileUrl},
                                   {"isVersionLoaded", lua_cocos2dx_extension_Manifest_isVersionLoaded},
                                   {"isLoaded", lua_cocos2dx_extension_Manifest_isLoaded},
                                   {"getPackageUrl", lua_cocos2dx_extension_Manifest_getPackageUrl},
                                   {"getVersion", lua_cocos2dx_extension_Manifest_getVersion},
                                   {"getVersionFileUrl", lua_cocos2dx_extension_Manifest_getVersionFileUrl},
                                   {"getSearchPaths", lua_cocos2dx_extension_Manifest_getSearchPaths}});
    luab_register_class<AssetsManagerEx>(
        L, kAM, "cc.Ref",
        {{"new", lua_cocos2dx_extension_AssetsManagerEx_constructor},
         {"getNeedDownloadSize", lua_cocos2dx_extension_AssetsManagerEx_getNeedDownloadSize},
         {"getState", lua_cocos2dx_extension_AssetsManagerEx_getState},
         {"getMaxConcurrentTask", lua_cocos2dx_extension_AssetsManagerEx_getMaxConcurrentTask},
         {"getUpdateSize", lua_cocos2dx_extension_AssetsManagerEx_getUpdateSize},
         {"checkUpdate", lua_cocos2dx_extension_AssetsManagerEx_checkUpdate},
         {"setVerifyCallback", lua_cocos2dx_extension_AssetsManagerEx_setVerifyCallback},
         {"getStoragePath", lua_cocos2dx_extension_AssetsManagerEx_getStoragePath},
         {"update", lua_cocos2dx_extension_AssetsManagerEx_update},
         {"setChannelId", lua_cocos2dx_extension_AssetsManagerEx_setChannelId},
         {"setSelfIP", lua_cocos2dx_extension_AssetsManagerEx_setSelfIP},
         {"setChannelVersion", lua_cocos2dx_extension_AssetsManagerEx_setChannelVersion},
         {"setVersionCompareHandle", lua_cocos2dx_extension_AssetsManagerEx_setVersionCompareHandle},
         {"setMaxConcurrentTask", lua_cocos2dx_extension_AssetsManagerEx_setMaxConcurrentTask},
         {"getLocalManifest", lua_cocos2dx_extension_AssetsManagerEx_getLocalManifest},
         {"getRemoteManifest", lua_cocos2dx_extension_AssetsManagerEx_getRemoteManifest},
         {"downloadFailedAssets", lua_cocos2dx_extension_AssetsManagerEx_downloadFailedAssets},
         {"getChannelVersion", lua_cocos2dx_extension_AssetsManagerEx_getChannelVersion},
         {"getDownloadNum", lua_cocos2dx_extension_AssetsManagerEx_getDownloadNum},
         {"downloadZipVersion", lua_cocos2dx_extension_AssetsManagerEx_downloadZipVersion},
         {"restartUpdate", lua_cocos2dx_extension_AssetsManagerEx_restartUpdate},
         {"startUpdateZip", lua_cocos2dx_extension_AssetsManagerEx_startUpdateZip},
         {"getTotalZipSize", lua_cocos2dx_extension_AssetsManagerEx_getTotalZipSize},
         {"create", lua_cocos2dx_extension_AssetsManagerEx_create}});
    luab_register_class<EventAssetsManagerEx>(
        L, kEvent, "cc.EventCustom",
        {{"new", lua_cocos2dx_extension_EventAssetsManagerEx_constructor},
         {"getAssetsManagerEx", lua_cocos2dx_extension_EventAssetsManagerEx_getAssetsManagerEx},
         {"getAssetId", lua_cocos2dx_extension_EventAssetsManagerEx_getAssetId},
         {"getCURLECode", lua_cocos2dx_extension_EventAssetsManagerEx_getCURLECode},
         {"getMessage", lua_cocos2dx_extension_EventAssetsManagerEx_getMessage},
         {"getCURLMCode", lua_cocos2dx_extension_EventAssetsManagerEx_getCURLMCode},
         {"getPercentByFile", lua_cocos2dx_extension_EventAssetsManagerEx_getPercentByFile},
         {"getEventCode", lua_cocos2dx_extension_EventAssetsManagerEx_getEventCode},
         {"getPercent", lua_cocos2dx_extension_EventAssetsManagerEx_getPercent}});
    luab_register_class<EventListenerAssetsManagerEx>(
        L, kListener, "cc.EventListenerCustom",
        {{"new", lua_cocos2dx_extension_EventListenerAssetsManagerEx_constructor},
         {"init", lua_cocos2dx_extension_EventListenerAssetsManagerEx_init},
         {"create", lua_cocos2dx_extension_EventListenerAssetsManagerEx_create}});
    return 1;
}
