// lpack for the scripts: string.pack and string.unpack in lpack's published format.
//
// Format letters (sizes as on the client's original 32-bit Windows build, so packed data is the
// same byte for byte): z zero-terminated string, p/P/a string after a 1/2/4-byte length,
// A string (in unpack a count is its length), f float, d and n double, c char, b unsigned char,
// h/H short, i/I int, l/L long (4 bytes); '<' little, '>' big, '=' native byte order; a number
// after a letter repeats it; blanks and commas are skipped.
// unpack(s, f [, init]) returns the next unread position first, then one value per item read; it
// stops early, without error, when s runs out.
#pragma once

struct lua_State;

// Adds pack and unpack to the string library; returns 0, as lpack's opener does.
int luaopen_pack(lua_State* L);
