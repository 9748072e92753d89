// orvane-placeholder: writes the sample game's placeholder pictures.
//
//   orvane-placeholder <list> <folder>   draws every picture of the list into the folder
//
// Errors name the list line; the pictures before it are written.
#include "tools/placeholder/placeholder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: orvane-placeholder <list> <folder>\n", stderr);
    return 2;
  }
  std::string error;
  if (!VaduZiriZOV4er::Tools::WritePlaceholderList(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "orvane-placeholder: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
