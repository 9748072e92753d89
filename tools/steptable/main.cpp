// orvane-steptable SOURCE OUTPUT [FUNCTION]: turns a step table source into the C++ arrays of the table (a
// definition of StepTable::FUNCTION(), StoryTable by default). A source it cannot read fails with
// "file:line: reason" on stderr and leaves OUTPUT as it was, so nothing half-generated is compiled.
#include "tools/steptable/step_source.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: orvane-steptable SOURCE OUTPUT [FUNCTION]\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::string output = argv[2];
  const std::string function = argc == 4 ? argv[3] : "StoryTable";
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source << ": cannot be opened\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  VaduZiriZOV4er::Tools::StepSource table;
  std::string error;
  if (!VaduZiriZOV4er::Tools::ParseStepSource(text.str(), source, &table, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << VaduZiriZOV4er::Tools::EmitStepTable(table, function, std::filesystem::path(source).filename().string());
    out.flush();
    if (!out) {
      std::cerr << output << ": cannot be written\n";
      std::remove(temporary.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    std::cerr << output << ": cannot be written: " << ec.message() << "\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
