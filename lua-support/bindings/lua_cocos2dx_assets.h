#pragma once

struct lua_State;

// cc.Manifest, cc.AssetsManagerEx, cc.EventAssetsManagerEx, cc.EventListenerAssetsManagerEx.
int register_all_cocos2dx_assets(lua_State* L);
