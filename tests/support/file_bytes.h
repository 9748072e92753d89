// A whole file read into memory with one read: the tests read snapshots and screen dumps of megabytes, and
// their code is built without optimisation, where a character-by-character stream copy costs seconds a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace orvane_test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return {};
  return bytes;
}

}  // namespace orvane_test
