// Crafted install information files for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace setup_test {

struct Record {
  std::string name, folder, presence, extra;
  std::int32_t flag = 0;
  bool terminated = true;  // false: the name field is filled to its end without a zero
};

inline std::string Le32(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

inline std::string Field(const std::string& text) {
  std::string f(260, '\0');
  std::memcpy(f.data(), text.data(), std::min<std::size_t>(text.size(), f.size()));
  return f;
}

// A record count, then the records (a presence path left empty is the install folder).
inline std::string MakeInfoFile(std::uint32_t count, const std::vector<Record>& records) {
  std::string bytes = Le32(count);
  for (const Record& r : records) {
    bytes += r.terminated ? Field(r.name) : std::string(260, 'N');
    bytes += Field(r.folder) + Field(r.presence.empty() ? r.folder : r.presence) + Field(r.extra) +
             Le32(static_cast<std::uint32_t>(r.flag));
  }
  return bytes;
}

}  // namespace setup_test
