// The base library in the root table (print, type, assert, array, getroottable) and the built-in methods of
// numbers, bools, strings, tables, arrays and functions.
#pragma once

struct SQVM;

void OpenBaseLibrary(SQVM* v);
