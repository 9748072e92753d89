// One fuzz input through the scene-script compiler and, when it compiles, through the machine: shared by the
// seeded run of the test suite and the libFuzzer target (fuzz/). Every input must either compile or give one
// error with a message and a position; a compiled program runs under a small operation budget and memory cap,
// with a native `Suspend()` that the caller wakes a few times, and the machine is closed afterwards. Anything
// else (a crash, a hang, a sanitizer report) is the fault being looked for.
#pragma once

#include "squirrel/compiler/compiler.h"
#include "squirrel/squirrel.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace script_fuzz {

inline void Quiet(HSQUIRRELVM, const SQChar*, ...) {}
inline SQInteger SuspendNative(HSQUIRRELVM v) { return sq_suspendvm(v); }

// What happened to the input: 0 compile error, 1 ran to its end, 2 ended in a runtime error.
inline int CompileAndRun(std::string_view text) {
  using namespace VaduZiriZOV4er::Squirrel;
  CompileError error;
  const bool compiled = Compile(text, "fuzz.nut", &error) != nullptr;
  if (!compiled && (error.message.empty() || error.line < 1 || error.column < 1)) std::abort();
  if (!compiled) return 0;
  HSQUIRRELVM v = sq_open(64);
  sq_setprintfunc(v, Quiet);
  sq_setmemorylimit(v, 4u << 20);
  sq_setoperationlimit(v, 4000);
  sq_pushroottable(v);
  sq_pushstring(v, "Suspend", -1);
  sq_newclosure(v, SuspendNative, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  // Compiling through the API must agree with the compiler.
  if (SQ_FAILED(sq_compilebuffer(v, text.data(), static_cast<SQInteger>(text.size()), "fuzz.nut", SQFalse))) {
    std::abort();
  }
  sq_pushroottable(v);
  bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse));
  for (int wakeups = 0; ok && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && wakeups < 8; ++wakeups) {
    sq_pushinteger(v, wakeups);
    ok = SQ_SUCCEEDED(sq_wakeupvm(v, SQTrue, SQTrue, SQFalse));
  }
  sq_close(v);
  return ok ? 1 : 2;
}

}  // namespace script_fuzz
