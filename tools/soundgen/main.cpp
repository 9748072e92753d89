// orvane-soundgen: writes a sound file from a short description (tools/soundgen/sound_gen.h).
//
//   orvane-soundgen [--quality Q] <out.ogg|out.wav> <description...>
//   orvane-soundgen [--quality Q] <out.ogg|out.wav> -f <description file>
//
// A name ending in ".ogg" (any case) gets Ogg Vorbis at quality Q (-0.1 to 1, default 0.4); any other name
// gets PCM WAVE. Paths are native (UTF-8).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/codepage.h"
#include "platform/win32/path.h"
#include "tools/pak/pak_builder.h"
#include "tools/soundgen/sound_gen.h"

namespace {

int Usage() {
  std::fputs(
      "usage: orvane-soundgen [--quality Q] <out.ogg|out.wav> <description...>\n"
      "       orvane-soundgen [--quality Q] <out.ogg|out.wav> -f <description file>\n"
      "description: [rate=N] [channels=1|2] [bits=8|16] [volume=V] [length=S]\n"
      "             tone F S | chord F+F[+F...] S | ramp F-G S | silence S ...\n",
      stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvane-soundgen: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Tools;
  int arg = 1;
  float quality = 0.4f;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--quality") == 0) {
    char* end = nullptr;
    quality = std::strtof(argv[arg + 1], &end);
    if (*end != '\0' || !(quality >= -0.1f && quality <= 1.0f)) return Usage();
    arg += 2;
  }
  if (argc - arg < 2) return Usage();
  const std::string out = argv[arg++];
  std::string text;
  if (std::strcmp(argv[arg], "-f") == 0) {
    if (argc - arg != 2) return Usage();
    std::ifstream in(argv[arg + 1], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[arg + 1]);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    for (; arg < argc; ++arg) text += std::string(argv[arg]) + " ";
  }
  const bool ogg = out.size() >= 4 && strcasecmp(out.c_str() + out.size() - 4, ".ogg") == 0;

  std::string error;
  std::vector<std::uint8_t> file;
  if (!MakeSoundFile(text, ogg, &file, &error, quality)) return Fail(error);
  if (!WriteFileBytes(platform::FromNativePath(out), file, &error)) return Fail(platform::Cp932ToUtf8(error));
  return 0;
}
