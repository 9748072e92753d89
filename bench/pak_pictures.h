// Full-screen pictures in a directory pak for the benchmarks that time frames while the loader builds pictures:
// 24-bit BMPs of noise over a gradient, which neither compress nor decode as cheaply as flat placeholders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/pak/pak_builder.h"

namespace orvane_bench {

// Writes "<folder>.pak" (entries "p<n>.bmp", width x height) into the current folder; the pictures' names as the
// game opens them ("<folder>\\p<n>.bmp"), empty on failure.
inline std::vector<std::string> WritePakPictures(const std::string& folder, int count, int width, int height) {
  std::vector<std::string> names;
  std::vector<VaduZiriZOV4er::Tools::PakEntry> entries;
  std::mt19937 random(7);
  const std::uint32_t pitch = (static_cast<std::uint32_t>(width) * 3u + 3u) & ~3u;
  for (int n = 0; n < count; ++n) {
    std::string bmp(54u + pitch * static_cast<std::uint32_t>(height), '\0');
    const auto put = [&bmp](std::size_t at, std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width * 3; ++x)
        bmp[54 + y * pitch + x] = static_cast<char>((x / 5 + y / 3 + n * 40 + static_cast<int>(random() % 24)) & 0xFF);
    }
    entries.push_back({"p" + std::to_string(n) + ".bmp", bmp});
    names.push_back(folder + "\\p" + std::to_string(n) + ".bmp");
  }
  std::vector<std::uint8_t> pak;
  std::string error;
  if (!VaduZiriZOV4er::Tools::BuildDirectoryPak(entries, &pak, &error) ||
      !VaduZiriZOV4er::Tools::WriteFileBytes(folder + ".pak", pak, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    names.clear();
  }
  return names;
}

}  // namespace orvane_bench
