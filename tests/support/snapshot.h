// What the tests that run the real game in a child process share: the environment the child gets, and the frames
// it writes through ORVANE_SNAPSHOT (24-bit bottom-up BMP files).
#pragma once

#include "support/file_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane_test {

// The environment entry that hands a run of the game the settings file "cfg/init.ini" of a start folder of the
// test's own in place of the one beside the program.
inline std::string StartFolderSettings(const std::filesystem::path& start) {
  return "ORVANE_SETTINGS_FILE=" + (start / "cfg" / "init.ini").string();
}

// The test's own environment with each "NAME=value" of settings in place of any entry of that name (a later
// setting of a name wins over an earlier one: the child's getenv would find only the first); the strings live as
// long as the result (Pointers gives the null-ended array for posix_spawn).
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const std::vector<std::string>& settings) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
        const std::string name = s.substr(0, s.find('=') + 1);
        return entry.rfind(name, 0) == 0;
      });
      if (!replaced) entries_.push_back(entry);
    }
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const std::string name = settings[i].substr(0, settings[i].find('=') + 1);
      const bool overridden = std::any_of(settings.begin() + std::ptrdiff_t(i) + 1, settings.end(),
                                          [&](const std::string& s) { return s.rfind(name, 0) == 0; });
      if (!overridden) entries_.push_back(settings[i]);
    }
    for (std::string& v : entries_) pointers_.push_back(v.data());
    pointers_.push_back(nullptr);
  }
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;
  char** Pointers() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

struct SnapshotPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rows;  // 24-bit, bottom-up

  std::uint32_t Rgb(int x, int y) const {
    const std::uint8_t* p = &rows[std::size_t((height - 1 - y) * Pitch() + x * 3)];
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  }
  // The largest channel value inside the rectangle (clipped to the picture).
  int Brightest(int left, int top, int right, int bottom) const {
    int best = 0;
    for (int y = top; y < bottom && y < height; ++y)
      for (int x = left; x < right && x < width; ++x)
        for (int c = 0; c < 3; ++c) best = std::max(best, int(rows[std::size_t((height - 1 - y) * Pitch() + x * 3 + c)]));
    return best;
  }
  int Pitch() const { return (width * 3 + 3) & ~3; }
};

// False for a file that is not a whole 24-bit BMP.
inline bool ReadSnapshot(const std::filesystem::path& path, SnapshotPicture* out) {
  const std::string whole = ReadFileBytes(path);
  const std::vector<std::uint8_t> file(whole.begin(), whole.end());
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || file[28] != 24) return false;
  std::int32_t w, h;
  std::uint32_t offset;
  std::memcpy(&offset, &file[10], 4);
  std::memcpy(&w, &file[18], 4);
  std::memcpy(&h, &file[22], 4);
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  const std::size_t bytes = std::size_t((w * 3 + 3) & ~3) * std::size_t(h);
  if (std::size_t(offset) + bytes > file.size()) return false;
  out->width = w;
  out->height = h;
  out->rows.assign(file.begin() + offset, file.begin() + std::ptrdiff_t(offset + bytes));
  return true;
}

}  // namespace orvane_test
