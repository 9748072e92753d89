// The program's log read back as the program's own text. The log is written for people (UTF-8 with LF line
// ends); the tests compare the program's strings, which are CP932 as the program holds them, and its lines
// with their CR LF ends, so the file is turned back into that form here.
#pragma once

#include "support/file_bytes.h"

#include "platform/win32/codepage.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvane_test {

inline std::string ReadLogText(const std::filesystem::path& path) {
  const std::string file = ReadFileBytes(path);
  std::string text;
  for (char c : platform::Utf8ToCp932(file)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace orvane_test
