// Files the story and talk scene tests lay into their start folders: compiled scenarios and plain pictures.
#pragma once

#include "tools/gamefolder/game_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace story_test_files {

// A scenario source compiled to "scr\<name>.txt" under the folder.
inline void WriteScenario(const std::filesystem::path& folder, const std::string& name, const std::string& source) {
  std::string error;
  ASSERT_TRUE(orvane_folder::WriteScenario(folder, name, source, &error)) << error;
}

// A 24-bit BMP of one colour.
inline void WriteBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb) {
  ASSERT_TRUE(orvane_folder::WriteBmp(path, width, height, rgb)) << path;
}

}  // namespace story_test_files
