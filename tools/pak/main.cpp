// orvane-pak: builds the game's pak files.
//
//   orvane-pak dir <folder> [<pak>]   a directory pak of every file below the folder ("<folder>.pak" by default)
//   orvane-pak file <file>...         a per-file pak beside each file
//
// Paths are native (UTF-8); inside the paks names are CP932.
#include "tools/pak/pak_builder.h"

#include "platform/win32/codepage.h"
#include "platform/win32/path.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fputs("usage: orvane-pak dir <folder> [<pak>]\n       orvane-pak file <file>...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Tools;
  if (argc < 3) return Usage();
  std::string error;
  if (std::strcmp(argv[1], "dir") == 0 && (argc == 3 || argc == 4)) {
    const std::string pak = argc == 4 ? platform::FromNativePath(argv[3]) : std::string();
    if (!WriteDirectoryPak(platform::FromNativePath(argv[2]), pak, &error)) {
      std::fprintf(stderr, "orvane-pak: %s\n", platform::Cp932ToUtf8(error).c_str());
      return 1;
    }
    return 0;
  }
  if (std::strcmp(argv[1], "file") == 0) {
    for (int i = 2; i < argc; ++i) {
      std::string pakPath;
      if (!WritePerFilePak(platform::FromNativePath(argv[i]), &pakPath, &error)) {
        std::fprintf(stderr, "orvane-pak: %s\n", platform::Cp932ToUtf8(error).c_str());
        return 1;
      }
    }
    return 0;
  }
  return Usage();
}
