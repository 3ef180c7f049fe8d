// cc.FileUtils additions: file links and zip decompression; the registration appends to
// cc.FileUtils and returns 1.
#pragma once

struct lua_State;

int lua_register_cocos2dx_FileLinks(lua_State* L);
