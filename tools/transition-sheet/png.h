// Pictures of the contact sheet: opaque 0xAARRGGBB pixels in rows, written as 8-bit RGB PNG files (zlib) and
// read back from files of that kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane_tools::sheet {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row after row, 0xAARRGGBB

  Image() = default;
  Image(int w, int h, std::uint32_t fill = 0xFF000000u)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Writes the image as an 8-bit RGB PNG (alpha dropped). False (with the reason in error) when it cannot.
bool WritePng(const std::string& path, const Image& image, std::string* error);

// Reads an 8-bit RGB PNG without interlace whose rows are all unfiltered, as WritePng writes them, into opaque
// pixels. False (with the reason in error) for anything else or a damaged file.
bool ReadPng(const std::string& path, Image* image, std::string* error);

}  // namespace orvane_tools::sheet
