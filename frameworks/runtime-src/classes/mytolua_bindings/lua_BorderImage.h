// Lua class "BorderImage" (global module, base "cc.Ref", no collector) and the piece-set reader.
#pragma once

#include "BorderImage.h"

struct lua_State;

// Reads the array of {path = string, pos = {x = n, y = n}, id = n} at index into *out. False,
// without raising, when the state or list is missing or the value is absent or not a table;
// otherwise true only if every field converted. An element or pos that cannot be indexed raises
// Lua's own error. The stack is left as found.
bool lua_get_pieceSet(lua_State* L, int index, PieceSet* out, const char* name);

// Registers the class with "new", "addPieceImage" and "getTexture"; returns 1.
int lua_register_BorderImage(lua_State* L);
