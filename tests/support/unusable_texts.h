// Text files that the game's readers of settings and layout texts cannot use, with the reason that the owner's
// log line gives for each: missing, empty, UTF-16, and a text (given by the test) with no line the reader can use.
#pragma once

#include <string>
#include <vector>

namespace orvane_test {

struct UnusableText {
  std::string name;  // the file's name, with the extension given
  bool written;      // false: no such file
  std::string bytes;
  const char* reason;
};

inline std::vector<UnusableText> UnusableTexts(const std::string& extension, const std::string& noUsableLine) {
  return {
      {"none" + extension, false, "", "it is missing or cannot be opened"},
      {"zero" + extension, true, "", "it is empty"},
      {"utf16" + extension, true, std::string("\xFF\xFE#\0x\0", 6), "it is UTF-16 text, not Shift_JIS"},
      {"other" + extension, true, noUsableLine, "it holds no line the game can use"},
  };
}

}  // namespace orvane_test
