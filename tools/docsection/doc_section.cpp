/*
 * Splices a generated body into the text of a file read whole into memory, then either compares
 * the result with what was read or swaps it in through a temporary file.
 */
#include "tools/docsection/doc_section.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace VaduZiriZOV4er::Tools {

int WriteDocSection(const std::string& tool, const std::string& command, const std::string& path,
                    const std::string& begin, const std::string& end, const std::string& body, bool check) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << tool << ": cannot read " << path << "\n";
    return 1;
  }
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = file.find(begin);
  // Searching from the begin marker onwards skips an end marker that stands earlier in the file.
  const std::size_t endMark = file.find(end, from == std::string::npos ? 0 : from);
  if (from == std::string::npos || endMark == std::string::npos) {
    std::cerr << tool << ": " << path << " lacks the marker lines\n  " << begin << "\n  " << end << "\n";
    return 1;
  }
  std::size_t to = endMark + end.size();
  // The rebuilt text writes its own newline after the end marker, so the old one is consumed here;
  // otherwise each run would add a blank line and a check would report a difference.
  if (to < file.size() && file[to] == '\n') ++to;
  const std::string updated = file.substr(0, from) + begin + "\n\n" + body + end + "\n" + file.substr(to);
  if (check) {
    if (updated == file) return 0;
    std::cerr << tool << ": the generated part of " << path << " differs from the program's tables; run " << command
              << " " << path << " (in the build's tools/)\n";
    return 1;
  }
  if (updated != file) {
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << updated;
    // Closing flushes the buffered data, so a late write error shows in the stream state before
    // the rename replaces the file.
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::cerr << tool << ": cannot write " << path << "\n";
      std::remove(temporary.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace VaduZiriZOV4er::Tools
