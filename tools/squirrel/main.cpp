// orvane-sq: the scene-script tool.
//
//   orvane-sq <file>          compiles and runs the script: what `print` writes goes to stdout as it is; a
//                             native `Suspend()` suspends the run, which the tool wakes up again at once
//   orvane-sq --dump <file>   compiles the script and lists each function's constants and instructions with
//                             their lines
//
// A compile error is printed as "file:line:column: message" on stderr, a runtime error as the runtime handler's
// lines (the message and the call stack) on stderr; either way the exit status is 1.
#include "squirrel/compiler/compiler.h"
#include "squirrel/sqstd/sqstdaux.h"
#include "squirrel/squirrel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The whole file; false when it cannot be opened or read (a folder, a read error).
bool ReadFile(const char* path, std::string* text) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text->append(buffer, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

int Usage() {
  std::fputs("usage: orvane-sq [--dump] <file>\n", stderr);
  return 2;
}

void PrintTo(std::FILE* out, const SQChar* format, va_list args) { std::vfprintf(out, format, args); }

void PrintOut(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(stdout, format, args);
  va_end(args);
}

void PrintErr(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(stderr, format, args);
  va_end(args);
}

// The runtime reporter, writing to stderr while the script's own output goes to stdout.
SQInteger ReportToStderr(HSQUIRRELVM v) {
  std::fflush(stdout);
  sq_setprintfunc(v, PrintErr);
  sqstd_printerror(v);
  sq_setprintfunc(v, PrintOut);
  return 0;
}

void CompileErrorToStderr(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column) {
  std::fprintf(stderr, "%s:%d:%d: %s\n", source, line, column, desc);
}

SQInteger Suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

int RunScript(const char* path, const std::string& text) {
  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, PrintOut);
  sq_setcompilererrorhandler(v, CompileErrorToStderr);
  sq_newclosure(v, ReportToStderr, 0);
  sq_seterrorhandler(v);
  sq_pushroottable(v);
  sq_pushstring(v, "Suspend", -1);
  sq_newclosure(v, Suspend, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  bool ok = SQ_SUCCEEDED(sq_compilebuffer(v, text.data(), static_cast<SQInteger>(text.size()), path, SQTrue));
  if (ok) {
    sq_pushroottable(v);
    ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
    while (ok && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED) {
      ok = SQ_SUCCEEDED(sq_wakeupvm(v, SQFalse, SQFalse, SQTrue));
    }
  }
  sq_close(v);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Squirrel;
  const bool dump = argc == 3 && std::strcmp(argv[1], "--dump") == 0;
  if (!dump && argc != 2) return Usage();
  const char* path = argv[argc - 1];
  if (!dump && path[0] == '-') return Usage();
  std::string text;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "orvane-sq: cannot read %s\n", path);
    return 1;
  }
  if (!dump) return RunScript(path, text);
  CompileError error;
  const auto main_function = Compile(text, path, &error);
  if (!main_function) {
    std::fprintf(stderr, "%s:%d:%d: %s\n", error.source.c_str(), error.line, error.column, error.message.c_str());
    return 1;
  }
  const std::string listing = Disassemble(*main_function);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return 0;
}
