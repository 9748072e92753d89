/*
 * Formats compile and runtime errors as text and sends them to the machine's print function.
 * sqstd_seterrorhandlers installs both reporters; the runtime one then prints the message and
 * walks the frames.
 */
#include "squirrel/sqstd/sqstdaux.h"

#include <string>

namespace {

void PrintLine(HSQUIRRELVM v, const std::string& line) {
  // Prints nothing when no function is set. The line goes in as an argument, so a '%' in it is not
  // read as a format.
  if (SQPRINTFUNCTION print = sq_getprintfunc(v)) print(v, "%s", (line + "\n").c_str());
}

void CompileErrorReporter(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line,
                          SQInteger column) {
  PrintLine(v, std::string(source) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + desc);
}

}  // namespace

void sqstd_printcallstack(HSQUIRRELVM v, SQInteger level) {
  SQStackInfos si;
  // Ends when sq_stackinfos fails, past the outermost frame.
  for (; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
    if (si.line < 0) {
      PrintLine(v, std::string("  at ") + si.funcname + " (native)");
    } else {
      PrintLine(v, std::string("  at ") + si.funcname + " (" + si.source + ":" + std::to_string(si.line) + ")");
    }
  }
}

SQInteger sqstd_printerror(HSQUIRRELVM v) {
  const SQChar* message = "unknown error";
  sq_getstring(v, 2, &message);
  PrintLine(v, std::string("runtime error: ") + message);
  sqstd_printcallstack(v, 1);  // below the reporter's own frame
  return 0;
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
  sq_setcompilererrorhandler(v, CompileErrorReporter);
  // The new closure is on top of the stack for naming, and sq_seterrorhandler pops it, so the
  // stack ends as it began.
  sq_newclosure(v, sqstd_printerror, 0);
  sq_setnativeclosurename(v, -1, "printerror");
  sq_seterrorhandler(v);
}
