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

// The Lua type names used to check self and arguments and to tag pushed objects. The registration
// at the end of the file uses the same constants, so each type name is spelled only once.
constexpr const char* kAM = "cc.AssetsManagerEx";
constexpr const char* kManifest = "cc.Manifest";
constexpr const char* kEvent = "cc.EventAssetsManagerEx";
constexpr const char* kListener = "cc.EventListenerAssetsManagerEx";

// ---- cc.Manifest ----

int lua_cocos2dx_extension_Manifest_getForceUpdateUrlIos(lua_State* L) {
    // This getter is registered by hand under its own name, unlike the other Manifest getters,
    // which go through LUAB_FORWARD. It still takes the generic getter path: self is checked as
    // cc.Manifest and the member's result is pushed.
    return luab_getter(L, kManifest, "getForceUpdateUrlIos", __func__, &Manifest::getForceUpdateUrlIos);
}
// ---- cc.AssetsManagerEx ----

// new and create: an autoreleased manager, as the stock bindings give it.
int makeManager(lua_State* L, const char* method, const char* binding) {
    // argc counts only the script arguments, not self. So new(url, path) and create(url, path)
    // both give 2, with the manifest URL in slot 2 and the storage path in slot 3.
    // LuabCountText::Member picks the wording of the count message.
    auto c = luab_static(L, kAM, method, binding, LuabCountText::Member);
    std::string manifestUrl, storagePath;
    // Both strings must convert. If either fails, control reaches c.fail(2), the same exit as a
    // wrong argument count, with 2 as the expected count.
    if (c.argc == 2 && c.arg(2, &manifestUrl) && c.arg(3, &storagePath))
        return c.ret(AssetsManagerEx::create(manifestUrl, storagePath), kAM);
    return c.fail(2);
}
int lua_cocos2dx_extension_AssetsManagerEx_constructor(lua_State* L) {
    // new and create share makeManager and differ only in the method name passed on for messages.
    return makeManager(L, "AssetsManagerEx", __func__);
}
int lua_cocos2dx_extension_AssetsManagerEx_create(lua_State* L) { return makeManager(L, "create", __func__); }

int lua_cocos2dx_extension_AssetsManagerEx_getState(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getState", __func__);
    // The state enum is cast to int, so scripts get and compare its numeric value.
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getState()));
    return c.fail(0);
}
// Scripts cannot supply a verifier: every file is checked against its md5 and size anyway.
int lua_cocos2dx_extension_AssetsManagerEx_setVerifyCallback(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "setVerifyCallback", __func__);
    // The one argument is accepted without being read, and self is returned so chained calls still
    // work.
    if (c.argc == 1) return c.returnSelf();
    return c.fail(1);
}
int lua_cocos2dx_extension_AssetsManagerEx_setVersionCompareHandle(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "setVersionCompareHandle", __func__);
    if (c.argc != 1) return c.fail(1);
    // The handler reference is taken only after the count check, so a call with the wrong count
    // creates no reference.
    const int handler = c.handler(2);
    // The lambda captures the integer reference by value. On each comparison the manager makes,
    // the Lua function gets both version strings, and its result becomes the comparator's answer.
    c.self->setVersionCompareHandle([handler](const std::string& versionA, const std::string& versionB) {
        // Pushed as C strings: a zero byte ends each version.
        const LuabCText a{versionA}, b{versionB};
        return luab_call_handler(handler, a, b);
    });
    // Self is returned, so the call can be chained.
    return c.returnSelf();
}
int lua_cocos2dx_extension_AssetsManagerEx_getLocalManifest(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getLocalManifest", __func__);
    // The engine returns a const pointer. The cast only lets it be pushed as a cc.Manifest
    // userdata, so scripts can call the Manifest getters registered below.
    if (c.argc == 0) return c.ret(const_cast<Manifest*>(c.self->getLocalManifest()), kManifest);
    return c.fail(0);
}
int lua_cocos2dx_extension_AssetsManagerEx_getRemoteManifest(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getRemoteManifest", __func__);
    // Same shape as getLocalManifest, for the manifest fetched from the server.
    if (c.argc == 0) return c.ret(const_cast<Manifest*>(c.self->getRemoteManifest()), kManifest);
    return c.fail(0);
}
// Two values: what is still to download, then the size of the current batch.
int lua_cocos2dx_extension_AssetsManagerEx_getDownloadNum(lua_State* L) {
    auto c = luab_member<AssetsManagerEx>(L, kAM, "getDownloadNum", __func__);
    if (c.argc != 0) return c.fail(0);
    // Both counters are read before anything is pushed, and the push order fixes the Lua result
    // order. For example, with 10 files in the batch and 4 still left, `local left, batch =
    // am:getDownloadNum()` gives 4 and 10.
    const int batch = c.self->getTotalToDownload();
    const int left = c.self->getTotalUndownload();
    lua_pushnumber(L, left);
    lua_pushnumber(L, batch);
    // Two values are now on the stack, so the function reports 2 results.
    return 2;
}
// ---- cc.EventAssetsManagerEx ----

int lua_cocos2dx_extension_EventAssetsManagerEx_constructor(lua_State* L) {
    // new(name, manager, code) takes three script arguments in slots 2 to 4. The manager must be a
    // cc.AssetsManagerEx userdata, and all three must convert or the call fails with count 3.
    auto c = luab_static(L, kEvent, "EventAssetsManagerEx", __func__, LuabCountText::Member);
    std::string name;
    AssetsManagerEx* manager = nullptr;
    int code = 0;
    if (c.argc == 3 && c.arg(2, &name) && c.argObject(3, &manager, kAM) && c.arg(4, &code)) {
        // The number is cast straight to the event-code enum, so scripts pass the same integers
        // that getEventCode returns. The event is autoreleased, like the other Ref objects made by
        // a Lua new in these bindings.
        auto* event = new EventAssetsManagerEx(name, manager, static_cast<EventAssetsManagerEx::EventCode>(code));
        event->autorelease();
        return c.ret(event, kEvent);
    }
    return c.fail(3);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getAssetsManagerEx(lua_State* L) {
    auto c = luab_member<EventAssetsManagerEx>(L, kEvent, "getAssetsManagerEx", __func__);
    // The owning manager is pushed back with the cc.AssetsManagerEx type, so script code can call
    // manager methods on it.
    if (c.argc == 0) return c.ret(c.self->getAssetsManagerEx(), kAM);
    return c.fail(0);
}
int lua_cocos2dx_extension_EventAssetsManagerEx_getEventCode(lua_State* L) {
    auto c = luab_member<EventAssetsManagerEx>(L, kEvent, "getEventCode", __func__);
    // Cast to int, matching the integer the constructor accepts.
    if (c.argc == 0) return c.ret(static_cast<int>(c.self->getEventCode()));
    return c.fail(0);
}
// ---- cc.EventListenerAssetsManagerEx ----

int lua_cocos2dx_extension_EventListenerAssetsManagerEx_constructor(lua_State* L) {
    // Kept so that cc.EventListenerAssetsManagerEx.new exists. With zero arguments it answers nil
    // instead of a listener.
    auto c = luab_static(L, kListener, "EventListenerAssetsManagerEx", __func__, LuabCountText::Member);
    if (c.argc != 0) return c.fail(0);
    lua_pushnil(L);  // a listener needs its manager: create(manager, handler) makes one
    return 1;
}
int lua_cocos2dx_extension_EventListenerAssetsManagerEx_init(lua_State* L) {
    auto c = luab_member<EventListenerAssetsManagerEx>(L, kListener, "init", __func__);
    // With two arguments it reports false and leaves the listener untouched. Any other count is a
    // wrong count.
    if (c.argc == 2) return c.ret(false);
    return c.fail(2);
}
int lua_cocos2dx_extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    auto c = luab_static(L, kListener, "create", __func__);
    AssetsManagerEx* manager = nullptr;
    // create(manager, handler) checks the manager first. The handler reference is made only once
    // that check passes, so a bad manager leaves no reference behind.
    if (c.argc == 2 && c.argObject(2, &manager, kAM)) {
        const int handler = c.handler(3);
        // The lambda forwards every event the manager's listener receives to the Lua function.
        // kListener makes the pushed object a cc.EventListenerAssetsManagerEx instead of the
        // default cc.EventListenerCustom. If create gives no listener, the helper releases the
        // handler and pushes nil.
        return luab_push_script_listener(
            L,
            EventListenerAssetsManagerEx::create(
                manager, [handler](EventAssetsManagerEx* event) { luab_call_handler(handler, event); }),
            handler, kListener);
    }
    return c.fail(2);
}

}  // namespace

// The classes whose forwarding bindings are registered in one line each (LUAB_FORWARD).
namespace {
// Each LuabClass pairs a Lua type name with the prefix of the binding names, the same prefix the
// hand-written functions above carry. LUAB_FORWARD builds its one-line entries from these.
const LuabClass<Manifest> kManifestClass{kManifest, "lua_cocos2dx_extension_Manifest"};
const LuabClass<AssetsManagerEx> kAssetsManagerExClass{kAM, "lua_cocos2dx_extension_AssetsManagerEx"};
const LuabClass<EventAssetsManagerEx> kEventAssetsManagerExClass{kEvent, "lua_cocos2dx_extension_EventAssetsManagerEx"};
}  // namespace

// The third argument of each registration names the Lua base class. Manifest and AssetsManagerEx
// take cc.Ref's methods; the event and the listener take those of cc.EventCustom and
// cc.EventListenerCustom, which are registered in other binding files.
int register_all_cocos2dx_assets(lua_State* L) {
    // Hand-written entries and LUAB_FORWARD entries mix freely in one list. The getter, action and
    // setter kinds choose how a forwarded member is called and what comes back.
    luab_register_class<Manifest>(L, kManifest, "cc.Ref",
                                  {{"getForceUpdateUrlIos", lua_cocos2dx_extension_Manifest_getForceUpdateUrlIos},
                                   LUAB_FORWARD(kManifestClass, getter, getForceUpdateUrlAndroid),
                                   LUAB_FORWARD(kManifestClass, getter, getManifestFileUrl),
                                   LUAB_FORWARD(kManifestClass, getter, isVersionLoaded),
                                   LUAB_FORWARD(kManifestClass, getter, isLoaded),
                                   LUAB_FORWARD(kManifestClass, getter, getPackageUrl),
                                   LUAB_FORWARD(kManifestClass, getter, getVersion),
                                   LUAB_FORWARD(kManifestClass, getter, getVersionFileUrl),
                                   LUAB_FORWARD(kManifestClass, getter, getSearchPaths)});
    // Both new and create map to makeManager, so either one gives an autoreleased manager.
    luab_register_class<AssetsManagerEx>(
        L, kAM, "cc.Ref",
        {{"new", lua_cocos2dx_extension_AssetsManagerEx_constructor},
         LUAB_FORWARD(kAssetsManagerExClass, getter, getNeedDownloadSize),
         {"getState", lua_cocos2dx_extension_AssetsManagerEx_getState},
         LUAB_FORWARD(kAssetsManagerExClass, getter, getMaxConcurrentTask),
         LUAB_FORWARD(kAssetsManagerExClass, getter, getUpdateSize),
         LUAB_FORWARD(kAssetsManagerExClass, action, checkUpdate),
         {"setVerifyCallback", lua_cocos2dx_extension_AssetsManagerEx_setVerifyCallback},
         LUAB_FORWARD(kAssetsManagerExClass, getter, getStoragePath),
         LUAB_FORWARD(kAssetsManagerExClass, action, update),
         LUAB_FORWARD(kAssetsManagerExClass, setter, setChannelId),
         LUAB_FORWARD(kAssetsManagerExClass, setter, setSelfIP),
         LUAB_FORWARD(kAssetsManagerExClass, setter, setChannelVersion),
         {"setVersionCompareHandle", lua_cocos2dx_extension_AssetsManagerEx_setVersionCompareHandle},
         LUAB_FORWARD(kAssetsManagerExClass, setter, setMaxConcurrentTask),
         {"getLocalManifest", lua_cocos2dx_extension_AssetsManagerEx_getLocalManifest},
         {"getRemoteManifest", lua_cocos2dx_extension_AssetsManagerEx_getRemoteManifest},
         LUAB_FORWARD(kAssetsManagerExClass, action, downloadFailedAssets),
         LUAB_FORWARD(kAssetsManagerExClass, getter, getChannelVersion),
         {"getDownloadNum", lua_cocos2dx_extension_AssetsManagerEx_getDownloadNum},
         LUAB_FORWARD(kAssetsManagerExClass, setter, downloadZipVersion),
         LUAB_FORWARD(kAssetsManagerExClass, action, restartUpdate),
         LUAB_FORWARD(kAssetsManagerExClass, action, startUpdateZip),
         LUAB_FORWARD(kAssetsManagerExClass, getter, getTotalZipSize),
         {"create", lua_cocos2dx_extension_AssetsManagerEx_create}});
    // The event's base is cc.EventCustom, so its event-name getter is also reachable from scripts.
    luab_register_class<EventAssetsManagerEx>(
        L, kEvent, "cc.EventCustom",
        {{"new", lua_cocos2dx_extension_EventAssetsManagerEx_constructor},
         {"getAssetsManagerEx", lua_cocos2dx_extension_EventAssetsManagerEx_getAssetsManagerEx},
         LUAB_FORWARD(kEventAssetsManagerExClass, getter, getAssetId),
         LUAB_FORWARD(kEventAssetsManagerExClass, getter, getCURLECode),
         LUAB_FORWARD(kEventAssetsManagerExClass, getter, getMessage),
         LUAB_FORWARD(kEventAssetsManagerExClass, getter, getCURLMCode),
         LUAB_FORWARD(kEventAssetsManagerExClass, getter, getPercentByFile),
         {"getEventCode", lua_cocos2dx_extension_EventAssetsManagerEx_getEventCode},
         LUAB_FORWARD(kEventAssetsManagerExClass, getter, getPercent)});
    // The listener exposes only new, init and create. The rest of its methods come from
    // cc.EventListenerCustom and cc.EventListener.
    luab_register_class<EventListenerAssetsManagerEx>(
        L, kListener, "cc.EventListenerCustom",
        {{"new", lua_cocos2dx_extension_EventListenerAssetsManagerEx_constructor},
         {"init", lua_cocos2dx_extension_EventListenerAssetsManagerEx_init},
         {"create", lua_cocos2dx_extension_EventListenerAssetsManagerEx_create}});
    // Returns 1 unconditionally; this function reports no failure.
    return 1;
}
