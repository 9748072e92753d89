/*
 * Encodes an Image into the bytes of a PNG file and decodes such a file again, with zlib doing the
 * compression and the checksums. WritePng lays the pixels out as plain RGB rows, deflates them in
 * one go and builds the complete file in memory before it touches the disk. ReadPng walks the
 * chunks, gathers the compressed bytes and inflates them once the end chunk has been seen. Both
 * hand the reason for a failure to the caller through Fail.
 */
#include "tools/transition-sheet/png.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvane_tools::sheet {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Pictures larger than this many pixels a side are refused (far beyond any sheet).
constexpr std::uint32_t kMaxSide = 1u << 15;

// PNG numbers are stored with the highest byte first, whatever the machine's own order: 670
// (0x29E) becomes 00 00 02 9E.
void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length. That is why start is taken after the length has been written.
void PutChunk(std::vector<std::uint8_t>* out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out->data() + start, static_cast<uInt>(out->size() - start));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// Always false, so that a caller can set the reason and return in one statement; a null error
// drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  // The pixel count must match the sides because At indexes the vector without a check of its own.
  if (image.width <= 0 || image.height <= 0 || std::uint32_t(image.width) > kMaxSide ||
      std::uint32_t(image.height) > kMaxSide ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return Fail(error, "bad picture size");
  // Every row: filter byte 0, then R, G, B per pixel.
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.width) * 3;
  // A picture 670 pixels wide takes 1 + 670 * 3 = 2011 bytes a row.
  std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = &raw[rowBytes * static_cast<std::size_t>(y)];
    *row++ = 0;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      *row++ = static_cast<std::uint8_t>(p >> 16);
      *row++ = static_cast<std::uint8_t>(p >> 8);
      *row++ = static_cast<std::uint8_t>(p);
    }
  }
  // compressBound gives the worst case, so the buffer cannot be too small. compress2 then
  // overwrites packedSize with the real length, and the resize below cuts the unused tail, which
  // would otherwise end up in the chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return Fail(error, "zlib could not compress the rows");
  packed.resize(packedSize);

  std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  PutU32(&header, static_cast<std::uint32_t>(image.width));
  PutU32(&header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filtering method, no interlace
  PutChunk(&file, "IHDR", header);
  PutChunk(&file, "IDAT", packed);
  PutChunk(&file, "IEND", {});

  // Written beside the target and renamed over it, so that a failed run leaves no half picture.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, "cannot create " + temporary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffered bytes, so a full disk shows in the stream's state here, before
    // the rename can replace a good file.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return Fail(error, "cannot write " + temporary);
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail(error, "cannot rename " + temporary + " to " + path);
  }
  return true;
}

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + path);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested before memcmp reads the bytes. It also ensures that at starts within the
  // file, so the unsigned subtractions in the loop cannot wrap.
  if (file.size() < kSignature.size() || std::memcmp(file.data(), kSignature.data(), kSignature.size()) != 0)
    return Fail(error, "not a PNG file");
  std::uint32_t width = 0, height = 0;
  bool haveHeader = false, ended = false;
  std::vector<std::uint8_t> packed;
  std::size_t at = kSignature.size();
  while (!ended) {
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. A file without
    // an end chunk fails here too, when its bytes run out.
    if (file.size() - at < 12) return Fail(error, "truncated chunk");
    const std::uint32_t length = GetU32(&file[at]);
    // Compared by subtraction, because adding 12 to a length near 2^32 could wrap and pass.
    if (length > file.size() - at - 12) return Fail(error, "chunk longer than the file");
    const std::uint8_t* type = &file[at + 4];
    const std::uint8_t* data = &file[at + 8];
    // The type and the data lie side by side in the file, so one call covers both.
    const uLong crc = crc32(0L, type, static_cast<uInt>(length + 4));
    if (crc != GetU32(data + length)) return Fail(error, "chunk checksum mismatch");
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13) return Fail(error, "bad header chunk");
      width = GetU32(data);
      height = GetU32(data + 4);
      if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return Fail(error, "bad picture size");
      if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return Fail(error, "not an 8-bit RGB picture without interlace");
      haveHeader = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The image data may be split over several chunks at any byte; joined in file order they
      // form one zlib stream.
      packed.insert(packed.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    at += 12 + std::size_t(length);
  }
  if (!haveHeader) return Fail(error, "no header chunk");
  const std::size_t rowBytes = 1 + std::size_t(width) * 3;
  std::vector<std::uint8_t> raw(rowBytes * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // Data that inflates to more than raw can hold makes uncompress fail; data that inflates to less
  // is caught by the size comparison.
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size())
    return Fail(error, "damaged picture data");
  *image = Image(static_cast<int>(width), static_cast<int>(height));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = &raw[rowBytes * y];
    // The target already has its new size here. If a later row is filtered, the rows before it are
    // filled and the rest stay black.
    if (*row++ != 0) return Fail(error, "filtered rows are not read");
    for (std::uint32_t x = 0; x < width; ++x, row += 3)
      image->At(int(x), int(y)) =
          0xFF000000u | std::uint32_t(row[0]) << 16 | std::uint32_t(row[1]) << 8 | std::uint32_t(row[2]);
  }
  return true;
}

}  // namespace orvane_tools::sheet
