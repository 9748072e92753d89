// orvane-sq: the scene-script tool.
//
//   orvane-sq --dump <file>   compiles the script and lists each function's constants and instructions with
//                             their lines
//
// A compile error is printed as "file:line:column: message" on stderr and the exit status is 1.
#include "squirrel/compiler/compiler.h"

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
  std::fputs("usage: orvane-sq --dump <file>\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Squirrel;
  if (argc != 3 || std::strcmp(argv[1], "--dump") != 0) return Usage();
  const char* path = argv[2];
  std::string text;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "orvane-sq: cannot read %s\n", path);
    return 1;
  }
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
