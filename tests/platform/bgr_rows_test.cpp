// The movie graph's one-pass conversion of planar Y'CbCr pictures into 24-bit BGR and 32-bit BGRA rows.
#include "platform/dshow/bgr_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using platform::dshow::YuvLayout;
using platform::dshow::YuvMatrix;

// The exact colour of one sample in a layout's matrix and range (blue, green, red; not yet clipped).
void Exact(const YuvLayout& layout, int y, int cb, int cr, double bgr[3]) {
  const double kr = layout.matrix == YuvMatrix::kBt709 ? 0.2126 : 0.299;
  const double kb = layout.matrix == YuvMatrix::kBt709 ? 0.0722 : 0.114;
  const double kg = 1 - kr - kb;
  const double l = layout.fullRange ? y : (y - 16) * 255.0 / 219.0;
  const double scale = layout.fullRange ? 1.0 : 255.0 / 224.0;
  const double u = (cb - 128) * scale, v = (cr - 128) * scale;
  bgr[0] = l + 2 * (1 - kb) * u;
  bgr[1] = l - 2 * (1 - kb) * kb / kg * u - 2 * (1 - kr) * kr / kg * v;
  bgr[2] = l + 2 * (1 - kr) * v;
}

// Every pixel within one step of the exact colours of its layout (4:2:0, 4:2:2, 4:4:4; BT.601 and BT.709;
// limited and full range), the rows bottom-up, and nothing written outside each row's width x 3 bytes; sizes
// around the sixteen-pixel steps, odd widths and heights.
TEST(BgrRowsTest, ConvertsEveryLayoutAndSizeWithinOneStepAndWritesOnlyThePictureBytes) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {2, 2}, {15, 3}, {16, 1}, {17, 5}, {33, 4}, {64, 48}, {47, 7}};
  const YuvLayout layouts[] = {{1, 1, YuvMatrix::kBt601, false}, {1, 1, YuvMatrix::kBt709, false},
                               {1, 1, YuvMatrix::kBt601, true},  {1, 1, YuvMatrix::kBt709, true},
                               {1, 0, YuvMatrix::kBt709, false}, {0, 0, YuvMatrix::kBt601, false},
                               {0, 0, YuvMatrix::kBt709, true}};
  std::mt19937 random(7);
  for (const YuvLayout& layout : layouts) {
    for (const Size size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << " chroma shift "
                                        << layout.chromaShiftX << layout.chromaShiftY << " 709 "
                                        << (layout.matrix == YuvMatrix::kBt709) << " full " << layout.fullRange);
      const int chromaWidth = (size.width + layout.chromaShiftX) >> layout.chromaShiftX;
      const int chromaHeight = (size.height + layout.chromaShiftY) >> layout.chromaShiftY;
      const int linesizes[3] = {size.width + 5, chromaWidth + 3, chromaWidth + 9};
      std::vector<std::uint8_t> luma(static_cast<std::size_t>(linesizes[0]) * size.height + 16);
      std::vector<std::uint8_t> cb(static_cast<std::size_t>(linesizes[1]) * chromaHeight + 16);
      std::vector<std::uint8_t> cr(static_cast<std::size_t>(linesizes[2]) * chromaHeight + 16);
      for (auto* plane : {&luma, &cb, &cr})
        for (auto& byte : *plane) byte = static_cast<std::uint8_t>(random());
      const std::uint8_t* planes[3] = {luma.data(), cb.data(), cr.data()};
      const int stride = (size.width * 3 + 3) & ~3;
      std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * size.height + 2 * stride, 0xAB);
      std::uint8_t* base = rows.data() + stride;  // a guard row on either side
      if (!platform::dshow::YuvToBgrRows(planes, linesizes, size.width, size.height, layout,
                                         base + static_cast<std::size_t>(stride) * (size.height - 1), -stride))
        GTEST_SKIP() << "no vector conversion on this processor";
      int worst = 0;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
          const int c = x >> layout.chromaShiftX;
          double bgr[3];
          Exact(layout, luma[y * linesizes[0] + x], cb[(y >> layout.chromaShiftY) * linesizes[1] + c],
                cr[(y >> layout.chromaShiftY) * linesizes[2] + c], bgr);
          const std::uint8_t* got = base + static_cast<std::size_t>(size.height - 1 - y) * stride + 3 * x;
          for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(got[k] - std::clamp(static_cast<int>(std::lround(bgr[k])), 0, 255)));
        }
      EXPECT_LE(worst, 1);
      // The four-byte rows (top-down here) hold the same colours with alpha 0xFF, and nothing past them.
      const int pitch = size.width * 4 + 8;
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * size.height, 0xAB);
      ASSERT_TRUE(platform::dshow::YuvToBgraRows(planes, linesizes, size.width, size.height, layout, pixels.data(),
                                                 pitch));
      for (int y = 0; y < size.height; ++y) {
        const std::uint8_t* three = base + static_cast<std::size_t>(size.height - 1 - y) * stride;
        const std::uint8_t* four = pixels.data() + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < size.width; ++x) {
          const auto at = [](const std::uint8_t* p, std::uint32_t alpha) {
            return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | alpha << 24;
          };
          ASSERT_EQ(at(four + 4 * x, four[4 * x + 3]), at(three + 3 * x, 0xFF)) << x << "," << y;
        }
        for (int i = size.width * 4; i < pitch; ++i) ASSERT_EQ(four[i], 0xAB) << "row " << y << " byte " << i;
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - stride;
        const bool picture =
            at >= 0 && at < static_cast<std::ptrdiff_t>(stride) * size.height && at % stride < size.width * 3;
        if (!picture) {
          ASSERT_EQ(rows[i], 0xAB) << "byte " << at << " outside the picture was written";
        }
      }
    }
  }
}

// Wide four-byte rows at every four-byte place against a 64-byte boundary, the two rows of a pair alike or not:
// the same colours as the three-byte rows, alpha 0xFF, and nothing written before or after a row's pixels.
TEST(BgrRowsTest, WideFourByteRowsAtEveryAlignmentHoldTheSameColours) {
  const int width = 300, height = 6;
  const YuvLayout layouts[] = {{1, 1, YuvMatrix::kBt709, false}, {1, 0, YuvMatrix::kBt601, true},
                               {0, 0, YuvMatrix::kBt709, false}};
  std::mt19937 random(11);
  std::vector<std::uint8_t> luma(static_cast<std::size_t>(width) * height), cb(luma.size()), cr(luma.size());
  for (auto* plane : {&luma, &cb, &cr})
    for (auto& byte : *plane) byte = static_cast<std::uint8_t>(random());
  const std::uint8_t* planes[3] = {luma.data(), cb.data(), cr.data()};
  for (const YuvLayout& layout : layouts) {
    const int linesizes[3] = {width, width >> layout.chromaShiftX, width >> layout.chromaShiftX};
    const int stride = width * 3;
    std::vector<std::uint8_t> three(static_cast<std::size_t>(stride) * height);
    if (!platform::dshow::YuvToBgrRows(planes, linesizes, width, height, layout, three.data(), stride))
      GTEST_SKIP() << "no vector conversion on this processor";
    for (const int pitch : {width * 4 + 80, width * 4 + 84}) {  // rows 64-byte alike, and not
      std::vector<std::uint8_t> storage(static_cast<std::size_t>(pitch) * height + 256);
      std::uint8_t* aligned = storage.data() + ((64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64);
      for (int offset = 0; offset < 64; offset += 4) {
        SCOPED_TRACE(::testing::Message() << "chroma shift " << layout.chromaShiftX << layout.chromaShiftY
                                          << " pitch " << pitch << " offset " << offset);
        std::fill(storage.begin(), storage.end(), 0xAB);
        std::uint8_t* first = aligned + offset;
        ASSERT_TRUE(platform::dshow::YuvToBgraRows(planes, linesizes, width, height, layout, first, pitch));
        for (std::size_t i = 0; i < storage.size(); ++i) {
          const std::ptrdiff_t at = storage.data() + i - first;
          const bool picture = at >= 0 && at < static_cast<std::ptrdiff_t>(pitch) * height && at % pitch < width * 4;
          if (!picture) {
            ASSERT_EQ(storage[i], 0xAB) << "byte " << at << " outside the picture was written";
            continue;
          }
          const std::ptrdiff_t x = at % pitch / 4, y = at / pitch;
          const int k = static_cast<int>(at % 4);
          ASSERT_EQ(storage[i], k == 3 ? 0xFF : three[y * stride + 3 * x + k]) << x << "," << y;
        }
      }
    }
  }
}

// Rows that hold the conversion of one picture, converted again from the next with only its changed rows
// written: byte for byte what a whole conversion of the next picture makes, in every layout, size (odd widths,
// the wide rows streamed past the caches) and row order, whatever changed (nothing, one luma sample at a row's
// end or in the second row of a pair, one chroma sample, a few rows, everything); rows whose samples are the same
// are not written at all. The two pictures have lines of different lengths.
TEST(BgrRowsTest, ChangedRowsLeaveTheRowsAsAWholeConversionMakesThem) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {2, 3}, {17, 5}, {33, 9}, {47, 7}, {300, 6}, {301, 5}};
  const YuvLayout layouts[] = {{1, 1, YuvMatrix::kBt601, false}, {1, 0, YuvMatrix::kBt709, true},
                               {0, 0, YuvMatrix::kBt709, false}};
  enum class Change { kNothing, kLastLumaOfLastRow, kSecondRowOfPair, kOneChroma, kSomeRows, kEverything };
  std::mt19937 random(13);
  // A picture's three planes with lines `pad` bytes longer than the samples.
  struct Picture {
    std::vector<std::uint8_t> plane[3];
    int linesizes[3];
    const std::uint8_t* planes[3];
  };
  for (const YuvLayout& layout : layouts)
    for (const Size size : sizes)
      for (const Change change : {Change::kNothing, Change::kLastLumaOfLastRow, Change::kSecondRowOfPair,
                                  Change::kOneChroma, Change::kSomeRows, Change::kEverything})
        for (const bool bottomUp : {false, true}) {
          SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << " chroma shift "
                                            << layout.chromaShiftX << layout.chromaShiftY << " change "
                                            << static_cast<int>(change) << " bottom-up " << bottomUp);
          const int chromaWidth = (size.width + layout.chromaShiftX) >> layout.chromaShiftX;
          const int chromaHeight = (size.height + layout.chromaShiftY) >> layout.chromaShiftY;
          const int widths[3] = {size.width, chromaWidth, chromaWidth};
          const int heights[3] = {size.height, chromaHeight, chromaHeight};
          Picture before, next;
          for (int i = 0; i < 3; ++i) {
            before.linesizes[i] = widths[i] + 3;
            next.linesizes[i] = widths[i] + 64;
            before.plane[i].resize(static_cast<std::size_t>(before.linesizes[i]) * heights[i]);
            next.plane[i].resize(static_cast<std::size_t>(next.linesizes[i]) * heights[i]);
            for (auto& byte : before.plane[i]) byte = static_cast<std::uint8_t>(random());
            for (int y = 0; y < heights[i]; ++y)
              for (int x = 0; x < next.linesizes[i]; ++x)
                next.plane[i][y * next.linesizes[i] + x] =
                    x < widths[i] ? before.plane[i][y * before.linesizes[i] + x] : static_cast<std::uint8_t>(random());
            before.planes[i] = before.plane[i].data();
            next.planes[i] = next.plane[i].data();
          }
          const auto sample = [&](int plane, int x, int y) -> std::uint8_t& {
            return next.plane[plane][static_cast<std::size_t>(y) * next.linesizes[plane] + x];
          };
          int changedRows = 0;  // picture rows whose samples or chroma changed (a pair shares its chroma row)
          switch (change) {
            case Change::kNothing: break;
            case Change::kLastLumaOfLastRow:
              sample(0, size.width - 1, size.height - 1) ^= 0x40;
              changedRows = 1 + (layout.chromaShiftY == 1 && size.height % 2 == 0);
              break;
            case Change::kSecondRowOfPair:
              if (size.height < 2) continue;
              sample(0, 0, 1) ^= 0x10;
              changedRows = 1 + layout.chromaShiftY;
              break;
            case Change::kOneChroma:
              sample(2, chromaWidth - 1, 0) ^= 0x08;
              changedRows = 1 + (layout.chromaShiftY == 1 && size.height > 1);
              break;
            case Change::kSomeRows:
              for (int y = 0; y < size.height; y += 3) sample(0, size.width / 2, y) ^= 0x01;
              for (int y = 0; y < size.height; ++y)  // a changed row, or the other row of its pair
                changedRows += y % 3 == 0 || (layout.chromaShiftY == 1 && (y ^ 1) < size.height && (y ^ 1) % 3 == 0);
              break;
            case Change::kEverything:
              for (int i = 0; i < 3; ++i)
                for (int y = 0; y < heights[i]; ++y)
                  for (int x = 0; x < widths[i]; ++x) sample(i, x, y) ^= 0x80;
              changedRows = size.height;
              break;
          }
          // Rows at a 64-byte boundary and 4 bytes past one (the streamed rows' two starts), with bytes after each.
          const int pitch = size.width * 4 + 68;
          const std::ptrdiff_t step = bottomUp ? -pitch : pitch;
          std::vector<std::uint8_t> storage(static_cast<std::size_t>(pitch) * size.height + 128);
          std::uint8_t* start = storage.data() + (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64;
          std::uint8_t* first = start + (bottomUp ? static_cast<std::ptrdiff_t>(pitch) * (size.height - 1) : 0);
          std::fill(storage.begin(), storage.end(), 0xAB);
          if (!platform::dshow::YuvToBgraRows(next.planes, next.linesizes, size.width, size.height, layout, first,
                                              step))
            GTEST_SKIP() << "no vector conversion on this processor";
          const std::vector<std::uint8_t> whole = storage;
          std::fill(storage.begin(), storage.end(), 0xAB);
          ASSERT_TRUE(platform::dshow::YuvToBgraRows(before.planes, before.linesizes, size.width, size.height,
                                                     layout, first, step));
          ASSERT_TRUE(platform::dshow::YuvToBgraChangedRows(next.planes, next.linesizes, before.planes,
                                                            before.linesizes, size.width, size.height, layout,
                                                            first, step));
          ASSERT_EQ(storage, whole);
          // Into rows of 0xCD: the changed rows alone are written.
          std::fill(storage.begin(), storage.end(), 0xCD);
          ASSERT_TRUE(platform::dshow::YuvToBgraChangedRows(next.planes, next.linesizes, before.planes,
                                                            before.linesizes, size.width, size.height, layout,
                                                            first, step));
          int written = 0;
          for (int y = 0; y < size.height; ++y) {
            const std::uint8_t* row = first + y * step;
            const bool wrote = std::memcmp(row, whole.data() + (row - storage.data()), size.width * 4u) == 0;
            written += wrote;
            if (!wrote) {
              ASSERT_TRUE(std::all_of(row, row + size.width * 4, [](std::uint8_t b) { return b == 0xCD; })) << y;
            }
          }
          EXPECT_EQ(written, changedRows);
        }
}

// A stream that declares no matrix: BT.601 below 1280 pixels wide, BT.709 from there.
TEST(BgrRowsTest, AnUndeclaredMatrixIsGuessedFromTheWidth) {
  using platform::dshow::MatrixFor;
  EXPECT_EQ(MatrixFor(false, false, 1279), YuvMatrix::kBt601);
  EXPECT_EQ(MatrixFor(false, false, 1280), YuvMatrix::kBt709);
  EXPECT_EQ(MatrixFor(true, false, 640), YuvMatrix::kBt709);
  EXPECT_EQ(MatrixFor(false, true, 1920), YuvMatrix::kBt601);
}

}  // namespace
