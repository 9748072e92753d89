// The same-format fast kernels: their own arithmetic, their choice by the processor flags, and the equality
// of the prefetching and plain forms.
#include "g2d_test_util.h"

#include "base/util/utility.h"
#include "graphics2d/blit/blend.h"
#include "graphics2d/blit/blend_mmx.h"
#include "graphics2d/blit/blit.h"

#include <algorithm>
#include <random>

namespace g2d_test {
namespace {

using VaduZiriZOV4er::Base::CCPUID;

// Every test here may overwrite the processor flags, which live in one CCPUID instance shared by
// the whole process. The fixture reads them before each test and writes them back afterwards, so a
// forced set cannot decide which kernels a later test gets.
class SimdBlend : public testing::Test {
 protected:
  void SetUp() override { saved_ = CCPUID::GetInstance()->GetFlags(); }
  void TearDown() override { CCPUID::GetInstance()->SetFlagsForTest(saved_); }
  static void Force(std::uint32_t flags) { CCPUID::GetInstance()->SetFlagsForTest(flags); }
  std::uint32_t saved_ = 0;
};

// The SSE set carries the MMX bit as well. It and the MMX-only set both select fast kernels, one
// the prefetching form and the other the plain form, while flags of 0 leave only the per-pixel
// path.
constexpr std::uint32_t kSse = CCPUID::kMMX | CCPUID::kSSE;
constexpr std::uint32_t kMmxOnly = CCPUID::kMMX;

// One row blended through the surface entry with the given flags.
struct RowCase {
  const char* what;
  int format;
  int width;
  std::uint32_t dst, src;  // every pixel
  int plane;               // -1: no source plane
  int opacity;
  std::uint32_t fast, perPixel;  // expected first pixel with the fast kernels and without
};

// With a source plane the fast kernels add the two alphas, plane + opacity - 255, where the
// per-pixel path multiplies them. Plane 128 at opacity 128 gives 1 in 32 bits and 2 in 16 bits,
// too little to move any channel, while the product is about 64 and yields 0x40. For plane 128 at
// 255 the 16-bit weight is 129: 31 * 129 >> 8 = 15 and 63 * 129 >> 8 = 31, which is 0x7BEF. The
// 32-bit weight is 128: 255 * 128 >> 8 = 127, or 0x7F, and the X byte is blended along with the
// colour.
const RowCase kRowCases[] = {
    {"X8 opacity 255 copies the X byte", Fmt::X8R8G8B8, 3, 0x00000000, 0xABFFFFFF, -1, 255, 0xABFFFFFF, 0xABFFFFFF},
    {"X8 opacity 0 leaves the destination", Fmt::X8R8G8B8, 3, 0x12345678, 0xABFFFFFF, -1, 0, 0x12345678, 0x12345678},
    {"X8 opacity 128", Fmt::X8R8G8B8, 2, 0x00000000, 0x00FFFFFF, -1, 128, 0x00808080, 0x00808080},
    {"X8 opacity 128 rounds its own way", Fmt::X8R8G8B8, 2, 0x00646464, 0x00C8C8C8, -1, 128, 0x00969696, 0x00959595},
    {"R5G6B5 opacity 255 copies", Fmt::R5G6B5, 4, 0x0000, 0xFFFF, -1, 255, 0xFFFF, 0xFFFF},
    {"X1 opacity 0 clears bit 15 in the groups", Fmt::X1R5G5B5, 4, 0x8000, 0x7FFF, -1, 0, 0x0000, 0x8000},
    {"X1 opacity 255 clears bit 15", Fmt::X1R5G5B5, 4, 0x8000, 0x7FFF, -1, 255, 0x7FFF, 0x7FFF},
    {"src alpha 128 at 255: 16-bit weight 129", Fmt::R5G6B5, 8, 0x0000, 0xFFFF, 128, 255, 0x7BEF, 0x7BEF},
    {"src alpha 128 at 128: 16-bit weight 2", Fmt::R5G6B5, 8, 0x0000, 0xFFFF, 128, 128, 0x0000, 0x39E7},
    {"src alpha 128 at 255: 32-bit weight 128", Fmt::X8R8G8B8, 8, 0x00000000, 0xFFFFFFFF, 128, 255, 0x7F7F7F7F,
     0x00808080},
    {"src alpha 128 at 128: 32-bit weight 1", Fmt::X8R8G8B8, 8, 0x00000000, 0x00FFFFFF, 128, 128, 0x00000000,
     0x00404040},
    {"src alpha 128 at 255: 24-bit weight 128", Fmt::R8G8B8, 8, 0x000000, 0xFFFFFF, 128, 255, 0x7F7F7F, 0x808080},
    {"src alpha 0 leaves the row bit-identical", Fmt::X1R5G5B5, 9, 0x8123, 0x7FFF, 0, 255, 0x8123, 0x8123},
    {"src alpha remainder copies at full weight", Fmt::X8R8G8B8, 1, 0x00000000, 0xABFFFFFF, 255, 255, 0xABFFFFFF,
     0xABFFFFFF},
};

TEST_F(SimdBlend, FastKernelsAndPerPixelPath) {
  for (const RowCase& c : kRowCases) {
    for (std::uint32_t flags : {kSse, kMmxOnly, 0u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", flags " << flags);
      Force(flags);
      Surface dst(c.width, 1, c.format);
      Surface src(c.width, 1, c.format, c.plane >= 0);
      dst.FillRaw(c.dst);
      src.FillRaw(c.src);
      if (c.plane >= 0) src.FillPlane(std::uint8_t(c.plane));
      ASSERT_TRUE(G2D::BlendBlit(&dst, &src, c.opacity, 0, 0));
      // Only pixel 0 is compared, so the width of a row decides what is tested: a width of at
      // least one group puts it in a group, and a width of 1 puts it in the remainder.
      EXPECT_EQ(dst.RawAt(0, 0), flags ? c.fast : c.perPixel) << std::hex << dst.RawAt(0, 0);
    }
  }
}

// Three pixels are nine bytes, one group of eight and one byte over. That last byte is weighed
// with 255 out of 256, and 255 * 255 >> 8 = 254, so it falls short of the source even at full
// opacity.
TEST_F(SimdBlend, R8G8B8OpacityTailWeighsWithTheOpacity) {
  Force(kSse);
  Surface dst(3, 1, Fmt::R8G8B8), src(3, 1, Fmt::R8G8B8);
  src.FillRaw(0xFFFFFF);
  ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 255, 0, 0));
  for (int b = 0; b < 8; ++b) EXPECT_EQ(dst.GetBits()[b], 255) << b;
  EXPECT_EQ(dst.GetBits()[8], 254) << "the ninth byte ends one below the source";
}

// Source and destination hold the same pixel, so no colour can change and bit 15 alone shows which
// path wrote it.
TEST_F(SimdBlend, SixteenBitRemainderGoesThroughThePerPixelKernel) {
  Force(kSse);
  Surface dst(5, 1, Fmt::X1R5G5B5), src(5, 1, Fmt::X1R5G5B5);
  dst.FillRaw(0x8000);
  src.FillRaw(0x8000);
  ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 0, 0, 0));
  EXPECT_EQ(dst.RawAt(0, 0), 0x0000u) << "group of four: bit 15 cleared";
  EXPECT_EQ(dst.RawAt(4, 0), 0x8000u) << "remainder at opacity 0: untouched";
}

// Cases that never take the fast kernels: a destination plane, the colour key without a source plane, A8R8G8B8.
TEST_F(SimdBlend, SelectionKeepsOtherCasesOnThePerPixelPath) {
  Force(kSse);
  Surface dst(2, 1, Fmt::X8R8G8B8), src(2, 1, Fmt::X8R8G8B8, false, true);
  src.FillRaw(0x00FFFFFF);
  ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 128, 0, 0));
  EXPECT_EQ(dst.RawAt(0, 0), 0x00808080u) << "keyed: per-pixel rounding";
  Surface planed(2, 1, Fmt::X8R8G8B8, true);
  planed.FillPlane(255);
  Surface plain(2, 1, Fmt::X8R8G8B8);
  plain.FillRaw(0x00FFFFFF);
  ASSERT_TRUE(G2D::BlendBlit(&planed, &plain, 128, 0, 0));
  EXPECT_EQ(planed.RawAt(0, 0), 0x00808080u) << "destination plane: per-pixel";
  Surface a8d(2, 1, Fmt::A8R8G8B8), a8s(2, 1, Fmt::A8R8G8B8);
  a8d.FillRaw(0xFF000000);
  a8s.FillRaw(0xFFFFFFFF);
  ASSERT_TRUE(G2D::BlendBlit(&a8d, &a8s, 128, 0, 0));
  EXPECT_EQ(a8d.RawAt(0, 0), 0xFF808080u);
}

// Random pictures: the prefetching and plain forms agree byte for byte, and both differ from the per-pixel
// path only where their arithmetic says.
TEST_F(SimdBlend, PrefetchFormsEqualPlainForms) {
  // The fixed seed gives the same pictures on every run, so a mismatch can be reproduced.
  std::mt19937 rng(7);
  for (int format : {Fmt::R8G8B8, Fmt::X8R8G8B8, Fmt::R5G6B5, Fmt::X1R5G5B5}) {
    for (bool plane : {false, true}) {
      SCOPED_TRACE(testing::Message() << "format " << format << (plane ? " plane" : ""));
      Surface src(21, 7, format, plane), base(21, 7, format);
      for (int i = 0; i < src.GetPitch() * 7; ++i) src.GetBits()[i] = std::uint8_t(rng());
      for (int i = 0; i < base.GetPitch() * 7; ++i) base.GetBits()[i] = std::uint8_t(rng());
      // Runs of eight zeros alternate with sixteen random alphas. The index runs on across rows of
      // 21, which is no multiple of eight, so the runs shift from row to row and a group can mix
      // zero and other weights.
      if (plane)
        for (int i = 0; i < 21 * 7; ++i) src.GetAlphaBits()[i] = (i / 8) % 3 == 0 ? 0 : std::uint8_t(rng());
      std::vector<std::uint8_t> results[2];
      int n = 0;
      for (std::uint32_t flags : {kSse, kMmxOnly}) {
        Force(flags);
        Surface dst(21, 7, format);
        std::memcpy(dst.GetBits(), base.GetBits(), std::size_t(base.GetPitch()) * 7);
        // The rectangle is 17 pixels wide, so each row has whole groups and a remainder in all
        // four formats. It lands on columns 3 to 19 of rows 1 to 6, which leaves row 0 as the
        // witness for the check below.
        ASSERT_TRUE(G2D::BlendBlit(&dst, &src, 200, 3, 1, RECT{2, 1, 19, 7}));
        results[n++].assign(dst.GetBits(), dst.GetBits() + dst.GetPitch() * 7);
      }
      EXPECT_EQ(results[0], results[1]);
      EXPECT_TRUE(std::equal(results[0].begin(), results[0].begin() + base.GetPitch(), base.GetBits()))
          << "the row above the position is untouched";
    }
  }
}

// The 32-bit source-alpha kernel against its arithmetic written out pixel by pixel, on random pictures.
TEST_F(SimdBlend, X8SourceAlphaMatchesItsArithmetic) {
  std::mt19937 rng(11);
  for (int h : {255, 200, 128, 1}) {
    SCOPED_TRACE(testing::Message() << "opacity " << h);
    // A width of 29 makes three groups of eight and a remainder of five, so both branches of the
    // reference run in each row.
    const int w = 29, rows = 3;
    Surface src(w, rows, Fmt::X8R8G8B8, true), dst(w, rows, Fmt::X8R8G8B8);
    for (int i = 0; i < src.GetPitch() * rows; ++i) src.GetBits()[i] = std::uint8_t(rng());
    for (int i = 0; i < dst.GetPitch() * rows; ++i) dst.GetBits()[i] = std::uint8_t(rng());
    for (int i = 0; i < w * rows; ++i) {
      const int kind = int(rng() % 4);
      src.GetAlphaBits()[i] = kind == 0 ? 0 : kind == 1 ? 255 : std::uint8_t(rng());
    }
    // The reference starts from a copy taken before the blend. It spans the full pitch, so the
    // final comparison also covers bytes beyond the pixels.
    std::vector<std::uint8_t> expected(dst.GetBits(), dst.GetBits() + dst.GetPitch() * rows);
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* d = expected.data() + y * dst.GetPitch();
      const std::uint8_t* s = src.At(0, y);
      const std::uint8_t* p = &src.PlaneAt(0, y);
      for (int x = 0; x < w; ++x) {
        // The weight is the sum of both alphas less 255, floored at zero: plane 128 at opacity 200
        // gives 73, and plane 50 gives 0. At opacity 1 only a plane value of 255 has any effect.
        const int t = std::max(0, p[x] + h - 255);
        if (x < w / 8 * 8) {
          bool groupZero = true;
          for (int k = x / 8 * 8; k < x / 8 * 8 + 8; ++k) groupZero = groupZero && p[k] == 0;
          if (groupZero) continue;
          // The difference is signed and the shift rounds down: from 200 towards 100 at weight
          // 128, -12800 >> 8 = -50 leaves 150. Even weight 255 stops short inside a group, taking
          // 0 to 254 for a source of 255.
          for (int b = x * 4; b < x * 4 + 4; ++b) d[b] = std::uint8_t(d[b] + ((t * (s[b] - d[b])) >> 8));
        } else if (t == 255) {
          // The remainder copies at weight 255 instead of using the group formula, so here the
          // source is reached exactly.
          std::memcpy(d + x * 4, s + x * 4, 4);
        } else if (t > 0) {
          G2D::BlendPixel_Opacity_X8R8G8B8_From_X8R8G8B8(d + x * 4, s + x * 4, std::uint8_t(t));
        }
      }
    }
    Force(kSse);
    ASSERT_TRUE(G2D::BlendBlit(&dst, &src, h, 0, 0));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.GetBits()));
  }
}

}  // namespace
}  // namespace g2d_test
