// The error reporters that write through the machine's print function, one call per line, each ending in LF:
// a compile error as "source:line:column: error: message", a runtime error as "runtime error: message" and then
// one line per frame, innermost first, "  at NAME (source:line)" or "  at NAME (native)".
#pragma once

#include "squirrel/squirrel.h"

// Installs both reporters as the machine's compile-error and runtime-error handlers.
void sqstd_seterrorhandlers(HSQUIRRELVM v);
// Prints the call stack from `level` (0 is the running function) outwards.
void sqstd_printcallstack(HSQUIRRELVM v, SQInteger level);
// The runtime reporter itself, a native: prints the error value (its argument) and the call stack below it.
SQInteger sqstd_printerror(HSQUIRRELVM v);
