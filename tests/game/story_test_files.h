// Files the story and talk scene tests lay into their start folders: compiled scenarios and plain pictures.
#pragma once

#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace story_test_files {

// A scenario source compiled to "scr\<name>.txt" under the folder.
inline void WriteScenario(const std::filesystem::path& folder, const std::string& name, const std::string& source) {
  const std::filesystem::path scr = folder / "scr";
  std::filesystem::create_directories(scr);
  std::ofstream(scr / (name + ".scn"), std::ios::binary) << "orvane-scenario 1\n" << source;
  std::string error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::CompileScenarioFile((scr / (name + ".scn")).string(),
                                                         (scr / (name + ".txt")).string(),
                                                         VaduZiriZOV4er::Tools::ScenarioMessageLayout{}, &error))
      << error;
}

// A 24-bit BMP of one colour.
inline void WriteBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb) {
  std::filesystem::create_directories(path.parent_path());
  const int pitch = (width * 3 + 3) & ~3;
  const std::uint32_t size = 54u + static_cast<std::uint32_t>(pitch * height);
  std::vector<std::uint8_t> bytes(size, 0);
  auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[54 + static_cast<std::size_t>(y * pitch + x * 3)];
      p[0] = static_cast<std::uint8_t>(rgb);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
}

}  // namespace story_test_files
