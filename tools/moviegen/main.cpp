// orvane-moviegen: writes a small movie of solid colour frames (or textured scenes) and a sine tone
// (tools/moviegen/movie_gen.h).
//
//   orvane-moviegen <out> [WxH] [seconds] [fps] [tone Hz, 0 for none] [colours RRGGBB,RRGGBB,...]
//   orvane-moviegen <out> -f <description file>   (tools/moviegen/movie_gen.h: ParseMovieDescription)
//
// The movie is ASF with WMV2 video and WMA v2 sound, whatever the name's extension, unless a description names
// other encoders and a container.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/moviegen/movie_gen.h"

int main(int argc, char** argv) {
  using namespace VaduZiriZOV4er::Tools;
  if (argc < 2 || argc > 7) {
    std::fputs("usage: orvane-moviegen <out> [WxH] [seconds] [fps] [toneHz] [RRGGBB,RRGGBB,...]\n"
               "       orvane-moviegen <out> -f <description file>\n",
               stderr);
    return 2;
  }
  MovieSpec spec;
  if (argc == 4 && std::string(argv[2]) == "-f") {
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "orvane-moviegen: cannot read %s\n", argv[3]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string error = ParseMovieDescription(text, &spec);
    if (!error.empty()) {
      std::fprintf(stderr, "orvane-moviegen: %s: %s\n", argv[3], error.c_str());
      return 1;
    }
    argc = 2;  // nothing more to read from the command line
  }
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &spec.width, &spec.height) != 2) return 2;
  if (argc > 3) spec.seconds = std::atof(argv[3]);
  if (argc > 4) spec.framesPerSecond = std::atoi(argv[4]);
  if (argc > 5) spec.toneHz = std::atof(argv[5]);
  if (argc > 6) {
    spec.colours.clear();
    std::string list = argv[6];
    for (std::size_t at = 0; at < list.size();) {
      std::size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      spec.colours.push_back(static_cast<std::uint32_t>(std::strtoul(list.substr(at, comma - at).c_str(), nullptr, 16)));
      at = comma + 1;
    }
  }
  const std::string error = MakeMovie(argv[1], spec);
  if (!error.empty()) {
    std::fprintf(stderr, "orvane-moviegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
