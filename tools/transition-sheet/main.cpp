// orvane-transition-sheet: draws every transition on one contact sheet (a PNG picture); see the README.
//
//   orvane-transition-sheet [-o FILE] [--low-caps | --mid-caps] [--max-texture N] [--cell WIDTH] [--only ID]
#include "tools/transition-sheet/sheet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns 2 for a bad command line, so that a script can tell it from a sheet that could not be
// made, for which main returns 1.
int Usage() {
  std::fprintf(stderr,
               "usage: orvane-transition-sheet [-o FILE] [--low-caps | --mid-caps] [--max-texture N] [--cell WIDTH]\n"
               "                               [--only ID]\n"
               "  -o FILE          the PNG to write (transition-sheet.png)\n"
               "  --low-caps       a device without pixel shaders, with two texture stages and 40 MiB\n"
               "  --mid-caps       a device with pixel shader 1.1 and 64 MiB (the bitmap fade's mask, the\n"
               "                   distortions' smear)\n"
               "  --max-texture N  the device's texture size limit (512 makes the driver copy the screen)\n"
               "  --cell WIDTH     the width of a frame on the sheet, 8 to 800 (160)\n"
               "  --only ID        draw the row of one id only (-1 to 56), for a close look with --cell 800\n");
  return 2;
}

// Accepts the text only when strtol consumes all of it: "12x" stops at the x and is refused, as is
// an empty string. A number too big for long comes back as LONG_MAX or LONG_MIN, which the ranges
// used below exclude. On false, *value is untouched.
bool Number(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  orvane_tools::sheet::SheetOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long value = 0;
    if (arg == "-o" && hasValue) {
      options.output = argv[++i];
    } else if (arg == "--low-caps" && !options.midCaps) {
      options.lowCaps = true;
    } else if (arg == "--mid-caps" && !options.lowCaps) {
      options.midCaps = true;
    } else if (arg == "--max-texture" && hasValue && Number(argv[i + 1], 1, 8192, &value)) {
      options.maxTexture = static_cast<std::uint32_t>(value);
      ++i;
    } else if (arg == "--only" && hasValue && Number(argv[i + 1], -1, 56, &value)) {
      options.onlyId = static_cast<int>(value);
      ++i;
    } else if (arg == "--cell" && hasValue && Number(argv[i + 1], 8, 800, &value)) {
      options.cellWidth = static_cast<int>(value);
      ++i;
    } else {
      return Usage();
    }
  }
  std::string error;
  if (!orvane_tools::sheet::MakeSheet(options, &error)) {
    std::fprintf(stderr, "orvane-transition-sheet: %s\n", error.c_str());
    return 1;
  }
  // Standard output carries just the path, and only once the file is in place; messages go to
  // stderr.
  std::printf("%s\n", options.output.c_str());
  return 0;
}
