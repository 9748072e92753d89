// orvane-scenario: the scenario writer.
//
//   orvane-scenario compile <source.scn> <script>   compiles a scenario source into a compiled script
//   orvane-scenario dump <script>                   prints a source that compiles to the same bytes
//
// Errors name the file, line and column; a failed compile writes nothing.
#include "tools/scenario/scenario_source.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fputs("usage: orvane-scenario compile <source.scn> <script>\n       orvane-scenario dump <script>\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Tools;
  std::string error;
  if (argc == 4 && std::strcmp(argv[1], "compile") == 0) {
    if (!CompileScenarioFile(argv[2], argv[3], &error)) {
      std::fprintf(stderr, "orvane-scenario: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    std::string source;
    if (!DumpScenarioFile(argv[2], &source, &error)) {
      std::fprintf(stderr, "orvane-scenario: %s\n", error.c_str());
      return 1;
    }
    std::fwrite(source.data(), 1, source.size(), stdout);
    return 0;
  }
  return Usage();
}
