// orvane-scenario: the scenario writer.
//
//   orvane-scenario compile [--ini <init.ini>] <source.scn> <script>   compiles a scenario source
//   orvane-scenario dump <script>                                      prints a source that compiles to the same bytes
//   orvane-scenario stubs <names> <folder> [<sources>]                 a stand-in for every listed scenario file
//   orvane-scenario --help                                             every command with its arguments' defaults
//
// Errors and warnings name the file, line and column; a failed compile writes nothing.
#include "tools/scenario/command_table.h"
#include "tools/scenario/scenario_source.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: orvane-scenario compile [--ini <init.ini>] <source.scn> <script>\n"
    "       orvane-scenario dump <script>\n"
    "       orvane-scenario stubs <names> <folder> [<sources>]\n"
    "       orvane-scenario --help\n";

// Exit code 2 marks a wrong command line, while a command that ran and failed gives 1, so a
// calling script can tell them apart.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Help that was asked for goes to stdout and returns 0. The command list is made from the table
// the compiler reads, so it follows a changed row by itself.
int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\ncompile turns a scenario source (docs/scenario.md) into the compiled script the game plays; it reports up\n"
      "to 20 errors and writes nothing when there is one. --ini reads the message window's MsgMaxLineNum and\n"
      "MsgMaxCharNum from that init.ini (without it: 3 lines, no wrapping) to warn about messages longer than\n"
      "the window. Warnings (values outside a documented range, long messages) still write the script.\n"
      "\nstubs writes below <folder> a compiled stand-in for every scenario file named in <names> (one a line,\n"
      "as the story names them: scr\\SCENE04_01.txt): the message window with one line naming the file. A name\n"
      "with a source <sources>/<name>.scn is skipped (it is compiled on its own).\n"
      "\nEvery command with its named arguments (field, default when left out, documented range; a switch is\n"
      "set to 1 when a value it governs is given):\n\n",
      stdout);
  const std::string table = VaduZiriZOV4er::Tools::DescribeScenarioCommands();
  std::fwrite(table.data(), 1, table.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Tools;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Help();
  if (argc >= 4 && std::strcmp(argv[1], "compile") == 0) {
    ScenarioMessageLayout layout;
    int next = 2;
    // With --ini the count must be 6 (program, compile, --ini, init.ini, source, script), and next
    // moves from 2 to 4, so the call below finds source and script at the same offsets in both
    // forms.
    if (std::strcmp(argv[next], "--ini") == 0) {
      if (argc != 6) return Usage();
      if (!ReadScenarioMessageLayout(argv[next + 1], &layout)) {
        std::fprintf(stderr, "orvane-scenario: %s: cannot be read\n", argv[next + 1]);
        return 1;
      }
      next += 2;
    } else if (argc != 4) {
      return Usage();
    }
    std::string messages;
    // Messages can be filled on success too, as warnings do not stop the script from being
    // written.
    const bool compiled = CompileScenarioFile(argv[next], argv[next + 1], layout, &messages);
    std::size_t start = 0;
    // Puts the tool's name before each message. Text after the last line feed would not be
    // printed; CompileScenarioFile ends each message with one.
    for (std::size_t end; (end = messages.find('\n', start)) != std::string::npos; start = end + 1)
      std::fprintf(stderr, "orvane-scenario: %s\n", messages.substr(start, end - start).c_str());
    return compiled ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    std::string source, error;
    // The text is printed only on success, because source may already be filled when the final
    // comparison in DumpScenario fails.
    if (!DumpScenarioFile(argv[2], &source, &error)) {
      std::fprintf(stderr, "orvane-scenario: %s\n", error.c_str());
      return 1;
    }
    std::fwrite(source.data(), 1, source.size(), stdout);
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "stubs") == 0) {
    std::string messages;
    int written = 0;
    // An empty source folder turns off both the picture list and the skipping of names that have a
    // source.
    const bool ok = WriteStubScenarios(argv[2], argv[3], argc == 5 ? argv[4] : "", &messages, &written);
    std::fputs(messages.c_str(), stderr);
    return ok ? 0 : 1;
  }
  return Usage();
}
