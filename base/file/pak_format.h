// The byte formats of the compressed blob and of the two pak kinds, shared by the readers and the pak tool.
//
// Compressed blob (L bytes): a zlib stream of compress2 at level 9, then the uncompressed size as uint32 LE;
// the first kScrambleHead bytes (all of them when the blob is shorter) are XORed with a key sequence that
// depends only on L.
// Directory pak ("<folder>.pak"): "VEVUVOZI4D", uint32 index size, the index, then the blobs. Index entry:
// uint32 N (name bytes with their zero), the name and its zero, uint32 offset ^ key, uint32 length ^ key; a
// uint32 0 ends the index.
// Per-file pak: "RUDIDUVE4D", uint32 N, the file's name (with extension, no folder) and its zero, uint32
// offset ^ key, uint32 length ^ key, then the blob anywhere.
// The key of a name is the sum of its bytes taken as signed 8-bit values, with 32-bit wrap-around.
// Offsets count from the start of the pak file; all integers are little-endian. Offsets and lengths are
// unsigned: an entry may start anywhere below 4 GiB (and so end past it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace VaduZiriZOV4er::Base::File::PakFormat {

constexpr char kDirectoryMagic[] = "VEVUVOZI4D";
constexpr char kPerFileMagic[] = "RUDIDUVE4D";
constexpr std::size_t kMagicSize = 10;
constexpr std::size_t kHeaderSize = 14;  // magic + one uint32
// Names fit the system's 260-byte path buffer, their zero included.
constexpr std::uint32_t kMaxNameBytes = 260;
// The largest entry the reader decodes (1 GiB: no entry of the game comes near); the tool stores no larger.
constexpr std::uint64_t kMaxEntryBytes = 0x40000000u;

// The head scramble of a blob.
constexpr unsigned kScrambleLengthShift = 3;
constexpr std::uint8_t kScrambleAddend = 0x5A;
constexpr unsigned kScrambleKeyShift = 1;
constexpr std::size_t kScrambleHead = 8;

// XORs the head of a blob of length bytes in place; applying it twice restores the blob.
inline void ScrambleHead(std::uint8_t* blob, std::size_t length) {
  auto k = static_cast<std::uint8_t>((static_cast<std::uint32_t>(length) >> kScrambleLengthShift) + kScrambleAddend);
  std::size_t head = length < kScrambleHead ? length : kScrambleHead;
  for (std::size_t i = 0; i < head; ++i) {
    blob[i] ^= k;
    k = static_cast<std::uint8_t>(k << kScrambleKeyShift);
  }
}

// The XOR key of an entry name (the bytes before its zero).
inline std::uint32_t NameKey(const char* name, std::size_t length) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < length; ++i) {
    key += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(name[i])));
  }
  return key;
}
inline std::uint32_t NameKey(const std::string& name) { return NameKey(name.data(), name.size()); }

inline std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The per-file pak that serves a path: its folder + "\" + its title + each extension byte as a signed
// decimal + ".pak" (bg\a.bmp is served by bg\a98109112.pak).
std::string PerFilePakPath(const std::string& path);

}  // namespace VaduZiriZOV4er::Base::File::PakFormat
