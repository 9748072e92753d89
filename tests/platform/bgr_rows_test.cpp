// The movie graph's one-pass conversion of 4:2:0 pictures into 24-bit BGR rows.
#include "platform/dshow/bgr_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Every pixel within one step of the exact limited-range BT.601 colours, the rows bottom-up, and nothing written
// outside each row's width x 3 bytes; sizes around the sixteen-pixel steps, odd widths and heights.
TEST(BgrRowsTest, ConvertsEverySizeWithinOneStepAndWritesOnlyThePictureBytes) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {2, 2}, {15, 3}, {16, 1}, {17, 5}, {33, 4}, {64, 48}, {47, 7}};
  std::mt19937 random(7);
  for (const Size size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    const int chromaWidth = (size.width + 1) / 2, chromaHeight = (size.height + 1) / 2;
    const int linesizes[3] = {size.width + 5, chromaWidth + 3, chromaWidth + 9};
    std::vector<std::uint8_t> luma(static_cast<std::size_t>(linesizes[0]) * size.height);
    std::vector<std::uint8_t> cb(static_cast<std::size_t>(linesizes[1]) * chromaHeight);
    std::vector<std::uint8_t> cr(static_cast<std::size_t>(linesizes[2]) * chromaHeight);
    for (auto* plane : {&luma, &cb, &cr})
      for (auto& byte : *plane) byte = static_cast<std::uint8_t>(random());
    const std::uint8_t* planes[3] = {luma.data(), cb.data(), cr.data()};
    const int stride = (size.width * 3 + 3) & ~3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * size.height + 2 * stride, 0xAB);
    std::uint8_t* base = rows.data() + stride;  // a guard row on either side
    if (!platform::dshow::Yuv420ToBgrRows(planes, linesizes, size.width, size.height,
                                          base + static_cast<std::size_t>(stride) * (size.height - 1), -stride))
      GTEST_SKIP() << "no vector conversion on this processor";
    int worst = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        const double l = (luma[y * linesizes[0] + x] - 16) * 255.0 / 219.0;
        const double u = cb[(y / 2) * linesizes[1] + x / 2] - 128.0;
        const double v = cr[(y / 2) * linesizes[2] + x / 2] - 128.0;
        const double bgr[3] = {l + 2.017232 * u, l - 0.391762 * u - 0.812968 * v, l + 1.596027 * v};
        const std::uint8_t* got = base + static_cast<std::size_t>(size.height - 1 - y) * stride + 3 * x;
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(got[c] - std::clamp(static_cast<int>(std::lround(bgr[c])), 0, 255)));
      }
    EXPECT_LE(worst, 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - stride;
      const bool picture =
          at >= 0 && at < static_cast<std::ptrdiff_t>(stride) * size.height && at % stride < size.width * 3;
      if (!picture) ASSERT_EQ(rows[i], 0xAB) << "byte " << at << " outside the picture was written";
    }
  }
}

}  // namespace
