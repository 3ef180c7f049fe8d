// Lua classes of the download manager, its events and its listener (global module).
#pragma once

struct lua_State;

// Registers EventManagerDownloadTask, EventListenerDownloadTask and ManagerDownload; returns 1.
int register_all_ManagerDownload(lua_State* L);

int lua_register_EventManagerDownloadTask(lua_State* L);
int lua_register_EventListenerDownloadTask(lua_State* L);
int lua_register_ManagerDownload(lua_State* L);
