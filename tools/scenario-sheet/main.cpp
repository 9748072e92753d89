// orvane-scenario-sheet -o <sheet.png> [--scale N] [--columns C] <frame.bmp>...: lays the snapshots of a headless
// run (24-bit BMP files as ORVANE_SNAPSHOT writes them) side by side, C to a row (all in one row unless given),
// each reduced by N (2 unless given) and labelled with its file's name, into one PNG. tools/scenario-sheet.sh
// runs a scenario and calls it; tools/screen-tour.sh lays its screens with it.
#include "tools/transition-sheet/font.h"
#include "tools/transition-sheet/png.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using orvane_tools::sheet::Image;

std::uint32_t Le(const std::vector<std::uint8_t>& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t{d[at + i]} << (8 * i);
  return v;
}

// A 24-bit uncompressed BMP (bottom-up or top-down); false for anything else or a file too short for its header.
bool ReadBmp(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || Le(d, 28, 2) != 24 || Le(d, 30, 4) != 0) return false;
  const std::uint32_t offset = Le(d, 10, 4);
  const std::int32_t width = static_cast<std::int32_t>(Le(d, 18, 4));
  std::int32_t height = static_cast<std::int32_t>(Le(d, 22, 4));
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  const std::uint64_t pitch = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
  if (offset > d.size() || pitch * static_cast<std::uint64_t>(height) > d.size() - offset) return false;
  *image = Image(width, height);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) image->At(x, y) = 0xFF000000u | Le(d, row + static_cast<std::size_t>(x) * 3, 3);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int scale = 2, columns = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--columns") == 0 && i + 1 < argc) {
      columns = std::atoi(argv[++i]);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (columns <= 0) columns = static_cast<int>(files.size());
  if (out.empty() || files.empty() || scale < 1 || scale > 64 || columns > 1024) {
    std::fprintf(stderr, "usage: orvane-scenario-sheet -o <sheet.png> [--scale N] [--columns C] <frame.bmp>...\n");
    return 2;
  }
  constexpr int kGap = 4, kLabel = 2 * orvane_tools::sheet::kGlyphHeight + 4;
  std::vector<Image> frames;
  int cellWidth = 0, cellHeight = 0;
  for (const std::string& file : files) {
    Image frame;
    if (!ReadBmp(file, &frame)) {
      std::fprintf(stderr, "orvane-scenario-sheet: %s is no 24-bit BMP\n", file.c_str());
      return 1;
    }
    cellWidth = std::max(cellWidth, frame.width / scale + kGap);
    cellHeight = std::max(cellHeight, frame.height / scale + kLabel + kGap);
    frames.push_back(std::move(frame));
  }
  // One row: each frame as wide as it is; several rows: a grid of cells of the largest frame.
  const int count = static_cast<int>(frames.size()), rows = (count + columns - 1) / columns;
  int width = 0;
  for (const Image& frame : frames) width += frame.width / scale + kGap;
  if (rows > 1) width = cellWidth * columns;
  Image sheet(width, rows * cellHeight, 0xFF202020u);
  int left = 0;
  for (int i = 0; i < count; ++i) {
    const Image& frame = frames[static_cast<std::size_t>(i)];
    if (rows > 1) left = (i % columns) * cellWidth;
    const int top = (i / columns) * cellHeight;
    for (int y = 0; y < frame.height / scale; ++y)
      for (int x = 0; x < frame.width / scale; ++x)
        sheet.At(left + x, top + kLabel + y) = frame.At(x * scale, y * scale);
    orvane_tools::sheet::DrawText(&sheet, left + 2, top + 4, std::filesystem::path(files[static_cast<std::size_t>(i)]).stem().string(),
                                  0xFFFFFFFFu);
    left += frame.width / scale + kGap;
  }
  std::string error;
  if (!orvane_tools::sheet::WritePng(out, sheet, &error)) {
    std::fprintf(stderr, "orvane-scenario-sheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
